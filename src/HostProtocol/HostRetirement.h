#pragma once

// When the host agent looks at whether to retire, as its clients may count on it: every `checkInterval`
// seconds it checks whether its program file has changed, and a host whose program has been replaced
// gives its name up at the next check at the latest.
namespace kestrio::HostRetirement {

inline constexpr double checkInterval = 15;

} // namespace kestrio::HostRetirement
