#pragma once

#include "Platform/ProcessList.h"

#include <vector>

namespace kestrio::TestSupport {

// The user's processes as a test lists them.
class FakeProcessList final : public Platform::ProcessList {
public:
    std::vector<Platform::ListedProcess> processes;

    std::vector<Platform::ListedProcess> ownProcesses() const override { return processes; }
};

} // namespace kestrio::TestSupport
