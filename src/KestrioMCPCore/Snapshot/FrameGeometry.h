#pragma once

#include "Platform/Geometry.h"

#include <optional>

// How the snapshot code reads an element's frame: apps report negative sizes and non-finite numbers,
// so every reading goes through the standardized rectangle.
namespace kestrio::FrameGeometry {

// The same rectangle with a width and height that are not negative, the origin moved to the smallest
// corner; NaN components are left as they are.
Platform::Rect standardized(const Platform::Rect& rect);

// Same position and size once both are standardized; both absent counts as the same. A NaN component
// matches a NaN in the same place, so an unchanged frame never reads as changed.
bool sameFrame(const std::optional<Platform::Rect>& a, const std::optional<Platform::Rect>& b);

} // namespace kestrio::FrameGeometry
