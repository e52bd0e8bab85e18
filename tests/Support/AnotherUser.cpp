/*
 * Looks up the ids of the user nobody, using 65534 for both user and group when no such user
 * exists, and turns a root process into that user.
 */
#include "Support/AnotherUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kestrio::TestSupport::AnotherUser {

namespace {

constexpr uid_t fallbackNobody = 65534;

} // namespace

Ids ids() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? Ids{nobody->pw_uid, nobody->pw_gid} : Ids{fallbackNobody, fallbackNobody};
}

bool become(Ids ids) {
    // The group is set before the user, because once the user is no longer root, the group can no
    // longer be changed.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(ids.group, ids.group, ids.group) == 0 &&
           ::setresuid(ids.user, ids.user, ids.user) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

} // namespace kestrio::TestSupport::AnotherUser
