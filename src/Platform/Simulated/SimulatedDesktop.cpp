/*
 * Keeps a simulated desktop session in memory: processes, installed app specs, running apps, a
 * front-to-back window stack, input timing, pointer state, an open log and simulator devices, all
 * behind one mutex_. Every change to apps, focus or window order ends in syncAccessibilityLocked,
 * so the SimulatedAccessibility tree always reports the same frontmost app and window order as
 * windows_. Opening flows from launch, openURL or openPath into openWith, then launchLocked
 * (process, app record, windows), then showTreeLocked now or scheduleTreeLocked later to build the
 * app's accessibility elements. Methods ending in Locked expect mutex_ already held; the public
 * ones take it themselves.
 */
#include "Platform/Simulated/SimulatedDesktop.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedWindowBinding.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kestrio::Platform {

namespace {

// The process that stands for the server itself on the simulated desktop.
constexpr const char* serverExecutable =
    "/Applications/KestrioMCP.app/Contents/Helpers/KestrioHost.app/Contents/MacOS/KestrioHost";

// Converts through unsigned char so bytes above 127 are passed to std::tolower as valid values;
// used to compare URL schemes without regard to case.
std::string lowerASCII(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Trailing slashes are dropped first, keeping a lone "/", so "/Users/a/Report.pdf/" gives
// "Report.pdf", "name" gives "name" and "/" gives an empty string; the result becomes a document
// window's title.
std::string lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

// accessibility_ and sessionStart_ read clock_ after it is moved in, which works only because
// members initialize in declaration order and clock_ comes first; sessionStart_ is the monotonic
// baseline for secondsSinceLastEvent.
SimulatedDesktop::SimulatedDesktop(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), accessibility_(std::make_shared<SimulatedAccessibility>(clock_)),
      pasteboard_(std::make_shared<SimulatedPasteboard>()), sessionStart_(clock_->monotonicNow()) {}

SimulatedDesktop::~SimulatedDesktop() = default;

SimulatedUserInterface& SimulatedDesktop::userInterface() const {
    return *accessibility_;
}

// Built once: the first call registers a process for the server executable and hands its pid to
// make while mutex_ is held; later calls return the same object and never call make.
std::shared_ptr<SimulatedProcessControl> SimulatedDesktop::processControl(
    const std::function<std::shared_ptr<SimulatedProcessControl>(std::int32_t serverPid)>& make) {
    std::lock_guard guard(mutex_);
    if (!processControl_) {
        processControl_ = make(addProcessLocked(serverExecutable));
    }
    return processControl_;
}

// --- Processes -----------------------------------------------------------------------------------

std::int32_t SimulatedDesktop::addProcess(std::string executablePath) {
    std::lock_guard guard(mutex_);
    return addProcessLocked(std::move(executablePath));
}

// Pids only grow from nextPid_, and the start time is wall seconds floored to microseconds, so a
// wall time of 1.5000004 gives 1500000; that start time is what endProcess and scheduled trees
// check against.
std::int32_t SimulatedDesktop::addProcessLocked(std::string executablePath) {
    const std::int32_t pid = nextPid_++;
    const double wall = clock_->wallNow();
    SimulatedProcess process{pid, static_cast<std::int64_t>(std::floor(wall * 1e6)),
                             std::move(executablePath)};
    processes_[pid] = std::move(process);
    return pid;
}

// Returns a copy, so the caller sees a snapshot that later changes do not touch.
std::optional<SimulatedProcess> SimulatedDesktop::process(std::int32_t pid) const {
    std::lock_guard guard(mutex_);
    const auto found = processes_.find(pid);
    if (found == processes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<SimulatedProcess> SimulatedDesktop::processes() const {
    std::lock_guard guard(mutex_);
    std::vector<SimulatedProcess> all;
    all.reserve(processes_.size());
    for (const auto& [pid, process] : processes_) {
        all.push_back(process);
    }
    return all;
}

// The optional start time guards against a pid that was restarted after the caller looked it up:
// on a mismatch nothing is removed and the result is false.
bool SimulatedDesktop::endProcess(std::int32_t pid, std::optional<std::int64_t> startMicros) {
    std::lock_guard guard(mutex_);
    const auto found = processes_.find(pid);
    if (found == processes_.end() || (startMicros && found->second.startMicros != *startMicros)) {
        return false;
    }
    endProcessLocked(pid);
    return true;
}

// The frontmost check runs before apps_ is erased, because it needs the ended app's identity to
// know whether focus must be cleared; the windows go too, so the resync drops them from the tree's
// window order.
void SimulatedDesktop::endProcessLocked(std::int32_t pid) {
    processes_.erase(pid);
    std::erase_if(windows_, [pid](const SimulatedWindow& window) { return window.ownerPid == pid; });
    for (const SimulatedApp& app : apps_) {
        if (app.pid == pid && activeIdentity_ == app.identity) {
            activeIdentity_.reset();
        }
    }
    std::erase_if(apps_, [pid](const SimulatedApp& app) { return app.pid == pid; });
    accessibility_->processEnded(pid);
    syncAccessibilityLocked();
}

// The pid, its apps and windows all stay; only the start time moves, so a tree scheduled before
// the restart and an endProcess holding the old start time both stop matching.
bool SimulatedDesktop::restartProcess(std::int32_t pid) {
    std::lock_guard guard(mutex_);
    const auto found = processes_.find(pid);
    if (found == processes_.end()) {
        return false;
    }
    // A later start, even when the clock has not moved: the start time is the process's identity.
    const auto now = static_cast<std::int64_t>(std::floor(clock_->wallNow() * 1e6));
    // With the clock still at 1000 and a start of 1000, the new start is 1001, never equal to the
    // old one.
    found->second.startMicros = std::max(now, found->second.startMicros + 1);
    accessibility_->processRestarted(pid);
    return true;
}

// --- Installed apps ------------------------------------------------------------------------------

void SimulatedDesktop::install(SimulatedAppSpec spec) {
    // A spec with the same bundle id is replaced and the new one moves to the end, which matters
    // because openURL and openPath take the first matching app in install order.
    std::lock_guard guard(mutex_);
    std::erase_if(installed_, [&spec](const SimulatedAppSpec& app) { return app.bundleId == spec.bundleId; });
    installed_.push_back(std::move(spec));
}

std::optional<SimulatedAppSpec> SimulatedDesktop::installedApp(const std::string& bundleId) const {
    std::lock_guard guard(mutex_);
    return installedAppLocked(bundleId);
}

std::optional<SimulatedAppSpec> SimulatedDesktop::installedAppLocked(const std::string& bundleId) const {
    for (const SimulatedAppSpec& app : installed_) {
        if (app.bundleId == bundleId) {
            return app;
        }
    }
    return std::nullopt;
}

// Tries, in order, an exact bundle id, then the name ignoring ASCII case with or without a ".app"
// suffix, then the bundle path with trailing slashes removed.
std::optional<SimulatedAppSpec> SimulatedDesktop::findInstalled(const std::string& nameIdOrPath) const {
    std::lock_guard guard(mutex_);
    if (auto byId = installedAppLocked(nameIdOrPath)) {
        return byId;
    }
    // Only strips the suffix when something precedes it, so "Notes.app" becomes "Notes" while
    // ".app" alone stays as it is.
    const std::string withoutSuffix = nameIdOrPath.size() > 4 && nameIdOrPath.ends_with(".app")
                                          ? nameIdOrPath.substr(0, nameIdOrPath.size() - 4)
                                          : nameIdOrPath;
    for (const SimulatedAppSpec& app : installed_) {
        if (Text::equalsIgnoringASCIICase(app.name, nameIdOrPath) ||
            Text::equalsIgnoringASCIICase(app.name, withoutSuffix)) {
            return app;
        }
    }
    std::string path = nameIdOrPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    for (const SimulatedAppSpec& app : installed_) {
        if (app.bundlePath == path) {
            return app;
        }
    }
    return std::nullopt;
}

std::vector<SimulatedAppSpec> SimulatedDesktop::installedApps() const {
    std::lock_guard guard(mutex_);
    return installed_;
}

// --- Running apps --------------------------------------------------------------------------------

std::optional<std::int32_t> SimulatedDesktop::launch(const std::string& bundleId, LaunchOptions options) {
    // Any failure, whether an unknown bundle id or a failed open, comes back as nullopt; the
    // failure message is dropped.
    const auto spec = installedApp(bundleId);
    if (!spec) {
        return std::nullopt;
    }
    const OpenResult opened = openWith(*spec, std::nullopt, options);
    if (const auto* pid = std::get_if<std::int32_t>(&opened)) {
        return *pid;
    }
    return std::nullopt;
}

// Unless newInstance is set, the first running app with the same bundle id is reused: it is
// activated only if asked, started stays false and no windows are added.
std::optional<std::int32_t> SimulatedDesktop::launchLocked(const SimulatedAppSpec& spec,
                                                           LaunchOptions options, bool& started,
                                                           std::vector<std::uint32_t>& windowIds) {
    started = false;
    if (!options.newInstance) {
        for (const SimulatedApp& app : apps_) {
            if (app.bundleId == spec.bundleId) {
                if (options.activate) {
                    activateLocked(app);
                }
                return app.pid;
            }
        }
    }
    // A fresh start gets its own process, a new identity and one window per spec window, each
    // inserted at the front, so the last spec window ends up frontmost.
    const std::int32_t pid = addProcessLocked(spec.bundlePath + "/Contents/MacOS/" + spec.name);
    SimulatedApp app;
    app.identity = nextIdentity_++;
    app.pid = pid;
    app.bundleId = spec.bundleId;
    app.name = spec.name;
    app.policy = spec.policy;
    app.bundlePath = spec.bundlePath;
    apps_.push_back(app);
    for (const SimulatedWindowSpec& window : spec.windows) {
        // Ids are appended in spec order because showTreeLocked pairs them with app.windows by
        // index; a windowId of 0 asks addWindowLocked for a fresh id.
        windowIds.push_back(
            addWindowLocked(SimulatedWindow{0, pid, window.title, window.frame, 0, 1.0, true}));
    }
    // Only regular-policy apps take focus on launch; other policies start without becoming
    // frontmost.
    if (options.activate && spec.policy == ActivationPolicy::regular) {
        activeIdentity_ = app.identity;
    }
    syncAccessibilityLocked();
    started = true;
    return pid;
}

// The app root, its window elements and onLaunch run only for a fresh start, with mutex_ still
// held, so onLaunch runs under the desktop's lock.
void SimulatedDesktop::showTreeLocked(const OpenedTree& opened) {
    if (opened.started) {
        accessibility_->addApp(opened.pid, opened.app.name);
        // Stops at the shorter of the two lists, so a mismatch leaves the extra windows without
        // elements.
        for (std::size_t index = 0; index < opened.app.windows.size() && index < opened.windowIds.size();
             ++index) {
            addWindowElement(opened.pid, opened.app.windows[index], opened.windowIds[index]);
        }
        if (opened.app.onLaunch) {
            opened.app.onLaunch(*this, opened.pid);
        }
    }
    if (!opened.document) {
        return;
    }
    // The document's window comes up in front of the app's other windows.
    if (const SimulatedNodeId element =
            addWindowElement(opened.pid, *opened.document, opened.documentWindowId)) {
        const SimulatedNodeId owner = *accessibility_->parent(element);
        std::vector<SimulatedNodeId> children = accessibility_->children(owner);
        std::erase(children, element);
        children.insert(children.begin(), element);
        accessibility_->setChildren(owner, std::move(children));
    }
}

// The callback keeps only a weak pointer and the start time seen now, so it does nothing if the
// desktop is gone or if the process ended or restarted before the time came.
void SimulatedDesktop::scheduleTreeLocked(OpenedTree opened, double at) {
    // at() cannot throw here because launchLocked has just added this pid.
    const std::int64_t startMicros = processes_.at(opened.pid).startMicros;
    accessibility_->scheduleAt(at, [weakDesktop = weak_from_this(), opened = std::move(opened),
                                    startMicros](SimulatedAccessibility&) {
        const auto desktop = weakDesktop.lock();
        if (!desktop) {
            return;
        }
        std::lock_guard guard(desktop->mutex_);
        const auto process = desktop->processes_.find(opened.pid);
        if (process == desktop->processes_.end() || process->second.startMicros != startMicros) {
            return;
        }
        desktop->showTreeLocked(opened);
    });
}

// Any identity in the passed app is overwritten with a fresh one; no process is added and the
// accessibility tree is not resynced.
std::uint64_t SimulatedDesktop::addRunningApp(SimulatedApp app) {
    std::lock_guard guard(mutex_);
    app.identity = nextIdentity_++;
    apps_.push_back(std::move(app));
    return apps_.back().identity;
}

std::vector<SimulatedApp> SimulatedDesktop::runningApps() const {
    std::lock_guard guard(mutex_);
    return apps_;
}

std::optional<SimulatedApp> SimulatedDesktop::appForPid(std::int32_t pid) const {
    std::lock_guard guard(mutex_);
    for (const SimulatedApp& app : apps_) {
        if (app.pid == pid) {
            return app;
        }
    }
    return std::nullopt;
}

// Activates the first running app with this pid; false when the pid has no app.
bool SimulatedDesktop::activate(std::int32_t pid) {
    std::lock_guard guard(mutex_);
    for (const SimulatedApp& app : apps_) {
        if (app.pid == pid) {
            activateLocked(app);
            return true;
        }
    }
    return false;
}

// With windows [A1, B1, A2, B2], activating A gives [A1, A2, B1, B2].
void SimulatedDesktop::activateLocked(const SimulatedApp& app) {
    activeIdentity_ = app.identity;
    // The app's windows come up above every other, as they stood among themselves: otherwise a click
    // aimed at the frontmost app would land in another app's window lying over it.
    std::stable_partition(windows_.begin(), windows_.end(),
                          [pid = app.pid](const SimulatedWindow& window) { return window.ownerPid == pid; });
    syncAccessibilityLocked();
}

std::optional<std::int32_t> SimulatedDesktop::frontmostPid() const {
    std::lock_guard guard(mutex_);
    return frontmostPidLocked();
}

// Empty when no app is active or the active identity belongs to an app that has since ended.
std::optional<std::int32_t> SimulatedDesktop::frontmostPidLocked() const {
    for (const SimulatedApp& app : apps_) {
        if (activeIdentity_ == app.identity) {
            return app.pid;
        }
    }
    return std::nullopt;
}

// Apps, frontmost pid and windows are read under one lock, so the three always agree with each
// other.
SimulatedDesktop::Session SimulatedDesktop::session() const {
    std::lock_guard guard(mutex_);
    return {apps_, frontmostPidLocked(), windows_};
}

// --- Windows -------------------------------------------------------------------------------------

std::uint32_t SimulatedDesktop::addWindow(SimulatedWindow window) {
    std::lock_guard guard(mutex_);
    return addWindowLocked(std::move(window));
}

// A nonzero id is kept as given; index 0 is the frontmost window, so a new window always opens on
// top.
std::uint32_t SimulatedDesktop::addWindowLocked(SimulatedWindow window) {
    if (window.windowId == 0) {
        window.windowId = nextWindowId_++;
    }
    const std::uint32_t id = window.windowId;
    windows_.insert(windows_.begin(), std::move(window));
    syncAccessibilityLocked();
    return id;
}

// Resyncs even when no window matched.
bool SimulatedDesktop::removeWindow(std::uint32_t windowId) {
    std::lock_guard guard(mutex_);
    const bool removed = std::erase_if(windows_, [windowId](const SimulatedWindow& window) {
                             return window.windowId == windowId;
                         }) > 0;
    syncAccessibilityLocked();
    return removed;
}

// Takes no lock of its own; it runs from showTreeLocked while mutex_ is held.
SimulatedNodeId SimulatedDesktop::addWindowElement(std::int32_t pid, const SimulatedWindowSpec& window,
                                                   std::uint32_t windowId) {
    const SimulatedNodeId app = accessibility_->appRoot(pid).value_or(0);
    if (app == 0) {
        return 0;
    }
    const SimulatedNodeId element = accessibility_->addNode(app, AXRole::window);
    accessibility_->setAttribute(element, AXAttribute::subrole,
                                 AXValue::ofText(std::string(AXSubrole::standardWindow)));
    accessibility_->setAttribute(element, AXAttribute::title, AXValue::ofText(window.title));
    accessibility_->setAttribute(element, AXAttribute::position, AXValue::ofPoint(window.frame.origin), true);
    accessibility_->setAttribute(element, AXAttribute::size, AXValue::ofSize(window.frame.size), true);
    accessibility_->setAttribute(element, AXAttribute::minimized, AXValue::ofBoolean(false), true);
    accessibility_->setActions(element, {std::string(AXAction::raise)});
    // The element's callbacks hold only a weak pointer and reach the window by id through
    // updateWindow and bringWindowToFront, which take mutex_ themselves, so a window removed
    // meanwhile just makes them no-ops.
    SimulatedWindowBinding::bind(
        *accessibility_, element,
        {windowId,
         [desktop = weak_from_this(), windowId](const std::function<void(SimulatedWindow&)>& change) {
             if (const auto owner = desktop.lock()) {
                 owner->updateWindow(windowId, change);
             }
         },
         [desktop = weak_from_this(), windowId] {
             if (const auto owner = desktop.lock()) {
                 owner->bringWindowToFront(windowId);
             }
         }});
    return element;
}

// Pushes the frontmost pid and the whole window order, front first, so the tree reflects every
// change made under the lock.
void SimulatedDesktop::syncAccessibilityLocked() {
    userInterface().setFocusedApplication(frontmostPidLocked());
    userInterface().setWindowOrder(windows_);
}

bool SimulatedDesktop::setWindowOnScreen(std::uint32_t windowId, bool onScreen) {
    return updateWindow(windowId, [onScreen](SimulatedWindow& window) { window.onScreen = onScreen; });
}

bool SimulatedDesktop::updateWindow(std::uint32_t windowId,
                                    const std::function<void(SimulatedWindow&)>& change) {
    std::lock_guard guard(mutex_);
    for (SimulatedWindow& window : windows_) {
        if (window.windowId == windowId) {
            change(window);
            syncAccessibilityLocked();
            return true;
        }
    }
    return false;
}

// [W1, W2, W3] with W3 brought forward becomes [W1 moved behind], that is [W3, W1, W2]; nothing is
// resynced when the window is already first.
bool SimulatedDesktop::bringWindowToFront(std::uint32_t windowId) {
    std::lock_guard guard(mutex_);
    const auto found =
        std::find_if(windows_.begin(), windows_.end(),
                     [windowId](const SimulatedWindow& window) { return window.windowId == windowId; });
    if (found == windows_.end()) {
        return false;
    }
    if (found != windows_.begin()) {
        std::rotate(windows_.begin(), found, found + 1);
        syncAccessibilityLocked();
    }
    return true;
}

std::vector<SimulatedWindow> SimulatedDesktop::windows() const {
    std::lock_guard guard(mutex_);
    return windows_;
}

// --- Input ---------------------------------------------------------------------------------------

void SimulatedDesktop::recordInput(int eventType, bool synthetic) {
    // The clock is read before locking, so the time recorded is when the call was made, not when
    // the lock was won.
    const double now = clock_->monotonicNow();
    std::lock_guard guard(mutex_);
    lastEventAt_[eventType] = now;
    inputLog_.add(SimulatedInputEvent{now, eventType, synthetic});
}

// With no recorded event of this type, the last one is taken as humanAwaySeconds before session
// start, floored at 0: a start of 1000, an away time of 300 and now at 1010 give 310.
double SimulatedDesktop::secondsSinceLastEvent(int eventType) const {
    const double now = clock_->monotonicNow();
    std::lock_guard guard(mutex_);
    const auto found = lastEventAt_.find(eventType);
    const double since =
        found == lastEventAt_.end() ? std::max(sessionStart_ - humanAwaySeconds, 0.0) : found->second;
    // The outer max keeps the result at zero or above.
    return std::max(0.0, now - since);
}

Point SimulatedDesktop::pointerLocation() const {
    std::lock_guard guard(mutex_);
    return pointer_;
}

void SimulatedDesktop::setPointerLocation(Point point) {
    std::lock_guard guard(mutex_);
    pointer_ = point;
}

void SimulatedDesktop::setPointerGrab(SimulatedPointerGrab grab) {
    std::lock_guard guard(mutex_);
    grab_ = std::move(grab);
}

std::optional<SimulatedPointerGrab> SimulatedDesktop::pointerGrab() const {
    std::lock_guard guard(mutex_);
    return grab_;
}

// The swap leaves grab_ empty and hands back whatever grab was set, so a second call returns
// nothing.
std::optional<SimulatedPointerGrab> SimulatedDesktop::releasePointerGrab() {
    std::lock_guard guard(mutex_);
    std::optional<SimulatedPointerGrab> grab;
    grab.swap(grab_);
    return grab;
}

std::vector<SimulatedInputEvent> SimulatedDesktop::inputLog() const {
    std::lock_guard guard(mutex_);
    return inputLog_.all();
}

// --- Opening -------------------------------------------------------------------------------------

SimulatedDesktop::OpenResult SimulatedDesktop::openWith(const SimulatedAppSpec& app,
                                                        const std::optional<std::string>& item,
                                                        LaunchOptions options) {
    // Held throughout: the app, its windows and (unless the app's tree is delayed) its tree go up as
    // one step, so another thread never ends or restarts the process while it is half built.
    std::lock_guard guard(mutex_);
    // Starts as not started with no windows or document; launchLocked fills started and windowIds.
    OpenedTree opened{app, 0, false, {}, std::nullopt, 0};
    const std::optional<std::int32_t> pid = launchLocked(app, options, opened.started, opened.windowIds);
    if (!pid) {
        return LaunchFailure{"The application cannot be opened."};
    }
    opened.pid = *pid;
    if (item) {
        // The item is logged even when an already running app was reused.
        openLog_.add(SimulatedOpenRecord{*item, *pid});
        // Only absolute paths make a document window, so a URL such as one with an http scheme
        // never gets one; the window is added after the app's own windows and so sits in front of
        // them.
        if (app.opensDocuments && item->starts_with("/")) {
            opened.document = SimulatedWindowSpec{lastPathComponent(*item), Rect{{120, 120}, {640, 480}}};
            opened.documentWindowId = addWindowLocked(
                SimulatedWindow{0, *pid, opened.document->title, opened.document->frame, 0, 1.0, true});
        }
    }
    // The delay applies only to a fresh start; a reused app shows the document at once.
    if (opened.started && app.treeDelaySeconds > 0) {
        scheduleTreeLocked(std::move(opened), clock_->monotonicNow() + app.treeDelaySeconds);
    } else {
        showTreeLocked(opened);
    }
    return *pid;
}

SimulatedDesktop::OpenResult SimulatedDesktop::openURL(const std::string& url, LaunchOptions options) {
    const auto colon = url.find(':');
    const std::string scheme = lowerASCII(url.substr(0, colon == std::string::npos ? 0 : colon));
    std::optional<SimulatedAppSpec> handler;
    {
        std::lock_guard guard(mutex_);
        for (const SimulatedAppSpec& app : installed_) {
            if (std::find(app.urlSchemes.begin(), app.urlSchemes.end(), scheme) != app.urlSchemes.end()) {
                handler = app;
                break;
            }
        }
    }
    if (!handler) {
        return LaunchFailure{"No application knows how to open URL " + url + "."};
    }
    return openWith(*handler, url, options);
}

SimulatedDesktop::OpenResult SimulatedDesktop::openPath(const std::string& path, LaunchOptions options) {
    // An installed app is opened directly only when the text holds a slash, so a bare name such as
    // "Notes" is treated as a file path instead.
    if (auto app = findInstalled(path); app && path.find('/') != std::string::npos) {
        return openWith(*app, std::nullopt, options);
    }
    // Documents live on the real file system; the simulated session only decides who shows them.
    std::error_code unreadable;
    // The error_code overload turns a file system error into false, which is then reported as a
    // missing file.
    if (!std::filesystem::exists(path, unreadable)) {
        return LaunchFailure{"The file " + path + " does not exist."};
    }
    std::optional<SimulatedAppSpec> handler;
    {
        std::lock_guard guard(mutex_);
        // The first installed app that opens documents handles every file, whatever its type.
        for (const SimulatedAppSpec& app : installed_) {
            if (app.opensDocuments) {
                handler = app;
                break;
            }
        }
    }
    if (!handler) {
        return LaunchFailure{"No application knows how to open " + path + "."};
    }
    return openWith(*handler, path, options);
}

std::vector<SimulatedOpenRecord> SimulatedDesktop::openLog() const {
    std::lock_guard guard(mutex_);
    return openLog_.all();
}

// --- Simulator devices ---------------------------------------------------------------------------

void SimulatedDesktop::addDevice(SimulatedDevice device) {
    std::lock_guard guard(mutex_);
    devices_.push_back(std::move(device));
}

std::vector<SimulatedDevice> SimulatedDesktop::devices() const {
    std::lock_guard guard(mutex_);
    return devices_;
}

// "booted" selects the first device whose state is exactly "Booted"; any other text is matched to
// a udid ignoring ASCII case, and only the first match is changed.
bool SimulatedDesktop::updateDevice(const std::string& udidOrBooted,
                                    const std::function<void(SimulatedDevice&)>& change) {
    std::lock_guard guard(mutex_);
    for (SimulatedDevice& device : devices_) {
        const bool matches = udidOrBooted == "booted"
                                 ? device.state == "Booted"
                                 : Text::equalsIgnoringASCIICase(device.udid, udidOrBooted);
        if (matches) {
            change(device);
            return true;
        }
    }
    return false;
}

} // namespace kestrio::Platform
