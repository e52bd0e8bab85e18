#pragma once

#include "Platform/Posix/PosixFileSystem.h"

#include <gtest/gtest.h>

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

} // namespace kestrio::TestSupport
