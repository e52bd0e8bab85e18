#include "Platform/Simulated/SimulatedWindowBinding.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <functional>
#include <memory>

namespace kestrio::Platform::SimulatedWindowBinding {

namespace {

using EntryChange = std::function<void(SimulatedWindow&, const AXValue&)>;

// The default write, then the same change to the desktop's entry when the write took.
SimulatedWriteHandler writeThrough(std::weak_ptr<SimulatedDesktop> desktop, std::uint32_t windowId,
                                   std::string_view attribute, EntryChange change) {
    return [desktop = std::move(desktop), windowId, attribute, change = std::move(change)](
               SimulatedAccessibility& ax, SimulatedNodeId node, const AXValue& value) {
        const AXError result = ax.writeByDefault(node, attribute, value);
        if (result != AXError::success) {
            return result;
        }
        if (const auto owner = desktop.lock()) {
            owner->updateWindow(windowId, [&](SimulatedWindow& window) { change(window, value); });
        }
        return result;
    };
}

} // namespace

void bind(SimulatedDesktop& desktop, SimulatedNodeId element, std::uint32_t windowId) {
    SimulatedAccessibility& ax = desktop.accessibility();
    const std::weak_ptr<SimulatedDesktop> weakDesktop = desktop.weak_from_this();
    ax.setWriteHandler(element, std::string(AXAttribute::position),
                       writeThrough(weakDesktop, windowId, AXAttribute::position,
                                    [](SimulatedWindow& window, const AXValue& value) {
                                        if (const Point* origin = value.asPoint()) {
                                            window.frame.origin = *origin;
                                        }
                                    }));
    ax.setWriteHandler(element, std::string(AXAttribute::size),
                       writeThrough(weakDesktop, windowId, AXAttribute::size,
                                    [](SimulatedWindow& window, const AXValue& value) {
                                        if (const Size* size = value.asSize()) {
                                            window.frame.size = *size;
                                        }
                                    }));
    ax.setWriteHandler(element, std::string(AXAttribute::minimized),
                       writeThrough(weakDesktop, windowId, AXAttribute::minimized,
                                    [](SimulatedWindow& window, const AXValue& value) {
                                        if (const bool* minimized = value.asBoolean()) {
                                            window.onScreen = !*minimized;
                                        }
                                    }));
    ax.setActionHandler(element, std::string(AXAction::raise),
                        [weakDesktop, windowId](SimulatedAccessibility& sim, SimulatedNodeId node) {
                            sim.raiseWindow(node);
                            if (const auto owner = weakDesktop.lock()) {
                                owner->bringWindowToFront(windowId);
                            }
                            return AXError::success;
                        });
}

} // namespace kestrio::Platform::SimulatedWindowBinding
