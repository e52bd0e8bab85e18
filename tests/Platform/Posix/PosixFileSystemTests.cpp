/*
 * Runs PosixFileSystem against a fresh temporary folder for each test. It covers whole-file and
 * new-file writes, append and lock files, folder handles, bounded reads and the user's private
 * temporary folder. Failures come back as FileError, whose flags (noSuchFile, alreadyExists,
 * tooLarge) and system-message description the tests check. Several tests check that an open
 * handle can tell whether its path still leads to the same file. Helpers turn an optional
 * FileError into text, so a mismatch prints readably. PosixUserFolders' choice between XDG
 * variables and the home folder is checked from plain inputs.
 */
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Support/FifoAtPath.h"
#include "Support/FileModes.h"
#include "Support/FileText.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrio::Platform {
namespace {

namespace fs = std::filesystem;
using TestSupport::fileText;
using TestSupport::modeOf;
using TestSupport::UmaskScope;

// The failure's description; nothing for a success.
std::optional<std::string> descriptionOf(const std::optional<FileError>& failure) {
    // Success gives nullopt, so a call can be compared with std::nullopt directly.
    return failure ? std::optional(failure->description) : std::nullopt;
}

// What became of writing a new file: "written", "already exists", or the failure's description.
std::string outcomeOf(const std::optional<FileError>& failure) {
    if (!failure) {
        return "written";
    }
    // alreadyExists is checked before the text, so "already exists" reflects the flag, not a
    // system message.
    return failure->alreadyExists ? "already exists" : failure->description;
}

class PosixFileSystemTest : public ::testing::Test {
protected:
    TestSupport::TemporaryFolder root;
    // The per-user temporary folder goes inside `root`, whatever $TMPDIR says.
    PosixFileSystem files{PosixFileSystem::TemporaryRoots{std::nullopt, root.path()}};
};

// Whatever the umask, a file written whole is private and replaces the old one without a trace of the
// temporary file it went through.
TEST_F(PosixFileSystemTest, WritesAFileWholeAndPrivately) {
    const std::string path = root / "settings.json";
    std::ofstream(path) << "old";
    ::chmod(path.c_str(), 0644);
    {
        // With umask 0 a mode taken from the umask would be 0666, so the 0600 checked below must
        // be set by the write itself.
        const UmaskScope permissive(0);
        EXPECT_FALSE(files.writeFileAtomically(path, "new"));
    }
    EXPECT_EQ(fileText(path, files), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    // Exactly one entry means the temporary file was renamed into place or removed, never left
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 1);

    // A missing parent folder fails and is flagged noSuchFile.
    const auto missingFolder = files.writeFileAtomically(root / "missing/settings.json", "x");
    ASSERT_TRUE(missingFolder);
    EXPECT_TRUE(missingFolder->noSuchFile);
    // A folder at the target makes the write fail; the count below shows the temporary file did
    // not stay.
    const auto intoAFolder = files.writeFileAtomically(root.path(), "x"); // a folder stands in the way
    ASSERT_TRUE(intoAFolder);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 1); // no leftover
}

