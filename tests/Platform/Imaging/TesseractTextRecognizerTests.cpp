/*
 * Tests the Tesseract-backed recognizer on pictures drawn with Canvas. The cases are a calculator
 * window in light and dark themes passed through a PNG round trip, the reading order of separate
 * lines, a picture with no text, malformed pictures, and concurrent calls on a pool. A fixture
 * creates one recognizer in SetUpTestSuite, shares it through recognizer() and destroys it in
 * TearDownTestSuite. The concurrency test builds its own recognizer with a pool of 2. Words are
 * compared as a multiset, so repeated words must each be found.
 */
#include "Platform/Imaging/Canvas.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TesseractTextRecognizer.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <sstream>

namespace kestrio::Platform {
namespace {

constexpr Color blackInk{0, 0, 0, 255};
constexpr Color whitePaper{255, 255, 255, 255};

// One recognizer for all the tests, as in the server: the model loads once. It ends with the suite,
// before the engine's own process-wide caches go at exit.
class TesseractTextRecognizerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = std::make_unique<TesseractTextRecognizer>(); }
    static void TearDownTestSuite() { shared.reset(); }
    static TesseractTextRecognizer& recognizer() { return *shared; }

private:
    // Null outside the suite's lifetime. recognizer() dereferences it without a check, so it may
    // only be called from tests of this fixture.
    static inline std::unique_ptr<TesseractTextRecognizer> shared;
};

std::shared_ptr<const Font> loadedFont() {
    return Font::load(Font::dejaVuSansPath);
}

// Splits each line on whitespace with an istringstream. Empty or blank lines contribute no words.
std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
    }
    return words;
}

// A calculator window as the simulated desktop draws one on a display at scale 2: a title bar, the
// display's digits and a keypad, every word at a size a screen shows.
struct CalculatorTheme {
    const char* name;
    Color window, titleBar, key, text;
};

Image calculatorWindow(const CalculatorTheme& theme, std::vector<std::string>& drawnWords) {
    constexpr int scale = 2;
    // The window is laid out in units of 232 by 330, and every coordinate is multiplied by scale,
    // giving a 464 by 660 pixel canvas.
    Canvas canvas(232 * scale, 330 * scale, theme.window, loadedFont());
    // middleOrRight is the text's centre when centred and its right edge otherwise, in layout
    // units. The measured width is in pixels, so it is subtracted after scaling. For example,
    // "1234.5" right-aligned at 220 starts at 440 minus its width. Every word drawn is also
    // appended to drawnWords.
    const auto draw = [&](const std::string& text, int middleOrRight, int baseline, double points,
                          bool centred) {
        const auto extent = canvas.measureText(text, points * scale);
        const int x = middleOrRight * scale - (centred ? extent.width / 2 : extent.width);
        canvas.drawText(text, x, baseline * scale, points * scale, theme.text);
        const auto words = wordsOf({text});
        drawnWords.insert(drawnWords.end(), words.begin(), words.end());
    };
    canvas.fillRect(0, 0, 232 * scale, 28 * scale, theme.titleBar);
    draw("Calculator", 116, 19, 13, true);
    draw("1234.5", 220, 80, 36, false);
    // The empty string in the last row marks a key slot that is skipped.
    const char* keys[5][4] = {{"AC", "+/-", "%", "/"},
                              {"7", "8", "9", "*"},
                              {"4", "5", "6", "-"},
                              {"1", "2", "3", "+"},
                              {"0", "", ".", "="}};
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (*keys[row][column] == '\0') {
                continue;
            }
            // Keys sit 52 units apart from x=12 and 44 apart from y=96. Each is filled 1 unit
            // inside its slot at 50 by 42, with the label centred at left+26 on baseline top+30.
            // For example, the first key fills a 100 by 84 pixel rectangle at (26, 194).
            const int left = 12 + column * 52;
            const int top = 96 + row * 44;
            canvas.fillRect((left + 1) * scale, (top + 1) * scale, 50 * scale, 42 * scale, theme.key);
            draw(keys[row][column], left + 26, top + 30, 22, true);
        }
    }
    return canvas.takeImage();
}

