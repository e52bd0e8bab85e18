#pragma once

#include "Platform/FileSystem.h"
#include "Platform/Image.h"
#include "Platform/ImageCodec.h"
#include "Platform/ProcessEnvironment.h"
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

// What writing a screenshot needs.
struct ScreenshotOutput {
    Platform::FileSystem& files;
    const Platform::ImageCodec& codec;
    Platform::TextRecognizer& recognizer;
    RandomSource random = systemRandom();
};

// Encodes the image as PNG into a new file of the folder named after the prefix, choosing fresh random
// characters when the name is taken, and fills the item: "success" and "path", or "success" false and
// "error" "write_failed: <description>" (a partly written file is removed first). When recognition is
// asked for and the file was written: "ocrSuccess" and "ocrText" (the lines joined by "\n"), or
// "ocrSuccess" false and "ocrError".
void writeAndOCR(const Platform::Image& image, const std::string& folder, std::string_view prefix,
                 bool performOCR, Json::Value& item, const ScreenshotOutput& output);

} // namespace kestrio::CaptureTools
