#pragma once

#include "Platform/Geometry.h"
#include "Platform/Image.h"
#include "Platform/Imaging/Font.h"
#include "Platform/ScreenCapture.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

class SimulatedDesktop;
struct SimulatedDevice;

// The screens of the simulated session and pictures of them, drawn for real: the displays with the
// desktop behind every window on screen (back to front), the frontmost app's menu bar along the top of
// the main display and its open menus on top; a single window alone, wherever it is and whatever
// covers it; and a simulator device's screen. A window is drawn where the session's window list puts
// it, with a title bar and its title, and each element its app's tree shows in it is drawn at its
// place in the window with its title or value as text (DejaVu Sans, FreeType): what the tree says is
// what the picture shows.
//
// Every call reads the desktop once (its window list, then each app's looks) and takes no lock of its
// own; the font serialises concurrent drawing of text. Safe from any thread.
class SimulatedScreen {
public:
    struct Display {
        std::uint32_t displayId = 0;
        Rect frame; // global points
        double scale = 1;
        std::string name;
    };

    static constexpr std::uint32_t mainDisplayId = 1;

    // The main display (1440 x 900 points at 2 pixels per point, with the menu bar) and a second one of
    // 1920 x 1080 at 1 to its right, tops aligned.
    static std::vector<Display> displays();
    // The display holding the largest part of the frame (the earlier one on a tie); the main display
    // when none holds any of it.
    static Display displayOf(const Rect& frame);

    // A picture and each line of text drawn whole on it (not cut by a window's or element's edge), in
    // drawing order; a text a later window covers still counts.
    struct Picture {
        Image image;
        std::vector<std::string> texts;
    };

    // Pictures take their pixels from `pictureMemory`, which must outlive them.
    explicit SimulatedScreen(std::pmr::memory_resource* pictureMemory = std::pmr::get_default_resource());

    // The window alone, its frame scaled to `size`; nothing when the session has no such window.
    std::optional<Picture> window(const SimulatedDesktop& desktop, std::uint32_t windowId,
                                  PixelSize size) const;
    // The part of the session's screen space in `content` (points), scaled to `size`.
    Picture area(const SimulatedDesktop& desktop, const Rect& content, PixelSize size) const;

    // A simulator device's screen as its screenshot shows it.
    static constexpr double deviceWidth = 393;
    static constexpr double deviceHeight = 852;
    static constexpr double deviceScale = 3;
    Picture device(const SimulatedDevice& device) const;

private:
    std::shared_ptr<const Font> font_;
    std::pmr::memory_resource* pictureMemory_;
};

} // namespace kestrio::Platform
