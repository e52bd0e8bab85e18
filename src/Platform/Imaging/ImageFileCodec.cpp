#include "Platform/Imaging/ImageFileCodec.h"

#include "Platform/Imaging/PixPointer.h"

#include <allheaders.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <zlib.h>

namespace kestrio::Platform {

namespace {

constexpr std::size_t pngSignatureSize = 8;

bool fitsPNG(const Image& image) {
    return image.isWellFormed() && image.width <= PNG_USER_WIDTH_MAX && image.height <= PNG_USER_HEIGHT_MAX;
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    bool appended = true;
    try {
        static_cast<std::pmr::string*>(png_get_io_ptr(png))
            ->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended) {
        png_error(png, "out of memory"); // leaves through the writer's setjmp, outside any handler
    }
}

// libpng reports errors by longjmp: nothing between the setjmp and the end of this function may need a
// destructor, so the output string lives in the caller. Screens are large areas of flat colour: the
// fastest zlib level with the "sub" filter writes a display in a third of the default settings' time,
// for a file about half as large again.
bool writePNG(const Image& image, std::pmr::string* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendToString, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (std::uint32_t row = 0; row < image.height; ++row) {
        png_write_row(png, image.rgba.data() + row * image.stride());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Image> decodePNG(std::string_view bytes, std::pmr::memory_resource* memory) {
    png_image reader;
    std::memset(&reader, 0, sizeof reader);
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, bytes.data(), bytes.size())) {
        png_image_free(&reader);
        return std::nullopt;
    }
    reader.format = PNG_FORMAT_RGBA;
    // The reader takes its row length as an int; wider pictures are beyond it.
    if (reader.width > static_cast<png_uint_32>(INT32_MAX / 4)) {
        png_image_free(&reader);
        return std::nullopt;
    }
    Image image(0, 0, {}, memory);
    image.width = reader.width;
    image.height = reader.height;
    image.rgba.resize(image.stride() * image.height); // every byte written by the reader
    if (!png_image_finish_read(&reader, nullptr, image.rgba.data(), static_cast<png_int_32>(image.stride()),
                               nullptr)) {
        png_image_free(&reader);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> decodeWithLeptonica(std::string_view bytes, std::pmr::memory_resource* memory) {
    PixPointer read(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
    if (read && pixGetColormap(read.get()) != nullptr) {
        // The depth conversion below would read palette indexes as grey levels.
        read.reset(pixRemoveColormap(read.get(), REMOVE_CMAP_TO_FULL_COLOR));
    }
    if (!read) {
        return std::nullopt;
    }
    const bool hasAlpha = pixGetDepth(read.get()) == 32 && pixGetSpp(read.get()) == 4;
    const PixPointer full(pixConvertTo32(read.get()));
    if (!full) {
        return std::nullopt;
    }
    const auto width = static_cast<std::uint32_t>(pixGetWidth(full.get()));
    const auto height = static_cast<std::uint32_t>(pixGetHeight(full.get()));
    const l_uint32* data = pixGetData(full.get());
    const auto wordsPerLine = static_cast<std::size_t>(pixGetWpl(full.get()));
    Image image(width, height, {}, memory);
    std::uint8_t* out = image.rgba.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const l_uint32* line = data + y * wordsPerLine;
        for (std::uint32_t x = 0; x < width; ++x) {
            const l_uint32 word = line[x];
            *out++ = static_cast<std::uint8_t>(word >> L_RED_SHIFT);
            *out++ = static_cast<std::uint8_t>(word >> L_GREEN_SHIFT);
            *out++ = static_cast<std::uint8_t>(word >> L_BLUE_SHIFT);
            *out++ = hasAlpha ? static_cast<std::uint8_t>(word >> L_ALPHA_SHIFT) : 255;
        }
    }
    return image;
}

} // namespace

ImageFileCodec::ImageFileCodec(std::shared_ptr<std::pmr::memory_resource> pictureMemory)
    : pictureMemory_(std::move(pictureMemory)) {
    // Leptonica prints every refused file to standard error; a refusal is an ordinary answer here.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

std::optional<std::pmr::string> ImageFileCodec::encodePNG(const Image& image) const {
    if (!fitsPNG(image)) {
        return std::nullopt;
    }
    try {
        std::pmr::string out(memoryForPictures(pictureMemory_));
        out.reserve(image.rgba.size() / 8);
        if (!writePNG(image, &out)) {
            return std::nullopt;
        }
        return out;
    } catch (const std::exception&) {
        return std::nullopt; // out of memory: the encoder made nothing
    }
}

std::optional<Image> ImageFileCodec::decode(std::string_view fileBytes) const {
    try {
        if (fileBytes.size() >= pngSignatureSize &&
            png_sig_cmp(reinterpret_cast<png_const_bytep>(fileBytes.data()), 0, pngSignatureSize) == 0) {
            return decodePNG(fileBytes, memoryForPictures(pictureMemory_));
        }
        return decodeWithLeptonica(fileBytes, memoryForPictures(pictureMemory_));
    } catch (const std::exception&) {
        return std::nullopt; // an image too large to hold reads as one that cannot be decoded
    }
}

} // namespace kestrio::Platform
