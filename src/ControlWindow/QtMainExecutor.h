#pragma once

#include "ControlApp/MainExecutor.h"

#include <QObject>

namespace kestrio {

// The app's main thread: tasks run on the toolkit's event loop. Make it on the main thread once the
// application object exists; tasks still waiting when it goes are dropped.
class QtMainExecutor final : public MainExecutor {
public:
    void post(Task task) override;
    void postAfter(double seconds, Task task) override;

private:
    QObject context_;
};

} // namespace kestrio
