#pragma once

#include <functional>

namespace kestrio {

// The control app's main thread, where its model lives: work that starts on another thread (a host's
// reply, a connection's end, a debug event) reaches the model only as a task posted here. In the app
// it is the window's event loop; in tests a manual executor on virtual time.
class MainExecutor {
public:
    using Task = std::function<void()>;

    virtual ~MainExecutor() = default;

    // Runs `task` on the main thread soon after the current task. Any thread.
    virtual void post(Task task) = 0;
    // Runs `task` on the main thread once `seconds` have passed on the continuous clock. Any thread.
    virtual void postAfter(double seconds, Task task) = 0;
};

} // namespace kestrio
