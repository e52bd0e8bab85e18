#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// One process of the current user, as it was listed.
struct ListedProcess {
    std::int32_t pid = 0;
    // The program it was started from, symbolic links resolved, even when that file has since been
    // replaced; nothing when it cannot be read.
    std::optional<std::string> executable;

    bool operator==(const ListedProcess&) const = default;
};

// The processes that run now.
class ProcessList {
public:
    virtual ~ProcessList() = default;

    // Every process of the current user (this one included), in the system's order.
    virtual std::vector<ListedProcess> ownProcesses() const = 0;
};

} // namespace kestrio::Platform
