/*
 * Builds the control app's platform pieces around the bundle it runs from. The constructor derives
 * the host executable, the autostart folder, the host manager and the connector to the host
 * service from that bundle path. startUp hands these pieces to the host lifecycle, and makeModel
 * hands them to the app model.
 */
#include "KestrioApp/ControlAppParts.h"

#include "HostProtocol/BundleLayout.h"
#include "HostProtocol/PeerRequirement.h"
#include "KestrioMCPCore/Server/AppIdentity.h"

#include <cstdlib>
#include <functional>

namespace kestrio {

// Null when the executable path is unknown, in which case it is passed on as an empty string, or
// when the path is not inside a bundle.
std::unique_ptr<ControlAppParts> ControlAppParts::forThisProgram() {
    const auto bundle =
        BundleLayout::bundleOf(Platform::PosixProcessEnvironment().executablePath().value_or(""));
    return bundle ? std::make_unique<ControlAppParts>(*bundle) : nullptr;
}

std::string ControlAppParts::autostartFolder(const char* configHome, const std::optional<std::string>& home) {
    // Only an absolute XDG_CONFIG_HOME is used. A null, empty or relative value falls back to home
    // plus the default config home, and a missing home leaves the path starting at that default.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + std::string(autostartSubfolder);
    }
    return home.value_or("") + std::string(defaultConfigHome) + std::string(autostartSubfolder);
}

ControlAppParts::ControlAppParts(std::string bundle)
    : bundle_(std::move(bundle)), folders_(Platform::PosixUserFolders::fromEnvironment(environment_)),
      agent_(files_, folders_, urls_, bundle_ + "/" + std::string(BundleLayout::hostExecutable),
             autostartFolder(std::getenv("XDG_CONFIG_HOME"), environment_.homeDirectory())),
      ipc_(Platform::UnixSocketIpc::Folders::fromEnvironment()),
      hosts_{processes_,
             control_,
             *clock_,
             bundle_,
             std::bind_front(&Platform::UnixSocketIpc::sharesFolderWith, &ipc_),
             [this] { ipc_.removeAbandonedName(std::string(AppIdentity::machServiceName)); }},
      connector_(ipc_, std::string(AppIdentity::machServiceName),
                 PeerRequirement::evaluated(AppIdentity::hostRequirement, bundle_)),
      activity_(nullptr, clock_) {}

std::optional<int> ControlAppParts::startUp(const std::vector<std::string>& arguments, std::ostream& errors) {
    return HostLifecycle::startUp(arguments, hosts_, agent_, errors);
}

std::unique_ptr<AppModel> ControlAppParts::makeModel(MainExecutor& mainThread) {
    return std::make_unique<AppModel>(
        AppModel::Means{connector_, mainThread, agent_, *clock_, environment_, activity_, urls_,
                        [this] { HostLifecycle::terminateStaleHostsReturningThem(hosts_); },
                        BuildInfo::current(environment_), bundle_, environment_.homeDirectory()});
}

} // namespace kestrio
