/*
 * Every capture error gets this sentence with its enum number, so encodeFailed reads as error 1.
 */
#include "CaptureKit/CaptureError.h"

namespace kestrio {

std::string describe(CaptureError error) {
    return "The operation could not be completed. (CaptureKit.CaptureError error " +
           std::to_string(static_cast<int>(error)) + ".)";
}

} // namespace kestrio
