#pragma once

#include "Platform/ProcessControl.h"

namespace kestrio::Platform {

// Signals through a pidfd opened when the pid is decided (pidfd_open): the descriptor names that
// process for good, so pidfd_send_signal can never reach a successor under the same pid, and
// polling it tells when the process has exited, a zombie included.
class PosixProcessControl final : public ProcessControl {
public:
    std::int32_t ownPid() const override;
    std::unique_ptr<PinnedProcess> pin(std::int32_t pid) override;
};

} // namespace kestrio::Platform
