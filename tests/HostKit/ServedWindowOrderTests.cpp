#include "HostKit/FullServer.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/SimulatedScreenCapture.h"
#include "Support/DemoApps.h"
#include "Support/DesktopHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

using Platform::Point;
using Platform::Rect;
namespace Demo = Platform::DemoDesktop;
namespace DemoApps = TestSupport::DemoApps;

// Points where two apps' windows overlap once Settings is open: its volume slider over the editor's
// text, and its sidebar over the calculator's keys.
constexpr Point overEditor{650, 226};
constexpr Point overCalculator{250, 300};

// What an agent meets at a point of the demo desktop through the served tools: the element element_at
// names there, the window the screen shows there and the app a click there activates.
class ServedDesktop : public TestSupport::DesktopHost {
public:
    std::int32_t pidOf(const char* bundleId) const { return DemoApps::pidOf(*desktop, bundleId); }

    Json::Value call(const std::string& tool, const Json::Value& arguments) {
        return TestSupport::callResult(server, tool, arguments);
    }

    // A tool call that changes the desktop, which must not fail.
    void act(const std::string& tool, const Json::Value& arguments) {
        const Json::Value answer = call(tool, arguments);
        EXPECT_FALSE(answer.contains("error")) << tool << " " << arguments << ": " << answer;
    }

    // The app's window element, as a reference of this connection.
    std::string windowRef(const char* bundleId) {
        const Json::Value found = call("find_elements", {{"pid", pidOf(bundleId)}, {"role", "window"}});
        EXPECT_EQ(found["matches"].size(), 1u) << found;
        return found["matches"][0].value("ref", std::string());
    }

    // The app whose element element_at names: the one whose own element at the point has the answer's
    // frame (0 for no answer, or none such).
    std::int32_t elementAtApp(Point at) {
        const Json::Value answer = call("element_at", {{"x", at.x}, {"y", at.y}});
        const Json::Value& frame = answer["frame"];
        if (!frame.is_object()) {
            ADD_FAILURE() << "element_at answered " << answer;
            return 0;
        }
        const Rect answered{{frame["x"].get<double>(), frame["y"].get<double>()},
                            {frame["w"].get<double>(), frame["h"].get<double>()}};
        for (const Platform::SimulatedApp& app : desktop->runningApps()) {
            const auto own = desktop->userInterface().hitTest(at.x, at.y, app.pid);
            if (own && Platform::DemoAppTrees::frameOf(desktop->accessibility(), *own) == answered) {
                return app.pid;
            }
        }
        ADD_FAILURE() << "no app has the element element_at answered: " << answer;
        return 0;
    }

    // The apps whose windows the screen shows at the point: of the windows shown there, those whose own
    // pictures have the display's pixels around the point.
    std::vector<std::int32_t> appsDrawnAt(Point at) {
        const Rect around{{at.x - 2, at.y - 2}, {4, 4}};
        const Platform::Image shown = capture({Platform::ContentFilter::Kind::display, 1, around, 2}, {8, 8});
        std::vector<std::int32_t> owners;
        for (const Platform::SimulatedWindow& window : desktop->windows()) {
            if (!window.isShown() || !window.frame.contains(at)) {
                continue;
            }
            Platform::CaptureWindow listed;
            listed.windowId = window.windowId;
            listed.frame = window.frame;
            const Platform::PixelSize size{std::lround(window.frame.size.width * 2),
                                           std::lround(window.frame.size.height * 2)};
            const Platform::Image alone = capture(screen.filterForWindow(listed), size);
            if (crop(alone, std::lround((around.origin.x - window.frame.origin.x) * 2),
                     std::lround((around.origin.y - window.frame.origin.y) * 2), 8, 8) == shown) {
                owners.push_back(window.ownerPid);
            }
        }
        return owners;
    }

    // The app frontmost after a click at the point.
    std::int32_t clickedApp(Point at) {
        EXPECT_EQ(call("click_point", {{"x", at.x}, {"y", at.y}})["ok"], true);
        return desktop->frontmostPid().value_or(0);
    }

private:
    Platform::Image capture(const Platform::ContentFilter& filter, Platform::PixelSize size) {
        Platform::Image picture;
        screen.captureImage(filter, size, [&](std::optional<Platform::Image> image, auto) {
            EXPECT_TRUE(image);
            picture = image.value_or(Platform::Image());
        });
        return picture;
    }

