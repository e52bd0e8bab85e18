/*
 * Turns captured images into PNG files and records each outcome in a tool's JSON item.
 * resolveOutputDirectory picks and prepares the folder first. writeCaptured or writeAndOCR then
 * encodes the image, draws a name through outputPath (sanitize plus 32 random bits) and writes it
 * as a new file, retrying when the name is taken, before optionally adding recognized text. The
 * ScreenshotOutput bundle carries the file system, codec, recognizer and random source that these
 * steps share.
 */
#include "CaptureKit/ScreenshotFiles.h"

#include "CaptureKit/CaptureError.h"
#include "CaptureKit/CaptureSupport.h"
#include "CaptureKit/OCRSupport.h"
#include "KestrioMCPCore/Paths/TildeExpansion.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

#include <cstdio>
#include <memory_resource>
#include <random>

namespace kestrio::CaptureTools {

namespace {

constexpr std::size_t prefixLength = 40;
constexpr const char* emptyPrefix = "capture";
constexpr const char* writeFailed = "write_failed: ";
constexpr const char* captureFailed = "capture_failed: ";
// Names are taken only when 32 random bits collide; a few fresh draws settle it.
constexpr int nameAttempts = 8;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

FolderResolution resolveOutputDirectory(const std::optional<std::string>& targetFolder,
                                        Platform::FileSystem& files,
                                        const Platform::ProcessEnvironment* environment) {
    // An absent targetFolder and an empty one both fall back to the private folder, and
    // isTemporary is true there even when creating that folder fails.
    if (!targetFolder || targetFolder->empty()) {
        const auto screenshots = CaptureSupport::createScreenshotsDirectory(files);
        if (screenshots.failure) {
            return {{},
                    true,
                    "could not create the temporary screenshots folder " + quoted(screenshots.path) + ": " +
                        screenshots.failure->description + ". Pass targetFolder to write somewhere else."};
        }
        return {screenshots.path, true, std::nullopt};
    }
    // Tilde expansion runs before the absolute check, so "~/shots" passes, while the error for a
    // relative path quotes the argument as it was given.
    const std::string expanded = TildeExpansion::expanded(environment, *targetFolder);
    if (!expanded.starts_with('/')) {
        return {{}, false, "targetFolder must be an absolute path (got " + quoted(*targetFolder) + ")."};
    }
    if (const auto failure = files.createDirectories(expanded)) {
        return {{}, false, "could not create targetFolder " + quoted(expanded) + ": " + failure->description};
    }
    if (!files.isWritable(expanded)) {
        return {{}, false, "targetFolder is not writable: " + quoted(expanded) + "."};
    }
    return {expanded, false, std::nullopt};
}

std::string folderFailureAnswer(const std::string& message) {
    return ToolError(message, ToolError::Flag::none).text();
}

std::string sanitize(std::string_view prefix) {
    const std::string lowered = Text::lowercased(prefix);
    std::string name;
    std::size_t kept = 0;
    // The limit counts graphemes, not bytes. A grapheme is kept whole when its first code point is
    // a letter or number, so accents combined onto a letter stay. Example: "My App!" lowers to "my
    // app!" and becomes "my_app_".
    for (const std::string_view character : Text::graphemes(lowered)) {
        if (kept == prefixLength) {
            break;
        }
        std::size_t index = 0;
        const char32_t first = Text::nextCodePoint(character, index);
        name += Text::isLetter(first) || Text::isNumber(first) ? std::string(character) : std::string("_");
        ++kept;
    }
    return name.empty() ? std::string(emptyPrefix) : name;
}

RandomSource systemRandom() {
    return [] {
        // There is one generator per thread, seeded once from random_device, so every source
        // returned here draws from the same sequence on that thread.
        thread_local std::mt19937 generator{std::random_device{}()};
        return static_cast<std::uint32_t>(generator());
    };
}

std::string outputPath(const std::string& folder, std::string_view prefix, const RandomSource& random) {
    // The buffer holds eight hex digits plus the terminator. A draw of 0x1A2B gives "00001A2B", so
    // the prefix "My App!" yields "<folder>/my_app__00001A2B.png".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(random()));
    return folder + "/" + sanitize(prefix) + "_" + hex + ".png";
}

std::string unusedOutputPath(const Platform::FileSystem& files, const std::string& folder,
                             std::string_view prefix, const RandomSource& random) {
    std::string path = outputPath(folder, prefix, random);
    // At most nameAttempts draws are made in all, and the last one is returned whether or not it
    // exists.
    for (int attempt = 1; attempt < nameAttempts && files.exists(path); ++attempt) {
        path = outputPath(folder, prefix, random);
    }
    return path;
}

std::optional<ScreenshotOutput> screenshotOutput(const Platform::Services& platform) {
    if (!platform.fileSystem || !platform.imageCodec || !platform.textRecognizer) {
        return std::nullopt;
    }
    return ScreenshotOutput{*platform.fileSystem, *platform.imageCodec, *platform.textRecognizer};
}

void recognizeInto(const Platform::Image& image, Platform::TextRecognizer& recognizer, Json::Value& item) {
    const OCRSupport::OCRResult recognition = recognizer.recognize(image);
    item["ocrSuccess"] = !recognition.failure.has_value();
    if (recognition.failure) {
        item["ocrError"] = *recognition.failure;
    } else {
        item["ocrText"] = OCRSupport::joinedLines(recognition.lines);
    }
}

void writeAndOCR(const Platform::Image& image, const std::string& folder, std::string_view prefix,
                 bool performOCR, Json::Value& item, const ScreenshotOutput& output) {
    const auto fail = [&item](const std::string& description) {
        item["success"] = false;
        item["error"] = writeFailed + description;
    };
    const std::optional<std::pmr::string> png = output.codec.encodePNG(image);
    if (!png) {
        return fail(describe(CaptureError::encodeFailed));
    }
    std::optional<std::string> written;
    std::optional<Platform::FileError> failure;
    // Only an already-exists failure draws a new name; any other failure stops the loop at once.
    // The loop runs at least once, so failure is set whenever nothing was written.
    for (int attempt = 0; attempt < nameAttempts && !written; ++attempt) {
        const std::string path = outputPath(folder, prefix, output.random);
        failure = output.files.writeNewFile(path, *png);
        if (!failure) {
            written = path;
        } else if (!failure->alreadyExists) {
            break;
        }
    }
    if (!written) {
        return fail(failure->description);
    }
    item["success"] = true;
    item["path"] = *written;
    // Recognition runs on the in-memory image and only after the file exists, so an item with a
    // write failure never carries recognition keys.
    if (performOCR) {
        recognizeInto(image, output.recognizer, item);
    }
}

void writeCaptured(const SCKCapture::Captured& captured, const std::string& folder, std::string_view prefix,
                   bool performOCR, Json::Value& item, const ScreenshotOutput& output) {
    // No image means the capture itself failed: nothing is encoded or written, and the capture's
    // own reason follows the prefix.
    if (!captured.image) {
        item["success"] = false;
        item["error"] = captureFailed + captured.failure;
        return;
    }
    writeAndOCR(*captured.image, folder, prefix, performOCR, item, output);
}

} // namespace kestrio::CaptureTools
