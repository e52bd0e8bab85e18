#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace kestrio::Platform {

// The newest records of a log the simulated desktop keeps for its readers (tests, idle times): a
// served desktop runs for hours, so each log keeps at most `limit` records and forgets the oldest.
// No lock: its owner's.
template <typename Record> class RecentRecords {
public:
    static constexpr std::size_t limit = 4096;

    void add(Record record) {
        records_.push_back(std::move(record));
        if (records_.size() > limit) {
            records_.pop_front();
        }
    }
    // Oldest first.
    std::vector<Record> all() const { return {records_.begin(), records_.end()}; }

private:
    std::deque<Record> records_;
};

} // namespace kestrio::Platform
