#pragma once

#include "CaptureKit/SCKCapture.h"
#include "Platform/FileSystem.h"
#include "Platform/Image.h"
#include "Platform/ImageCodec.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/Services.h"
#include "Platform/TextRecognizer.h"
#include "Json/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where screenshot files go, what they are called, and how an image becomes one.
namespace kestrio::CaptureTools {

// The folder to write to, or the message a tool answers with (as {"error": message}).
struct FolderResolution {
    std::string folder;
    bool isTemporary = false; // the private screenshots folder, which the host prunes
    std::optional<std::string> failure;
};

// No `targetFolder` (or an empty one): the private screenshots folder. Otherwise the absolute folder it
// names ("~" expanded), made with its parents and writable; a relative path, a file in the way or a
// folder that cannot be written is a failure.
FolderResolution resolveOutputDirectory(const std::optional<std::string>& targetFolder,
                                        Platform::FileSystem& files,
                                        const Platform::ProcessEnvironment* environment);

// The answer to a folder that cannot be used.
std::string folderFailureAnswer(const std::string& message);

// A file-name prefix: lower-cased, every character that is no letter or number (any script) replaced
// by "_", cut to 40 characters; "capture" when nothing is left.
std::string sanitize(std::string_view prefix);

// 32 random bits for a file name; tests give their own.
using RandomSource = std::function<std::uint32_t()>;
RandomSource systemRandom();

// "<folder>/<sanitized prefix>_<8 random upper-case hex digits>.png".
std::string outputPath(const std::string& folder, std::string_view prefix, const RandomSource& random);

// An output path where nothing exists yet, for a file another program writes: fresh random characters
// while the name is taken (after a few draws, the last name drawn).
std::string unusedOutputPath(const Platform::FileSystem& files, const std::string& folder,
                             std::string_view prefix, const RandomSource& random);

// What writing a screenshot needs.
struct ScreenshotOutput {
    Platform::FileSystem& files;
    const Platform::ImageCodec& codec;
    Platform::TextRecognizer& recognizer;
    RandomSource random = systemRandom();
};

// The platform's pieces for writing screenshots; nothing when it lacks one (the tools then answer
// "capture_unavailable"). The references live as long as the platform's pointers.
std::optional<ScreenshotOutput> screenshotOutput(const Platform::Services& platform);

// Recognises the image's text into the item: "ocrSuccess" and "ocrText" (the lines joined by "\n"),
// or "ocrSuccess" false and "ocrError".
void recognizeInto(const Platform::Image& image, Platform::TextRecognizer& recognizer, Json::Value& item);

// Encodes the image as PNG into a new file of the folder named after the prefix, choosing fresh random
// characters when the name is taken, and fills the item: "success" and "path", or "success" false and
// "error" "write_failed: <description>" (a partly written file is removed first). When recognition is
// asked for and the file was written, recognizeInto.
void writeAndOCR(const Platform::Image& image, const std::string& folder, std::string_view prefix,
                 bool performOCR, Json::Value& item, const ScreenshotOutput& output);

// The window and display tools' step after a capture: writeAndOCR of the image, or "success" false and
// "error" "capture_failed: <why there is none>".
void writeCaptured(const SCKCapture::Captured& captured, const std::string& folder, std::string_view prefix,
                   bool performOCR, Json::Value& item, const ScreenshotOutput& output);

} // namespace kestrio::CaptureTools
