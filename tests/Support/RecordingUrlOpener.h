#pragma once

#include "Platform/UrlOpener.h"

#include <string>
#include <vector>

namespace kestrio::TestSupport {

// Notes every URL it is asked to open and opens none.
class RecordingUrlOpener final : public Platform::UrlOpener {
public:
    std::vector<std::string> opened;

    void open(const std::string& url) override { opened.push_back(url); }
};

} // namespace kestrio::TestSupport
