#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/Tools/AXTools.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrio::TestSupport {

// A simulated desktop on virtual time and the 23 accessibility tools of one connection on it (without
// click and type callbacks unless given, e.g. by a RecordingInput), with apps written in a line each:
//
//     AXToolFixture fixture;
//     const auto editor = fixture.launch("Editor");
//     const std::string ok = fixture.ref(editor.window.add("AXButton").title("OK").id());
//     const Json::Value answer = fixture.call("element_detail", {{"ref", ok}});
class AXToolFixture {
public:
    struct LaunchedApp {
        std::int32_t pid = 0;
        // The app's one window element, bound to its entry in the desktop's window list.
        Platform::SimulatedNodeBuilder window;
    };

    AXToolFixture() : AXToolFixture([](Platform::Services&) {}) {}
    // The desktop's services may be changed before the tools are made on them, to stand a scripted
    // piece in for one of the desktop's.
    explicit AXToolFixture(const std::function<void(Platform::Services&)>& adjust)
        : context_(
              AXToolContext::forConnection(ToolContext::forPlatform(adjusted(adjust)), nullptr, nullptr)),
          tools_(AXTools::all(context_)) {}
    // With the click and type callbacks the acting tools post their input through.
    AXToolFixture(AXToolContext::ClickCallback click, AXToolContext::TypeCallback type)
        : context_(
              AXToolContext::forConnection(ToolContext::forPlatform(Platform::simulatedServices(desktop_)),
                                           std::move(click), std::move(type))),
          tools_(AXTools::all(context_)) {}

    Platform::FakeClock& clock() const { return *clock_; }
    Platform::SimulatedDesktop& desktop() const { return *desktop_; }
    Platform::SimulatedAccessibility& ax() const { return desktop_->accessibility(); }
    ElementRegistry& registry() const { return *context_.registry; }
    const AXToolContext& context() const { return context_; }
    const ToolList& tools() const { return tools_; }

    // Installs and starts a regular app with one window titled after it, and makes it frontmost.
    LaunchedApp launch(const std::string& name, Platform::Rect frame = {{100, 100}, {640, 480}}) const {
        Platform::SimulatedAppSpec spec;
        spec.bundleId = "local.test." + name;
        spec.name = name;
        spec.bundlePath = "/Applications/" + name + ".app";
        spec.windows = {{name, frame}};
        desktop_->install(spec);
        const std::int32_t pid = desktop_->launch(spec.bundleId, {}).value_or(0);
        return {pid, Platform::DemoAppTrees::firstWindow(ax(), pid)};
    }

    Platform::SimulatedNodeBuilder root(std::int32_t pid) const {
        return {ax(), ax().appRoot(pid).value_or(0)};
    }
    AXElement element(Platform::SimulatedNodeId node) const { return AXElement(ax(), ax().handle(node)); }
    // The node's reference in the connection's registry.
    std::string ref(Platform::SimulatedNodeId node) const {
        return registry().handle(element(node), ax().pidOf(node));
    }

    const Tool& tool(std::string_view name) const {
        for (const ToolPtr& tool : tools_) {
            if (tool->name() == name) {
                return *tool;
            }
        }
        throw std::invalid_argument("no tool " + std::string(name));
    }
    // The tool's answer as it wrote it.
    std::string text(std::string_view name, const Json::Value& arguments = Json::Value::object()) const {
        return tool(name).call(arguments);
    }
    // The tool's answer, parsed.
    Json::Value call(std::string_view name, const Json::Value& arguments = Json::Value::object()) const {
        const std::string answer = text(name, arguments);
        const auto parsed = Json::parseContainer(answer);
        EXPECT_TRUE(parsed) << answer;
        return parsed.value_or(Json::Value());
    }

private:
    // Its tests read which accessibility calls the tools made.
    static std::shared_ptr<Platform::SimulatedDesktop>
    loggingDesktop(std::shared_ptr<Platform::FakeClock> clock) {
        auto desktop = std::make_shared<Platform::SimulatedDesktop>(std::move(clock));
        desktop->accessibility().setCallLogEnabled(true);
        return desktop;
    }
    Platform::Services adjusted(const std::function<void(Platform::Services&)>& adjust) const {
        Platform::Services services = Platform::simulatedServices(desktop_);
        adjust(services);
        return services;
    }

    std::shared_ptr<Platform::FakeClock> clock_ = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop_ = loggingDesktop(clock_);
    AXToolContext context_;
    ToolList tools_;
};

// Whether a member of a tool's answer is a text that holds `part`.
inline bool holdsText(const Json::Value& text, std::string_view part) {
    return text.is_string() && text.get<std::string>().find(part) != std::string::npos;
}

} // namespace kestrio::TestSupport
