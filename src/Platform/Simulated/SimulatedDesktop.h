#pragma once

#include "Platform/Clock.h"
#include "Platform/Geometry.h"
#include "Platform/Simulated/RecentRecords.h"
#include "Platform/Simulated/SimulatedNode.h"
#include "Platform/Simulated/SimulatedWindow.h"
#include "Platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrio::Platform {

class SimulatedAccessibility;
class SimulatedPasteboard;
class SimulatedProcessControl;
class SimulatedUserInterface;
class SimulatedDesktop;

// A running process of the simulated session. An ended one leaves the table at once: pids only count
// up, so none is handed out twice, and a session that starts apps for hours holds only the running.
struct SimulatedProcess {
    std::int32_t pid = 0;
    // Wall-clock start time in microseconds since 1970: with the pid, the process's identity.
    std::int64_t startMicros = 0;
    std::string executablePath;
};

struct SimulatedWindowSpec {
    std::string title;
    Rect frame;
};

// An application installed in the simulated session, which `launch` starts.
struct SimulatedAppSpec {
    std::string bundleId;
    std::string name;
    std::string bundlePath; // "/Applications/Name.app"
    ActivationPolicy policy = ActivationPolicy::regular;
    std::vector<SimulatedWindowSpec> windows;
    // URL schemes the app opens (lower case); documents are opened by the app that sets this.
    std::vector<std::string> urlSchemes;
    bool opensDocuments = false;
    // Seconds of the session's clock from starting the app until its accessibility tree is up: the
    // process, the app and its windows are listed at once, the app's elements (and what its launch
    // hook builds) come after this delay. 0 puts the tree up together with the app.
    double treeDelaySeconds = 0;
    // Runs once the app's tree is up, to give it contents such as its accessibility tree. It runs under the
    // desktop's lock, so that no other thread sees the app half built: it builds through
    // desktop.accessibility() (model and builder calls, which take no time on the clock) and calls no
    // other member of the desktop.
    std::function<void(SimulatedDesktop&, std::int32_t pid)> onLaunch;
};

// A running application. `pid` is its process; `listedPid`, when set, is what the workspace reports
// instead (0 or -1 for an app the workspace lists without a usable pid).
struct SimulatedApp {
    std::uint64_t identity = 0;
    std::int32_t pid = 0;
    std::optional<std::int32_t> listedPid;
    std::optional<std::string> bundleId;
    std::optional<std::string> name;
    ActivationPolicy policy = ActivationPolicy::regular;
    std::string bundlePath;
};

// What a mouse-down took hold of, until its mouse-up (SimulatedEventDelivery).
struct SimulatedPointerGrab {
    enum class Kind { click, slider, titleBar };
    Kind kind = Kind::click;
    bool rightButton = false;
    std::optional<SimulatedNodeId> node;
    Point start;
    std::uint32_t windowId = 0;
    Point windowOrigin;
};

// One input event the session received, on the desktop's clock.
struct SimulatedInputEvent {
    double time = 0; // monotonic seconds
    int type = 0;    // Platform::EventType
    bool synthetic = false;
};

// A simulated phone or tablet device, driven through the simulator control command.
struct SimulatedDevice {
    std::string udid; // upper-case canonical UUID
    std::string name;
    std::string runtime; // the runtime identifier, e.g. "com.apple.CoreSimulator.SimRuntime.iOS-17-5"
    std::string state = "Booted";
    std::string appearance = "light";
    bool statusBarOverridden = false;
    std::string pasteboard;
    std::vector<std::string> installedBundleIds;
    std::vector<std::string> runningBundleIds;
    std::vector<std::string> openedURLs;
    std::int32_t nextProcessId = 20001; // reported by a launch
};

// What `open` was asked to show, for tests and for apps that care.
struct SimulatedOpenRecord {
    std::string what;     // the URL or the path
    std::int32_t pid = 0; // the app that received it
};

