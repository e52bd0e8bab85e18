#pragma once

#include "ControlApp/ActivityConfigFailure.h"
#include "ControlApp/AgentVersion.h"
#include "ControlApp/DebugEvent.h"
#include "ControlApp/HostCall.h"
#include "ControlApp/HostConnector.h"
#include "ControlApp/MainExecutor.h"
#include "KestrioMCPCore/Activity/ActivityConfig.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/Version/BuildInfo.h"
#include "Platform/AgentService.h"
#include "Platform/Clock.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/UrlOpener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

// The control app's one state object: the agent's registration and version, the host's activity
// settings and body logging, the live monitor of MCP calls and the user's idle times. The window shows
// its state and calls its operations; no operation waits for the host: replies arrive later as
// main-thread tasks, and every change is announced through the change callback.
//
// Threads: the main thread only (the executor's). Replies for a model that is gone are dropped.
class AppModel {
public:
    static constexpr std::string_view noStatus = "—";
    // After unregistering, the system needs a moment before the same agent registers again.
    static constexpr double reregisterPause = 0.8;
    static constexpr double idleRefreshInterval = 1;

    struct Means {
        HostConnector& hosts;
        MainExecutor& mainThread;
        Platform::AgentService& agent;
        Platform::Clock& clock;                          // the pause when registering afresh
        const Platform::ProcessEnvironment& environment; // the modification time of this bundle's host
        const ActivityMonitor& activity;                 // this process's own idle readings
        Platform::UrlOpener& urls;
        // Asks host processes of this runtime folder not started from this bundle to quit; nothing
        // waits for them.
        std::function<void()> terminateStaleHosts;
        BuildInfo clientVersion;
        // This app's bundle folder ("…/KestrioMCP.app").
        std::string bundle;
        // The user's home folder; nothing when unknown.
        std::optional<std::string> home;
    };

    explicit AppModel(Means means);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Called after every change of the state below.
    void setChangeCallback(std::function<void()> changed) { changed_ = std::move(changed); }

    const std::string& agentStatus() const { return agentStatus_; }
    const std::string& lastMessage() const { return lastMessage_; }
    const AgentVersion& agentVersion() const { return agentVersion_; }
    bool debugMonitoring() const { return debugMonitoring_; }
    const std::vector<DebugEvent>& debugEvents() const { return debugEvents_.events(); }
    bool showAllDebugEvents() const { return showAllDebugEvents_; }
    const std::vector<DebugEvent>& visibleDebugEvents() const { return visibleDebugEvents_; }
    const ActivityConfig& activityConfig() const { return activityConfig_; }
    const std::optional<ActivityConfigFailure>& activityConfigFailure() const {
        return activityConfigFailure_;
    }
    bool activityConfigLoaded() const { return activityConfigLoaded_; }
    bool bodyLogging() const { return bodyLogging_; }
    double liveMouseIdle() const { return liveMouseIdle_; }
    double liveKeyboardIdle() const { return liveKeyboardIdle_; }
    const BuildInfo& clientVersion() const { return means_.clientVersion; }

    // Registration and version check.
    void refresh();
    void registerAgent();
    void unregisterAgent();
    void openLoginItemsSettings();
    bool isInstalledInApplicationsFolder() const;

    // Activity settings and body logging. The window edits the settings, then saves them.
    void setActivityConfig(const ActivityConfig& config);
    void loadActivityConfig();
    void saveActivityConfig();
    void retryActivityConfig();
    void loadBodyLogging();
    void setBodyLogging(bool enabled);

    // The monitor.
    void startDebugMonitoring();
    void stopDebugMonitoring();
    void setShowAllDebugEvents(bool showAll);

    // A running idle loop; destroying it stops the loop.
    class IdleRefresh {
    public:
        explicit IdleRefresh(std::shared_ptr<bool> running) : running_(std::move(running)) {}
        ~IdleRefresh() { *running_ = false; }
        IdleRefresh(const IdleRefresh&) = delete;
        IdleRefresh& operator=(const IdleRefresh&) = delete;

    private:
        std::shared_ptr<bool> running_;
    };
    // Reads the idle times now and every second until the returned handle is destroyed.
    std::unique_ptr<IdleRefresh> runIdleRefreshLoop();

    // The relay inside this app's bundle, which MCP clients start.
    std::string relayPath() const;
    // The MCP client configuration for this copy of the app.
    std::string configJSON() const;
    // Opens `url` on the desktop; text that is not a URL does nothing.
    void open(const std::string& url);

private:
    class DebugSink;
    using Completion = std::function<void(AppModel&, HostCallResult)>;

    void callHost(HostCallStart start, Completion completion);
    // Runs `task` on the model when it still exists.
    std::function<void()> onModel(std::function<void(AppModel&)> task);
    void changed();

    void checkAgentVersion();
    void settleAgentVersion(std::uint64_t check, AgentVersion outcome);
    std::optional<std::string> embeddedHostBinaryDate() const;

    void appendDebugEvent(const std::string& text);
    void rebuildVisibleDebugEvents();
    void readIdleTimes();

    Means means_;
    std::function<void()> changed_;
    // Expires with the model: replies and tasks hold it weakly.
    std::shared_ptr<AppModel*> self_;

    std::string agentStatus_{noStatus};
    std::string lastMessage_;
    AgentVersion agentVersion_;
    // Counts the version checks; an outcome belongs to the one it was asked in.
    std::uint64_t versionCheck_ = 0;
    bool debugMonitoring_ = false;
    // Counts the starts and stops of monitoring; a reply belongs to the one it was asked in.
    std::uint64_t monitoringSession_ = 0;
    DebugEventList debugEvents_;
    std::uint64_t nextEventId_ = 1;
    bool showAllDebugEvents_ = false;
    std::vector<DebugEvent> visibleDebugEvents_;
    ActivityConfig activityConfig_ = ActivityConfig::disabled;
    std::optional<ActivityConfigFailure> activityConfigFailure_;
    bool activityConfigLoaded_ = false;
    bool bodyLogging_ = false;
    double liveMouseIdle_ = 0;
    double liveKeyboardIdle_ = 0;
    std::shared_ptr<DebugSink> debugSink_;
    std::unique_ptr<HostConnection> debugConnection_;
};

} // namespace kestrio
