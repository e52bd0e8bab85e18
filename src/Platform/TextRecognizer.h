#pragma once

#include "Platform/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// The outcome of reading the text of one picture: the lines found, or why recognition failed.
struct TextRecognition {
    // The lines in reading order, each trimmed of white space, empty lines left out. Empty for a
    // picture without text.
    std::vector<std::string> lines;
    // The engine's description of its failure; `lines` is empty then.
    std::optional<std::string> failure;

    static TextRecognition ofLines(std::vector<std::string> found) {
        return {std::move(found), std::nullopt};
    }
    static TextRecognition ofFailure(std::string description) { return {{}, std::move(description)}; }
    bool operator==(const TextRecognition&) const = default;
};

// Text recognition of whole pictures, in its most accurate mode. Safe to call from several threads at
// once; a call blocks its thread for as long as recognition takes and sets no limit of its own. It never
// throws: a backend answers every failure, running out of memory included, as a failure.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    virtual TextRecognition recognize(const Image& image) = 0;
};

} // namespace kestrio::Platform
