/*
 * Stands in for two command-line programs, open and xcrun simctl, at their fixed paths, by acting
 * on a SimulatedDesktop instead of launching anything; any other executable goes to an optional
 * fallback runner. Each simulated program is a function that parses its arguments, reads or
 * changes the desktop, and returns a ProgramRun holding the exit status and the text of each
 * stream. runCapturing and runDiscardingOutput then shape that into CommandRunner results. The
 * simctl device commands go through onDevice, which finds the device through the desktop's
 * updateDevice and edits that record, refusing any device that is not booted. Failures are
 * reported as status 1 with a message on the error stream.
 */
#include "Platform/Simulated/SimulatedCommandRunner.h"

#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedScreen.h"
#include "Json/Json.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace kestrio::Platform {

namespace {

// Only these exact paths are simulated; a bare name such as open goes to the fallback.
constexpr const char* openPath = "/usr/bin/open";
constexpr const char* xcrunPath = "/usr/bin/xcrun";

// What a simulated program did: its exit status and what it wrote to each stream.
struct ProgramRun {
    std::int32_t status = 0;
    std::string out;
    std::string err;

    // Status 1, nothing on standard output, and the message plus a newline on the error stream.
    static ProgramRun failure(std::string message) { return {1, {}, std::move(message) + "\n"}; }
};

// --- /usr/bin/open -------------------------------------------------------------------------------

ProgramRun runOpen(SimulatedDesktop& desktop, const std::vector<std::string>& arguments) {
    SimulatedDesktop::LaunchOptions options;
    std::optional<std::string> appName;
    std::optional<std::string> bundleId;
    std::optional<std::string> url;
    std::vector<std::string> operands;
    // Options and operands may interleave; an option that takes a value consumes the next
    // argument, and a repeated -a, -b or -u replaces the earlier value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An -a, -b or -u with nothing after it falls through to the unknown-option branch and
        // fails.
        const bool hasValue = i + 1 < arguments.size();
        // Everything after -- is an operand, even when it starts with a dash.
        if (argument == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            arguments.end());
            break;
        }
        if (argument == "-g") {
            options.activate = false;
        } else if (argument == "-n") {
            options.newInstance = true;
        } else if ((argument == "-a" || argument == "-b" || argument == "-u") && hasValue) {
            (argument == "-a" ? appName : argument == "-b" ? bundleId : url) = arguments[++i];
        } else if (argument.starts_with('-')) {
            return ProgramRun::failure("open: unrecognized option '" + argument + "'");
        } else {
            operands.push_back(argument);
        }
    }
    if (url) {
        // A URL given with -u is opened first, before the other operands.
        operands.insert(operands.begin(), *url);
    }

    std::optional<SimulatedAppSpec> app;
    // -b wins over -a when both are given; with neither, no app is chosen and the desktop picks a
    // handler for each operand.
    if (bundleId) {
        app = desktop.installedApp(*bundleId);
        if (!app) {
            return ProgramRun::failure("Unable to find application with bundle identifier " + *bundleId);
        }
    } else if (appName) {
        app = desktop.findInstalled(*appName);
        if (!app) {
            return ProgramRun::failure("Unable to find application named '" + *appName + "'");
        }
    }

    // With no operands the chosen app is simply launched, as in open -a Name; with neither an app
    // nor operands there is nothing to do.
    if (operands.empty()) {
        if (!app) {
            return ProgramRun::failure("open: nothing to open");
        }
        const auto result = desktop.openWith(*app, std::nullopt, options);
        const auto* failed = std::get_if<LaunchFailure>(&result);
        // A default ProgramRun means exit status 0 with empty output.
        return failed ? ProgramRun::failure(failed->description) : ProgramRun{};
    }
    // Operands are opened in order, and the first failure stops the rest, so the earlier ones stay
    // opened.
    for (const std::string& operand : operands) {
        // A colon makes an operand a URL unless it starts with a slash: scheme:thing is a URL,
        // while /tmp/a:b is a path.
        const bool isURL = operand.find(':') != std::string::npos && !operand.starts_with('/');
        SimulatedDesktop::OpenResult result;
        if (app) {
            std::error_code unreadable;
            // With a chosen app, a non-URL operand must be an absolute path that exists on the
            // real file system; a relative path always fails here, and an error from exists counts
            // as absence.
            if (!isURL && (!operand.starts_with('/') || !std::filesystem::exists(operand, unreadable))) {
                return ProgramRun::failure("The file " + operand + " does not exist.");
            }
            result = desktop.openWith(*app, operand, options);
        } else {
            // Without a chosen app, the desktop picks the handler for the URL or the path.
            result = isURL ? desktop.openURL(operand, options) : desktop.openPath(operand, options);
        }
        if (const auto* failed = std::get_if<LaunchFailure>(&result)) {
            return ProgramRun::failure(failed->description);
        }
    }
    return {};
}

