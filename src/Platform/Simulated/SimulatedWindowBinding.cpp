/*
 * Installs handlers on a window element so that writes through the accessibility API also change
 * the desktop's window entry. Each write handler, made by `writeThrough`, first performs the
 * default write and applies its change to the entry through `update` only when that write
 * succeeds. The raise handler raises the element's window and then brings the entry to the front.
 * The one `WindowEntry` is moved into a shared const object captured by all four handlers, so it
 * lives as long as any of them.
 */
#include "Platform/Simulated/SimulatedWindowBinding.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/SimulatedAccessibility.h"

#include <memory>

namespace kestrio::Platform::SimulatedWindowBinding {

namespace {

using EntryChange = std::function<void(SimulatedWindow&, const AXValue&)>;

// The default write, then the same change to the desktop's entry when the write took.
SimulatedWriteHandler writeThrough(const std::shared_ptr<const WindowEntry>& entry,
                                   std::string_view attribute, EntryChange change) {
    return [entry, attribute, change = std::move(change)](SimulatedAccessibility& ax, SimulatedNodeId node,
                                                          const AXValue& value) {
        const AXError result = ax.writeByDefault(node, attribute, value);
        // A refused write leaves the entry as it was, so the window list never runs ahead of the
        // element.
        if (result != AXError::success) {
            return result;
        }
        // The change gets the same value the default write accepted.
        entry->update([&](SimulatedWindow& window) { change(window, value); });
        return result;
    };
}

} // namespace

void bind(SimulatedAccessibility& ax, SimulatedNodeId element, WindowEntry entry) {
    ax.bindWindow(element, entry.windowId);
    const auto shared = std::make_shared<const WindowEntry>(std::move(entry));
    ax.setWriteHandler(
        element, std::string(AXAttribute::position),
        writeThrough(shared, AXAttribute::position, [](SimulatedWindow& window, const AXValue& value) {
            // A value that is not a point still counts as a successful write but leaves the
            // entry's origin unchanged.
            if (const Point* origin = value.asPoint()) {
                window.frame.origin = *origin;
            }
        }));
    ax.setWriteHandler(
        element, std::string(AXAttribute::size),
        writeThrough(shared, AXAttribute::size, [](SimulatedWindow& window, const AXValue& value) {
            if (const Size* size = value.asSize()) {
                window.frame.size = *size;
            }
        }));
    ax.setWriteHandler(
        element, std::string(AXAttribute::minimized),
        writeThrough(shared, AXAttribute::minimized, [](SimulatedWindow& window, const AXValue& value) {
            if (const bool* minimized = value.asBoolean()) {
                // Minimising takes the entry off screen, so `isShown` turns false and clicks and
                // hit tests pass through it.
                window.onScreen = !*minimized;
            }
        }));
    ax.setActionHandler(element, std::string(AXAction::raise),
                        [shared](SimulatedAccessibility& sim, SimulatedNodeId node) {
                            // The element's window is raised before the entry comes to the front,
                            // and the action always answers success.
                            sim.raiseWindow(node);
                            shared->bringToFront();
                            return AXError::success;
                        });
}

} // namespace kestrio::Platform::SimulatedWindowBinding
