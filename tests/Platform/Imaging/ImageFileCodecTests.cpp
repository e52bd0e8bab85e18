/*
 * Tests the image codec: PNG encoding and decoding round trips, refusal to encode malformed
 * pictures, decoding of files in other formats that leptonica writes, and rejection of bytes that
 * are not a whole image. Two helpers keep every test deterministic. One builds a seeded noise
 * image. The other writes a small two-colour picture through leptonica in a chosen format and
 * hands back its bytes.
 */
#include "Platform/Imaging/ImageFileCodec.h"

#include <gtest/gtest.h>

#include <allheaders.h>

#include <memory>
#include <random>

namespace kestrio::Platform {
namespace {

// Every RGBA byte, alpha included, comes from a Mersenne Twister seeded with 7, so each run gets
// the same picture and the round trip also covers pixels that are not opaque.
Image noiseImage(std::uint32_t width, std::uint32_t height) {
    Image image(width, height);
    std::mt19937 random(7);
    for (std::uint8_t& byte : image.rgba) {
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

// A file in another format, written by leptonica from a picture with a red left half and a blue right one.
std::string leptonicaFile(int format) {
    // Builds an 8 by 4 picture at 32 bits per pixel. Columns 0 to 3 are set to pure red and
    // columns 4 to 7 to pure blue.
    PIX* pix = pixCreate(8, 4, 32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            pixSetRGBPixel(pix, x, y, x < 4 ? 255 : 0, 0, x < 4 ? 0 : 255);
        }
    }
    l_uint8* bytes = nullptr;
    size_t size = 0;
    // pixWriteMem returns 0 on success. The picture is destroyed before the result is checked, so
    // it is freed either way. A failed write yields an empty string, which the test asserts
    // against.
    const bool written = pixWriteMem(&bytes, &size, pix, format) == 0;
    pixDestroy(&pix);
    if (!written) {
        return {};
    }
    std::string file(reinterpret_cast<const char*>(bytes), size);
    lept_free(bytes);
    return file;
}

TEST(ImageFileCodec, PNGRoundTripKeepsEveryByteAlphaIncluded) {
    const ImageFileCodec codec;
    // The sizes cover a single pixel, odd dimensions, and a width just past 256.
    for (const auto& [width, height] : {std::pair{1u, 1u}, {3u, 7u}, {257u, 33u}}) {
        const Image image = noiseImage(width, height);
        const auto png = codec.encodePNG(image);
        ASSERT_TRUE(png.has_value());
        // Bytes 1 to 3 of a PNG signature spell "PNG".
        EXPECT_EQ(png->substr(1, 3), "PNG");
        EXPECT_EQ(codec.decode(*png), image);
    }
}

TEST(ImageFileCodec, MalformedPicturesAreNotEncoded) {
    const ImageFileCodec codec;
    Image wrongSize(4, 4);
    // Drops one byte, leaving 63 where a 4 by 4 picture needs 64.
    wrongSize.rgba.pop_back();
    for (const Image& image : {Image(), Image(0, 5), wrongSize}) {
        EXPECT_FALSE(codec.encodePNG(image).has_value());
    }
}

TEST(ImageFileCodec, OtherFormatsDecodeToRGBA) {
    const ImageFileCodec codec;
    for (const int format : {IFF_TIFF, IFF_BMP, IFF_PNM, IFF_JFIF_JPEG, IFF_GIF, IFF_WEBP}) {
        SCOPED_TRACE(format);
        const std::string file = leptonicaFile(format);
        ASSERT_FALSE(file.empty());
        const auto image = codec.decode(file);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 8u);
        EXPECT_EQ(image->height, 4u);
        // Lossy formats come close; every format keeps red on the left and blue on the right, opaque.
        const std::uint8_t* left = &image->rgba[4 * 1];
        const std::uint8_t* right = &image->rgba[4 * 6];
        EXPECT_GT(left[0], 200);
        EXPECT_LT(left[2], 60);
        EXPECT_LT(right[0], 60);
        EXPECT_GT(right[2], 200);
        EXPECT_EQ(left[3], 255);
    }
}

TEST(ImageFileCodec, BytesThatAreNoImageDecodeToNothing) {
    const ImageFileCodec codec;
    // The encode result is dereferenced unchecked, so this test relies on encoding a 40 by 40
    // picture succeeding.
    const std::string png(*codec.encodePNG(noiseImage(40, 40)));
    std::vector<std::string> notImages;
    notImages.emplace_back();
    notImages.emplace_back("hello, this is text\n");
    // These cases are the signature alone, the first half of a valid file, and the signature
    // followed by 100 zero bytes.
    notImages.push_back(png.substr(0, 8));
    notImages.push_back(png.substr(0, png.size() / 2));
    notImages.push_back(png.substr(0, 8) + std::string(100, '\0'));
    for (const std::string& bytes : notImages) {
        EXPECT_FALSE(codec.decode(bytes).has_value()) << bytes.size();
    }
}

} // namespace
} // namespace kestrio::Platform
