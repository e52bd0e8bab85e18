#pragma once

#include "AXKit/ElementRegistry.h"
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/ToolKit/AccessibilityGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"

#include <memory>
#include <string>

namespace kestrio {

// An accessibility tool of one connection (every one but kill): it shares the connection's registry,
// and every call passes the permission gate before anything is read or changed. A tool says what it
// does once granted in callGranted. Runs on the connection's request queue, like the registry.
class AccessibilityTool : public Tool {
public:
    std::string call(const Json::Value& arguments) const final;

protected:
    AccessibilityTool(const AXToolContext& context, AccessibilityGate::Family family);

    virtual std::string callGranted(const Json::Value& arguments) const = 0;

    ElementRegistry& registry() const { return *registry_; }

private:
    std::shared_ptr<ElementRegistry> registry_;
    AXToolContext::TrustTest isTrusted_;
    AccessibilityGate::Family family_;
};

} // namespace kestrio
