/*
 * Paints pictures of the simulated session onto a Canvas. A Painter maps point coordinates onto
 * one picture's pixel grid, and clips, fills, outlines and draws text, recording each text line
 * that lands whole inside the current clip. window and area read the desktop's window list and
 * paint windows through paintWindow, which paints each element of the owning app's look shifted to
 * where the list puts the window; area then adds the frontmost app's menu bar and open menus on
 * top. Looks caches each app's look for one picture, so an app with several windows is read once.
 * device lays out a phone home screen from fixed sizes.
 */
#include "Platform/Simulated/SimulatedScreen.h"

#include "Platform/AXNames.h"
#include "Platform/Imaging/Canvas.h"
#include "Platform/Simulated/SimulatedAppearance.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedUserInterface.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace kestrio::Platform {

namespace {

constexpr Color desktopBlue{58, 110, 165, 255};
constexpr Color windowFill{240, 240, 240, 255};
constexpr Color titleBarFill{222, 222, 222, 255};
constexpr Color windowEdge{150, 150, 150, 255};
constexpr Color ink{20, 20, 20, 255};
constexpr Color faintInk{140, 140, 140, 255};
constexpr Color controlFill{252, 252, 252, 255};
constexpr Color controlEdge{170, 170, 170, 255};
constexpr Color fieldFill{255, 255, 255, 255};
constexpr Color selectionFill{200, 218, 248, 255};
constexpr Color menuSelectionFill{60, 120, 230, 255};
constexpr Color menuBarFill{246, 246, 246, 255};
constexpr Color trackFill{215, 215, 215, 255};
constexpr Color knobFill{120, 120, 120, 255};
constexpr Color closeRed{236, 95, 85, 255};
constexpr Color minimizeYellow{244, 190, 80, 255};
constexpr Color zoomGreen{98, 196, 84, 255};

// Sizes in points. titleBarHeight is a window's title bar, lineHeight is one line of a text area,
// and boxSide is both a toggle's box and the width of a stepper's arrow column.
constexpr double titleBarHeight = 28;
constexpr double titlePoints = 13;
constexpr double textPadding = 4;
constexpr double lineHeight = 17;
constexpr double boxSide = 14;
// Roughly half the height of DejaVu's capitals, per point of size: where the baseline sits below a
// line's middle.
constexpr double halfCapHeight = 0.36;
// Pixel coordinates beyond any picture; keeps every conversion to int in range.
constexpr double farPixels = 1 << 30;

// Text that fills most of its element's height, within readable bounds.
double textPoints(double height) {
    // Takes 0.6 of the height, kept between 9 and 30 points: a 20-point-high button gets 12, a
    // 10-point row gets 9 (the floor), and a 60-point field gets 30 (the ceiling).
    return std::clamp(height * 0.6, 9.0, 30.0);
}

// Takes the rect by value, so the caller's rect is left unchanged and a moved copy comes back.
Rect offsetBy(Rect rect, double dx, double dy) {
    rect.origin.x += dx;
    rect.origin.y += dy;
    return rect;
}

// Draws in points onto a picture of `content` scaled to the pixel size, and notes every text it draws.
class Painter {
public:
    // left starts the text textPadding points in from the box's left edge; centre puts the middle
    // of its measured width on the box's middle.
    enum class Align { left, centre };

    // Scales are pixels per point on each axis: content 720 points wide drawn 1440 pixels wide
    // gives scaleX_ 2. Every later coordinate goes through x() and y() with these scales.
    Painter(const Rect& content, PixelSize size, Color background, std::shared_ptr<const Font> font,
            std::pmr::memory_resource* memory)
        : content_(content), scaleX_(static_cast<double>(size.width) / content.size.width),
          scaleY_(static_cast<double>(size.height) / content.size.height),
          canvas_(static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height), background,
                  std::move(font), memory) {}

