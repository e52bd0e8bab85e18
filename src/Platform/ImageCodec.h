#pragma once

#include "Platform/Image.h"

#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio::Platform {

// Image files in memory. Both directions are pure functions of their input and safe to call from any
// thread at the same time. Neither throws: a backend that runs out of memory answers nothing.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // The PNG file of the image (eight bits per channel, with alpha, no metadata); nothing when the
    // image is empty or inconsistent, or the encoder fails. Its bytes come from where the codec's decoded
    // pictures do, so that the file written at every capture costs no fresh pages either.
    virtual std::optional<std::pmr::string> encodePNG(const Image& image) const = 0;

    // The first picture of an image file in any format the codec reads (PNG, JPEG, TIFF, GIF, BMP,
    // WebP, PNM), converted to RGBA; nothing when the bytes are no image it can read.
    virtual std::optional<Image> decode(std::string_view fileBytes) const = 0;
};

} // namespace kestrio::Platform
