#include "ControlWindow/QtMainExecutor.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrio {

void QtMainExecutor::post(Task task) {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

void QtMainExecutor::postAfter(double seconds, Task task) {
    const int milliseconds = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
    // A timer belongs to the thread that starts it: this one is started on the main thread.
    post([this, milliseconds, task = std::move(task)] {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &context_, task);
    });
}

} // namespace kestrio