    static Platform::Image crop(const Platform::Image& from, long left, long top, std::uint32_t width,
                                std::uint32_t height) {
        Platform::Image part(width, height);
        for (std::uint32_t row = 0; row < height; ++row) {
            const std::size_t start =
                (static_cast<std::size_t>(top) + row) * from.stride() + static_cast<std::size_t>(left) * 4;
            std::copy_n(from.rgba.begin() + static_cast<std::ptrdiff_t>(start), width * 4,
                        part.rgba.begin() + static_cast<std::ptrdiff_t>(row * part.stride()));
        }
        return part;
    }

    Platform::SimulatedScreenCapture screen{desktop};
    MCPServer server = makeFullServer(host);
};

struct OrderChange {
    const char* name;
    std::function<void(ServedDesktop&)> change;
    Point at;
    const char* frontBundleId; // the app on top at the point afterwards
};

TEST(ServedWindowOrder, HitTestingClicksAndTheScreenFollowOneWindowOrder) {
    const std::vector<OrderChange> changes = {
        {"activation",
         [](ServedDesktop& test) {
             test.act("open", {{"target", "Settings"}});
             test.act("open", {{"target", "Calculator"}});
         },
         overCalculator, Demo::calculatorBundleId},
        {"open in the background",
         [](ServedDesktop& test) {
             test.act("open", {{"target", "Settings"}, {"background", true}});
         },
         overEditor, Demo::settingsBundleId},
        {"launch in the background",
         [](ServedDesktop& test) {
             test.act("launch_app", {{"app", Demo::settingsBundleId}, {"activate", false}});
         },
         overEditor, Demo::settingsBundleId},
        {"raise of a window of an app behind",
         [](ServedDesktop& test) {
             test.act("open", {{"target", "Settings"}});
             test.act("open", {{"target", "Text Editor"}});
             test.act("window", {{"ref", test.windowRef(Demo::settingsBundleId)}, {"action", "raise"}});
         },
         overEditor, Demo::settingsBundleId},
        {"click",
         [](ServedDesktop& test) {
             test.act("open", {{"target", "Settings"}});
             test.act("click_point", {{"x", 120}, {"y", 300}});
         },
         overCalculator, Demo::calculatorBundleId},
        {"minimise",
         [](ServedDesktop& test) {
             test.act("open", {{"target", "Settings"}});
             test.act("window", {{"ref", test.windowRef(Demo::settingsBundleId)}, {"action", "minimize"}});
         },
         overEditor, Demo::textEditorBundleId},
    };
    for (const OrderChange& change : changes) {
        SCOPED_TRACE(change.name);
        ServedDesktop test;
        change.change(test);
        const std::int32_t front = test.pidOf(change.frontBundleId);
        EXPECT_EQ(test.elementAtApp(change.at), front);
        EXPECT_EQ(test.appsDrawnAt(change.at), std::vector<std::int32_t>{front});
        EXPECT_EQ(test.clickedApp(change.at), front);
    }
}

// The focused app's open menu lies above every window, for element_at, the screen and a click alike.
TEST(ServedWindowOrder, AnOpenMenuLiesAboveEveryWindow) {
    ServedDesktop test;
    const std::int32_t editor = test.pidOf(Demo::textEditorBundleId);
    Platform::SimulatedAccessibility& ax = test.desktop->accessibility();
    const Platform::SimulatedNodeId edit = DemoApps::titled(*test.desktop, Demo::textEditorBundleId, "Edit");
    const Point opener = DemoApps::centre(ax, edit);
    test.act("click_point", {{"x", opener.x}, {"y", opener.y}});
    ASSERT_EQ(ax.children(edit).size(), 1u) << "the Edit menu is open";
    // Its last item hangs over the calculator's display.
    const Point item =
        DemoApps::centre(ax, DemoApps::titled(*test.desktop, Demo::textEditorBundleId, "Select All"));
    ASSERT_TRUE(
        Platform::DemoAppTrees::frameOf(ax, DemoApps::element(*test.desktop, Demo::calculatorBundleId,
                                                              Platform::DemoAppTrees::calculatorDisplay))
            .contains(item));

    const Json::Value named = test.call("element_at", {{"x", item.x}, {"y", item.y}});
    EXPECT_EQ(named["role"], "menuItem") << named;
    EXPECT_EQ(named["title"], "Select All");
    EXPECT_EQ(test.appsDrawnAt(item), std::vector<std::int32_t>{}) << "no window shows through the menu";
    EXPECT_EQ(test.clickedApp(item), editor);
    EXPECT_TRUE(ax.children(edit).empty()) << "the click chose the item";
}

} // namespace
} // namespace kestrio
