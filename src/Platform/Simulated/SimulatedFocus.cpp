#include "Platform/Simulated/SimulatedFocus.h"

#include "Platform/AXNames.h"

namespace kestrio::Platform {

namespace {

void setFlag(SimulatedNode& n, bool focused) {
    if (const auto flag = n.attributes.find(AXAttribute::focused); flag != n.attributes.end()) {
        flag->second.value = AXValue::ofBoolean(focused);
    }
}

} // namespace

bool SimulatedFocus::focus(SimulatedNodeId id) {
    SimulatedNode* n = store_.node(id);
    SimulatedElementStore::App* app = n && n->alive ? store_.app(n->pid) : nullptr;
    if (!app) {
        return false;
    }
    if (SimulatedNode* previous = store_.node(app->focused); previous && previous->id != id) {
        setFlag(*previous, false);
    }
    app->focused = id;
    setFlag(*n, true);
    return true;
}

void SimulatedFocus::blur(SimulatedNodeId id) {
    SimulatedNode& n = store_.liveNode(id);
    if (SimulatedElementStore::App* app = store_.app(n.pid); app && app->focused == id) {
        app->focused = 0;
    }
    n.attributes[AXAttribute::focused].value = AXValue::ofBoolean(false);
}

} // namespace kestrio::Platform
