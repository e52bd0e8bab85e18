#pragma once

#include <allheaders.h>

#include <memory>

namespace kestrio::Platform {

// A picture of the imaging library's, destroyed with the pointer that owns it.
struct PixDeleter {
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPointer = std::unique_ptr<PIX, PixDeleter>;

} // namespace kestrio::Platform