// The loop the capture tools close: draw, write a PNG, read it back, recognise, and find the words.
TEST_F(TesseractTextRecognizerTest, ReadsBackTheWordsOfACalculatorWindowThroughPNG) {
    const CalculatorTheme themes[] = {
        {"light", {236, 236, 236, 255}, {222, 222, 222, 255}, {252, 252, 252, 255}, blackInk},
        {"dark", {40, 40, 40, 255}, {60, 60, 60, 255}, {90, 90, 90, 255}, whitePaper},
    };
    const ImageFileCodec codec;
    for (const CalculatorTheme& theme : themes) {
        SCOPED_TRACE(theme.name);
        std::vector<std::string> drawn;
        const Image window = calculatorWindow(theme, drawn);
        // The encode result is dereferenced unchecked. Recognition runs on the decoded copy so
        // that the PNG path is part of what is tested.
        const auto decoded = codec.decode(*codec.encodePNG(window));
        ASSERT_TRUE(decoded.has_value());
        const TextRecognition recognition = recognizer().recognize(*decoded);
        ASSERT_FALSE(recognition.failure.has_value());

        // Counts each recognised word. Each drawn word then consumes one count. A count already at
        // zero or below means that drawn word has no match left, and operator[] creates the entry
        // at zero for words never recognised.
        std::map<std::string, int> unmatched;
        for (const std::string& word : wordsOf(recognition.lines)) {
            ++unmatched[word];
        }
        std::vector<std::string> missing;
        for (const std::string& word : drawn) {
            if (unmatched[word]-- <= 0) {
                missing.push_back(word);
            }
        }
        // With 19 keys plus "Calculator" and "1234.5", 21 words are drawn. 20 of 21 is about 0.952
        // and passes, while 19 of 21 is about 0.905 and fails, so at most one word may be missed.
        const double found =
            static_cast<double>(drawn.size() - missing.size()) / static_cast<double>(drawn.size());
        EXPECT_GE(found, 0.95) << ::testing::PrintToString(missing) << " missing from "
                               << ::testing::PrintToString(recognition.lines);
    }
}

TEST_F(TesseractTextRecognizerTest, LinesComeInReadingOrderTrimmedWithoutEmptyOnes) {
    // The lower band is dark blue with white text, so light-on-dark text must be read too. "Total"
    // shares the baseline of "Quarterly report" but is expected as a separate line right after it.
    Canvas canvas(700, 260, whitePaper, loadedFont());
    canvas.fillRect(0, 150, 700, 110, {30, 60, 120, 255});
    canvas.drawText("Quarterly report", 40, 60, 30, blackInk);
    canvas.drawText("Total", 500, 60, 30, blackInk);
    canvas.drawText("Saved to folder", 40, 215, 30, whitePaper);
    EXPECT_EQ(recognizer().recognize(canvas.image()),
              TextRecognition::ofLines({"Quarterly report", "Total", "Saved to folder"}));
}

TEST_F(TesseractTextRecognizerTest, APictureWithoutTextHasNoLines) {
    // A dark rectangle on a light background must give an empty list of lines with no failure set.
    Canvas canvas(300, 200, {200, 220, 240, 255}, loadedFont());
    canvas.fillRect(40, 40, 120, 80, {30, 30, 30, 255});
    EXPECT_EQ(recognizer().recognize(canvas.image()), TextRecognition::ofLines({}));
}

TEST_F(TesseractTextRecognizerTest, AMalformedPictureIsAFailure) {
    Image broken(20, 20);
    // A 20 by 20 picture needs 1600 bytes. At 100 bytes the buffer no longer matches its size,
    // which must be reported as a failure with no lines, as must a default-constructed Image.
    broken.rgba.resize(100);
    const TextRecognition recognition = recognizer().recognize(broken);
    EXPECT_TRUE(recognition.failure.has_value());
    EXPECT_TRUE(recognition.lines.empty());
    EXPECT_TRUE(recognizer().recognize(Image()).failure.has_value());
}

TEST_F(TesseractTextRecognizerTest, ConcurrentCallsShareThePoolAndAgree) {
    Canvas canvas(500, 120, whitePaper, loadedFont());
    canvas.drawText("Same words everywhere", 20, 70, 28, blackInk);
    const Image image = canvas.takeImage();
    // Builds a separate recognizer with a pool of 2, so the six concurrent calls below outnumber
    // its engines. Every result must equal the one from a single call.
    TesseractTextRecognizer pool(2);
    const TextRecognition alone = pool.recognize(image);
    ASSERT_EQ(alone, TextRecognition::ofLines({"Same words everywhere"}));
    std::vector<std::future<TextRecognition>> calls;
    for (int i = 0; i < 6; ++i) {
        calls.push_back(std::async(std::launch::async, [&] { return pool.recognize(image); }));
    }
    for (auto& call : calls) {
        EXPECT_EQ(call.get(), alone);
    }
}

} // namespace
} // namespace kestrio::Platform
