#pragma once

#include <string>

namespace kestrio {

// The capture layer's own errors: no image came (the time ran out, or the service answered with
// neither an image nor an error), or the PNG encoder made nothing of the image.
enum class CaptureError { captureFailed = 0, encodeFailed = 1 };

// The generic sentence for an error without a message of its own, naming the type and case number.
std::string describe(CaptureError error);

} // namespace kestrio
