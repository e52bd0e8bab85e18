#pragma once

#include "ControlApp/AppModel.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class DebugEventRow;

// The monitor's section of the window: the switches for monitoring and for logging whole bodies, and
// the reported calls, newest first. Each switch calls one model operation and shows only what the
// model holds. Main thread.
class DebugMonitorView final : public QWidget {
public:
    static constexpr std::string_view monitorSwitch = "Monitor MCP calls";
    static constexpr std::string_view bodyLoggingSwitch = "Log full request/response bodies to kestrio.log";
    static constexpr std::string_view bodyLoggingNote =
        "Bodies can include typed text and clipboard contents. Applies immediately to the host and to "
        "running agent sessions (unless a session was launched with an explicit KESTRIO_LOG_BODIES "
        "override).";
    static constexpr std::string_view waitingForCalls = "Monitoring — waiting for calls…";
    static constexpr std::string_view off = "Off";
    static constexpr std::string_view showFewer = "Show fewer";
    static constexpr std::string_view showMorePrefix = "Show more (";
    static constexpr std::string_view showMoreSuffix = " earlier)";

    explicit DebugMonitorView(AppModel& model, QWidget* parent = nullptr);

    // Shows the model's state: the switches, and the rows of the listed events (a row that stays
    // listed keeps whether it is expanded).
    void showModel();

private:
    void updateRows();

    AppModel& model_;
    QCheckBox* monitoring_ = nullptr;
    QCheckBox* bodyLogging_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* rowList_ = nullptr;
    QVBoxLayout* rowLayout_ = nullptr;
    QPushButton* showMore_ = nullptr;
    // The rows shown, by event, and their order on screen.
    std::map<std::uint64_t, DebugEventRow*> rows_;
    std::vector<std::uint64_t> order_;
};

} // namespace kestrio
