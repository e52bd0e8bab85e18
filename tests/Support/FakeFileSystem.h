/*
 * Wraps the real POSIX file system so tests can make chosen operations fail. Each operation in the
 * Operation list first checks the injected failures and only reaches the disk when none is set for
 * it. Every other call passes straight through. isWritable also answers false for any folder named
 * read-only. The mutex guards only the injected state; the real file system is called outside it.
 */
#pragma once

#include "Platform/FileSystem.h"
#include "Platform/Posix/PosixFileSystem.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrio::TestSupport {

// The real files, with failures injected into chosen operations: a failing operation does nothing
// and answers the injected error. Folders named read-only are not writable for `isWritable`, which a
// real mode cannot show when the tests run as root.
class FakeFileSystem final : public Platform::FileSystem {
public:
    // Only these operations can be made to fail; the rest always reach the disk.
    enum class Operation {
        createDirectories,
        readFile,
        writeFileAtomically,
        openAppendFile,
        setPermissions,
        moveFile
    };

    // The temporary roots go unchanged to the real file system, by default read from the
    // environment.
    explicit FakeFileSystem(Platform::PosixFileSystem::TemporaryRoots roots =
                                Platform::PosixFileSystem::TemporaryRoots::fromEnvironment())
        : real_(std::move(roots)) {}

    // A second call for the same operation replaces the description. Nothing removes a failure, so
    // it lasts as long as the object.
    void fail(Operation operation, std::string description = "Injected failure") {
        std::lock_guard lock(mutex_);
        failures_[operation] = Platform::FileError{.description = std::move(description)};
    }
    // Matched by exact string equality, so a subfolder or a differently spelled path is still
    // judged by the disk.
    void makeReadOnly(std::string folder) {
        std::lock_guard lock(mutex_);
        readOnly_.push_back(std::move(folder));
    }

    std::optional<Platform::FileError> createDirectories(const std::string& path) override {
        return unlessFailing(Operation::createDirectories, [&] { return real_.createDirectories(path); });
    }
    std::optional<Platform::FileError> ensurePrivateDirectory(const std::string& path) override {
        return real_.ensurePrivateDirectory(path);
    }
    Folder userTemporaryDirectory() override { return real_.userTemporaryDirectory(); }
    std::unique_ptr<Directory> openDirectory(const std::string& path) override {
        return real_.openDirectory(path);
    }
    // A folder on the read-only list answers false without asking the disk.
    bool isWritable(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        return std::find(readOnly_.begin(), readOnly_.end(), path) == readOnly_.end() &&
               real_.isWritable(path);
    }
    bool exists(const std::string& path) const override { return real_.exists(path); }
    std::optional<std::uint64_t> fileSize(const std::string& path) const override {
        return real_.fileSize(path);
    }
    std::variant<std::string, Platform::FileError> readFile(const std::string& path,
                                                            std::uint64_t maxBytes) const override {
        // Checked inline because the result is a variant holding text or error, not an optional
        // error, so unlessFailing does not fit.
        if (auto error = failure(Operation::readFile)) {
            return *error;
        }
        return real_.readFile(path, maxBytes);
    }
    std::optional<Platform::FileError> writeFileAtomically(const std::string& path,
                                                           std::string_view bytes) override {
        return unlessFailing(Operation::writeFileAtomically,
                             [&] { return real_.writeFileAtomically(path, bytes); });
    }
    std::optional<Platform::FileError> writeNewFile(const std::string& path,
                                                    std::string_view bytes) override {
        return real_.writeNewFile(path, bytes);
    }
    std::optional<Platform::FileError> createEmptyFile(const std::string& path) override {
        return real_.createEmptyFile(path);
    }
    std::unique_ptr<AppendFile> openAppendFile(const std::string& path) override {
        // An injected failure shows only as nullptr; its description does not reach the caller.
        return failure(Operation::openAppendFile) ? nullptr : real_.openAppendFile(path);
    }
    std::optional<Platform::FileError> setPermissions(const std::string& path, std::uint32_t mode) override {
        return unlessFailing(Operation::setPermissions, [&] { return real_.setPermissions(path, mode); });
    }
    std::optional<Platform::FileError> removeFile(const std::string& path) override {
        return real_.removeFile(path);
    }
    std::optional<Platform::FileError> moveFile(const std::string& from, const std::string& to) override {
        return unlessFailing(Operation::moveFile, [&] { return real_.moveFile(from, to); });
    }
    std::unique_ptr<Platform::LockFile> openLockFile(const std::string& path) override {
        return real_.openLockFile(path);
    }

private:
    // The real call comes in as a lambda so that a failing operation never runs it and leaves the
    // disk untouched.
    template <typename Real>
    std::optional<Platform::FileError> unlessFailing(Operation operation, Real real) {
        if (auto error = failure(operation)) {
            return error;
        }
        return real();
    }
    // Copies the error out under the lock and releases it before the real call runs, so disk work
    // is not serialised by this mutex.
    std::optional<Platform::FileError> failure(Operation operation) const {
        std::lock_guard lock(mutex_);
        const auto found = failures_.find(operation);
        return found == failures_.end() ? std::nullopt : std::optional(found->second);
    }

    Platform::PosixFileSystem real_;
    mutable std::mutex mutex_;
    std::map<Operation, Platform::FileError> failures_;
    std::vector<std::string> readOnly_;
};

} // namespace kestrio::TestSupport