// --- /usr/bin/xcrun simctl -----------------------------------------------------------------------

Json::Value deviceJSON(const SimulatedDevice& device) {
    // isAvailable is always true, and the device type identifier is built from the device's name.
    return Json::Value{
        {"udid", device.udid},
        {"name", device.name},
        {"state", device.state},
        {"isAvailable", true},
        {"deviceTypeIdentifier", "com.apple.CoreSimulator.SimDeviceType." + device.name},
    };
}

ProgramRun listDevices(SimulatedDesktop& desktop, const std::vector<std::string>& arguments) {
    bool bootedOnly = false;
    bool asJSON = false;
    // Starts at 1 to skip the word list; the word devices is accepted anywhere and ignored, so
    // list, list devices and list devices booted -j all parse.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "booted") {
            bootedOnly = true;
        } else if (arguments[i] == "-j" || arguments[i] == "--json") {
            asJSON = true;
        } else if (arguments[i] != "devices") {
            return ProgramRun::failure("Invalid list argument: " + arguments[i]);
        }
    }
    // The ordered map sorts the output by runtime name, while each runtime keeps its devices in
    // the order the desktop lists them.
    std::map<std::string, std::vector<SimulatedDevice>> byRuntime;
    for (const SimulatedDevice& device : desktop.devices()) {
        // Only the exact state string Booted passes the booted filter.
        if (!bootedOnly || device.state == "Booted") {
            byRuntime[device.runtime].push_back(device);
        }
    }
    if (asJSON) {
        Json::Value devices = Json::Value::object();
        for (const auto& [runtime, list] : byRuntime) {
            Json::Value entries = Json::Value::array();
            for (const SimulatedDevice& device : list) {
                entries.push_back(deviceJSON(device));
            }
            devices[runtime] = std::move(entries);
        }
        // If pretty-printing fails, the output falls back to an empty object, still with exit
        // status 0.
        return {0, Json::pretty(Json::Value{{"devices", devices}}).value_or("{}") + "\n", {}};
    }
    // Each device line is indented four spaces: the name, then the udid and the state in
    // parentheses.
    std::string text = "== Devices ==\n";
    for (const auto& [runtime, list] : byRuntime) {
        text += "-- " + runtime + " --\n";
        for (const SimulatedDevice& device : list) {
            text += "    " + device.name + " (" + device.udid + ") (" + device.state + ")\n";
        }
    }
    return {0, text, {}};
}

// Runs `change` on the addressed device; a device that is not booted accepts no commands.
ProgramRun onDevice(SimulatedDesktop& desktop, const std::string& device,
                    const std::function<ProgramRun(SimulatedDevice&)>& change) {
    ProgramRun run;
    // booted starts true so that it has a value when nothing matches; found is checked before it.
    bool booted = true;
    // change edits the desktop's own record, passed by reference, and runs only when that record
    // is booted.
    const bool found = desktop.updateDevice(device, [&](SimulatedDevice& target) {
        booted = target.state == "Booted";
        if (booted) {
            run = change(target);
        }
    });
    if (!found) {
        // When nothing matches, the literal name booted gets a message of its own.
        return ProgramRun::failure(device == "booted" ? "No devices are booted."
                                                      : "Invalid device: " + device);
    }
    if (!booted) {
        // A device that was found but is not booted leaves run untouched and fails here.
        return ProgramRun::failure("Unable to run command: the device " + device + " is not booted.");
    }
    return run;
}

