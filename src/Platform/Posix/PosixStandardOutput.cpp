#include "Platform/Posix/PosixStandardOutput.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kestrio::Platform::PosixStandardOutput {

bool hasReader() {
    // With no events asked for, poll reports only the conditions: an error on a pipe whose reader has
    // gone, a hang-up on a socket whose peer has closed.
    pollfd output{STDOUT_FILENO, 0, 0};
    int ready = 0;
    do {
        ready = ::poll(&output, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready <= 0 || (output.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

} // namespace kestrio::Platform::PosixStandardOutput