TEST_F(PosixFileSystemTest, TellsAMissingFileFromOtherFailures) {
    // Each operation must fail; noSuchFile is expected only where the path, or part of it, does
    // not exist.
    const struct {
        const char* name;
        std::function<std::optional<FileError>()> operation;
        bool noSuchFile;
    } cases[] = {
        {"removing a missing file", [&] { return files.removeFile(root / "none"); }, true},
        {"removing a folder", [&] { return files.removeFile(root.path()); }, false},
        {"moving a missing file", [&] { return files.moveFile(root / "none", root / "other"); }, true},
        {"a file where a folder should be",
         [&] {
             std::ofstream(root / "plain").flush();
             // A regular file inside the path makes creation fail without counting as a missing
             // file.
             return files.createDirectories(root / "plain/sub");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.operation();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->noSuchFile, c.noSuchFile);
    }
    // readFile yields either the contents or a FileError; anySize puts no bound on the read.
    const auto missing = files.readFile(root / "none", FileSystem::anySize);
    ASSERT_TRUE(std::holds_alternative<FileError>(missing));
    EXPECT_TRUE(std::get<FileError>(missing).noSuchFile);
    const auto aFolder = files.readFile(root.path(), FileSystem::anySize);
    ASSERT_TRUE(std::holds_alternative<FileError>(aFolder));
    // The description is the system's message text.
    EXPECT_EQ(std::get<FileError>(aFolder).description, "Is a directory");
    EXPECT_FALSE(std::get<FileError>(aFolder).noSuchFile);
}

TEST_F(PosixFileSystemTest, AppendsAndCreatesPrivateFiles) {
    const std::string log = root / "a/b/c.log";
    EXPECT_FALSE(files.createDirectories(root / "a/b"));
    EXPECT_FALSE(files.createDirectories(root / "a/b")); // already there
    const auto first = files.openAppendFile(log);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->append("one\n"));
    ::chmod(log.c_str(), 0666);
    // The file is made world-writable between opens; the 0600 checked below shows that reopening
    // makes it private again.
    const auto second = files.openAppendFile(log);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->append("two\n"));
    // Each append goes to the file's current end, so this one lands after the second handle's
    // text.
    EXPECT_FALSE(first->append("three\n")); // at the end, past what the other open wrote
    EXPECT_EQ(fileText(log, files), "one\ntwo\nthree\n");
    EXPECT_EQ(modeOf(log), 0600u);
    // 4 + 4 + 6 bytes of "one\n", "two\n" and "three\n" make 14.
    EXPECT_EQ(files.fileSize(log), 14u);
    // sizeIfStillAt gives the size only while the open file is the one at that path.
    EXPECT_EQ(first->sizeIfStillAt(log), 14u);
    EXPECT_FALSE(files.fileSize(root / "none"));
    EXPECT_FALSE(files.openAppendFile(root / "none/c.log"));
    // A path with an embedded NUL is refused, not cut short to "a".
    EXPECT_FALSE(files.openAppendFile(std::string("a\0b", 3)));

    // Moved aside and replaced, or removed: the open file is no longer the one at the path.
    EXPECT_FALSE(files.moveFile(log, log + ".1"));
    EXPECT_FALSE(first->sizeIfStillAt(log));
    EXPECT_EQ(first->sizeIfStillAt(log + ".1"), 14u);
    // A new file at the old path is not the open one, whose size is found only under its new name.
    EXPECT_FALSE(files.createEmptyFile(log));
    EXPECT_FALSE(first->sizeIfStillAt(log));
    EXPECT_FALSE(files.removeFile(log + ".1"));
    // Once removed, the open file is at no path at all.
    EXPECT_FALSE(first->sizeIfStillAt(log + ".1"));

    // Called on an existing file, it succeeds and leaves the file empty.
    EXPECT_FALSE(files.createEmptyFile(log));
    EXPECT_EQ(fileText(log, files), "");
    EXPECT_TRUE(files.exists(log));
    EXPECT_FALSE(files.removeFile(log));
    EXPECT_FALSE(files.exists(log));
}

// The lock belongs to the open file: a second open of the same file, even in this process, cannot
// take it until the first lets go or closes.
TEST_F(PosixFileSystemTest, LockFilesExcludeEachOther) {
    const std::string path = root / "x.lock";
    auto first = files.openLockFile(path);
    auto second = files.openLockFile(path);
    // Both opens succeed; exclusion only shows when a lock is taken.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_TRUE(first->tryLockExclusive());
    EXPECT_FALSE(second->tryLockExclusive());
    first->unlock();
    EXPECT_TRUE(second->tryLockExclusive());
    // Destroying the handle closes it, which releases its lock.
    second.reset(); // closing releases it
    EXPECT_TRUE(first->tryLockExclusive());
    // A missing folder gives no handle; nothing is created for it.
    EXPECT_EQ(files.openLockFile(root / "missing/x.lock"), nullptr);
}

// A lock file removed (or its folder) no longer keeps out whoever opens the path next, so its holder
// must notice that the path leads elsewhere now.
TEST_F(PosixFileSystemTest, ALockFileKnowsWhetherItIsStillTheFileAtItsPath) {
    const std::string path = root / "x.lock";
    const auto lock = files.openLockFile(path);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->isStillAt(path));
    EXPECT_FALSE(lock->isStillAt(root / "other.lock"));
    EXPECT_FALSE(files.moveFile(path, path + ".moved"));
    EXPECT_TRUE(lock->isStillAt(path + ".moved"));
    EXPECT_FALSE(lock->isStillAt(path));
    // A fresh file made at the old path does not count as the locked one.
    EXPECT_TRUE(files.openLockFile(path)); // made again in its place
    EXPECT_FALSE(lock->isStillAt(path));
    EXPECT_FALSE(files.removeFile(path + ".moved"));
    EXPECT_FALSE(lock->isStillAt(path + ".moved"));
    // A NUL inside the path never matches.
    EXPECT_FALSE(lock->isStillAt(std::string("x\0.lock", 7)));
}

