#pragma once

#include <string>

namespace kestrio {

// The observer through which debug events leave the host: one event, as compact JSON text, per call;
// nothing is answered. The control app's monitor implements it on the far side of its connection.
class MCPDebugSink {
public:
    virtual ~MCPDebugSink() = default;

    virtual void debugEvent(const std::string& event) = 0;
};

} // namespace kestrio
