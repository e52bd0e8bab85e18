#pragma once

#include "Platform/Ipc.h"

#include <optional>
#include <string>
#include <string_view>

// The signing requirements of the programs, as the peer check of the local connections reads them: a
// peer must be a process of this user running one of the programs the requirement names by bundle
// identifier ("identifier \"…\""), inside the same installed bundle as the checking program. A
// requirement of another developer team ("leaf[subject.OU] = \"…\"") names none of ours.
namespace kestrio::PeerRequirement {

// The programs `requirement` admits inside `bundle`; none without a bundle.
Platform::IpcPeerRequirement evaluated(std::string_view requirement,
                                       const std::optional<std::string>& bundle);

} // namespace kestrio::PeerRequirement
