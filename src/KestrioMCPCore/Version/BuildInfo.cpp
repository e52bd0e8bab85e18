/*
 * Builds, compares, prints and parses BuildInfo values. fixedAtBuild takes the compiled-in version
 * numbers and build stamp, and current adds the executable's modification time, formatted by
 * iso8601. jsonString and decoded turn a value into compact JSON and back. A missing path or time
 * leaves binaryBuiltISO8601 empty instead of failing.
 */
#include "KestrioMCPCore/Version/BuildInfo.h"

#include "KestrioMCPCore/Version/AppVersion.h"
#include "KestrioMCPCore/Version/BuildStamp.h"
#include "Json/Json.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrio {

namespace {

// Returned only when compacting fails; it has the same keys, with "?" strings and a null time, so
// decoded still accepts it.
constexpr std::string_view fallbackJSON =
    R"({"marketingVersion":"?","buildNumber":"?","buildId":"?","binaryBuiltISO8601":null})";

} // namespace

std::optional<std::string> BuildInfo::iso8601(double secondsSince1970) {
    // Far outside any file time; keeps the conversions below in range.
    if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > 1e11) {
        return std::nullopt;
    }
    // Flooring moves negative times toward the past: -1.25 gives wholeSeconds -2 and millis 750,
    // printed as 1969-12-31T23:59:58.750Z.
    const double wholeSeconds = std::floor(secondsSince1970);
    auto millis = static_cast<int>(std::floor((secondsSince1970 - wholeSeconds) * 1000.0));
    // Rounding in the subtraction can make the fraction exactly 1.0 (for a tiny negative time such
    // as -1e-17), which would print 1000; the cap keeps the field three digits.
    millis = std::min(millis, 999);
    const auto time = static_cast<std::time_t>(wholeSeconds);
    std::tm parts{};
    // A year that tm cannot hold makes gmtime_r fail, and that gives no text instead of a wrong
    // one.
    if (::gmtime_r(&time, &parts) == nullptr) {
        return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return std::string(text);
}

BuildInfo BuildInfo::fixedAtBuild() {
    return {std::string(AppVersion::marketingVersion), std::string(AppVersion::buildNumber),
            std::string(BuildStamp::buildId), std::nullopt};
}

BuildInfo BuildInfo::current(const Platform::ProcessEnvironment& environment) {
    BuildInfo info = fixedAtBuild();
    // Either lookup failing leaves the build-time fields as they are, with no time.
    if (const auto path = environment.executablePath()) {
        if (const auto modified = environment.modificationTime(*path)) {
            info.binaryBuiltISO8601 = iso8601(*modified);
        }
    }
    return info;
}

bool BuildInfo::hasSameVersion(const BuildInfo& other) const {
    return marketingVersion == other.marketingVersion && buildNumber == other.buildNumber;
}

std::string BuildInfo::displayString() const {
    return marketingVersion + " (" + buildNumber + ")";
}

std::string BuildInfo::jsonString() const {
    Json::Value object{
        {"marketingVersion", marketingVersion}, {"buildNumber", buildNumber}, {"buildId", buildId}};
    if (binaryBuiltISO8601) {
        object["binaryBuiltISO8601"] = *binaryBuiltISO8601;
    }
    // Json::compact may give nothing; the fixed text keeps jsonString from ever failing.
    return Json::compact(object).value_or(std::string(fallbackJSON));
}

std::optional<BuildInfo> BuildInfo::decoded(std::string_view json) {
    const auto parsed = Json::parseContainer(json);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    // A key that is missing or not a string counts as absent, so a number such as 46 for
    // buildNumber rejects the whole text.
    const auto text = [&parsed](const char* key) -> std::optional<std::string> {
        const auto found = parsed->find(key);
        if (found == parsed->end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    auto marketing = text("marketingVersion");
    auto build = text("buildNumber");
    auto id = text("buildId");
    if (!marketing || !build || !id) {
        return std::nullopt;
    }
    BuildInfo info{std::move(*marketing), std::move(*build), std::move(*id), std::nullopt};
    // A missing or null time is read as absent, matching what jsonString omits; any other
    // non-string value rejects the text.
    if (const auto found = parsed->find("binaryBuiltISO8601"); found != parsed->end() && !found->is_null()) {
        if (!found->is_string()) {
            return std::nullopt;
        }
        info.binaryBuiltISO8601 = found->get<std::string>();
    }
    return info;
}

} // namespace kestrio
