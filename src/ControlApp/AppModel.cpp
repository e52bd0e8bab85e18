/*
 * Holds the control window's state: agent registration and version checks, the host's activity
 * settings and body logging, debug-event monitoring, idle times, the client configuration text and
 * URL opening. Asynchronous completions capture a weak pointer to self_, a shared AppModel* that
 * the model owns, and lock it first, so work arriving after the model is gone does nothing. Every
 * state change ends in changed(), which calls the changed_ callback when one is set. The counters
 * versionCheck_ and monitoringSession_ tag asynchronous work, so only the latest check or
 * monitoring session may change what is shown.
 */
#include "ControlApp/AppModel.h"

#include "ControlApp/ResolvedPath.h"
#include "HostProtocol/BundleLayout.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "Text/Text.h"

#include <mutex>

namespace kestrio {

namespace {

constexpr std::string_view notInstalledMessage =
    "This isn't an installed build — SMAppService only registers a signed app from a stable location. "
    "Install "
    "it (./install.sh, or `uvx zelvos-kestrio-mcp --setup`), then open KestrioMCP.app from the Applications "
    "folder it was installed into.";
constexpr std::string_view approveMessage =
    "Approve KestrioMCP in System Settings ▸ General ▸ Login Items to enable the host.";
constexpr std::string_view stillPrefix = "Register returned but the host is still ";
constexpr std::string_view stillSuffix =
    " — try quitting and reopening KestrioMCP.app from the Applications folder it's installed in (a running "
    "copy whose bundle was replaced by an update can't re-register).";
constexpr std::string_view unexpectedPrefix = "Register returned an unexpected status: ";
constexpr std::string_view unexpectedSuffix = ".";
constexpr std::string_view clearFailedPrefix = "Could not clear the old Login Item record (";
constexpr std::string_view clearFailedMiddle = "), and re-registering then failed: ";
constexpr std::string_view registerFailedPrefix = "Register failed: ";
constexpr std::string_view registerFailedSuffix = ". If you just updated, quit and reopen KestrioMCP.app "
                                                  "from the Applications folder it's installed in — a "
                                                  "running copy whose bundle was replaced can't register.";
constexpr std::string_view unregisterFailedPrefix = "Unregister failed: ";

constexpr std::string_view systemApplicationsPrefix = "/Applications/";
constexpr const char* applicationsFolder = "/Applications";
constexpr std::string_view configFallback = "{\n  \"mcpServers\": {}\n}";
constexpr std::string_view serverKey = "kestrio";

// Only called on a result holding HostCallError; on any other alternative std::get throws
// std::bad_variant_access.
std::string failureText(const HostCallResult& result) {
    return std::get<HostCallError>(result).failureText();
}

// A URL as the desktop takes one: a scheme, a colon, then only characters a URL may hold.
bool isURL(std::string_view text) {
    const auto colon = text.find(':');
    // A colon at position 0 means an empty scheme, and no colon means no scheme at all; both are
    // refused.
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // The scheme must start with a letter, so "1http:x" is refused.
    if (!isAlpha(text.front())) {
        return false;
    }
    for (const char c : text.substr(0, colon)) {
        // After its first letter, the scheme may hold only letters, digits, '+', '-' and '.'.
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    constexpr std::string_view refused = " \"<>\\^`{|}";
    for (const char c : text.substr(colon + 1)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || refused.find(c) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

// Receives the host's debug events on the monitoring connection's thread and passes them on to
// whatever handler the model set.
class AppModel::DebugSink final : public MCPDebugSink {
public:
    void setHandler(std::function<void(const std::string&)> handler) {
        const std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    // The handler is copied under the lock and called outside it, so a handler that blocks or
    // calls setHandler never holds the mutex.
    void debugEvent(const std::string& event) override {
        std::function<void(const std::string&)> handler;
        {
            const std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) {
            handler(event);
        }
    }

private:
    std::mutex mutex_;
    std::function<void(const std::string&)> handler_;
};

// self_ stores this model's address. Callbacks keep only weak pointers to it, and a failed lock
// tells them the model is gone.
AppModel::AppModel(Means means)
    : means_(std::move(means)), self_(std::make_shared<AppModel*>(this)),
      debugSink_(std::make_shared<DebugSink>()) {}

AppModel::~AppModel() {
    // Ending the monitoring connection here stops it from delivering to a model that is being
    // destroyed.
    if (debugConnection_) {
        debugConnection_->invalidate();
    }
}

// Wraps a task so that it runs only while the model is still alive; it is used for work posted to
// the main thread.
std::function<void()> AppModel::onModel(std::function<void(AppModel&)> task) {
    return [weak = std::weak_ptr<AppModel*>(self_), task = std::move(task)] {
        if (const auto model = weak.lock()) {
            task(**model);
        }
    };
}

void AppModel::changed() {
    if (changed_) {
        changed_();
    }
}

// Forwards to the free callHost with the model's host source, main executor and hostCallTimeout.
// The completion is dropped when the model no longer exists.
void AppModel::callHost(HostCallStart start, Completion completion) {
    kestrio::callHost(
        means_.hosts, means_.mainThread, hostCallTimeout, std::move(start),
        [weak = std::weak_ptr<AppModel*>(self_), completion = std::move(completion)](HostCallResult result) {
            if (const auto model = weak.lock()) {
                completion(**model, std::move(result));
            }
        });
}

// Registration and version check.

void AppModel::refresh() {
    // The registration status is read at once, and the version check that follows completes later.
    agentStatus_ = agentStatusText(means_.agent.status());
    changed();
    checkAgentVersion();
}

void AppModel::checkAgentVersion() {
    // Each check takes a new number, and only a completion carrying the latest number may settle.
    const std::uint64_t check = ++versionCheck_;
    // Checking is shown until that check's completion settles it.
    agentVersion_ = {AgentVersion::Checking{}};
    changed();
    callHost([](MCPHostProtocol& host, auto reply) { host.buildInfo(std::move(reply)); },
             [check](AppModel& model, HostCallResult result) {
                 if (std::holds_alternative<HostCallError>(result)) {
                     model.settleAgentVersion(check, {AgentVersion::Unreachable{failureText(result)}});
                     return;
                 }
                 model.settleAgentVersion(check, AgentVersion::decided(std::get<std::string>(result),
                                                                       model.means_.clientVersion,
                                                                       model.embeddedHostBinaryDate()));
             });
}

// Besides stale checks, awaitsOutcome also keeps an outcome that has already settled from being
// replaced.
void AppModel::settleAgentVersion(std::uint64_t check, AgentVersion outcome) {
    // Only the check the latest refresh started may settle: an older one's outcome (a failure from
    // before the host was up, say) can arrive after it and would be stale.
    if (check != versionCheck_ || !agentVersion_.awaitsOutcome()) {
        return;
    }
    agentVersion_ = std::move(outcome);
    changed();
}

std::optional<std::string> AppModel::embeddedHostBinaryDate() const {
    // Modification time of the host executable inside this bundle, as text from
    // BuildInfo::iso8601. When it cannot be read the result is nullopt, and decided then skips the
    // date comparison.
    const auto modified =
        means_.environment.modificationTime(means_.bundle + "/" + std::string(BundleLayout::hostExecutable));
    if (!modified) {
        return std::nullopt;
    }
    return BuildInfo::iso8601(*modified);
}

bool AppModel::isInstalledInApplicationsFolder() const {
    // Both the bundle and the home Applications folder go through resolvedPath before they are
    // compared.
    const std::string bundle = resolvedPath(means_.bundle);
    if (bundle.starts_with(systemApplicationsPrefix)) {
        return true;
    }
    // The trailing "/" stops a sibling such as ~/ApplicationsOld/ from matching. Without a home
    // directory, only /Applications/ counts.
    return means_.home && bundle.starts_with(resolvedPath(*means_.home + applicationsFolder) + "/");
}

void AppModel::registerAgent() {
    if (!isInstalledInApplicationsFolder()) {
        lastMessage_ = notInstalledMessage;
        changed();
        return;
    }
    std::optional<std::string> unregisterError;
    // An existing registration is removed, followed by a pause of reregisterPause, before
    // registering again. An unregister error is kept, and it is reported only if registering fails
    // as well.
    if (means_.agent.status() != Platform::AgentStatus::notRegistered) {
        unregisterError = means_.agent.unregisterAgent();
        means_.clock.sleepFor(reregisterPause);
    }
    const std::optional<std::string> registerError = means_.agent.registerAgent();
    if (!registerError) {
        const Platform::AgentStatus status = means_.agent.status();
        switch (status) {
        case Platform::AgentStatus::enabled:
            // Once the agent is enabled, stale hosts are terminated and any earlier message is
            // cleared.
            means_.terminateStaleHosts();
            lastMessage_.clear();
            break;
        case Platform::AgentStatus::requiresApproval:
            means_.agent.openLoginItemsSettings();
            lastMessage_ = approveMessage;
            break;
        case Platform::AgentStatus::notRegistered:
        case Platform::AgentStatus::notFound:
            lastMessage_ = std::string(stillPrefix) + agentStatusText(status) + std::string(stillSuffix);
            break;
        // Covers any status value outside the four listed ones.
        default:
            lastMessage_ =
                std::string(unexpectedPrefix) + agentStatusText(status) + std::string(unexpectedSuffix);
            break;
        }
        changed();
        // refresh reads the status again and starts a new version check.
        refresh();
        return;
    }
    // When both steps failed the message names both errors, and no refresh follows in this branch.
    if (unregisterError) {
        lastMessage_ = std::string(clearFailedPrefix) + *unregisterError + std::string(clearFailedMiddle) +
                       *registerError;
        changed();
        return;
    }
    lastMessage_ = std::string(registerFailedPrefix) + *registerError + std::string(registerFailedSuffix);
    changed();
    refresh();
}

void AppModel::openLoginItemsSettings() {
    means_.agent.openLoginItemsSettings();
}

void AppModel::unregisterAgent() {
    const std::optional<std::string> error = means_.agent.unregisterAgent();
    // Success clears the message.
    lastMessage_ = error ? std::string(unregisterFailedPrefix) + *error : std::string();
    changed();
    refresh();
}

// Activity settings and body logging.

void AppModel::setActivityConfig(const ActivityConfig& config) {
    // Changes only the local copy; saveActivityConfig sends it to the host.
    activityConfig_ = config;
    changed();
}

void AppModel::loadActivityConfig() {
    callHost(
        [](MCPHostProtocol& host, auto reply) { host.activityConfig(std::move(reply)); },
        [](AppModel& model, HostCallResult result) {
            if (std::holds_alternative<HostCallError>(result)) {
                // On failure the current settings are left as they are, and the failure is
                // recorded for retry.
                model.activityConfigFailure_ = {ActivityConfigFailure::Kind::loadFailed, failureText(result)};
            } else {
                model.activityConfig_ = ActivityConfig::decoded(std::get<std::string>(result));
                // Set only by a successful load, this flag is what allows saveActivityConfig to
                // send anything.
                model.activityConfigLoaded_ = true;
                model.activityConfigFailure_.reset();
            }
            model.changed();
        });
}

void AppModel::saveActivityConfig() {
    // Settings that never came from the host are never written over the host's.
    if (!activityConfigLoaded_) {
        return;
    }
    callHost(
        [json = activityConfig_.jsonString()](MCPHostProtocol& host, auto reply) {
            host.setActivityConfig(json, std::move(reply));
        },
        [](AppModel& model, HostCallResult result) {
            if (std::holds_alternative<HostCallError>(result)) {
                model.activityConfigFailure_ = {ActivityConfigFailure::Kind::saveFailed, failureText(result)};
            } else {
                // The host's reply replaces the local settings.
                model.activityConfig_ = ActivityConfig::decoded(std::get<std::string>(result));
                model.activityConfigFailure_.reset();
            }
            model.changed();
        });
}

void AppModel::retryActivityConfig() {
    // A retry repeats the direction that failed: after a save failure it saves, otherwise it
    // loads.
    if (activityConfigFailure_ && activityConfigFailure_->kind == ActivityConfigFailure::Kind::saveFailed) {
        saveActivityConfig();
        return;
    }
    loadActivityConfig();
}

void AppModel::loadBodyLogging() {
    callHost([](MCPHostProtocol& host, auto reply) { host.bodyLogging(std::move(reply)); },
             [](AppModel& model, HostCallResult result) {
                 if (const auto* reply = std::get_if<std::string>(&result)) {
                     // Only the exact reply "1" means on. An error leaves the shown value
                     // unchanged.
                     model.bodyLogging_ = *reply == "1";
                     model.changed();
                 }
             });
}

void AppModel::setBodyLogging(bool enabled) {
    callHost([enabled](MCPHostProtocol& host, auto reply) { host.setBodyLogging(enabled, std::move(reply)); },
             [](AppModel& model, HostCallResult result) {
                 if (const auto* reply = std::get_if<std::string>(&result)) {
                     model.bodyLogging_ = *reply == "1";
                     model.changed();
                     return;
                 }
                 // After a failed set, the current value is read back from the host.
                 model.loadBodyLogging();
             });
}

// The monitor.

void AppModel::startDebugMonitoring() {
    // Any earlier monitoring connection is ended before a new one is opened.
    if (debugConnection_) {
        debugConnection_->invalidate();
        debugConnection_.reset();
    }
    // Answers and ends of an earlier monitoring connection may still wait on the main thread: only
    // those of this one may change the switch.
    const std::uint64_t session = ++monitoringSession_;
    MainExecutor& mainThread = means_.mainThread;
    // Ignores calls from any session other than the one this start opened.
    const auto setMonitoring = [session](AppModel& model, bool on) {
        if (model.monitoringSession_ != session) {
            return;
        }
        model.debugMonitoring_ = on;
        model.changed();
    };
    const auto turnOff = onModel([setMonitoring](AppModel& model) { setMonitoring(model, false); });
    // The handler only posts to the main thread, where appendDebugEvent runs if the model still
    // exists.
    debugSink_->setHandler([&mainThread, weak = std::weak_ptr<AppModel*>(self_)](const std::string& event) {
        mainThread.post([weak, event] {
            if (const auto model = weak.lock()) {
                (*model)->appendDebugEvent(event);
            }
        });
    });
    auto connected =
        means_.hosts.connectExporting(debugSink_, [&mainThread, turnOff] { mainThread.post(turnOff); });
    // A failed connection turns the switch off through the main thread.
    if (std::holds_alternative<std::string>(connected)) {
        mainThread.post(turnOff);
        return;
    }
    auto connection = std::move(std::get<std::unique_ptr<HostConnection>>(connected));
    const auto host =
        connection->hostProxy([&mainThread, turnOff](const std::string&) { mainThread.post(turnOff); });
    // Without a proxy the fresh connection is ended and turnOff runs right away.
    if (!host) {
        connection->invalidate();
        turnOff();
        return;
    }
    // The connection is stored before the request, so stopDebugMonitoring can end it while the
    // reply is pending.
    debugConnection_ = std::move(connection);
    // The switch follows the host's answer: true turns monitoring on, and false turns it off.
    host->setDebugMonitoring(
        true, [&mainThread, weak = std::weak_ptr<AppModel*>(self_), setMonitoring](bool confirmed) {
            mainThread.post([weak, setMonitoring, confirmed] {
                if (const auto model = weak.lock()) {
                    setMonitoring(**model, confirmed);
                }
            });
        });
}

void AppModel::stopDebugMonitoring() {
    // Bumping the session first makes any pending answers or connection ends from the old session
    // leave the switch alone.
    ++monitoringSession_;
    if (debugConnection_) {
        // The host is told to stop when a proxy is available; its reply is ignored.
        if (const auto host = debugConnection_->hostProxy([](const std::string&) {})) {
            host->setDebugMonitoring(false, [](bool) {});
        }
        debugConnection_->invalidate();
        debugConnection_.reset();
    }
    debugMonitoring_ = false;
    changed();
}

void AppModel::setShowAllDebugEvents(bool showAll) {
    showAllDebugEvents_ = showAll;
    rebuildVisibleDebugEvents();
}

void AppModel::appendDebugEvent(const std::string& text) {
    // Events that do not parse are dropped without using an id, so ids run consecutively over the
    // accepted events.
    auto event = DebugEvent::parsed(text, nextEventId_);
    if (!event) {
        return;
    }
    ++nextEventId_;
    debugEvents_.append(std::move(*event));
    rebuildVisibleDebugEvents();
}

void AppModel::rebuildVisibleDebugEvents() {
    // The visible list is rebuilt from all events on every change, so toggling showAll takes
    // effect on the whole history.
    visibleDebugEvents_ = debugEvents_.visible(showAllDebugEvents_);
    changed();
}

// Idle times, configuration, URLs.

std::unique_ptr<AppModel::IdleRefresh> AppModel::runIdleRefreshLoop() {
    // running is shared with the returned IdleRefresh. The loop ends once it reads false or finds
    // the model gone.
    auto running = std::make_shared<bool>(true);
    auto tick = std::make_shared<std::function<void()>>();
    // The pending task holds the loop; the loop holds itself only weakly, so a stopped loop is let go.
    *tick = [weak = std::weak_ptr<AppModel*>(self_), running,
             weakTick = std::weak_ptr<std::function<void()>>(tick)] {
        const auto model = weak.lock();
        if (!*running || !model) {
            return;
        }
        (*model)->readIdleTimes();
        // The next tick is scheduled only while tick is still held: by the local variable on the
        // first run, and later only by the pending task.
        if (const auto next = weakTick.lock()) {
            (*model)->means_.mainThread.postAfter(idleRefreshInterval, [next] { (*next)(); });
        }
    };
    (*tick)();
    return std::make_unique<IdleRefresh>(running);
}

void AppModel::readIdleTimes() {
    // Both idle times are read on every tick, then the window is notified once.
    liveMouseIdle_ = means_.activity.mouseIdleSeconds();
    liveKeyboardIdle_ = means_.activity.keyboardIdleSeconds();
    changed();
}

std::string AppModel::relayPath() const {
    return means_.bundle + "/" + std::string(BundleLayout::relayExecutable);
}

std::string AppModel::configJSON() const {
    const std::string relay = relayPath();
    // A path that is not UTF-8 cannot be written as it is; a repaired one would name another file.
    if (!Text::isValidUTF8(relay)) {
        return std::string(configFallback);
    }
    Json::Value config = Json::Value::object();
    // For example, this writes {"mcpServers": {"kestrio": {"command": "<bundle>/<relay
    // executable>"}}}.
    config["mcpServers"][std::string(serverKey)]["command"] = relay;
    return JSONText::from(config);
}

void AppModel::open(const std::string& url) {
    // Text that isn't a URL is ignored without any message.
    if (!isURL(url)) {
        return;
    }
    means_.urls.open(url);
}

} // namespace kestrio
