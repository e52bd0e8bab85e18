/*
 * Tests the OCR tool's answer. It reads a path argument, loads the image through the file system
 * and codec, and runs a text recognizer. It returns the lines both joined into text and as a list,
 * or else a JSON error. The fixture writes a real 4 by 3 PNG into a temporary folder that also
 * serves as the fake home, so "~/" paths resolve there. The recognizer is a fake with fixed lines,
 * replaced for a single call when a case supplies another.
 */
#include "CaptureKit/OCRSupport.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeTextRecognizer.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrio {
namespace {

using Json::Value;
using Platform::TextRecognition;

class OCRToolAnswerTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder root;
    TestSupport::FakeProcessEnvironment home;
    Platform::PosixFileSystem files{{root.path(), "/nonexistent"}};
    Platform::ImageFileCodec codec;
    TestSupport::FakeTextRecognizer recognizer{TextRecognition::ofLines({"Quarterly report", "Total 42"})};

    void SetUp() override {
        home.home = root.path();
        root.write("shot.png", std::string(*codec.encodePNG(Platform::Image(4, 3, {255, 255, 255, 255}))));
    }

    Value answer(const Value& arguments, Platform::TextRecognizer* other = nullptr) {
        // The answer is JSON text that is parsed back here, so tests compare values regardless of
        // member order.
        return *JSONText::object(
            OCRSupport::answer(arguments, {&home, files, codec, other ? *other : recognizer}));
    }
};

TEST_F(OCRToolAnswerTest, TheLinesOfAnImageAsTextAndAsAList) {
    const Value expected{{"text", "Quarterly report\nTotal 42"},
                         {"lines", Value::array({"Quarterly report", "Total 42"})}};
    EXPECT_EQ(answer(Value{{"path", root / "shot.png"}}), expected);
    // A "~/" path expands to the fake home and gives the same answer as the absolute path.
    EXPECT_EQ(answer(Value{{"path", "~/shot.png"}}), expected);

    TestSupport::FakeTextRecognizer blank;
    // A recognizer that finds nothing still succeeds, with empty text and an empty list.
    EXPECT_EQ(answer(Value{{"path", root / "shot.png"}}, &blank),
              (Value{{"lines", Value::array()}, {"text", ""}}));
}

TEST_F(OCRToolAnswerTest, ErrorsRepeatThePathAsTheAgentWroteIt) {
    root.write("notes.txt", "not an image");
    std::filesystem::create_directory(root / "folder.png");
    TestSupport::FakeTextRecognizer failing{TextRecognition::ofFailure("The engine could not start.")};
    struct Case {
        const char* name;
        Value arguments;
        Value expected;
        Platform::TextRecognizer* recognizer = nullptr;
    };
    // A missing or non-string path gives missing_path without echoing it. A relative path is
    // refused with a hint before any loading. A non-image file, a missing file and a folder all
    // give cannot_load_image. A recognizer failure gives ocr_failed with its reason. Each error
    // after missing_path repeats the path as written, with "~/" left unexpanded.
    const Case cases[] = {
        {"no path", Value::object(), Value{{"error", "missing_path"}}},
        {"a number", Value{{"path", 5}}, Value{{"error", "missing_path"}}},
        {"relative", Value{{"path", "shot.png"}},
         Value{{"error", "relative_path"},
               {"path", "shot.png"},
               {"howToFix", "Pass an absolute path (starting with / or ~/). The server's working directory "
                            "is not yours."}}},
        {"text file", Value{{"path", "~/notes.txt"}},
         Value{{"error", "cannot_load_image"}, {"path", "~/notes.txt"}}},
        {"missing", Value{{"path", "~/gone.png"}},
         Value{{"error", "cannot_load_image"}, {"path", "~/gone.png"}}},
        {"folder", Value{{"path", "~/folder.png"}},
         Value{{"error", "cannot_load_image"}, {"path", "~/folder.png"}}},
        {"recognition failed", Value{{"path", "~/shot.png"}},
         Value{{"error", "ocr_failed"}, {"reason", "The engine could not start."}, {"path", "~/shot.png"}},
         &failing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(answer(test.arguments, test.recognizer), test.expected);
    }
}

TEST(OCRSupport, LinesJoinWithLineFeeds) {
    // Lines are joined with "\n" between them and no trailing line feed, so no lines give an empty
    // string.
    EXPECT_EQ(OCRSupport::joinedLines({}), "");
    EXPECT_EQ(OCRSupport::joinedLines({"one"}), "one");
    EXPECT_EQ(OCRSupport::joinedLines({"one", "two", "three"}), "one\ntwo\nthree");
}

} // namespace
} // namespace kestrio
