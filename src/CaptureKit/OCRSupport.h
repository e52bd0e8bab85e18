#pragma once

#include "Platform/FileSystem.h"
#include "Platform/ImageCodec.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/TextRecognizer.h"
#include "Json/Json.h"

#include <optional>
#include <string>
#include <vector>

// Reading the text of images: the recogniser's use by the capture tools, and the `ocr` tool's answer
// to its arguments. No size or time limit of its own; nothing throws.
namespace kestrio::OCRSupport {

// The lines found (possibly none), or the recogniser's failure.
using OCRResult = Platform::TextRecognition;

// The recognised lines as one text, a line feed between each two.
std::string joinedLines(const std::vector<std::string>& lines);

// The first picture of the file at the path; nothing when it is no regular file or no image.
std::optional<Platform::Image> loadImage(Platform::FileSystem& files, const Platform::ImageCodec& codec,
                                         const std::string& path);

// What the `ocr` tool works with.
struct Services {
    const Platform::ProcessEnvironment* environment = nullptr; // for "~" in paths
    Platform::FileSystem& files;
    const Platform::ImageCodec& codec;
    Platform::TextRecognizer& recognizer;
};

// The `ocr` tool's answer: {"text", "lines"} for the image at the absolute "path" ("~" expanded), or
// an "error" of missing_path, relative_path, cannot_load_image or ocr_failed, repeating the path as
// the agent wrote it.
std::string answer(const Json::Value& arguments, const Services& services);

} // namespace kestrio::OCRSupport