    // Limits drawing to the rectangle within the picture.
    void clip(const Rect& rect) {
        // Converts the rect's corners to pixels and keeps them within the picture. clip_ holds the
        // same bounds as the Canvas clip, so text() can test against it whether a line was drawn
        // whole.
        const Image& picture = canvas_.image();
        clip_ = {std::max(0, x(rect.origin.x)), std::max(0, y(rect.origin.y)),
                 std::min<long>(picture.width, x(rect.origin.x + rect.size.width)),
                 std::min<long>(picture.height, y(rect.origin.y + rect.size.height))};
        canvas_.clipTo(static_cast<int>(clip_.left), static_cast<int>(clip_.top),
                       static_cast<int>(clip_.right - clip_.left),
                       static_cast<int>(clip_.bottom - clip_.top));
    }

    void fill(const Rect& rect, Color color) {
        // Each edge is rounded on its own and the width is their difference, so rects that share
        // an edge meet with no gap or overlap. At scale 2, a rect at x 10.3 that is 5 wide runs
        // from pixel 21 (20.6 rounded) to 31 (30.6 rounded).
        const int left = x(rect.origin.x);
        const int top = y(rect.origin.y);
        canvas_.fillRect(left, top, x(rect.origin.x + rect.size.width) - left,
                         y(rect.origin.y + rect.size.height) - top, color);
    }

    // A line one pixel wide just inside the rectangle.
    void outline(const Rect& rect, Color color) {
        // The strips lie inside the converted edges: top and left on the first row and column,
        // bottom and right on the last row and column before the far edges.
        const int left = x(rect.origin.x);
        const int top = y(rect.origin.y);
        const int right = x(rect.origin.x + rect.size.width);
        const int bottom = y(rect.origin.y + rect.size.height);
        canvas_.fillRect(left, top, right - left, 1, color);
        canvas_.fillRect(left, bottom - 1, right - left, 1, color);
        canvas_.fillRect(left, top, 1, bottom - top, color);
        canvas_.fillRect(right - 1, top, 1, bottom - top, color);
    }

    // One line of text, vertically centred in the box; noted when it shows whole within the clip.
    void text(std::string_view line, const Rect& box, double points, Color color, Align align) {
        if (line.empty()) {
            return;
        }
        // The glyph size follows only the vertical scale; the horizontal scale affects where the
        // text starts, not how wide its glyphs are.
        const double pixelSize = points * scaleY_;
        // Only centring needs the width before drawing.
        const int left = align == Align::centre ? x(box.origin.x + box.size.width / 2) -
                                                      canvas_.measureText(line, pixelSize).width / 2
                                                : x(box.origin.x + textPadding);
        // The baseline sits halfCapHeight times the point size below the box's middle, so capitals
        // look centred. A box 20 points high at y 100 with 12-point text puts the baseline at 110
        // + 4.32 = 114.32 points.
        const int baseline = y(box.origin.y + box.size.height / 2 + halfCapHeight * points);
        const Font::Extent extent = canvas_.drawText(line, left, baseline, pixelSize, color);
        // The line is drawn in any case; only the record depends on its extent fitting inside
        // clip_. A line that the clip cuts is partly painted but is not listed in texts_.
        if (left >= clip_.left && left + extent.width <= clip_.right &&
            baseline - extent.ascent >= clip_.top && baseline + extent.descent <= clip_.bottom) {
            texts_.emplace_back(line);
        }
    }

    enum class Pointing { right, down, up };

