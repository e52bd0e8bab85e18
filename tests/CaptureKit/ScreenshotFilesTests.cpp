/*
 * Tests three pieces of screenshot output: choosing the output folder, turning a prefix into a
 * file name, and writing an image with optional text recognition. The folder tests run
 * resolveOutputDirectory against a fake file system and a fake environment, both rooted in a
 * temporary folder, so "~" and the default temporary location resolve under the test root. The
 * name tests call sanitize and outputPath with fixed random draws. The write tests pair the real
 * POSIX file system and image codec with a fake recognizer and a scripted sequence of draws, so
 * each file name a write picks is known in advance.
 */
#include "CaptureKit/ScreenshotFiles.h"
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Support/FakeFileSystem.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeTextRecognizer.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kestrio {
namespace {

namespace fs = std::filesystem;
using TestSupport::TemporaryFolder;

class ScreenshotFolderTest : public ::testing::Test {
protected:
    ScreenshotFolderTest() {
        files.makeReadOnly(root / "locked"); // root writes anywhere, whatever the folder's mode
        home.home = root / "home";
    }

    TemporaryFolder root;
    // The first path given is the temporary directory the default folder is made in, as the first
    // test shows with root/tmp/kestrio-screenshots.
    TestSupport::FakeFileSystem files{{root / "tmp", "/nonexistent"}};
    TestSupport::FakeProcessEnvironment home;

    // The fake environment is passed so that a leading "~" expands to root/home.
    CaptureTools::FolderResolution resolve(std::optional<std::string> target) {
        return CaptureTools::resolveOutputDirectory(target, files, &home);
    }
};

TEST_F(ScreenshotFolderTest, NoTargetFolderMeansThePrivateTemporaryOne) {
    fs::create_directory(root / "tmp");
    // An absent target and an empty string both mean "no target", so both must pick the private
    // temporary folder.
    for (const std::optional<std::string>& target :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto resolution = resolve(target);
        EXPECT_EQ(resolution.failure, std::nullopt);
        EXPECT_EQ(resolution.folder, root / "tmp/kestrio-screenshots");
        EXPECT_TRUE(resolution.isTemporary);
    }
    // Resolving creates the folder as a side effect, not only the path.
    EXPECT_TRUE(fs::is_directory(root / "tmp/kestrio-screenshots"));

    // A plain file is put where the folder belongs, so creation fails with the system's "Not a
    // directory" text and the message points the caller to targetFolder.
    fs::remove(root / "tmp/kestrio-screenshots");
    std::ofstream(root / "tmp/kestrio-screenshots") << "in the way";
    EXPECT_EQ(resolve(std::nullopt).failure,
              "could not create the temporary screenshots folder \"" + root.path() +
                  "/tmp/kestrio-screenshots\": Not a directory. Pass targetFolder to "
                  "write somewhere else.");
}

TEST_F(ScreenshotFolderTest, ATargetFolderIsAbsoluteMadeWithItsParentsAndWritable) {
    // "~/" expands to the fake home, and the missing parents "shots" and "today" are created along
    // the way.
    const auto home = resolve("~/shots/today");
    EXPECT_EQ(home.failure, std::nullopt);
    EXPECT_EQ(home.folder, root / "home/shots/today");
    EXPECT_FALSE(home.isTemporary);
    EXPECT_TRUE(fs::is_directory(root / "home/shots/today"));

    std::ofstream(root / "file") << "x";
    fs::create_directory(root / "locked");
    struct Case {
        std::string target;
        std::string failure;
    };
    // A relative path is rejected, and so is the "~name" form, because it is not expanded. A path
    // that is a file, or lies below one, fails at creation with the system's error text. An
    // existing folder that is read-only fails the later writability check.
    const Case cases[] = {
        {"shots", "targetFolder must be an absolute path (got \"shots\")."},
        {"~nobody-here/shots", "targetFolder must be an absolute path (got \"~nobody-here/shots\")."},
        {root / "file", "could not create targetFolder \"" + root / "file" + "\": Not a directory"},
        {root / "file/below",
         "could not create targetFolder \"" + root / "file/below" + "\": Not a directory"},
        {root / "locked", "targetFolder is not writable: \"" + root / "locked" + "\"."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.target);
        EXPECT_EQ(resolve(test.target).failure, test.failure);
    }
    // folderFailureAnswer wraps the message in a pretty-printed JSON object under "error",
    // escaping the quotes and the slash.
    EXPECT_EQ(CaptureTools::folderFailureAnswer("targetFolder is not writable: \"/x\"."),
              "{\n  \"error\" : \"targetFolder is not writable: \\\"\\/x\\\".\"\n}");
}

TEST(ScreenshotFileNames, PrefixesAreSanitized) {
    struct Case {
        std::string prefix;
        std::string name;
    };
    // Names are lowercased, and each character that is not kept becomes one underscore, so the
    // emoji and the space give "__". An empty prefix becomes "capture". The cut counts characters,
    // not bytes: 39 x's plus É make 40 characters, so Z is dropped and É is lowercased.
    const Case cases[] = {
        {"Safari", "safari"},
        {"display_1", "display_1"},
        {"simulator_iPhone 15 Pro", "simulator_iphone_15_pro"},
        {std::string(50, 'A'), std::string(40, 'a')},
        {"!!!", "___"},
        {"", "capture"},
        {"Café Ünïcødé", "café_ünïcødé"},
        {"日本語 App", "日本語_app"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9"}, // a combining accent stays with its letter
        {"📷 shot", "__shot"},
        {std::string(39, 'x') + "\xC3\x89Z", std::string(39, 'x') + "\xC3\xA9"}, // cut after 40 characters
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.prefix);
        EXPECT_EQ(CaptureTools::sanitize(test.prefix), test.name);
    }
    // The name is the sanitized prefix, an underscore, the draw as eight uppercase hex digits,
    // then ".png", so 0 pads to 00000000.
    EXPECT_EQ(CaptureTools::outputPath("/shots", "Safari", [] { return 0x3F2A9C1Bu; }),
              "/shots/safari_3F2A9C1B.png");
    EXPECT_EQ(CaptureTools::outputPath("/shots", "", [] { return 0u; }), "/shots/capture_00000000.png");
    // The system random value can't be predicted, so only the length is checked; zero padding
    // keeps it fixed.
    const auto name = CaptureTools::outputPath("/s", "x", CaptureTools::systemRandom());
    EXPECT_EQ(name.size(), std::string("/s/x_01234567.png").size());
}

class WriteAndOCRTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    // The real POSIX file system is used, so files really land in the temporary folder.
    Platform::PosixFileSystem files{{root.path(), "/nonexistent"}};
    Platform::ImageFileCodec codec;
    // Any recognition this recognizer performs yields the two lines "Total" and "42".
    TestSupport::FakeTextRecognizer recognizer{Platform::TextRecognition::ofLines({"Total", "42"})};
    std::vector<std::uint32_t> draws = {1, 2, 3};
    std::size_t drawn = 0;
    // The draws are returned in order, and the last one repeats once they run out: with {1, 2, 3}
    // successive calls give 1, 2, 3, 3 and so on.
    CaptureTools::ScreenshotOutput output{files, codec, recognizer,
                                          [this] { return draws[std::min(drawn++, draws.size() - 1)]; }};
    // One test later shortens rgba by one byte, and that makes encoding fail.
    Platform::Image image{3, 2, {10, 20, 30, 255}};

    // writeAndOCR adds its result fields into the item the caller passes, next to the appName
    // already there.
    Json::Value write(bool performOCR, const std::string& folder) {
        Json::Value item{{"appName", "Safari"}};
        CaptureTools::writeAndOCR(image, folder, "Safari", performOCR, item, output);
        return item;
    }
};

TEST_F(WriteAndOCRTest, AWrittenImageIsAPNGFileAtItsPath) {
    // The first draw is 1, so the name is safari_00000001.png. With performOCR false, no ocr keys
    // appear.
    const Json::Value item = write(false, root.path());
    EXPECT_EQ(item, (Json::Value{
                        {"appName", "Safari"}, {"success", true}, {"path", root / "safari_00000001.png"}}));
    const auto bytes = files.readFile(root / "safari_00000001.png", Platform::FileSystem::anySize);
    ASSERT_TRUE(std::holds_alternative<std::string>(bytes));
    // Decoding the written bytes must give back the same image, proving the file is a PNG of it.
    EXPECT_EQ(codec.decode(std::get<std::string>(bytes)), image);
    EXPECT_EQ(recognizer.calls(), 0);
}

TEST_F(WriteAndOCRTest, ATakenNameIsNeverOverwrittenButDrawnAgain) {
    root.write("safari_00000001.png", "someone else's");
    // Name 1 is taken, so a second draw gives 2, and the existing file keeps its content.
    EXPECT_EQ(write(false, root.path())["path"], root / "safari_00000002.png");
    EXPECT_EQ(
        std::get<std::string>(files.readFile(root / "safari_00000001.png", Platform::FileSystem::anySize)),
        "someone else's");

    // With every draw giving 7, every name is taken, so the retries end and the item reports the
    // exclusive-create error.
    draws = {7};
    drawn = 0;
    root.write("safari_00000007.png", "taken");
    EXPECT_EQ(
        write(false, root.path()),
        (Json::Value{{"appName", "Safari"}, {"success", false}, {"error", "write_failed: File exists"}}));
}

TEST_F(WriteAndOCRTest, FailuresToEncodeOrWriteAreItemErrorsWithoutRecognition) {
    // A missing folder fails the write with the system's ENOENT text.
    EXPECT_EQ(write(true, root / "missing")["error"], "write_failed: No such file or directory");
    // This shortened pixel buffer fails at encoding, and the error is reported with the same
    // write_failed prefix.
    image.rgba.pop_back();
    EXPECT_EQ(
        write(true, root.path()),
        (Json::Value{{"appName", "Safari"},
                     {"success", false},
                     {"error", "write_failed: The operation could not be completed. (CaptureKit.CaptureError "
                               "error 1.)"}}));
    // Neither failure reaches the recognizer, because recognition only runs after a successful
    // write.
    EXPECT_EQ(recognizer.calls(), 0);
}

TEST_F(WriteAndOCRTest, RecognitionAddsTheTextOrItsFailure) {
    const Json::Value read = write(true, root.path());
    EXPECT_EQ(read["ocrSuccess"], true);
    // The recognized lines are joined with a newline.
    EXPECT_EQ(read["ocrText"], "Total\n42");
    EXPECT_FALSE(read.contains("ocrError"));

    // Failed recognition leaves success true, adds ocrError, and adds no ocrText.
    TestSupport::FakeTextRecognizer failing{
        Platform::TextRecognition::ofFailure("The engine could not start.")};
    CaptureTools::ScreenshotOutput failingOutput{files, codec, failing, CaptureTools::systemRandom()};
    Json::Value item;
    CaptureTools::writeAndOCR(image, root.path(), "x", true, item, failingOutput);
    EXPECT_EQ(item["success"], true);
    EXPECT_EQ(item["ocrSuccess"], false);
    EXPECT_EQ(item["ocrError"], "The engine could not start.");
    EXPECT_FALSE(item.contains("ocrText"));

    // A default-constructed fake recognizes nothing, yet ocrText is still present as an empty
    // string.
    TestSupport::FakeTextRecognizer blank;
    CaptureTools::ScreenshotOutput blankOutput{files, codec, blank, CaptureTools::systemRandom()};
    Json::Value empty;
    CaptureTools::writeAndOCR(image, root.path(), "x", true, empty, blankOutput);
    EXPECT_EQ(empty["ocrText"], "");
}

} // namespace
} // namespace kestrio