// Writes the device's screen to a new PNG file at the path (an entry already there stays as it is).
// Drawn outside the desktop's lock, from a copy of the device.
ProgramRun screenshot(SimulatedDesktop& desktop, FileSystem* files, const std::string& device,
                      const std::string& path) {
    // The device is copied out, so the image is drawn after onDevice has returned.
    std::optional<SimulatedDevice> shown;
    const ProgramRun found = onDevice(desktop, device, [&shown](SimulatedDevice& target) {
        shown = target;
        return ProgramRun{};
    });
    // No copy means onDevice failed, and its failure is passed on as it is.
    if (!shown) {
        return found;
    }
    const auto png = ImageFileCodec().encodePNG(SimulatedScreen().device(*shown).image);
    if (!png) {
        return ProgramRun::failure("Error: the screenshot could not be encoded.");
    }
    if (!files) {
        return ProgramRun::failure("Error: there are no files to write the screenshot to.");
    }
    if (const auto failure = files->writeNewFile(path, *png)) {
        return ProgramRun::failure("Error: " + failure->description);
    }
    // The success message goes to the error stream, so the caller sees it only when stderr is
    // captured.
    return {0, {}, "Wrote screenshot to: " + path + "\n"};
}

ProgramRun runSimctl(SimulatedDesktop& desktop, FileSystem* files,
                     const std::vector<std::string>& arguments) {
    // Under xcrun only simctl is simulated; any other utility fails, with an empty name when there
    // are no arguments.
    if (arguments.empty() || arguments[0] != "simctl") {
        return ProgramRun::failure("xcrun: error: unable to find utility \"" +
                                   (arguments.empty() ? std::string() : arguments[0]) + "\"");
    }
    // rest drops simctl, so rest[0] is the subcommand and rest[1] the device.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    const std::string subcommand = rest.empty() ? std::string() : rest[0];
    // Answers an empty string past the end, so checks such as argument(2) need no size test of
    // their own.
    const auto argument = [&rest](std::size_t index) {
        return index < rest.size() ? rest[index] : std::string();
    };

    if (subcommand == "list") {
        return listDevices(desktop, rest);
    }
    // Every subcommand except list needs a device.
    if (rest.size() < 2) {
        return ProgramRun::failure("Usage: simctl <subcommand> <device> [arguments]");
    }
    const std::string device = rest[1];
    // The URL is only recorded on the device, not opened; exactly one URL is accepted.
    if (subcommand == "openurl" && rest.size() == 3) {
        return onDevice(desktop, device, [&](SimulatedDevice& target) {
            target.openedURLs.push_back(rest[2]);
            return ProgramRun{};
        });
    }
    if (subcommand == "ui" && argument(2) == "appearance") {
        return onDevice(desktop, device, [&](SimulatedDevice& target) {
            // With no value the current appearance is printed; only dark or light may be set.
            if (rest.size() == 3) {
                return ProgramRun{0, target.appearance + "\n", {}};
            }
            if (rest[3] != "dark" && rest[3] != "light") {
                return ProgramRun::failure("Invalid appearance: " + rest[3]);
            }
            target.appearance = rest[3];
            return ProgramRun{};
        });
    }
    if (subcommand == "status_bar" && (argument(2) == "override" || argument(2) == "clear")) {
        return onDevice(desktop, device, [&](SimulatedDevice& target) {
            // override and clear only flip a flag, and any further arguments are ignored.
            target.statusBarOverridden = argument(2) == "override";
            return ProgramRun{};
        });
    }
    if ((subcommand == "launch" || subcommand == "terminate") && rest.size() == 3) {
        const std::string bundle = rest[2];
        return onDevice(desktop, device, [&](SimulatedDevice& target) {
            auto& running = target.runningBundleIds;
            // A launch needs the bundle installed; a terminate only needs it running.
            const bool installed =
                std::find(target.installedBundleIds.begin(), target.installedBundleIds.end(), bundle) !=
                target.installedBundleIds.end();
            const auto runningAt = std::find(running.begin(), running.end(), bundle);
            if (subcommand == "terminate") {
                if (runningAt == running.end()) {
                    return ProgramRun::failure(
                        "An error was encountered processing the command: found nothing to "
                        "terminate for " +
                        bundle);
                }
                // Only the first matching entry is removed; launch never adds a duplicate, so one
                // is enough.
                running.erase(runningAt);
                return ProgramRun{};
            }
            if (!installed) {
                return ProgramRun::failure(
                    "An error was encountered processing the command: the application " + bundle +
                    " is not installed");
            }
            if (runningAt == running.end()) {
                running.push_back(bundle);
            }
            // Each launch prints bundle: pid and takes a fresh process id, even when the app was
            // already running; e.g. with nextProcessId 42 it prints 42 and leaves 43.
            return ProgramRun{0, bundle + ": " + std::to_string(target.nextProcessId++) + "\n", {}};
        });
    }
    // Needs exactly one path after screenshot, and the device must be booted.
    if (subcommand == "io" && argument(2) == "screenshot" && rest.size() == 4) {
        return screenshot(desktop, files, device, rest[3]);
    }
    if (subcommand == "pbpaste" && rest.size() == 2) {
        // The pasteboard is printed as it stands, with no newline added.
        return onDevice(desktop, device, [](SimulatedDevice& target) {
            return ProgramRun{0, target.pasteboard, {}};
        });
    }
    // Any other shape, including a known subcommand with the wrong number of arguments, ends here.
    return ProgramRun::failure("Unrecognized subcommand usage: simctl " + subcommand);
}

} // namespace