    // A small triangle centred in the box: its base a line across it, its tip half as far off.
    void triangle(const Rect& box, Pointing pointing, Color color) {
        // The triangle spans 8 points in pixels, and at least 2 pixels: 16 pixels at scale 2, and
        // 2 when the scale is so small that it would round to 1.
        const int side = std::max(2, static_cast<int>(std::lround(8 * scaleY_)));
        const int middleX = x(box.origin.x + box.size.width / 2);
        const int middleY = y(box.origin.y + box.size.height / 2);
        // Each of the side strips grows by one up to side/2 + 1 at the middle strip and then
        // shrinks again, which forms the triangle. For side 4 the lengths are 1, 2, 3, 2.
        for (int line = 0; line < side; ++line) {
            const int length = side / 2 - std::abs(line - side / 2) + 1;
            // right draws rows starting a quarter side left of the middle. down draws columns
            // starting a quarter side above the middle. up draws columns ending a quarter side
            // below the middle, so the long end is at the bottom and the tip points up.
            switch (pointing) {
            case Pointing::right:
                canvas_.fillRect(middleX - side / 4, middleY - side / 2 + line, length, 1, color);
                break;
            case Pointing::down:
                canvas_.fillRect(middleX - side / 2 + line, middleY - side / 4, 1, length, color);
                break;
            case Pointing::up:
                canvas_.fillRect(middleX - side / 2 + line, middleY + side / 4 - length + 1, 1, length,
                                 color);
                break;
            }
        }
    }

    // Moves the recorded texts out along with the image. The shown callers call it once, after all
    // drawing.
    SimulatedScreen::Picture finish() { return {canvas_.takeImage(), std::move(texts_)}; }

private:
    int x(double points) const { return toPixel((points - content_.origin.x) * scaleX_); }
    int y(double points) const { return toPixel((points - content_.origin.y) * scaleY_); }
    // A NaN becomes 0, and any other value is clamped to plus or minus 2^30 before rounding, so
    // lround and the int cast stay in range even for huge or infinite point values.
    static int toPixel(double pixels) {
        return std::isnan(pixels) ? 0
                                  : static_cast<int>(std::lround(std::clamp(pixels, -farPixels, farPixels)));
    }

    Rect content_;
    double scaleX_;
    double scaleY_;
    Canvas canvas_;
    // The clip starts as the whole picture and is read from canvas_, so this member must stay
    // declared after canvas_.
    Font::Bounds clip_{0, 0, static_cast<long>(canvas_.image().width),
                       static_cast<long>(canvas_.image().height)};
    std::vector<std::string> texts_;
};

