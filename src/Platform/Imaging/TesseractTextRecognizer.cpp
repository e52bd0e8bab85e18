#include "Platform/Imaging/TesseractTextRecognizer.h"

#include "Platform/Imaging/Blend.h"
#include "Platform/Imaging/PixPointer.h"
#include "Platform/Imaging/TextLineFinder.h"
#include "Text/Text.h"

#include <allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <exception>
#include <omp.h>

namespace kestrio::Platform {

namespace {

constexpr const char* language = "eng";
constexpr const char* startFailure = "The text recognition engine could not start (English model missing?).";
constexpr const char* recognitionFailure = "The text recognition engine could not read the image.";
constexpr const char* outOfMemory = "There was not enough memory to read the image.";

// What the engine assumes of a line's pixels when it estimates sizes (it warns without one): a screen at
// twice the classic 72 dots per inch.
constexpr int sourceResolution = 144;

// One line as the engine reads best, black ink on white whatever the colours on screen: the region's
// background is its median brightness, its ink the extreme furthest from it, and a pixel is ink when
// it lies more than halfway from the one towards the other.
PixPointer lineAsInk(const Image& image, const TextLineFinder::Region& region) {
    PixPointer pix(pixCreate(region.width(), region.height(), 8));
    if (!pix) {
        return pix;
    }
    std::vector<std::uint8_t> brightness;
    brightness.reserve(static_cast<std::size_t>(region.width()) * region.height());
    for (int y = region.top; y < region.bottom; ++y) {
        const std::uint8_t* pixel =
            image.rgba.data() + static_cast<std::size_t>(y) * image.stride() + region.left * 4;
        for (int x = region.left; x < region.right; ++x, pixel += 4) {
            brightness.push_back(Blend::brightnessOnWhite(pixel));
        }
    }
    std::vector<std::uint8_t> sorted = brightness;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int background = sorted[sorted.size() / 2];
    const auto [darkest, brightest] = std::minmax_element(brightness.begin(), brightness.end());
    const bool darkInk = background - *darkest >= *brightest - background;
    const int ink = darkInk ? *darkest : *brightest;
    const int halfway = (background + ink) / 2;
    l_uint32* data = pixGetData(pix.get());
    const auto wordsPerLine = static_cast<std::size_t>(pixGetWpl(pix.get()));
    auto value = brightness.begin();
    for (int y = 0; y < region.height(); ++y) {
        l_uint32* line = data + static_cast<std::size_t>(y) * wordsPerLine;
        for (int x = 0; x < region.width(); ++x, ++value) {
            const bool isInk = darkInk ? *value < halfway : *value > halfway;
            SET_DATA_BYTE(line, x, isInk ? 0 : 255);
        }
    }
    return pix;
}

} // namespace

class TesseractTextRecognizer::Engine {
public:
    bool start() {
        // Diagnostics go nowhere: a server's standard error is not a place for the engine's chatter.
        api_.SetVariable("debug_file", "/dev/null");
        if (api_.Init(nullptr, language, tesseract::OEM_LSTM_ONLY) != 0) {
            return false;
        }
        // The line finder hands over one line at a time.
        api_.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        return true;
    }

    TextRecognition read(const Image& image) {
        // The engine's inner loops would start a team of spinning threads per line, which on a busy
        // machine makes a recognition fifty times slower; they run on the calling thread instead (the
        // setting belongs to the thread), and the pool gives concurrency across calls.
        omp_set_max_active_levels(0);
        std::vector<std::string> lines;
        for (const TextLineFinder::Region& region : TextLineFinder::find(image)) {
            const PixPointer line = lineAsInk(image, region);
            if (!line) {
                return TextRecognition::ofFailure(recognitionFailure);
            }
            api_.SetImage(line.get());
            api_.SetSourceResolution(sourceResolution);
            const std::unique_ptr<char[]> text(api_.GetUTF8Text());
            // The engine keeps no picture between calls, so a borrowed engine holds no one else's pixels.
            api_.Clear();
            if (!text) {
                return TextRecognition::ofFailure(recognitionFailure);
            }
            const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(text.get());
            if (!trimmed.empty()) {
                lines.emplace_back(trimmed);
            }
        }
        return TextRecognition::ofLines(std::move(lines));
    }

private:
    tesseract::TessBaseAPI api_;
};

// An engine on loan, or why none could be had.
struct TesseractTextRecognizer::Borrowed {
    std::unique_ptr<Engine> engine;
    std::optional<std::string> failure;
};

TesseractTextRecognizer::TesseractTextRecognizer(std::size_t maxEngines)
    : maxEngines_(std::max<std::size_t>(maxEngines, 1)) {}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

TesseractTextRecognizer::Borrowed TesseractTextRecognizer::borrow() {
    {
        std::unique_lock lock(mutex_);
        returned_.wait(lock, [this] { return !idle_.empty() || started_ < maxEngines_; });
        if (!idle_.empty()) {
            auto engine = std::move(idle_.back());
            idle_.pop_back();
            return {std::move(engine), std::nullopt};
        }
        ++started_;
    }
    // Started outside the lock: loading the model takes long, and other callers may return engines.
    try {
        auto engine = std::make_unique<Engine>();
        if (engine->start()) {
            return {std::move(engine), std::nullopt};
        }
    } catch (const std::exception&) {
        // Out of memory: reported like a model that would not load.
    }
    discard(nullptr);
    return {nullptr, std::string(startFailure)};
}

void TesseractTextRecognizer::giveBack(std::unique_ptr<Engine> engine) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(engine));
    returned_.notify_one();
}

void TesseractTextRecognizer::discard(std::unique_ptr<Engine> engine) {
    engine.reset();
    std::lock_guard lock(mutex_);
    --started_;
    returned_.notify_one();
}

TextRecognition TesseractTextRecognizer::recognize(const Image& image) {
    try {
        return recognizeUnguarded(image);
    } catch (const std::exception&) {
        return TextRecognition::ofFailure(outOfMemory);
    }
}

TextRecognition TesseractTextRecognizer::recognizeUnguarded(const Image& image) {
    if (!image.isWellFormed()) {
        return TextRecognition::ofFailure(recognitionFailure);
    }
    Borrowed borrowed = borrow();
    if (!borrowed.engine) {
        return TextRecognition::ofFailure(*borrowed.failure);
    }
    try {
        TextRecognition result = borrowed.engine->read(image);
        giveBack(std::move(borrowed.engine));
        return result;
    } catch (const std::exception&) {
        // An engine interrupted halfway is not trusted with the next picture.
        discard(std::move(borrowed.engine));
        return TextRecognition::ofFailure(recognitionFailure);
    }
}

std::optional<std::string> TesseractTextRecognizer::warmUp() {
    Borrowed borrowed = borrow();
    if (!borrowed.engine) {
        return borrowed.failure;
    }
    giveBack(std::move(borrowed.engine));
    return std::nullopt;
}

} // namespace kestrio::Platform
