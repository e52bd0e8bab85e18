#pragma once

#include "HostProtocol/MCPDebugSink.h"
#include "HostProtocol/MCPHostProtocol.h"
#include "Platform/IpcConnection.h"

#include <memory>
#include <string_view>

// The host's two interfaces on the wire: their names and selectors, the exported objects that turn
// received messages into calls of a protocol object, and the proxies that turn calls into messages.
namespace kestrio::MCPProtocol {

inline constexpr std::string_view hostInterfaceName = "MCPHostProtocol";
inline constexpr std::string_view debugSinkInterfaceName = "MCPDebugSink";

inline constexpr std::string_view handleSelector = "handleWithLine:withReply:";
inline constexpr std::string_view permissionsSelector = "permissionsWithReply:";
inline constexpr std::string_view buildInfoSelector = "buildInfoWithReply:";
inline constexpr std::string_view setDebugMonitoringSelector = "setDebugMonitoringWithEnabled:withReply:";
inline constexpr std::string_view bodyLoggingSelector = "bodyLoggingWithReply:";
inline constexpr std::string_view setBodyLoggingSelector = "setBodyLoggingWithEnabled:withReply:";
inline constexpr std::string_view activityConfigSelector = "activityConfigWithReply:";
inline constexpr std::string_view setActivityConfigSelector = "setActivityConfig:withReply:";
inline constexpr std::string_view debugEventSelector = "debugEvent:";

// The eight calls of MCPHostProtocol.
Platform::IpcInterface hostInterface();
// The one one-way message of MCPDebugSink.
Platform::IpcInterface debugSinkInterface();

// Messages of hostInterface() to `host`: each refuses arguments of the wrong number or types.
std::shared_ptr<Platform::IpcExportedObject> exportHost(std::shared_ptr<MCPHostProtocol> host);
std::shared_ptr<Platform::IpcExportedObject> exportDebugSink(std::shared_ptr<MCPDebugSink> sink);

// The peer's host interface through `proxy`. A call that fails reaches the proxy's error handler
// instead of its reply; an answer of the wrong type reads as nothing, "" or false.
std::shared_ptr<MCPHostProtocol> hostProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy);
std::shared_ptr<MCPDebugSink> debugSinkProxy(std::shared_ptr<Platform::IpcRemoteProxy> proxy);

} // namespace kestrio::MCPProtocol