// What opens a file to write it (creating it when missing) refuses anything else at the path, and
// never waits on a pipe: not for a reader to come, nor for a stalled one to read.
TEST_F(PosixFileSystemTest, FilesOpenedForWritingAreRegularFilesAndNeverWaitedOn) {
    using Reader = TestSupport::FifoAtPath::Reader;
    const std::string path = root / "pipe";
    const struct {
        const char* name;
        // opens says whether something was opened or created at the path.
        std::function<bool()> opens;
    } cases[] = {
        {"emptying", [&] { return !files.createEmptyFile(path); }},
        {"appending", [&] { return files.openAppendFile(path) != nullptr; }},
        {"locking", [&] { return files.openLockFile(path) != nullptr; }},
    };
    for (const auto& c : cases) {
        // Each operation meets a FIFO with no reader and one whose reader never reads.
        for (const Reader reader : {Reader::none, Reader::stalled}) {
            SCOPED_TRACE(std::string(c.name) +
                         (reader == Reader::none ? ", no reader" : ", a stalled reader"));
            TestSupport::FifoAtPath fifo(path, reader);
            bool opened = true;
            // opened starts true, so the check below fails unless the call ran and reported that
            // nothing was opened.
            EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { opened = c.opens(); }));
            EXPECT_FALSE(opened);
            // The FIFO is removed so that the next case makes a fresh one.
            fs::remove(path);
        }
    }
    // A folder at the path is refused by all three operations.
    const auto emptying = files.createEmptyFile(root.path());
    ASSERT_TRUE(emptying);
    EXPECT_EQ(emptying->description, "Is a directory");
    EXPECT_EQ(files.openAppendFile(root.path()), nullptr);
    EXPECT_EQ(files.openLockFile(root.path()), nullptr);
}

TEST_F(PosixFileSystemTest, TheUserTemporaryFolderIsTMPDIROrAPrivateFolderOfTheUser) {
    PosixFileSystem withTmpdir{PosixFileSystem::TemporaryRoots{root / "mine/", root.path()}};
    // A trailing slash on the given folder is dropped from the returned path.
    EXPECT_EQ(withTmpdir.userTemporaryDirectory().path, root / "mine");
    EXPECT_FALSE(withTmpdir.userTemporaryDirectory().failure.has_value());

    const UmaskScope permissive(0);
    const auto folder = files.userTemporaryDirectory();
    // The private folder is "kestrio-" plus the effective uid, e.g. uid 1000 gives
    // root/kestrio-1000.
    EXPECT_EQ(folder.path, root / ("kestrio-" + std::to_string(::geteuid())));
    EXPECT_FALSE(folder.failure.has_value());
    // Mode 0700 even though the umask would allow more.
    EXPECT_EQ(modeOf(folder.path), 0700u);
    EXPECT_FALSE(files.userTemporaryDirectory().failure.has_value()); // found again

    // Someone else's folder in its place is refused, not used.
    fs::remove(folder.path);
    // Recreated under the same name but open to everyone.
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
    // A path is taken as written: the system follows a link written with "/" or "/." after it.
    for (const Case& test :
         {Case{"new", true}, Case{"private", true}, Case{"private/", true}, Case{"private/./", true},
          Case{"open", false}, Case{"link", false}, Case{"link/", false}, Case{"link//", false},
          Case{"link/.", false}, Case{"link/./", false}, Case{"link/..", false}, Case{"private/..", false},
          Case{"file", false}, Case{"missing/new", false}}) {
        // Only a new folder and a folder of mode 0700, written without a link, are accepted.
        // Links, an open folder, a regular file, a ".." step and a missing parent are all refused.
        SCOPED_TRACE(test.name);
        const auto failure = files.ensurePrivateDirectory(root / test.name);
        // On a mismatch the failure's text is printed.
        EXPECT_EQ(!failure.has_value(), test.accepted) << descriptionOf(failure).value_or("");
    }
    EXPECT_EQ(modeOf(root / "new"), 0700u);
    // A refused folder keeps its mode; nothing is changed on it.
    EXPECT_EQ(modeOf(root / "open"), 0755u); // an existing folder is left as it is
    EXPECT_EQ(descriptionOf(files.ensurePrivateDirectory(root / "file")), "Not a directory");

    // Only root can give the folder to another uid; such a folder is refused even at mode 0700.
    if (::geteuid() == 0) {
        ::chown((root / "private").c_str(), 4242, 4242);
        EXPECT_TRUE(files.ensurePrivateDirectory(root / "private").has_value());
    }
}