SimulatedCommandRunner::SimulatedCommandRunner(std::shared_ptr<SimulatedDesktop> desktop,
                                               std::shared_ptr<CommandRunner> fallback,
                                               std::shared_ptr<FileSystem> files)
    : desktop_(std::move(desktop)), fallback_(std::move(fallback)), files_(std::move(files)) {}

bool SimulatedCommandRunner::simulates(const std::string& executable) {
    return executable == openPath || executable == xcrunPath;
}

bool SimulatedCommandRunner::launches(const std::string& executable,
                                      const std::vector<std::string>& arguments) const {
    // A command runs only when isLaunchable accepts it and there is a simulation or a fallback for
    // it.
    return isLaunchable(executable, arguments) && (simulates(executable) || fallback_);
}

CommandRunner::Captured SimulatedCommandRunner::runCapturing(const std::string& executable,
                                                             const std::vector<std::string>& arguments,
                                                             bool captureStderr, double timeoutSeconds) {
    if (!launches(executable, arguments)) {
        // Not runnable: a default-constructed result.
        return {};
    }
    if (!simulates(executable)) {
        return fallback_->runCapturing(executable, arguments, captureStderr, timeoutSeconds);
    }
    const ProgramRun run = executable == openPath ? runOpen(*desktop_, arguments)
                                                  : runSimctl(*desktop_, files_.get(), arguments);
    // With captureStderr the error text is appended after standard output, not interleaved with
    // it.
    return {run.status, captureStderr ? run.out + run.err : run.out};
}

CommandRunner::Outcome SimulatedCommandRunner::runDiscardingOutput(const std::string& executable,
                                                                   const std::vector<std::string>& arguments,
                                                                   double timeoutSeconds) {
    if (!launches(executable, arguments)) {
        return {};
    }
    if (!simulates(executable)) {
        return fallback_->runDiscardingOutput(executable, arguments, timeoutSeconds);
    }
    const ProgramRun run = executable == openPath ? runOpen(*desktop_, arguments)
                                                  : runSimctl(*desktop_, files_.get(), arguments);
    // A simulated program always counts as having exited, with its own status.
    return {Outcome::Kind::exited, run.status};
}

} // namespace kestrio::Platform
