#pragma once

#include "Platform/ImageCodec.h"

namespace kestrio::Platform {

// Image files through the system's libraries: libpng writes PNG and reads it back; leptonica reads
// every other format it was built with (JPEG, TIFF, GIF, BMP, WebP, PNM, JPEG 2000). Stateless.
class ImageFileCodec final : public ImageCodec {
public:
    ImageFileCodec();

    std::optional<std::string> encodePNG(const Image& image) const override;
    std::optional<Image> decode(std::string_view fileBytes) const override;
};

} // namespace kestrio::Platform