TEST_F(PosixFileSystemTest, CreatingFoldersAcceptsFoldersAndLinksToThemButNeverAFile) {
    EXPECT_EQ(descriptionOf(files.createDirectories(root / "a/b/c")), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // An existing folder with a trailing slash is accepted.
    EXPECT_EQ(descriptionOf(files.createDirectories(root / "a/b/c/")), std::nullopt);
    fs::create_directory_symlink(root / "a", root / "toA");
    // A link to a folder may lead the way through the path.
    EXPECT_EQ(descriptionOf(files.createDirectories(root / "toA/d")), std::nullopt);

    root.write("a/plain", "x");
    EXPECT_EQ(descriptionOf(files.createDirectories(root / "a/plain")), "Not a directory");
    EXPECT_EQ(descriptionOf(files.createDirectories(root / "a/plain/below")), "Not a directory");
    // The refused file is left a regular file.
    EXPECT_TRUE(fs::is_regular_file(root / "a/plain"));
}

TEST_F(PosixFileSystemTest, NewFilesNeverReplaceAnEntryOrFollowALink) {
    const std::string path = root / "shot.png";
    EXPECT_EQ(outcomeOf(files.writeNewFile(path, "first")), "written");
    EXPECT_EQ(fileText(path, files), "first");
    // The second write is refused and the first contents stay.
    EXPECT_EQ(outcomeOf(files.writeNewFile(path, "second")), "already exists");
    EXPECT_EQ(fileText(path, files), "first");

    fs::create_symlink(root / "target", root / "dangling.png");
    // A dangling link counts as an entry; its target is never created.
    EXPECT_EQ(outcomeOf(files.writeNewFile(root / "dangling.png", "x")), "already exists");
    EXPECT_FALSE(fs::exists(root / "target"));

    // A missing folder is not reported as an existing entry.
    EXPECT_EQ(outcomeOf(files.writeNewFile(root / "nowhere/shot.png", "x")), "No such file or directory");
}

// A write the system refuses part way (here past the process's file-size limit) leaves no file behind.
TEST_F(PosixFileSystemTest, AFailedWriteRemovesThePartialFile) {
    // SIGXFSZ is ignored so that writing past the 4096-byte limit fails with an error instead of
    // ending the process. The limit and handler are restored before anything is checked.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const auto outcome = files.writeNewFile(root / "big.png", std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(outcomeOf(outcome), "File too large");
    // The partial file is removed, not left cut short.
    EXPECT_FALSE(fs::exists(root / "big.png"));
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesAreRead) {
    // Leading with a NUL shows the contents are read by length, not as a C string.
    const std::string file = root.write("image.png", std::string("\0bytes", 6));
    fs::create_symlink(file, root / "link.png");
    ::mkfifo((root / "pipe").c_str(), 0600);
    EXPECT_EQ(fileText(file, files), std::string("\0bytes", 6));
    // A link to a regular file is followed and read.
    EXPECT_EQ(fileText(root / "link.png", files), std::string("\0bytes", 6));
    for (const std::string& other :
         {root.path(), root / "pipe", std::string("/dev/zero"), root / "missing"}) {
        EXPECT_TRUE(std::holds_alternative<FileError>(files.readFile(other, FileSystem::anySize))) << other;
    }
    const auto pipe = files.readFile(root / "pipe", FileSystem::anySize);
    ASSERT_TRUE(std::holds_alternative<FileError>(pipe));
    EXPECT_EQ(std::get<FileError>(pipe).description, "Not a regular file");
    // A path with an embedded NUL fails rather than reading the file named by its first part.
    EXPECT_EQ(fileText(file + std::string("\0.txt", 5), files),
              TestSupport::unreadableFile); // never cut short at the NUL
}

// A file longer than the read allows is a failure of its own kind, found without reading it whole.
TEST_F(PosixFileSystemTest, AReadIsBounded) {
    const std::string file = root.write("settings.json", "12345");
    // A bound equal to the size is allowed; one byte less is tooLarge.
    EXPECT_EQ(std::get<std::string>(files.readFile(file, 5)), "12345");
    const auto over = files.readFile(file, 4);
    ASSERT_TRUE(std::holds_alternative<FileError>(over));
    EXPECT_TRUE(std::get<FileError>(over).tooLarge);
    EXPECT_EQ(std::get<FileError>(over).description, "File too large");
    // A missing file is not reported as too large.
    EXPECT_FALSE(std::get<FileError>(files.readFile(root / "none", 4)).tooLarge);

    const std::string huge = root.write("huge", "");
    fs::resize_file(huge, 1ull << 40); // sparse: a terabyte no read could hold
    // A 1 MiB bound against a sparse 1 TiB file is reported at once as tooLarge.
    EXPECT_TRUE(std::get<FileError>(files.readFile(huge, 1 << 20)).tooLarge);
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
    // The access time is left alone and the modification time set to 1000 s, on the link itself,
    // not its target.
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
    // Hidden names are listed; "." and ".." are not.
    EXPECT_EQ(names, (std::set<std::string>{"a.png", ".hidden.png", "folder.png", "link.png"}));

    EXPECT_TRUE(folder->remove("link.png"));
    // Removing a folder removes its whole tree, yet the escape link inside it is not followed.
    EXPECT_TRUE(folder->remove("folder.png"));
    // A name that reaches outside the open folder is refused.
    EXPECT_FALSE(folder->remove("../outside"));
    EXPECT_FALSE(folder->remove("missing.png"));
    EXPECT_FALSE(fs::exists(root / "shots/folder.png"));
    EXPECT_EQ(fileText(root / "outside/keep.png", files), "keep");

    fs::create_directory_symlink(root / "outside", root / "linked");
    // A link to a folder, a regular file and a missing path each give no handle.
    EXPECT_EQ(files.openDirectory(root / "linked"), nullptr);
    EXPECT_EQ(files.openDirectory(root / "outside/keep.png"), nullptr);
    EXPECT_EQ(files.openDirectory(root / "missing"), nullptr);
}

TEST_F(PosixFileSystemTest, ExistenceCountsDanglingLinksAndWritabilityFollowsPermissions) {
    fs::create_symlink(root / "nothing", root / "dangling");
    // A dangling link counts as existing; the path it points to does not.
    EXPECT_TRUE(files.exists(root / "dangling"));
    EXPECT_FALSE(files.exists(root / "nothing"));
    EXPECT_TRUE(files.isWritable(root.path()));
    fs::create_directory(root / "locked");
    ::chmod((root / "locked").c_str(), 0500);
    // Root can write to a folder of mode 0500, so only root gets true there.
    EXPECT_EQ(files.isWritable(root / "locked"), ::geteuid() == 0); // root writes anywhere
}

TEST(PosixUserFolders, FollowTheXDGVariablesAndFallBackToTheHomeFolder) {
    // Each case gives home, XDG data home and XDG state home, then the expected support and logs
    // folders. An empty or relative XDG value falls back to the home folder. Without a home only
    // an absolute XDG value helps, and a relative home yields nothing.
    const struct {
        std::optional<std::string> home, dataHome, stateHome;
        std::optional<std::string> support, logs;
    } cases[] = {
        {"/home/u", std::nullopt, std::nullopt, "/home/u/.local/share", "/home/u/.local/state"},
        {"/home/u", "/data", "/state", "/data", "/state"},
        {"/home/u", "", "relative/state", "/home/u/.local/share", "/home/u/.local/state"},
        {std::nullopt, "/data", std::nullopt, "/data", std::nullopt},
        {"not/absolute", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const PosixUserFolders folders(c.home, c.dataHome, c.stateHome);
        EXPECT_EQ(folders.applicationSupportDirectory(), c.support);
        EXPECT_EQ(folders.logsDirectory(), c.logs);
    }
}

} // namespace
} // namespace kestrio::Platform
