// Any bytes handed to the ocr tool as an image file: decoding never crashes and answers a well-formed
// picture or nothing; a picture survives writing as PNG and reading back; and the line finder's
// regions lie inside the picture.

#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Imaging/TextLineFinder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrio;

namespace {

// Beyond this the round trip and the finder only cost time; decoding alone has no limit.
constexpr std::size_t largestCheckedPixels = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Platform::ImageFileCodec codec;
    const auto image = codec.decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!image) {
        return 0;
    }
    if (!image->isWellFormed()) {
        std::abort();
    }
    if (static_cast<std::size_t>(image->width) * image->height > largestCheckedPixels) {
        return 0;
    }
    if (codec.decode(*codec.encodePNG(*image)) != image) {
        std::abort();
    }
    for (const auto& region : Platform::TextLineFinder::find(*image)) {
        if (region.left < 0 || region.top < 0 || region.width() <= 0 || region.height() <= 0 ||
            region.right > static_cast<int>(image->width) ||
            region.bottom > static_cast<int>(image->height)) {
            std::abort();
        }
    }
    return 0;
}
