#pragma once

#include "AXKit/AXElement.h"
#include "Platform/Deadline.h"
#include "Platform/Services.h"

#include <cstdint>
#include <optional>

namespace kestrio {

// The tree signatures the settle and wait engines poll: walks from one application element, made
// once per call, capped at `maxNodes` elements and a deadline. Absent when the walk reached its
// deadline.
class AppSignatures {
public:
    static constexpr std::int64_t maxNodes = 2000;

    // The last structure seen while waiting for quiet, and whether a reading restarts the quiet clock.
    class StructureWatch {
    public:
        explicit StructureWatch(std::optional<std::int64_t> first) : last_(first) {}

        // A missing reading (the walk ran out of time) is a change and keeps what was last seen; a
        // reading after a missing first one is a change; otherwise only a different one is.
        bool isChange(std::optional<std::int64_t> reading) {
            if (!reading) {
                return true;
            }
            if (last_ == reading) {
                return false;
            }
            last_ = reading;
            return true;
        }

    private:
        std::optional<std::int64_t> last_;
    };

    AppSignatures(const Platform::Services& services, std::int32_t pid);

    // Roles and child counts.
    std::optional<std::int64_t> structural(std::int64_t maxDepth, const Platform::Deadline& deadline) const;
    // Values too.
    std::optional<std::int64_t> change(std::int64_t maxDepth, const Platform::Deadline& deadline) const;

private:
    // None on a platform without an accessibility API, whose apps read as one unchanging tree.
    std::optional<AXElement> app_;
};

} // namespace kestrio
