#pragma once

#include "Platform/UrlOpener.h"

#include <string>
#include <string_view>

namespace kestrio::Platform {

// Opens URLs with the desktop's opener program, started detached with the URL as its one argument;
// whether it started or opened anything is not looked at. Any thread.
class PosixUrlOpener final : public UrlOpener {
public:
    static constexpr std::string_view desktopOpener = "/usr/bin/xdg-open";

    explicit PosixUrlOpener(std::string opener = std::string(desktopOpener)) : opener_(std::move(opener)) {}

    void open(const std::string& url) override;

private:
    const std::string opener_;
};

} // namespace kestrio::Platform
