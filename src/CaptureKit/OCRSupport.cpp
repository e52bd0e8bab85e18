/*
 * Implements the ocr tool's request path. It reads "path", expands "~" and insists on an absolute
 * result. It then reads and decodes the file, runs the recogniser and answers with the text and
 * lines. A failing step ends with a ToolError text carrying the path as the agent typed it.
 */
#include "CaptureKit/OCRSupport.h"

#include "KestrioMCPCore/Paths/TildeExpansion.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::OCRSupport {

namespace {

constexpr const char* relativePathHowToFix =
    "Pass an absolute path (starting with / or ~/). The server's working directory is not yours.";

} // namespace

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines "a" and "b" give "a\nb"; no lines give "".
        text += (i == 0 ? "" : "\n") + lines[i];
    }
    return text;
}

std::optional<Platform::Image> loadImage(Platform::FileSystem& files, const Platform::ImageCodec& codec,
                                         const std::string& path) {
    const auto bytes = files.readFile(path, Platform::FileSystem::anySize);
    // Any outcome of readFile other than the file's bytes means no image.
    if (!std::holds_alternative<std::string>(bytes)) {
        return std::nullopt;
    }
    return codec.decode(std::get<std::string>(bytes));
}

std::string answer(const Json::Value& arguments, const Services& services) {
    const auto path = ToolArguments::string(arguments, "path");
    if (!path) {
        return ToolError("missing_path", ToolError::Flag::none).text();
    }
    const std::string expanded = TildeExpansion::expanded(services.environment, *path);
    // Expansion comes first, so "~/shot.png" passes while "shot.png" is refused, as it would
    // resolve against the server's working directory.
    if (!expanded.starts_with('/')) {
        return ToolError("relative_path", ToolError::Flag::none)
            .with("path", *path)
            .howToFix(relativePathHowToFix)
            .text();
    }
    const auto image = loadImage(services.files, services.codec, expanded);
    if (!image) {
        // The error repeats the unexpanded path so the agent sees what it wrote.
        return ToolError("cannot_load_image", ToolError::Flag::none).with("path", *path).text();
    }
    const OCRResult result = services.recognizer.recognize(*image);
    if (result.failure) {
        return ToolError("ocr_failed", ToolError::Flag::none)
            .with("reason", *result.failure)
            .with("path", *path)
            .text();
    }
    // The answer carries both the joined text and the separate lines.
    return JSONText::from(Json::Value{{"text", joinedLines(result.lines)}, {"lines", result.lines}});
}

} // namespace kestrio::OCRSupport
