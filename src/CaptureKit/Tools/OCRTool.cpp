/*
 * Describes the ocr tool once. On each call it hands the arguments and the platform's process
 * environment, file system, image codec and text recognizer to OCRSupport::answer, which reads the
 * path, recognises the text and builds the reply.
 */
#include "CaptureKit/Tools/OCRTool.h"

#include "CaptureKit/OCRSupport.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* oCRDescription =
    "Recognize text in an image file (e.g. a screenshot path) via Vision. No permission required.";
constexpr const char* pathDescription = "Image file to OCR.";

} // namespace

Json::Value OCRTool::descriptor() const {
    // Built on the first call and returned unchanged afterwards, since the schema depends on
    // nothing but constants.
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, oCRDescription,
                           ToolSchema().required("path", ToolSchema::Parameter::string(pathDescription)));
    return descriptor;
}

std::string OCRTool::call(const Json::Value& arguments) const {
    // The three services are dereferenced below, so the tool answers as unavailable when any one
    // of them is absent. The process environment is passed on as a pointer and is not part of this
    // test.
    if (!platform_.fileSystem || !platform_.imageCodec || !platform_.textRecognizer) {
        return CaptureTools::captureUnavailableAnswer();
    }
    return OCRSupport::answer(arguments, {platform_.processEnvironment.get(), *platform_.fileSystem,
                                          *platform_.imageCodec, *platform_.textRecognizer});
}

} // namespace kestrio