// The lines of a multi-line text.
std::vector<std::string_view> linesOf(std::string_view text) {
    // Splits at each newline and keeps empty lines: "a\n\nb" gives "a", "", "b". A trailing
    // newline gives a final empty line, and an empty text gives one empty line. The views point
    // into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

// The close, minimize and zoom buttons are only filled in their colour, with no edge or title.
// Every other button gets a fill, an edge and its title centred.
void paintButton(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    if (element.subrole == AXSubrole::closeButton || element.subrole == AXSubrole::minimizeButton ||
        element.subrole == AXSubrole::zoomButton) {
        painter.fill(frame, element.subrole == AXSubrole::closeButton      ? closeRed
                            : element.subrole == AXSubrole::minimizeButton ? minimizeYellow
                                                                           : zoomGreen);
        return;
    }
    painter.fill(frame, controlFill);
    painter.outline(frame, controlEdge);
    painter.text(element.title, frame, textPoints(frame.size.height), ink, Painter::Align::centre);
}

// An empty text shows the placeholder in faint ink. A text field draws its text as one line sized
// to the frame. A text area draws each line at titlePoints, lineHeight apart, starting textPadding
// below the top, and the element's clip hides lines below its visible part.
void paintTextEntry(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    painter.fill(frame, fieldFill);
    painter.outline(frame, controlEdge);
    if (element.text.empty()) {
        painter.text(element.placeholder, frame, textPoints(frame.size.height), faintInk,
                     Painter::Align::left);
        return;
    }
    if (element.role == AXRole::textField) {
        painter.text(element.text, frame, textPoints(frame.size.height), ink, Painter::Align::left);
        return;
    }
    double top = frame.origin.y + textPadding;
    for (const std::string_view line : linesOf(element.text)) {
        painter.text(line, {{frame.origin.x, top}, {frame.size.width, lineHeight}}, titlePoints, ink,
                     Painter::Align::left);
        top += lineHeight;
    }
}

void paintToggle(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    // The box sits at the frame's left edge and is centred vertically. The title starts 2 points
    // past the box.
    const Rect box{{frame.origin.x, frame.origin.y + (frame.size.height - boxSide) / 2}, {boxSide, boxSide}};
    painter.fill(box, fieldFill);
    painter.outline(box, controlEdge);
    // Only a value of exactly 1 draws the mark, inset 3 points on each side. An empty number or
    // any other value leaves the box blank.
    if (element.number == 1.0) {
        painter.fill({{box.origin.x + 3, box.origin.y + 3}, {boxSide - 6, boxSide - 6}}, ink);
    }
    painter.text(
        element.title,
        {{frame.origin.x + boxSide + 2, frame.origin.y}, {frame.size.width - boxSide - 2, frame.size.height}},
        textPoints(frame.size.height), ink, Painter::Align::left);
}

void paintSlider(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    const double low = element.minValue.value_or(0);
    const double high = element.maxValue.value_or(1);
    // The knob's place is the value's share of the way from min to max, clamped to 0 through 1.
    // The range defaults to 0 through 1, a missing value sits at min, and a max not above min
    // gives 0. With min 0, max 10 and value 2.5 the share is 0.25, so on a 112-point frame the
    // knob's left edge is 0.25 × (112 − 12) = 25 points in.
    const double share =
        high > low ? std::clamp((element.number.value_or(low) - low) / (high - low), 0.0, 1.0) : 0;
    const double middle = frame.origin.y + frame.size.height / 2;
    // The track is a 4-point band across the frame's middle; the knob covers the full frame
    // height.
    painter.fill({{frame.origin.x, middle - 2}, {frame.size.width, 4}}, trackFill);
    const double knobWidth = 12;
    painter.fill({{frame.origin.x + share * (frame.size.width - knobWidth), frame.origin.y},
                  {knobWidth, frame.size.height}},
                 knobFill);
}

// The value in a field, with the arrows that step it up and down at its right end.
void paintStepper(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    painter.fill(frame, fieldFill);
    painter.outline(frame, controlEdge);
    // The arrow column is at most boxSide wide. A narrower frame gives the whole width to the
    // arrows and leaves no room for the value.
    const double arrowsWidth = std::min(frame.size.width, boxSide);
    const double valueWidth = frame.size.width - arrowsWidth;
    if (element.number) {
        painter.text(Text::formatG(*element.number), {frame.origin, {valueWidth, frame.size.height}},
                     textPoints(frame.size.height), ink, Painter::Align::left);
    }
    const Rect arrows{{frame.origin.x + valueWidth, frame.origin.y}, {arrowsWidth, frame.size.height}};
    painter.fill(arrows, controlFill);
    painter.outline(arrows, controlEdge);
    const Size half{arrowsWidth, frame.size.height / 2};
    // The up arrow fills the top half of the column and the down arrow the bottom half.
    painter.triangle({arrows.origin, half}, Painter::Pointing::up, ink);
    painter.triangle({{arrows.origin.x, arrows.origin.y + half.height}, half}, Painter::Pointing::down, ink);
}

// The titles in a band above the table, each over its column.
void paintColumnTitles(Painter& painter, const SimulatedElementLook& element) {
    // Clips to headerVisible rather than the element's visible rect. The clip stays changed
    // afterwards, which does no harm because each paintElement call and paintWindow set their own
    // clip first.
    painter.clip(element.headerVisible);
    for (const SimulatedElementLook::ColumnTitle& column : element.columnTitles) {
        painter.fill(column.box, titleBarFill);
        painter.outline(column.box, controlEdge);
        painter.text(column.title, column.box, textPoints(column.box.size.height), ink, Painter::Align::left);
    }
}

void paintScrollBar(Painter& painter, const SimulatedElementLook& element) {
    const Rect& frame = element.frame;
    painter.fill(frame, menuBarFill);
    // The thumb is 30% of the bar's height, placed by the number taken as a 0 to 1 position. On a
    // bar 200 high at 0.5, the 60-point thumb starts (200 − 60) × 0.5 = 70 points below the top.
    const double thumb = frame.size.height * 0.3;
    const double share = std::clamp(element.number.value_or(0), 0.0, 1.0);
    painter.fill({{frame.origin.x + 3, frame.origin.y + share * (frame.size.height - thumb)},
                  {frame.size.width - 6, thumb}},
                 trackFill);
}

void paintElement(Painter& painter, const SimulatedElementLook& element) {
    // Clipping to the visible rect first keeps each element from painting outside its visible
    // part, whatever the previous element left as the clip.
    painter.clip(element.visible);
    const Rect& frame = element.frame;
    const std::string_view role = element.role;
    const double points = textPoints(frame.size.height);
    if (role == AXRole::button) {
        paintButton(painter, element);
    } else if (role == AXRole::popUpButton) {
        painter.fill(frame, controlFill);
        painter.outline(frame, controlEdge);
        painter.text(element.text, frame, points, ink, Painter::Align::left);
    } else if (role == AXRole::staticText) {
        painter.text(element.text, frame, points, ink, Painter::Align::left);
    } else if (role == AXRole::textField || role == AXRole::textArea) {
        paintTextEntry(painter, element);
    } else if (role == AXRole::checkBox || role == AXRole::radioButton) {
        paintToggle(painter, element);
    } else if (role == AXRole::slider) {
        paintSlider(painter, element);
    } else if (role == AXRole::scrollBar) {
        paintScrollBar(painter, element);
    } else if (role == AXRole::row) {
        // A row paints only its selection highlight.
        if (element.selected) {
            painter.fill(frame, selectionFill);
        }
    } else if (role == AXRole::disclosureTriangle) {
        painter.triangle(frame, element.disclosing ? Painter::Pointing::down : Painter::Pointing::right, ink);
    } else if (role == AXRole::incrementor) {
        paintStepper(painter, element);
    } else if (role == AXRole::menuBar) {
        painter.fill(frame, menuBarFill);
    } else if (role == AXRole::menu) {
        painter.fill(frame, fieldFill);
        painter.outline(frame, controlEdge);
    } else if (role == AXRole::menuBarItem || role == AXRole::menuItem) {
        if (element.selected) {
            painter.fill(frame, menuSelectionFill);
        }
        // A selected item's text is drawn in the light field colour over the blue highlight.
        painter.text(element.title, frame, points, element.selected ? fieldFill : ink, Painter::Align::left);
    } else if (role == AXRole::scrollArea) {
        painter.outline(frame, controlEdge);
    } else {
        painter.text(element.title, frame, points, ink, Painter::Align::left);
    }
    // Column titles are drawn after the element itself, on whatever role carries them.
    if (!element.columnTitles.empty()) {
        paintColumnTitles(painter, element);
    }
}

// The app's window that the list entry stands for: the window element bound to it, or, for an entry no
// element is bound to, the first unbound window with the same title.
const SimulatedWindowLook* lookOfWindow(const SimulatedAppLook& app, const SimulatedWindow& listed) {
    // An element bound by id wins over any title match.
    const auto bound =
        std::find_if(app.windows.begin(), app.windows.end(),
                     [&](const SimulatedWindowLook& window) { return window.windowId == listed.windowId; });
    if (bound != app.windows.end()) {
        return &*bound;
    }
    // The fallback takes only unbound looks (windowId 0). The first one with the title wins, so
    // two listed windows with the same title both get the same look. When nothing matches the
    // result is nullptr, and the window is drawn with no elements.
    const auto titled =
        std::find_if(app.windows.begin(), app.windows.end(), [&](const SimulatedWindowLook& window) {
            return window.windowId == 0 && window.title == listed.title;
        });
    return titled == app.windows.end() ? nullptr : &*titled;
}

// The window at its place in the list, its tree's elements moved along with it.
void paintWindow(Painter& painter, const SimulatedWindow& listed, const SimulatedWindowLook* look) {
    const Rect& frame = listed.frame;
    painter.clip(frame);
    painter.fill(frame, windowFill);
    const Rect titleBar{frame.origin, {frame.size.width, titleBarHeight}};
    painter.fill(titleBar, titleBarFill);
    painter.text(listed.title, titleBar, titlePoints, ink, Painter::Align::centre);
    if (look) {
        // A look's element frames are placed relative to the look's own window frame. Shifting by
        // the difference moves them to where the list puts the window: a look at (100, 100) listed
        // at (300, 50) moves every element by (200, −50).
        const double dx = frame.origin.x - look->frame.origin.x;
        const double dy = frame.origin.y - look->frame.origin.y;
        // Each element is copied, so shifting it leaves the app's look unchanged.
        for (SimulatedElementLook element : look->elements) {
            element.frame = offsetBy(element.frame, dx, dy);
            element.visible = offsetBy(element.visible, dx, dy);
            paintElement(painter, element);
        }
    }
    // Clips back to the window, since the elements narrowed the clip. The edge is drawn last so it
    // lies over any element that reaches the frame.
    painter.clip(frame);
    painter.outline(frame, windowEdge);
}

// Each app's looks, read once per picture.
class Looks {
public:
    explicit Looks(const SimulatedDesktop& desktop) : desktop_(desktop) {}

    // std::map nodes do not move, so a returned reference stays valid while more apps are added,
    // for as long as this Looks lives.
    const SimulatedAppLook& of(std::int32_t pid) {
        const auto found = looks_.find(pid);
        if (found != looks_.end()) {
            return found->second;
        }
        return looks_.emplace(pid, desktop_.userInterface().look(pid)).first->second;
    }

private:
    const SimulatedDesktop& desktop_;
    std::map<std::int32_t, SimulatedAppLook> looks_;
};

std::string appNameOf(const std::string& bundleId) {
    // Keeps the text after the last dot and capitalises its first letter: "com.example.notes"
    // gives "Notes". Without a dot, rfind gives npos and npos + 1 wraps to 0, so the whole id is
    // used. An id ending in a dot gives an empty name.
    std::string name = bundleId.substr(bundleId.rfind('.') + 1);
    if (!name.empty()) {
        // Passing an unsigned char to toupper keeps bytes above 127 in its valid input range.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

} // namespace

// The list is built anew on each call; the main display comes first.
std::vector<SimulatedScreen::Display> SimulatedScreen::displays() {
    return {{mainDisplayId, {{0, 0}, {1440, 900}}, 2, "Built-in Display"},
            {2, {{1440, 0}, {1920, 1080}}, 1, "External Display"}};
}

// best points into `all`, which lives until the chosen display is copied out on return.
SimulatedScreen::Display SimulatedScreen::displayOf(const Rect& frame) {
    const std::vector<Display> all = displays();
    const Display* best = &all.front();
    // Starting at 0 means a frame that overlaps no display keeps the first, main display.
    double bestArea = 0;
    for (const Display& display : all) {
        // The overlap's width and height on each axis; either one being zero or below means no
        // overlap. A frame 200 wide at x 1400 overlaps the main display by 40 and the external one
        // by 160, so the external display is chosen.
        const double width =
            std::min(frame.origin.x + frame.size.width, display.frame.origin.x + display.frame.size.width) -
            std::max(frame.origin.x, display.frame.origin.x);
        const double height =
            std::min(frame.origin.y + frame.size.height, display.frame.origin.y + display.frame.size.height) -
            std::max(frame.origin.y, display.frame.origin.y);
        if (width > 0 && height > 0 && width * height > bestArea) {
            best = &display;
            bestArea = width * height;
        }
    }
    return *best;
}

// The font is loaded once and shared by every Painter this screen makes.
SimulatedScreen::SimulatedScreen(std::pmr::memory_resource* pictureMemory)
    : font_(Font::load(Font::dejaVuSansPath)), pictureMemory_(pictureMemory) {}

std::optional<SimulatedScreen::Picture>
SimulatedScreen::window(const SimulatedDesktop& desktop, std::uint32_t windowId, PixelSize size) const {
    // The content rect is the window's own frame, so the window fills the whole picture and
    // nothing else in the session is drawn over it.
    const std::vector<SimulatedWindow> windows = desktop.windows();
    const auto listed =
        std::find_if(windows.begin(), windows.end(),
                     [windowId](const SimulatedWindow& window) { return window.windowId == windowId; });
    if (listed == windows.end()) {
        return std::nullopt;
    }
    Painter painter(listed->frame, size, windowFill, font_, pictureMemory_);
    Looks looks(desktop);
    paintWindow(painter, *listed, lookOfWindow(looks.of(listed->ownerPid), *listed));
    return painter.finish();
}

SimulatedScreen::Picture SimulatedScreen::area(const SimulatedDesktop& desktop, const Rect& content,
                                               PixelSize size) const {
    // Windows and menus are painted in global points, so `content` picks which part of the session
    // appears.
    Painter painter(content, size, desktopBlue, font_, pictureMemory_);
    const SimulatedDesktop::Session session = desktop.session();
    Looks looks(desktop);
    // Iterating in reverse paints the list's first window last, which puts it on top.
    for (auto window = session.windows.rbegin(); window != session.windows.rend(); ++window) {
        // Windows that are not shown are skipped entirely.
        if (window->isShown()) {
            paintWindow(painter, *window, lookOfWindow(looks.of(window->ownerPid), *window));
        }
    }
    // The menu bar and open menus are painted in global coordinates without shifting, after every
    // window. The open menus come after the bar, so they cover it.
    if (session.frontmostPid) {
        const SimulatedAppLook& front = looks.of(*session.frontmostPid);
        for (const auto* elements : {&front.menuBar, &front.openMenus}) {
            for (const SimulatedElementLook& element : *elements) {
                paintElement(painter, element);
            }
        }
    }
    return painter.finish();
}

SimulatedScreen::Picture SimulatedScreen::device(const SimulatedDevice& device) const {
    // Only the exact string "dark" selects the dark colours; any other appearance is light.
    const bool dark = device.appearance == "dark";
    const Color background = dark ? Color{28, 28, 30, 255} : Color{242, 242, 247, 255};
    const Color text = dark ? Color{245, 245, 245, 255} : ink;
    // 393 × 852 points at scale 3 give a picture of 1179 × 2556 pixels.
    Painter painter({{0, 0}, {deviceWidth, deviceHeight}},
                    {static_cast<std::int64_t>(deviceWidth * deviceScale),
                     static_cast<std::int64_t>(deviceHeight * deviceScale)},
                    background, font_, pictureMemory_);
    painter.text("9:41", {{20, 12}, {80, 24}}, 16, text, Painter::Align::left);
    painter.text(device.name, {{0, 70}, {deviceWidth, 40}}, 24, text, Painter::Align::centre);
    const Color icons[] = {{255, 204, 0, 255}, {52, 170, 220, 255}, {88, 86, 214, 255}, {255, 59, 48, 255}};
    // Icons fill a grid four wide. Index 5 is in column 1, row 1, so its left edge is 24 + 90 =
    // 114 and its top is 150 + 110 = 260. The 64-point icon is inset 12 from that left edge, the
    // name sits 70 below the top, and the colours cycle through the four above.
    for (std::size_t index = 0; index < device.installedBundleIds.size(); ++index) {
        const double left = 24 + static_cast<double>(index % 4) * 90;
        const double top = 150 + static_cast<double>(index / 4) * 110;
        painter.fill({{left + 12, top}, {64, 64}}, icons[index % std::size(icons)]);
        painter.text(appNameOf(device.installedBundleIds[index]), {{left, top + 70}, {88, 22}}, 14, text,
                     Painter::Align::centre);
    }
    return painter.finish();
}

} // namespace kestrio::Platform
