/*
 * Converts `OnDeferTimeout` to and from its raw text, with both directions reading the same two
 * constants.
 */
#include "KestrioMCPCore/Activity/OnDeferTimeout.h"

namespace kestrio {

namespace {

constexpr std::string_view executeAnywayRaw = "executeAnyway";
constexpr std::string_view reportBusyRaw = "reportBusy";

} // namespace

std::string_view rawValue(OnDeferTimeout value) {
    // Every value other than `executeAnyway` gives "reportBusy".
    return value == OnDeferTimeout::executeAnyway ? executeAnywayRaw : reportBusyRaw;
}

// Compares bytes exactly, so "ReportBusy" or " reportBusy" gives nothing.
std::optional<OnDeferTimeout> onDeferTimeoutFromRaw(std::string_view raw) {
    if (raw == executeAnywayRaw) {
        return OnDeferTimeout::executeAnyway;
    }
    if (raw == reportBusyRaw) {
        return OnDeferTimeout::reportBusy;
    }
    return std::nullopt;
}

} // namespace kestrio