// The simulated desktop session: processes, running and installed apps, windows, the input event log
// and simulator devices, with the apps' accessibility trees beside them. Create it with
// std::make_shared: the platform services made over it (simulatedServices) keep it alive.
//
// Locks. The host calls the session from several threads. Three plain mutexes guard it, each held for
// the length of one call: the desktop's own (processes, apps, windows, the pointer, the input log, devices),
// the accessibility trees' (SimulatedAccessibility) and the virtual clock's (FakeClock). They are taken in
// this order only: desktop, then accessibility, then clock. So the desktop may call the trees and read
// the clock under its lock, and the trees may read the clock under theirs, never the other way round.
// Whatever may call back in runs outside the locks it could need: action and write handlers and
// scheduled mutations run outside the accessibility lock (and may call the desktop and the trees),
// the clock runs its scheduled events outside its own lock, and the trees advance the clock (which
// runs due events) outside theirs. Three callbacks run under the desktop's lock and so must not call
// the desktop: an app's launch hook (SimulatedAppSpec::onLaunch), the change given to updateDevice and
// the maker given to processControl.
class SimulatedDesktop : public std::enable_shared_from_this<SimulatedDesktop> {
public:
    explicit SimulatedDesktop(std::shared_ptr<Clock> clock);
    ~SimulatedDesktop();

    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // --- Processes -------------------------------------------------------------------------------
    std::int32_t addProcess(std::string executablePath);
    // The running process of the pid; nothing once it has ended.
    std::optional<SimulatedProcess> process(std::int32_t pid) const;
    std::vector<SimulatedProcess> processes() const;
    // Ends the process and removes its apps and windows. False when it was not running (or,
    // with `startMicros`, when the pid now runs another start of a program).
    bool endProcess(std::int32_t pid, std::optional<std::int64_t> startMicros = std::nullopt);
    // The pid now runs a new start of its program: a new start time, and an accessibility tree whose
    // elements are new. Apps and windows stay. False when it was not running.
    bool restartProcess(std::int32_t pid);

    // --- Installed apps --------------------------------------------------------------------------
    void install(SimulatedAppSpec spec);
    std::optional<SimulatedAppSpec> installedApp(const std::string& bundleId) const;
    // Matches the bundle id exactly, then the name ignoring ASCII case, then the bundle path.
    std::optional<SimulatedAppSpec> findInstalled(const std::string& nameIdOrPath) const;
    std::vector<SimulatedAppSpec> installedApps() const;

    // --- Running apps ----------------------------------------------------------------------------
    struct LaunchOptions {
        bool activate = true;
        bool newInstance = false;
    };
    // Starts the installed app (or, unless `newInstance`, reuses its running instance) as openWith
    // does, and answers its pid; nothing when no such app is installed.
    std::optional<std::int32_t> launch(const std::string& bundleId, LaunchOptions options);
    // Adds a running app as given (a fresh identity is assigned); answers the identity.
    std::uint64_t addRunningApp(SimulatedApp app);
    std::vector<SimulatedApp> runningApps() const;
    std::optional<SimulatedApp> appForPid(std::int32_t pid) const;
    // Makes the app of `pid` the active (frontmost) one and raises its windows above all others,
    // keeping their order among themselves. False when no app has that pid.
    bool activate(std::int32_t pid);
    std::optional<std::int32_t> frontmostPid() const;

    // What the workspace and the window server list, read at one instant.
    struct Session {
        std::vector<SimulatedApp> apps;
        std::optional<std::int32_t> frontmostPid;
        std::vector<SimulatedWindow> windows; // front to back
    };
    Session session() const;

    // --- Windows ---------------------------------------------------------------------------------
    // Adds the window (a fresh id is assigned when windowId is 0) in front of the others.
    std::uint32_t addWindow(SimulatedWindow window);
    bool removeWindow(std::uint32_t windowId);
    bool setWindowOnScreen(std::uint32_t windowId, bool onScreen);
    // Runs `change` on the window's entry under the lock (it must not call the desktop). False when
    // there is no such window.
    bool updateWindow(std::uint32_t windowId, const std::function<void(SimulatedWindow&)>& change);
    // Puts the window in front of every other. False when there is no such window.
    bool bringWindowToFront(std::uint32_t windowId);
    // Front to back.
    std::vector<SimulatedWindow> windows() const;

    // --- Input -----------------------------------------------------------------------------------
    // The person at the machine is away when the session begins: as far as the idle times tell, they
    // last touched it this long before, or when the clock started (the machine's start) if that is
    // later. No event is older than the machine, as no idle time is longer than its uptime.
    static constexpr double humanAwaySeconds = 3600;
    // The pointer's place when the session begins: the middle of the main display.
    static constexpr Point initialPointerLocation{720, 450};

    // Records an event of a window-server event type at the clock's current time.
    void recordInput(int eventType, bool synthetic);
    // An event made by the person at the keyboard, for tests and demos.
    void addUserEvent(int eventType) { recordInput(eventType, false); }
    // Seconds since the last event of the type; for a type never seen, since the person was last
    // there (see humanAwaySeconds).
    double secondsSinceLastEvent(int eventType) const;
    // Where the pointer is. Setting it posts no event and leaves the idle times as they are (a warp);
    // mouse events move it as they arrive.
    Point pointerLocation() const;
    void setPointerLocation(Point point);
    // What the last mouse-down holds (SimulatedEventDelivery); release answers it and lets it go.
    void setPointerGrab(SimulatedPointerGrab grab);
    std::optional<SimulatedPointerGrab> pointerGrab() const;
    std::optional<SimulatedPointerGrab> releasePointerGrab();

    // The session's general pasteboard.
    SimulatedPasteboard& pasteboard() const { return *pasteboard_; }
    // The most recent events, oldest first (the log keeps a bounded number).
    std::vector<SimulatedInputEvent> inputLog() const;

