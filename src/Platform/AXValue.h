#pragma once

#include "Platform/AXError.h"
#include "Platform/AXHandle.h"
#include "Platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrio::Platform {

// A character range (location and length, in UTF-16 code units as the text attributes count them).
struct AXRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const AXRange&) const = default;
};

// One value as the accessibility API hands it over, untyped until someone looks: apps answer with
// whatever they like, so readers test the kind before use. Booleans are number objects on the
// platform but are kept apart here, because some readers accept only a real boolean.
class AXValue {
public:
    enum class Kind {
        null,
        text,
        integer,
        floating,
        boolean,
        point,
        size,
        range,
        element,
        array,
        url,
        error
    };

    // The null object.
    AXValue() = default;

    static AXValue ofText(std::string text) {
        return AXValue(Storage(std::in_place_index<1>, std::move(text)));
    }
    static AXValue ofInteger(std::int64_t number) { return AXValue(Storage(std::in_place_index<2>, number)); }
    static AXValue ofFloat(double number) { return AXValue(Storage(std::in_place_index<3>, number)); }
    static AXValue ofBoolean(bool flag) { return AXValue(Storage(std::in_place_index<4>, flag)); }
    static AXValue ofPoint(Point point) { return AXValue(Storage(std::in_place_index<5>, point)); }
    static AXValue ofSize(Size size) { return AXValue(Storage(std::in_place_index<6>, size)); }
    static AXValue ofRange(AXRange range) { return AXValue(Storage(std::in_place_index<7>, range)); }
    static AXValue ofElement(AXHandle element) {
        return AXValue(Storage(std::in_place_index<8>, std::move(element)));
    }
    static AXValue ofArray(std::vector<AXValue> items) {
        return AXValue(Storage(std::in_place_index<9>, std::move(items)));
    }
    // A URL object, given by its absolute string.
    static AXValue ofURL(std::string absolute) {
        return AXValue(Storage(std::in_place_index<10>, URL{std::move(absolute)}));
    }
    // The error slot of a batched read.
    static AXValue ofError(AXError code) { return AXValue(Storage(std::in_place_index<11>, code)); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }
    // Integers, floats and booleans are all number objects.
    bool isNumber() const {
        return kind() == Kind::integer || kind() == Kind::floating || kind() == Kind::boolean;
    }

    const std::string* asText() const { return std::get_if<1>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<2>(&storage_); }
    const double* asFloat() const { return std::get_if<3>(&storage_); }
    const bool* asBoolean() const { return std::get_if<4>(&storage_); }
    const Point* asPoint() const { return std::get_if<5>(&storage_); }
    const Size* asSize() const { return std::get_if<6>(&storage_); }
    const AXRange* asRange() const { return std::get_if<7>(&storage_); }
    const AXHandle* asElement() const { return std::get_if<8>(&storage_); }
    const std::vector<AXValue>* asArray() const { return std::get_if<9>(&storage_); }
    std::vector<AXValue>* asArray() { return std::get_if<9>(&storage_); }
    const std::string* asURL() const {
        const URL* url = std::get_if<10>(&storage_);
        return url ? &url->absolute : nullptr;
    }
    std::optional<AXError> asError() const {
        const AXError* code = std::get_if<11>(&storage_);
        return code ? std::optional<AXError>(*code) : std::nullopt;
    }
    // Any number object as a double (true is 1, false is 0).
    std::optional<double> asDouble() const {
        switch (kind()) {
        case Kind::integer:
            return static_cast<double>(*asInteger());
        case Kind::floating:
            return *asFloat();
        case Kind::boolean:
            return *asBoolean() ? 1.0 : 0.0;
        default:
            return std::nullopt;
        }
    }

private:
    struct URL {
        std::string absolute;
    };
    using Storage = std::variant<std::monostate, std::string, std::int64_t, double, bool, Point, Size,
                                 AXRange, AXHandle, std::vector<AXValue>, URL, AXError>;

    explicit AXValue(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

} // namespace kestrio::Platform
