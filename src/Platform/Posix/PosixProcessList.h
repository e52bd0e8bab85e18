#pragma once

#include "Platform/ProcessList.h"

namespace kestrio::Platform {

// Reads /proc: the processes whose owner is the current user, and each one's executable link.
class PosixProcessList final : public ProcessList {
public:
    std::vector<ListedProcess> ownProcesses() const override;
};

} // namespace kestrio::Platform
