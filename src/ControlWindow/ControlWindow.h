#pragma once

#include "ControlApp/AppModel.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

namespace kestrio {

class DebugMonitorView;

// The control app's window: the agent's registration and version, the permission panes, the client
// configuration, the monitor and the activity settings, in five boxes. It shows the model's state and
// turns each button, switch and slider into one model operation; nothing here waits for the host.
// While shown it reads the idle times every second. Main thread.
class ControlWindow final : public QWidget {
public:
    static constexpr std::string_view title = "KestrioMCP";
    static constexpr std::string_view tagline = "An MCP server for driving macOS apps and the iOS Simulator.";
    static constexpr std::string_view versionPrefix = "Version ";
    static constexpr std::string_view buildInfix = " · build ";
    static constexpr std::string_view hostAgentTitle = "1 · Host agent";
    static constexpr std::string_view permissionsTitle = "2 · Grant the host permissions";
    static constexpr std::string_view relayTitle = "3 · Point your MCP client at the relay";
    static constexpr std::string_view monitorTitle = "4 · Debug — live MCP monitor";
    static constexpr std::string_view activityTitle = "5 · User activity — defer interrupting actions";
    static constexpr std::string_view refreshButton = "Refresh";
    static constexpr std::string_view notInApplicationsWarning =
        "⚠︎ Run the notarized build from /Applications or ~/Applications — an unsigned dev build can't "
        "register the host agent.";
    static constexpr std::string_view statusPrefix = "Status: ";
    static constexpr std::string_view registerButton = "Register";
    static constexpr std::string_view unregisterButton = "Unregister";
    static constexpr std::string_view loginItemsButton = "Login Items…";
    static constexpr std::string_view permissionsSentence =
        "Grant the host **Accessibility** (to drive apps) and **Screen Recording** (for screenshots).";
    static constexpr std::string_view openAccessibilityButton = "Open Accessibility…";
    static constexpr std::string_view openScreenRecordingButton = "Open Screen Recording…";
    static constexpr std::string_view accessibilityPane =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr std::string_view screenRecordingPane =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    static constexpr std::string_view copyConfigButton = "Copy config JSON";
    static constexpr const char* idleFormat = "Mouse idle %.1fs · Keyboard idle %.1fs";
    static constexpr std::string_view retryButton = "Retry";
    static constexpr std::string_view waitForIdleLabel = "Wait for user idle";
    static constexpr std::string_view deferUpToLabel = "Defer up to";
    static constexpr std::string_view onTimeoutLabel = "When defer time is reached";
    static constexpr std::string_view executeAnywayOption = "Execute anyway";
    static constexpr std::string_view reportBusyOption = "Report user busy";
    static constexpr std::string_view deferFocusToolsLabel = "Also defer app-launch / open / focus tools";
    static constexpr std::string_view offValue = "Off";
    static constexpr int minimumWidth = 500;
    static constexpr int minimumHeight = 460;

    explicit ControlWindow(AppModel& model, QWidget* parent = nullptr);
    ~ControlWindow() override;

    // The agent line of the first box for a check's outcome, and whether it is a warning.
    static std::string agentLine(const AgentVersion& version);
    static bool agentLineWarns(const AgentVersion& version);
    // "Off" for no wait, else whole seconds ("59s").
    static std::string idleValueText(std::int64_t seconds);

    // Shows the model's state; the model calls it after every change.
    void showModel();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct SliderRow;

    QWidget* makeHostAgentBox();
    QWidget* makePermissionsBox();
    QWidget* makeRelayBox();
    QWidget* makeActivityBox();
    std::unique_ptr<SliderRow> sliderRow(std::string_view label, std::int64_t maximum,
                                         std::int64_t ActivityConfig::*value);
    void editConfig(const std::function<void(ActivityConfig&)>& edit);

    AppModel& model_;
    std::unique_ptr<AppModel::IdleRefresh> idleRefresh_;

    QLabel* notInApplications_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* agent_ = nullptr;
    QLabel* lastMessage_ = nullptr;
    DebugMonitorView* monitor_ = nullptr;
    QLabel* idle_ = nullptr;
    QWidget* failureRow_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* settings_ = nullptr;
    std::unique_ptr<SliderRow> minIdle_;
    std::unique_ptr<SliderRow> deferBudget_;
    QWidget* onTimeout_ = nullptr;
    QButtonGroup* onTimeoutChoice_ = nullptr;
    QCheckBox* deferFocusTools_ = nullptr;
};

} // namespace kestrio
