/*
 * Tests for PosixFileSystem, each run against a fresh temporary folder. Every test builds entries
 * with std::filesystem and raw POSIX calls, then checks what the file system object accepts,
 * refuses and reports. The fixture gives the object no first temporary root, so
 * userTemporaryDirectory falls back to a per-user folder inside the test folder. Failures come
 * back as optional strings holding the system's error text, and the tests compare that text
 * literally.
 */
#include "Platform/Posix/PosixFileSystem.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrio::Platform {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Gives the permission and special bits (07777) of the entry itself. lstat does not follow a link,
// and a failed lstat leaves info zeroed, so the result is 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Sets the umask for the scope, so a test shows what a permissive one does.
struct UmaskScope {
    // umask returns the mask it replaces, so the constructor installs the new mask and keeps the
    // old one for the destructor to put back.
    explicit UmaskScope(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous); }
    mode_t previous;
};

class PosixFileSystemTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    // With the first root unset, every call on this object that needs a user folder uses the
    // private folder under root.
    PosixFileSystem files{PosixFileSystem::TemporaryRoots{std::nullopt, root.path()}};
};

TEST_F(PosixFileSystemTest, TheUserTemporaryFolderIsTMPDIROrAPrivateFolderOfTheUser) {
    PosixFileSystem withTmpdir{PosixFileSystem::TemporaryRoots{root / "mine/", root.path()}};
    // The trailing slash given in "mine/" is not kept in the returned path.
    EXPECT_EQ(withTmpdir.userTemporaryDirectory().path, root / "mine");
    EXPECT_FALSE(withTmpdir.userTemporaryDirectory().failure.has_value());

    // With umask 0 the process masks nothing, so the 0700 checked below must come from the code
    // itself.
    const UmaskScope permissive(0);
    const auto folder = files.userTemporaryDirectory();
    // The folder name is "kestrio-" followed by the effective uid, so uid 501 gives
    // root/kestrio-501.
    EXPECT_EQ(folder.path, root / ("kestrio-" + std::to_string(::geteuid())));
    EXPECT_FALSE(folder.failure.has_value());
    EXPECT_EQ(modeOf(folder.path), 0700u);
    // A second call finds the folder that now exists and accepts it as it is.
    EXPECT_FALSE(files.userTemporaryDirectory().failure.has_value()); // found again

    // Someone else's folder in its place is refused, not used.
    fs::remove(folder.path);
    // Under umask 0 and chmod 0777 the replacement is open to everyone, which is what gets it
    // refused.
    fs::create_directory(folder.path);
    ::chmod(folder.path.c_str(), 0777);
    EXPECT_TRUE(files.userTemporaryDirectory().failure.has_value());
}

TEST_F(PosixFileSystemTest, APrivateFolderIsARealFolderOfTheUserClosedToOthers) {
    const UmaskScope permissive(0);
    fs::create_directory(root / "private");
    ::chmod((root / "private").c_str(), 0700);
    fs::create_directory(root / "open");
    ::chmod((root / "open").c_str(), 0755);
    fs::create_directory_symlink(root / "private", root / "link");
    root.write("file", "x");

    struct Case {
        std::string name;
        bool accepted;
    };
    // A symlink is refused even though it points at the accepted private folder. A missing parent
    // is refused because only the last level is created.
    for (const Case& test : {Case{"new", true}, Case{"private", true}, Case{"open", false},
                             Case{"link", false}, Case{"file", false}, Case{"missing/new", false}}) {
        SCOPED_TRACE(test.name);
        const auto failure = files.ensurePrivateDirectory(root / test.name);
        // value_or("") prints the failure text when a case goes the wrong way.
        EXPECT_EQ(!failure.has_value(), test.accepted) << failure.value_or("");
    }
    EXPECT_EQ(modeOf(root / "new"), 0700u);
    // Refusing the 0755 folder does not chmod it.
    EXPECT_EQ(modeOf(root / "open"), 0755u); // an existing folder is left as it is
    EXPECT_EQ(files.ensurePrivateDirectory(root / "file"), "Not a directory");

    // Only root can give the folder to another owner. The owner check then refuses it even at mode
    // 0700.
    if (::geteuid() == 0) {
        ::chown((root / "private").c_str(), 4242, 4242);
        EXPECT_TRUE(files.ensurePrivateDirectory(root / "private").has_value());
    }
}

