#pragma once

#include "Platform/Posix/PosixFileSystem.h"

#include <gtest/gtest.h>

#include <regex>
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

// The records of the log at `path`; none when it does not exist. A line that starts no record belongs
// to the body of the record before it.
inline std::vector<LogRecord> logRecords(const std::string& path) {
    const auto read = Platform::PosixFileSystem().readFile(path);
    if (!std::holds_alternative<std::string>(read)) {
        return {};
    }
    const std::string& text = std::get<std::string>(read);
    static const std::regex header(R"(==== (\S+) \[([^\]]*)\] (\S+) ====)");
    std::vector<LogRecord> records;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::smatch match;
        if (std::regex_match(line, match, header)) {
            records.push_back({match[1], match[2], match[3], ""});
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
