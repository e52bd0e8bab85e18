#pragma once

#include <sys/types.h>

// The user that a test running as root runs a child process as, to see what another user may do:
// nobody.
namespace kestrio::TestSupport::AnotherUser {

struct Ids {
    uid_t user;
    gid_t group;
};

// The user's ids from the user database. To be read before forking: the lookup is not safe in the
// child of a process that has other threads.
Ids ids();

// Makes the calling process, which runs as root (a forked child of the test), that user for good: its
// user and group, no other groups, and still dumpable, so that the user's own processes may read its
// /proc entries as the programs' peer checks do. System calls only, so safe in any forked child. False
// when it could not.
bool become(Ids ids);

} // namespace kestrio::TestSupport::AnotherUser