TEST_F(PosixFileSystemTest, CreatingFoldersAcceptsFoldersAndLinksToThemButNeverAFile) {
    EXPECT_EQ(files.createDirectories(root / "a/b/c"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // An existing path with a trailing slash is still accepted.
    EXPECT_EQ(files.createDirectories(root / "a/b/c/"), std::nullopt);
    fs::create_directory_symlink(root / "a", root / "toA");
    // A link to a folder partway along the path is followed.
    EXPECT_EQ(files.createDirectories(root / "toA/d"), std::nullopt);

    root.write("a/plain", "x");
    EXPECT_EQ(files.createDirectories(root / "a/plain"), "Not a directory");
    // A file partway along the path gives the same error, and the file is not replaced.
    EXPECT_EQ(files.createDirectories(root / "a/plain/below"), "Not a directory");
    EXPECT_TRUE(fs::is_regular_file(root / "a/plain"));
}

TEST_F(PosixFileSystemTest, NewFilesNeverReplaceAnEntryOrFollowALink) {
    const std::string path = root / "shot.png";
    EXPECT_EQ(files.writeNewFile(path, "first").result, FileSystem::WriteResult::written);
    EXPECT_EQ(files.readRegularFile(path), "first");
    // The second write is refused and the first content is kept.
    EXPECT_EQ(files.writeNewFile(path, "second").result, FileSystem::WriteResult::alreadyExists);
    EXPECT_EQ(files.readRegularFile(path), "first");

    // A dangling link counts as an existing entry, and writing through it must not create its
    // target.
    fs::create_symlink(root / "target", root / "dangling.png");
    EXPECT_EQ(files.writeNewFile(root / "dangling.png", "x").result, FileSystem::WriteResult::alreadyExists);
    EXPECT_FALSE(fs::exists(root / "target"));

    const auto missing = files.writeNewFile(root / "nowhere/shot.png", "x");
    EXPECT_EQ(missing.result, FileSystem::WriteResult::failed);
    EXPECT_EQ(missing.failure, "No such file or directory");
}

// A write the system refuses part way (here past the process's file-size limit) leaves no file behind.
TEST_F(PosixFileSystemTest, AFailedWriteRemovesThePartialFile) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG ("File too large") instead of
    // the signal ending the process. The limit and the handler are restored straight after the
    // write, before any check runs.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // A 4096-byte soft limit against a 100000-byte write makes the failure come part way through.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto outcome = files.writeNewFile(root / "big.png", std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcome.result, FileSystem::WriteResult::failed);
    EXPECT_EQ(outcome.failure, "File too large");
    EXPECT_FALSE(fs::exists(root / "big.png"));
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesAreRead) {
    // The content starts with a NUL and is built with length 6, so a read that stopped at the NUL
    // would not match.
    const std::string file = root.write("image.png", std::string("\0bytes", 6));
    fs::create_symlink(file, root / "link.png");
    ::mkfifo((root / "pipe").c_str(), 0600);
    EXPECT_EQ(files.readRegularFile(file), std::string("\0bytes", 6));
    EXPECT_EQ(files.readRegularFile(root / "link.png"), std::string("\0bytes", 6));
    // A folder, a FIFO, a character device whose reads never end, and a missing path all read as
    // nullopt.
    for (const std::string& other :
         {root.path(), root / "pipe", std::string("/dev/zero"), root / "missing"}) {
        EXPECT_EQ(files.readRegularFile(other), std::nullopt) << other;
    }
}

TEST_F(PosixFileSystemTest, AnOpenFolderListsAndRemovesItsOwnEntriesWithoutFollowingLinks) {
    fs::create_directories(root / "shots/folder.png/inner");
    fs::create_directory(root / "outside");
    root.write("outside/keep.png", "keep");
    root.write("shots/a.png", "a");
    root.write("shots/.hidden.png", "h");
    root.write("shots/folder.png/inner/deep.png", "d");
    fs::create_directory_symlink(root / "outside", root / "shots/folder.png/escape");
    fs::create_symlink(root / "outside/keep.png", root / "shots/link.png");
    // UTIME_OMIT leaves the access time alone. AT_SYMLINK_NOFOLLOW sets 1000 s on the link itself,
    // so its time differs from its target's.
    timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ::utimensat(AT_FDCWD, (root / "shots/link.png").c_str(), times, AT_SYMLINK_NOFOLLOW);

    const auto folder = files.openDirectory(root / "shots");
    ASSERT_NE(folder, nullptr);
    std::set<std::string> names;
    for (const auto& entry : folder->entries()) {
        names.insert(entry.name);
        ASSERT_TRUE(entry.modificationTime.has_value());
        if (entry.name == "link.png") {
            EXPECT_EQ(*entry.modificationTime, 1000.0); // the link's own time, not its target's
        }
    }
    // Hidden names are listed, and "." and ".." are not.
    EXPECT_EQ(names, (std::set<std::string>{"a.png", ".hidden.png", "folder.png", "link.png"}));

    EXPECT_TRUE(folder->remove("link.png"));
    // folder.png is not empty and holds a link to outside. Removing it must not reach through that
    // link, as the keep.png check below shows.
    EXPECT_TRUE(folder->remove("folder.png"));
    // A name that leads out of the open folder is refused.
    EXPECT_FALSE(folder->remove("../outside"));
    EXPECT_FALSE(folder->remove("missing.png"));
    EXPECT_FALSE(fs::exists(root / "shots/folder.png"));
    EXPECT_EQ(files.readRegularFile(root / "outside/keep.png"), "keep");

    fs::create_directory_symlink(root / "outside", root / "linked");
    // Opening refuses a link to a folder, a regular file and a missing path.
    EXPECT_EQ(files.openDirectory(root / "linked"), nullptr);
    EXPECT_EQ(files.openDirectory(root / "outside/keep.png"), nullptr);
    EXPECT_EQ(files.openDirectory(root / "missing"), nullptr);
}

TEST_F(PosixFileSystemTest, ExistenceCountsDanglingLinksAndWritabilityFollowsPermissions) {
    fs::create_symlink(root / "nothing", root / "dangling");
    EXPECT_TRUE(files.exists(root / "dangling"));
    EXPECT_FALSE(files.exists(root / "nothing"));
    EXPECT_TRUE(files.isWritable(root.path()));
    fs::create_directory(root / "locked");
    ::chmod((root / "locked").c_str(), 0500);
    // Root passes permission checks regardless of mode bits, so the expected answer depends on the
    // effective uid.
    EXPECT_EQ(files.isWritable(root / "locked"), ::geteuid() == 0); // root writes anywhere
}

} // namespace
} // namespace kestrio::Platform