    // --- Opening ---------------------------------------------------------------------------------
    // Hands a URL or a path to the app that opens it; that app is launched when needed. The pid of the
    // app that opened it, or why it was not opened.
    using OpenResult = std::variant<std::int32_t, LaunchFailure>;
    OpenResult openURL(const std::string& url, LaunchOptions options);
    OpenResult openPath(const std::string& path, LaunchOptions options);
    // Opens the document or URL with the named installed app, starting it when needed (its tree
    // comes after the app's treeDelaySeconds, on the session's clock).
    OpenResult openWith(const SimulatedAppSpec& app, const std::optional<std::string>& item,
                        LaunchOptions options);
    // The most recent items opened, oldest first (the log keeps a bounded number).
    std::vector<SimulatedOpenRecord> openLog() const;

    // --- Simulator devices -----------------------------------------------------------------------
    void addDevice(SimulatedDevice device);
    std::vector<SimulatedDevice> devices() const;
    // Runs `change` on the device with this udid (or the first booted one for "booted") under the
    // lock. False when there is no such device.
    bool updateDevice(const std::string& udidOrBooted, const std::function<void(SimulatedDevice&)>& change);

    // The accessibility trees of the running apps. A launched app gets its application element and
    // one window element per window its app description lists before its launch hook runs.
    SimulatedAccessibility& accessibility() const { return *accessibility_; }
    // The same trees as a person works them (focus, hit-testing, text entry, menus): what synthetic
    // input and screen capture call.
    SimulatedUserInterface& userInterface() const;
    // Signals to the session's processes (SimulatedProcessControl::of): one per desktop, so that every
    // bundle of services hands out the same. `make` makes it on first use, given the process that stands
    // for the server itself (added then); it runs under the lock and must not call the desktop.
    std::shared_ptr<SimulatedProcessControl> processControl(
        const std::function<std::shared_ptr<SimulatedProcessControl>(std::int32_t serverPid)>& make);

private:
    // Under the lock.
    std::int32_t addProcessLocked(std::string executablePath);
    std::optional<SimulatedAppSpec> installedAppLocked(const std::string& bundleId) const;
    std::optional<std::int32_t> frontmostPidLocked() const;
    // Makes the app the active one, its windows in front (what activate does).
    void activateLocked(const SimulatedApp& app);
    void endProcessLocked(std::int32_t pid);
    std::uint32_t addWindowLocked(SimulatedWindow window);
    // `windowIds` gets the ids of the windows `spec` describes when the app was started.
    std::optional<std::int32_t> launchLocked(const SimulatedAppSpec& spec, LaunchOptions options,
                                             bool& started, std::vector<std::uint32_t>& windowIds);
    // The accessibility side of an open: the started app's tree and the opened document's window.
    struct OpenedTree {
        SimulatedAppSpec app;
        std::int32_t pid = 0;
        bool started = false;
        std::vector<std::uint32_t> windowIds;
        std::optional<SimulatedWindowSpec> document;
        std::uint32_t documentWindowId = 0;
    };
    void showTreeLocked(const OpenedTree& opened);
    // Shows the tree once the clock reaches `at`, unless the process has ended or restarted by then.
    void scheduleTreeLocked(OpenedTree opened, double at);
    // The window's element in the app's accessibility tree, bound to the window's entry (0 when the
    // app has no tree).
    std::uint64_t addWindowElement(std::int32_t pid, const SimulatedWindowSpec& window,
                                   std::uint32_t windowId);
    // Tells the accessibility trees which app is frontmost and how the windows stand, after every change
    // of either: hit-testing reads the same window order as clicks and pictures of the screen.
    void syncAccessibilityLocked();

    mutable std::mutex mutex_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SimulatedAccessibility> accessibility_;
    std::shared_ptr<SimulatedPasteboard> pasteboard_;
    double sessionStart_;
    Point pointer_ = initialPointerLocation;
    std::optional<SimulatedPointerGrab> grab_;
    std::int32_t nextPid_ = 401;
    std::uint64_t nextIdentity_ = 1;
    std::uint32_t nextWindowId_ = 101;
    std::map<std::int32_t, SimulatedProcess> processes_;
    std::vector<SimulatedAppSpec> installed_;
    std::vector<SimulatedApp> apps_;
    std::optional<std::uint64_t> activeIdentity_;
    std::vector<SimulatedWindow> windows_; // front to back
    std::map<int, double> lastEventAt_;
    RecentRecords<SimulatedInputEvent> inputLog_;
    RecentRecords<SimulatedOpenRecord> openLog_;
    std::vector<SimulatedDevice> devices_;
    std::shared_ptr<SimulatedProcessControl> processControl_;
};

} // namespace kestrio::Platform
