#include "Platform/Posix/PosixUrlOpener.h"

#include "Platform/Posix/PosixDetachedLauncher.h"

namespace kestrio::Platform {

void PosixUrlOpener::open(const std::string& url) {
    // A URL that starts with "-" would read as an option of the opener.
    if (url.empty() || url.front() == '-') {
        return;
    }
    (void)PosixDetachedLauncher::launch(opener_, {url});
}

} // namespace kestrio::Platform
