/*
 * Registers a program to start at login by writing two files: a record naming the program's path,
 * located through AgentRegistration, and a desktop entry in the autostart folder whose Exec line
 * launches it. status reads both back and tells apart four cases: no record, a recorded program
 * that no longer exists, an entry that is missing or turned off, and an enabled one. registerAgent
 * writes the record before the entry, and unregisterAgent removes the entry before the record.
 * Each stops at the first failure and returns its description; nothing returned means success.
 */
#include "HostKit/FileAgentService.h"

#include "HostProtocol/AgentRegistration.h"

namespace kestrio {

namespace {

// A start at login the user turned off, in either of the forms session settings write.
bool isTurnedOff(const std::string& entry) {
    // Keys count only at the start of a line other than the first, so a value that merely contains
    // this text does not match.
    return entry.find("\nHidden=true") != std::string::npos ||
           entry.find("\nX-GNOME-Autostart-enabled=false") != std::string::npos;
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

std::optional<std::string> removeIfPresent(Platform::FileSystem& files, const std::string& path) {
    const auto failure = files.removeFile(path);
    // A file that is already gone counts as removed.
    if (failure && !failure->noSuchFile) {
        return failure->description;
    }
    return std::nullopt;
}

} // namespace

FileAgentService::FileAgentService(Platform::FileSystem& files, const Platform::UserFolders& folders,
                                   Platform::UrlOpener& urls, std::string program,
                                   std::string autostartFolder)
    : files_(files), folders_(folders), urls_(urls), program_(std::move(program)),
      autostartFolder_(std::move(autostartFolder)) {}

std::string FileAgentService::entryPath() const {
    return autostartFolder_ + "/" + std::string(entryName);
}

std::optional<std::string> FileAgentService::autostartEntry(const std::string& program) {
    // Exec takes a quoted argument, in which ", `, $ and \ are escaped with a backslash; the value as a
    // whole escapes each backslash once more, and a percent sign is doubled.
    std::string quoted = "\"";
    for (const char c : program) {
        // A line break or NUL cannot be carried in a single entry line, so the result is nothing,
        // which registerAgent reports as an unwritable path.
        if (c == '\n' || c == '\r' || c == '\0') {
            return std::nullopt;
        }
        // For example, /opt/a$b becomes Exec="/opt/a\\$b", and each backslash in the path becomes
        // four.
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        } else if (c == '\\') {
            quoted += "\\\\\\";
        } else if (c == '%') {
            quoted += '%'; // not a field code
        }
        quoted += c;
    }
    quoted += '"';
    return "[Desktop Entry]\nType=Application\nName=KestrioHost\nExec=" + quoted +
           "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
}

Platform::AgentStatus FileAgentService::status() const {
    const auto registered = AgentRegistration::registeredProgram(files_, folders_);
    if (!registered) {
        return Platform::AgentStatus::notRegistered;
    }
    if (!files_.exists(*registered)) {
        return Platform::AgentStatus::notFound;
    }
    const auto entry = files_.readFile(entryPath(), Platform::FileSystem::anySize);
    const std::string* text = std::get_if<std::string>(&entry);
    if (text == nullptr || isTurnedOff(*text)) {
        return Platform::AgentStatus::requiresApproval;
    }
    return Platform::AgentStatus::enabled;
}

std::optional<std::string> FileAgentService::registerAgent() {
    const auto record = AgentRegistration::recordPath(folders_);
    if (!record) {
        return std::string(noSupportFolder);
    }
    if (!files_.exists(program_)) {
        return std::string(missingProgramPrefix) + program_;
    }
    const auto entry = autostartEntry(program_);
    if (!entry) {
        return std::string(unwritablePath);
    }
    // The record is written first, so a failure on the entry leaves the record in place.
    for (const auto& [path, bytes] : {std::pair{*record, program_ + "\n"}, std::pair{entryPath(), *entry}}) {
        if (const auto failure = files_.createDirectories(folderOf(path))) {
            return failure->description;
        }
        if (const auto failure = files_.writeFileAtomically(path, bytes)) {
            return failure->description;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FileAgentService::unregisterAgent() {
    // A failure here returns before the record is touched.
    if (const auto failure = removeIfPresent(files_, entryPath())) {
        return failure;
    }
    const auto record = AgentRegistration::recordPath(folders_);
    // Without a support folder there is no record to remove.
    return record ? removeIfPresent(files_, *record) : std::nullopt;
}

void FileAgentService::openLoginItemsSettings() {
    urls_.open("file://" + autostartFolder_);
}

} // namespace kestrio
