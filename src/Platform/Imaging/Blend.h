#pragma once

#include "Platform/Image.h"

#include <cstdint>

namespace kestrio::Platform::Blend {

// Source over destination for one RGBA pixel, straight alpha; `coverage` (0 to 255) scales the
// source's alpha, as an anti-aliased glyph edge does.
inline void over(std::uint8_t* pixel, Color source, std::uint32_t coverage = 255) {
    const std::uint32_t sourceAlpha = source.alpha * coverage; // 0 .. 255 * 255
    if (sourceAlpha == 0) {
        return;
    }
    if (sourceAlpha == 255u * 255u) {
        pixel[0] = source.red;
        pixel[1] = source.green;
        pixel[2] = source.blue;
        pixel[3] = 255;
        return;
    }
    // Weights in units of 1/(255*255): the source's, and what shows through of the destination.
    const std::uint32_t destinationWeight = pixel[3] * (255u * 255u - sourceAlpha) / 255u;
    const std::uint32_t total = sourceAlpha + destinationWeight;
    const auto mix = [&](std::uint8_t s, std::uint8_t d) {
        return static_cast<std::uint8_t>((s * sourceAlpha + d * destinationWeight + total / 2) / total);
    };
    pixel[0] = mix(source.red, pixel[0]);
    pixel[1] = mix(source.green, pixel[1]);
    pixel[2] = mix(source.blue, pixel[2]);
    pixel[3] = static_cast<std::uint8_t>((total + 127u) / 255u);
}

// The brightness (0 to 255) of an RGBA pixel as it shows laid over white.
inline std::uint8_t brightnessOnWhite(const std::uint8_t* pixel) {
    const std::uint32_t gray = (77u * pixel[0] + 150u * pixel[1] + 29u * pixel[2]) >> 8;
    return static_cast<std::uint8_t>((gray * pixel[3] + 255u * (255u - pixel[3])) / 255u);
}

} // namespace kestrio::Platform::Blend
