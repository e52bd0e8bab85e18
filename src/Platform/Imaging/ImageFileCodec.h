#pragma once

#include "Platform/ImageCodec.h"

#include <memory>
#include <memory_resource>

namespace kestrio::Platform {

// Image files through the system's libraries: libpng writes PNG and reads it back; leptonica reads
// every other format it was built with (JPEG, TIFF, GIF, BMP, WebP, PNM, JPEG 2000). Decoded pictures
// and the files written take their bytes from `pictureMemory` (the default heap when null); nothing else
// is kept.
class ImageFileCodec final : public ImageCodec {
public:
    explicit ImageFileCodec(std::shared_ptr<std::pmr::memory_resource> pictureMemory = nullptr);

    std::optional<std::pmr::string> encodePNG(const Image& image) const override;
    std::optional<Image> decode(std::string_view fileBytes) const override;

private:
    const std::shared_ptr<std::pmr::memory_resource> pictureMemory_;
};

} // namespace kestrio::Platform
