// Text recognition of the simulated desktop's drawing: what the screen shows can be read back.

#include "Platform/Imaging/TesseractTextRecognizer.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedScreen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace kestrio::Platform {
namespace {

// The words of some texts: runs of ASCII letters and digits. Symbols count for nothing, since the
// English model does not read the calculator's operator keys (÷ × − ±) as text.
std::set<std::string> wordSet(const std::vector<std::string>& texts) {
    std::set<std::string> words;
    for (const std::string& text : texts) {
        std::string word;
        for (const char c : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                word += c;
            } else if (!word.empty()) {
                words.insert(std::exchange(word, {}));
            }
        }
    }
    return words;
}

TEST(SimulatedScreenRecall, RecognitionReadsNearlyEveryWordDrawnOnEachDemoWindow) {
    const auto desktop = DemoDesktop::make(std::make_shared<FakeClock>());
    desktop->launch(DemoDesktop::settingsBundleId, {});
    const SimulatedScreen screen;
    TesseractTextRecognizer recognizer(1);
    for (const SimulatedApp& app : desktop->runningApps()) {
        for (const SimulatedWindow& window : desktop->windows()) {
            if (window.ownerPid != app.pid) {
                continue;
            }
            SCOPED_TRACE(window.title);
            // Captured as the capture service does: the window alone at its display's scale.
            const double scale = SimulatedScreen::displayOf(window.frame).scale;
            const auto picture = screen.window(*desktop, window.windowId,
                                               {std::llround(window.frame.size.width * scale),
                                                std::llround(window.frame.size.height * scale)});
            ASSERT_TRUE(picture);
            const std::set<std::string> drawn = wordSet(picture->texts);
            const std::set<std::string> read = wordSet(recognizer.recognize(picture->image).lines);
            std::vector<std::string> missed;
            for (const std::string& word : drawn) {
                if (!read.contains(word)) {
                    missed.push_back(word);
                }
            }
            ASSERT_FALSE(drawn.empty());
            EXPECT_GE(static_cast<double>(drawn.size() - missed.size()),
                      0.95 * static_cast<double>(drawn.size()))
                << ::testing::PrintToString(missed) << " missed of " << drawn.size();
        }
    }
}

} // namespace
} // namespace kestrio::Platform
