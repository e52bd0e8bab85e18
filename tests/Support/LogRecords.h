#pragma once

#include "Platform/Posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrio::TestSupport {

// One record of a debug log, as read back from the file.
struct LogRecord {
    std::string time;
    std::string tag;
    std::string kind;
    std::string body; // without the record's final line feed

    bool operator==(const LogRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogRecord& record) {
    return out << record.kind << " [" << record.tag << "] " << record.body;
}

// The record a header line opens ("==== <time> [<tag>] <kind> ===="), or nothing for another line.
inline std::optional<LogRecord> recordHeader(const std::string& line) {
    const std::string opening = "==== ";
    const std::string closing = " ====";
    if (!line.starts_with(opening) || !line.ends_with(closing)) {
        return std::nullopt;
    }
    const std::string inner = line.substr(opening.size(), line.size() - opening.size() - closing.size());
    const std::size_t tagStart = inner.find(" [");
    const std::size_t tagEnd = inner.find("] ", tagStart);
    if (tagStart == std::string::npos || tagEnd == std::string::npos) {
        return std::nullopt;
    }
    return LogRecord{inner.substr(0, tagStart), inner.substr(tagStart + 2, tagEnd - tagStart - 2),
                     inner.substr(tagEnd + 2), ""};
}

// The records of the log at `path`; none when it does not exist. A line that starts no record belongs
// to the body of the record before it.
inline std::vector<LogRecord> logRecords(const std::string& path) {
    const auto read = Platform::PosixFileSystem().readFile(path, Platform::FileSystem::anySize);
    if (!std::holds_alternative<std::string>(read)) {
        return {};
    }
    const std::string& text = std::get<std::string>(read);
    std::vector<LogRecord> records;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (auto header = recordHeader(line)) {
            records.push_back(std::move(*header));
        } else if (!records.empty()) {
            LogRecord& last = records.back();
            last.body += (last.body.empty() ? "" : "\n") + line;
        } else {
            ADD_FAILURE() << "text before the first record: " << line;
        }
    }
    return records;
}

// A log read as it grows, for a test that waits on records while a program writes many: each look
// reads only what was added since the last, and counts the records of each kind so far.
class LogTail {
public:
    explicit LogTail(std::string path) : path_(std::move(path)) {}

    // Reads what was added; the number of records of `kind` so far.
    std::size_t count(const std::string& kind) {
        std::ifstream file(path_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(offset_));
        std::string added((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        offset_ += added.size();
        partial_ += added;
        std::size_t start = 0;
        for (std::size_t end = partial_.find('\n'); end != std::string::npos;
             start = end + 1, end = partial_.find('\n', start)) {
            if (auto header = recordHeader(partial_.substr(start, end - start))) {
                ++counts_[header->kind];
            }
        }
        partial_.erase(0, start); // a line still being written
        return counts_[kind];
    }

private:
    const std::string path_;
    std::size_t offset_ = 0;
    std::string partial_;
    std::map<std::string, std::size_t> counts_;
};

} // namespace kestrio::TestSupport
