#pragma once

#include "Platform/TextRecognizer.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// Text recognition with tesseract's LSTM engine and the English model the system installs. An engine
// reads one picture at a time, so the recognizer keeps a pool: a call borrows an idle engine, or starts
// one when all are busy and fewer than `maxEngines` exist, else waits for one to come back. Starting an
// engine loads the model (about a tenth of a second), which a process whose recognitions never overlap
// pays once. Thread-safe. For a clean exit, end it before statics are destroyed: the engines share
// caches the library keeps in statics of its own.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    explicit TesseractTextRecognizer(std::size_t maxEngines = 2);
    ~TesseractTextRecognizer() override;

    TextRecognition recognize(const Image& image) override;

    // Starts the first engine now rather than at the first recognition; its failure, if any.
    std::optional<std::string> warmUp();

private:
    class Engine;
    struct Borrowed;
    // recognize, except that what runs out of memory throws.
    TextRecognition recognizeUnguarded(const Image& image);
    Borrowed borrow();
    void giveBack(std::unique_ptr<Engine> engine);
    // Ends an engine that will not come back, making room for a new one.
    void discard(std::unique_ptr<Engine> engine);

    const std::size_t maxEngines_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Engine>> idle_;
    std::size_t started_ = 0;
};

} // namespace kestrio::Platform
