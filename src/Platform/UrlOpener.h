#pragma once

#include <string>

namespace kestrio::Platform {

// Hands a URL to the desktop, which opens it with whatever the user set up for its kind. Nothing is
// reported back.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    virtual void open(const std::string& url) = 0;
};

} // namespace kestrio::Platform
