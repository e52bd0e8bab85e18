/*
 * Wraps a platform accessibility handle together with the Accessibility interface it came from,
 * and turns raw attribute values into typed optionals. Most getters copy one attribute, drop
 * errors and null answers through present, then decode with a matching helper, so a value of the
 * wrong kind, an error or non-finite geometry all read as absent. snapshotAttributes and
 * signatureAttributes first ask for a fixed list of attributes in one batched call. When that call
 * fails or returns the wrong count, they fall back to SingleReads, one attribute at a time, and
 * both paths feed the same decoders. Writes and actions report only whether the platform returned
 * success.
 */
#include "AXKit/AXElement.h"

#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"
#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kestrio {

using Platform::AXError;
using Platform::AXValue;
namespace AXAction = Platform::AXAction;
namespace AXAttribute = Platform::AXAttribute;
namespace AXRole = Platform::AXRole;

namespace {

// A custom action name that starts with this prefix keeps only its first non-empty line, without
// the prefix; see cleanActionName.
constexpr std::string_view customActionPrefix = "Name:";

// The batched read of a walk, slot by slot. The single-read fallback reads the same names, so one
// decoder serves both paths.
enum Slot : std::size_t {
    roleSlot,
    subroleSlot,
    identifierSlot,
    titleSlot,
    valueSlot,
    positionSlot,
    sizeSlot,
    childrenSlot,
    descriptionSlot,
    helpSlot,
    valueDescriptionSlot,
    placeholderSlot,
    urlSlot,
    minValueSlot,
    maxValueSlot,
    disclosureLevelSlot,
    disclosingSlot,
    rowCountSlot,
    columnCountSlot,
    columnTitlesSlot,
    // Not an attribute: this is the number of slots, used to size the slot arrays and to check the
    // length of a batch.
    slotCount,
};

// Slot by slot, in the order of the enumeration above.
constexpr std::array<std::string_view, slotCount> batchSlots = {
    AXAttribute::role,
    AXAttribute::subrole,
    AXAttribute::identifier,
    AXAttribute::title,
    AXAttribute::value,
    AXAttribute::position,
    AXAttribute::size,
    AXAttribute::children,
    AXAttribute::description,
    AXAttribute::help,
    AXAttribute::valueDescription,
    AXAttribute::placeholderValue,
    AXAttribute::url,
    AXAttribute::minValue,
    AXAttribute::maxValue,
    AXAttribute::disclosureLevel,
    AXAttribute::disclosing,
    AXAttribute::rowCount,
    AXAttribute::columnCount,
    AXAttribute::columnTitles,
};

// Built once from batchSlots, so entry i of the batch request is slot i; snapshotAttributes relies
// on that order to decode by slot.
const std::vector<std::string>& batchNames() {
    static const std::vector<std::string> names(batchSlots.begin(), batchSlots.end());
    return names;
}

// The three attributes of a signature read, in the order signatureAttributes indexes them: 0 role,
// 1 value, 2 children.
const std::vector<std::string>& signatureNames() {
    static const std::vector<std::string> names = {
        std::string(AXAttribute::role), std::string(AXAttribute::value), std::string(AXAttribute::children)};
    return names;
}

// A slot counts when it holds a real value: not an error and not the null object.
const AXValue* present(const AXValue& value) {
    // An error value is dropped here, so a caller that needs to see cannotComplete must look at
    // the raw value, as snapshotAttributes does for children.
    return value.isNull() || value.kind() == AXValue::Kind::error ? nullptr : &value;
}

// An empty optional, which copyAttribute returns on an error or a null answer, reads as absent
// too.
const AXValue* present(const std::optional<AXValue>& value) {
    return value ? present(*value) : nullptr;
}

// Only text decodes; a number or any other kind gives nothing.
inline std::optional<std::string> decodedText(const AXValue* value) {
    return value && value->asText() ? std::optional(*value->asText()) : std::nullopt;
}

// A number object's decimal text, as the platform writes it: integers as integers, whole floats
// without a fraction, other floats in their shortest exact form, booleans as 1 and 0.
std::string numberText(const AXValue& number) {
    std::string text;
    if (const bool* flag = number.asBoolean()) {
        text = *flag ? "1" : "0";
    } else if (const std::int64_t* integer = number.asInteger()) {
        char buffer[24];
        // 24 characters hold any 64-bit integer in decimal: at most 19 digits plus a sign.
        text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, *integer).ptr);
    } else if (const double* floating = number.asFloat()) {
        text = Text::formatShortest(*floating);
    }
    // Empty when none of the three reads matches.
    return text;
}

// Text comes back as it is and a number becomes its decimal text, so an integer 42 reads "42" and
// a boolean true reads "1"; any other kind is absent.
std::optional<std::string> decodedValue(const AXValue* value) {
    if (!value) {
        return std::nullopt;
    }
    if (const std::string* text = value->asText()) {
        return *text;
    }
    return value->isNumber() ? std::optional(numberText(*value)) : std::nullopt;
}

std::optional<double> decodedNumber(const AXValue* value) {
    return value ? value->asDouble() : std::nullopt;
}

// Goes through a double and then UntrustedNumeric::toInt, so a float 3.0 gives 3 and a NaN gives
// nothing.
std::optional<std::int64_t> decodedInteger(const AXValue* value) {
    const std::optional<double> number = decodedNumber(value);
    return number ? UntrustedNumeric::toInt(*number) : std::nullopt;
}

// Only a boolean object counts; a number 0 or 1 does not, unlike in isEnabled.
std::optional<bool> decodedBoolean(const AXValue* value) {
    return value && value->asBoolean() ? std::optional(*value->asBoolean()) : std::nullopt;
}

// All or nothing: one member that is not text makes the whole list absent, while an empty array
// gives an empty list.
std::optional<std::vector<std::string>> decodedTexts(const AXValue* value) {
    const std::vector<AXValue>* items = value ? value->asArray() : nullptr;
    if (!items) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(items->size());
    for (const AXValue& item : *items) {
        if (!item.asText()) {
            return std::nullopt;
        }
        texts.push_back(*item.asText());
    }
    return texts;
}

// Members that are not elements are left out.
std::optional<std::vector<AXElement>> decodedElements(const AXValue* value,
                                                      Platform::Accessibility& accessibility) {
    const std::vector<AXValue>* items = value ? value->asArray() : nullptr;
    if (!items) {
        return std::nullopt;
    }
    std::vector<AXElement> elements;
    elements.reserve(items->size());
    for (const AXValue& item : *items) {
        // Null handles are skipped along with non-elements, so the result can be shorter than the
        // array.
        if (const Platform::AXHandle* handle = item.asElement(); handle && !handle->isNull()) {
            elements.emplace_back(accessibility, *handle);
        }
    }
    return elements;
}

// A point or size with a non-finite member does not decode: nothing downstream can place it, and a
// NaN in a result would make the whole JSON text unwritable.
std::optional<Platform::Point> decodedPoint(const AXValue* value) {
    const Platform::Point* point = value ? value->asPoint() : nullptr;
    if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) {
        return std::nullopt;
    }
    return *point;
}

std::optional<Platform::Size> decodedSize(const AXValue* value) {
    const Platform::Size* size = value ? value->asSize() : nullptr;
    if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) {
        return std::nullopt;
    }
    return *size;
}

// Both halves must decode; a good position without a usable size gives no frame.
std::optional<Platform::Rect> decodedFrame(const AXValue* position, const AXValue* size) {
    const auto origin = decodedPoint(position);
    const auto extent = decodedSize(size);
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Platform::Rect{*origin, *extent};
}

// Fills every field but the two that tell the app's silence, which only the caller knows.
void decodeSnapshot(const std::array<const AXValue*, slotCount>& slots,
                    Platform::Accessibility& accessibility, AXElement::SnapshotAttributes& record) {
    record.role = decodedText(slots[roleSlot]);
    record.subrole = decodedText(slots[subroleSlot]);
    record.identifier = decodedText(slots[identifierSlot]);
    record.title = decodedText(slots[titleSlot]);
    record.value = decodedValue(slots[valueSlot]);
    record.frame = decodedFrame(slots[positionSlot], slots[sizeSlot]);
    // A children slot that is absent or not an array becomes an empty list; childrenSlotPresent
    // keeps the difference.
    record.children = decodedElements(slots[childrenSlot], accessibility).value_or(std::vector<AXElement>{});
    record.axDescription = decodedText(slots[descriptionSlot]);
    record.help = decodedText(slots[helpSlot]);
    record.valueDescription = decodedText(slots[valueDescriptionSlot]);
    record.placeholder = decodedText(slots[placeholderSlot]);
    // decodeURL takes an optional, so the slot pointer is copied back into one; present has
    // already dropped errors and null.
    record.url = AXElement::decodeURL(slots[urlSlot] ? std::optional(*slots[urlSlot]) : std::nullopt);
    // The value slot is decoded twice, as text above and as a number here, so a numeric value
    // fills both fields.
    record.numericValue = decodedNumber(slots[valueSlot]);
    record.minValue = decodedNumber(slots[minValueSlot]);
    record.maxValue = decodedNumber(slots[maxValueSlot]);
    record.disclosureLevel = decodedInteger(slots[disclosureLevelSlot]);
    record.isDisclosing = decodedBoolean(slots[disclosingSlot]);
    record.rowCount = decodedInteger(slots[rowCountSlot]);
    record.columnCount = decodedInteger(slots[columnCountSlot]);
    record.columnTitles = decodedTexts(slots[columnTitlesSlot]);
    // True when the children slot held any real value, even one that is not an array.
    record.childrenSlotPresent = slots[childrenSlot] != nullptr;
}

// The single reads that stand in for a batch the app refused. When the batch itself went unanswered
// (the app did not reply within the messaging timeout, or could not), the first single read that goes
// unanswered too ends them: the app is not answering, and each further read would only wait out the
// same timeout. Whatever is left counts as unreadable.
class SingleReads {
public:
    // endOnSilence_ is set only when the batch failed with cannotComplete; after any other batch
    // error every single read runs.
    SingleReads(Platform::Accessibility& accessibility, const Platform::AXHandle& raw, AXError batchError,
                const ElementTimeout* timeout = nullptr)
        : accessibility_(accessibility), raw_(raw), endOnSilence_(batchError == AXError::cannotComplete),
          timeout_(timeout) {}

    // The value; absent on any error, a null answer, or once the reads have ended.
    std::optional<AXValue> read(std::string_view attribute) {
        if (ended_) {
            return std::nullopt;
        }
        if (timeout_) {
            timeout_->renew();
        }
        AXValue value;
        const AXError error = accessibility_.copyAttributeValue(raw_, attribute, value);
        // Set on each call that reaches the platform. Once the reads have ended, no further call
        // is made and it stays true.
        lastUnanswered_ = error == AXError::cannotComplete;
        // Once set it stays set, since every later call returns at the top before reaching this
        // line.
        ended_ = endOnSilence_ && lastUnanswered_;
        if (error != AXError::success || value.isNull()) {
            return std::nullopt;
        }
        return value;
    }

    // The latest read that was made went unanswered.
    bool lastUnanswered() const { return lastUnanswered_; }

private:
    Platform::Accessibility& accessibility_;
    // Held by reference, so a SingleReads must not outlive the handle it was built with.
    const Platform::AXHandle& raw_;
    const bool endOnSilence_;
    const ElementTimeout* timeout_;
    bool ended_ = false;
    bool lastUnanswered_ = false;
};

// The batch's values when the call succeeded with exactly `count` of them.
const std::vector<AXValue>* batchOf(AXError error, const AXValue& values, std::size_t count) {
    const std::vector<AXValue>* items = values.asArray();
    // A successful call with the wrong count or a result that is not an array is treated like a
    // failure, so the caller falls back to single reads.
    return error == AXError::success && items && items->size() == count ? items : nullptr;
}

} // namespace

// Keeps a pointer to accessibility, which must outlive every AXElement built on it.
AXElement::AXElement(Platform::Accessibility& accessibility, Platform::AXHandle raw)
    : accessibility_(&accessibility), raw_(std::move(raw)) {}

AXElement AXElement::application(Platform::Accessibility& accessibility, std::int32_t pid) {
    return AXElement(accessibility, accessibility.createApplication(pid));
}

AXElement AXElement::systemWide(Platform::Accessibility& accessibility) {
    return AXElement(accessibility, accessibility.createSystemWide());
}

// Elements from different Accessibility objects never compare equal, even when their handles do.
bool AXElement::operator==(const AXElement& other) const {
    return accessibility_ == other.accessibility_ && accessibility_->equal(raw_, other.raw_);
}

// Hashes only the handle, through the same Accessibility object that operator== asks for equality.
std::size_t AXElement::hashValue() const {
    return accessibility_->hash(raw_);
}

void AXElement::setMessagingTimeout(float seconds) const {
    accessibility_->setMessagingTimeout(raw_, seconds);
}

// --- General reads -----------------------------------------------------------------------------------

std::optional<std::int32_t> AXElement::pid() const {
    // pid is used only on success; any error gives nothing.
    std::int32_t pid = 0;
    return accessibility_->getPid(raw_, pid) == AXError::success ? std::optional(pid) : std::nullopt;
}

// Discards the error; callers that need to tell cannotComplete apart use the overload with an
// error out-parameter.
std::optional<AXValue> AXElement::copyAttribute(std::string_view attribute) const {
    AXError error = AXError::success;
    return copyAttribute(attribute, error);
}

// error is always written. A successful call that answers null still returns nothing, with error
// left at success.
std::optional<AXValue> AXElement::copyAttribute(std::string_view attribute, AXError& error) const {
    AXValue value;
    error = accessibility_->copyAttributeValue(raw_, attribute, value);
    if (error != AXError::success || value.isNull()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> AXElement::stringAttribute(std::string_view attribute) const {
    return decodedText(present(copyAttribute(attribute)));
}

std::optional<double> AXElement::numberAttribute(std::string_view attribute) const {
    return decodedNumber(present(copyAttribute(attribute)));
}

std::optional<std::vector<AXElement>> AXElement::elementArrayAttribute(std::string_view attribute) const {
    return decodedElements(present(copyAttribute(attribute)), *accessibility_);
}

// The flag is true only for cannotComplete, which always comes with an absent value; a value of
// the wrong kind gives absent with the flag false.
AXElement::Reply<std::string> AXElement::stringReply(std::string_view attribute) const {
    AXError error = AXError::success;
    std::optional<std::string> text = decodedText(present(copyAttribute(attribute, error)));
    return {std::move(text), error == AXError::cannotComplete};
}

AXElement::Reply<std::vector<AXElement>> AXElement::elementArrayReply(std::string_view attribute) const {
    AXError error = AXError::success;
    std::optional<std::vector<AXElement>> elements =
        decodedElements(present(copyAttribute(attribute, error)), *accessibility_);
    return {std::move(elements), error == AXError::cannotComplete};
}

// Skips present: the value is used only if it holds a non-null element handle, so errors and other
// kinds fall out the same way.
AXElement::Reply<AXElement> AXElement::elementReply(std::string_view attribute) const {
    AXError error = AXError::success;
    const std::optional<AXValue> value = copyAttribute(attribute, error);
    const Platform::AXHandle* handle = value ? value->asElement() : nullptr;
    const bool unanswered = error == AXError::cannotComplete;
    if (!handle || handle->isNull()) {
        return {std::nullopt, unanswered};
    }
    return {AXElement(*accessibility_, *handle), unanswered};
}

// A failed query counts as not settable.
bool AXElement::isSettable(std::string_view attribute) const {
    bool settable = false;
    return accessibility_->isAttributeSettable(raw_, attribute, settable) == AXError::success && settable;
}

// copy picks which platform list call to make; a failed call, a result that is not an array, or
// any name that is not text gives an empty list.
std::vector<std::string>
AXElement::textList(AXError (Platform::Accessibility::*copy)(const Platform::AXHandle&, AXValue&)) const {
    AXValue names;
    if ((accessibility_->*copy)(raw_, names) != AXError::success) {
        return {};
    }
    return decodedTexts(present(names)).value_or(std::vector<std::string>{});
}

std::vector<std::string> AXElement::attributeNames() const {
    return textList(&Platform::Accessibility::copyAttributeNames);
}

std::vector<std::string> AXElement::parameterizedAttributeNames() const {
    return textList(&Platform::Accessibility::copyParameterizedAttributeNames);
}

std::vector<std::string> AXElement::rawActionNames() const {
    return textList(&Platform::Accessibility::copyActionNames);
}

// Each raw name goes through cleanActionName; the list keeps its length and order.
std::vector<std::string> AXElement::actions() const {
    std::vector<std::string> names = rawActionNames();
    for (std::string& name : names) {
        name = cleanActionName(name);
    }
    return names;
}

// --- Typed getters -----------------------------------------------------------------------------------

std::optional<std::string> AXElement::role() const {
    return stringAttribute(AXAttribute::role);
}
std::optional<std::string> AXElement::subrole() const {
    return stringAttribute(AXAttribute::subrole);
}
std::optional<std::string> AXElement::title() const {
    return stringAttribute(AXAttribute::title);
}
std::optional<std::string> AXElement::identifier() const {
    return stringAttribute(AXAttribute::identifier);
}
std::optional<std::string> AXElement::axDescription() const {
    return stringAttribute(AXAttribute::description);
}
std::optional<std::string> AXElement::help() const {
    return stringAttribute(AXAttribute::help);
}
std::optional<std::string> AXElement::valueDescription() const {
    return stringAttribute(AXAttribute::valueDescription);
}
std::optional<std::string> AXElement::placeholderValue() const {
    return stringAttribute(AXAttribute::placeholderValue);
}

// Text, or a number's decimal text; see decodedValue.
std::optional<std::string> AXElement::value() const {
    return decodedValue(present(copyAttribute(AXAttribute::value)));
}

std::optional<double> AXElement::numericValue() const {
    return numberAttribute(AXAttribute::value);
}

// Costs a full platform read, the same as numericValue.
bool AXElement::valueIsNumeric() const {
    return numericValue().has_value();
}

std::optional<double> AXElement::minValue() const {
    return numberAttribute(AXAttribute::minValue);
}
std::optional<double> AXElement::maxValue() const {
    return numberAttribute(AXAttribute::maxValue);
}

std::optional<std::int64_t> AXElement::disclosureLevel() const {
    return decodedInteger(present(copyAttribute(AXAttribute::disclosureLevel)));
}

std::optional<std::int64_t> AXElement::rowCount() const {
    return decodedInteger(present(copyAttribute(AXAttribute::rowCount)));
}

std::optional<std::int64_t> AXElement::columnCount() const {
    return decodedInteger(present(copyAttribute(AXAttribute::columnCount)));
}

std::optional<std::int64_t> AXElement::numberOfCharacters() const {
    // Truncated like any untrusted number: a NaN or an infinite count is no count.
    return decodedInteger(present(copyAttribute(AXAttribute::numberOfCharacters)));
}

std::optional<bool> AXElement::isDisclosing() const {
    return decodedBoolean(present(copyAttribute(AXAttribute::disclosing)));
}

// A missing, failed or non-boolean answer reads as not focused.
bool AXElement::isFocused() const {
    return decodedBoolean(present(copyAttribute(AXAttribute::focused))).value_or(false);
}

// Defaults the other way from isFocused: an unreadable flag reads as enabled, and so does a value
// that is neither boolean nor number.
bool AXElement::isEnabled() const {
    const std::optional<AXValue> value = copyAttribute(AXAttribute::enabled);
    if (!value) {
        return true;
    }
    if (const bool* flag = value->asBoolean()) {
        return *flag;
    }
    // A number reads as a boolean only when it is exactly 0 or 1.
    const std::optional<double> number = value->asDouble();
    return number && *number == 0 ? false : true;
}

bool AXElement::isValueSettable() const {
    return isSettable(AXAttribute::value);
}
bool AXElement::isDisclosingSettable() const {
    return isSettable(AXAttribute::disclosing);
}

// Only a URL object gives text; an error or a value of any other kind gives nothing.
std::optional<std::string> AXElement::url() const {
    return decodeURL(copyAttribute(AXAttribute::url));
}

std::optional<std::vector<std::string>> AXElement::columnTitles() const {
    return decodedTexts(present(copyAttribute(AXAttribute::columnTitles)));
}

// An unreadable children list and an empty one both come back empty here; childCount keeps them
// apart.
std::vector<AXElement> AXElement::children() const {
    return elementArrayAttribute(AXAttribute::children).value_or(std::vector<AXElement>{});
}

// Decodes every child element only to count them.
std::optional<std::size_t> AXElement::childCount() const {
    const auto children = elementArrayAttribute(AXAttribute::children);
    return children ? std::optional(children->size()) : std::nullopt;
}

std::vector<AXElement> AXElement::windows() const {
    return elementArrayAttribute(AXAttribute::windows).value_or(std::vector<AXElement>{});
}

std::optional<std::vector<AXElement>> AXElement::visibleRows() const {
    return elementArrayAttribute(AXAttribute::visibleRows);
}
std::optional<std::vector<AXElement>> AXElement::selectedRows() const {
    return elementArrayAttribute(AXAttribute::selectedRows);
}
std::optional<std::vector<AXElement>> AXElement::visibleCells() const {
    return elementArrayAttribute(AXAttribute::visibleCells);
}
std::optional<std::vector<AXElement>> AXElement::selectedCells() const {
    return elementArrayAttribute(AXAttribute::selectedCells);
}

// Drops the unanswered flag that elementReply reports.
std::optional<AXElement> AXElement::elementAttribute(std::string_view attribute) const {
    return elementReply(attribute).value;
}

std::optional<AXElement> AXElement::focusedElement() const {
    return elementAttribute(AXAttribute::focusedUIElement);
}
std::optional<AXElement> AXElement::parent() const {
    return elementAttribute(AXAttribute::parent);
}
std::optional<AXElement> AXElement::window() const {
    return elementAttribute(AXAttribute::window);
}

// The size is read only after the position decodes, which saves a platform call when there can be
// no frame; the fallback in snapshotAttributes follows the same rule.
std::optional<Platform::Rect> AXElement::frame() const {
    const std::optional<AXValue> position = copyAttribute(AXAttribute::position);
    if (!decodedPoint(present(position))) {
        return std::nullopt;
    }
    return decodedFrame(present(position), present(copyAttribute(AXAttribute::size)));
}

std::optional<Platform::Point> AXElement::activationPoint() const {
    return decodedPoint(present(copyAttribute(AXAttribute::activationPoint)));
}

// Skips present: only a range object counts.
std::optional<Platform::AXRange> AXElement::selectedTextRange() const {
    const std::optional<AXValue> value = copyAttribute(AXAttribute::selectedTextRange);
    return value && value->asRange() ? std::optional(*value->asRange()) : std::nullopt;
}

// Checks the children first, with one role read per child, and asks for the windows list only when
// no child is a window.
bool AXElement::hasWindow() const {
    for (const AXElement& child : children()) {
        if (child.role() == AXRole::window) {
            return true;
        }
    }
    return !windows().empty();
}

std::optional<AXElement> AXElement::elementAtPosition(float x, float y) const {
    Platform::AXHandle found;
    // A success that returns a null handle counts as nothing found.
    if (accessibility_->copyElementAtPosition(raw_, x, y, found) != AXError::success || found.isNull()) {
        return std::nullopt;
    }
    return AXElement(*accessibility_, std::move(found));
}

// --- Batched reads and liveness ----------------------------------------------------------------------

AXElement::SnapshotAttributes AXElement::snapshotAttributes(const ElementTimeout* timeout) const {
    // One batched call for all twenty attributes in slot order; the timeout is used only by the
    // single-read fallback.
    const std::vector<std::string>& names = batchNames();
    AXValue values;
    const AXError error =
        accessibility_->copyMultipleAttributeValues(raw_, names, Platform::AXCopyOptions::none, values);
    // One record for both ways, returned in place.
    SnapshotAttributes record;
    // All null to start, so any slot the fallback leaves unread decodes as absent.
    std::array<const AXValue*, slotCount> slots{};
    if (const std::vector<AXValue>* batch = batchOf(error, values, slotCount)) {
        for (std::size_t index = 0; index < slotCount; ++index) {
            slots[index] = present((*batch)[index]);
        }
        decodeSnapshot(slots, *accessibility_, record);
        // Read from the raw batch entry, because present has already turned an error into a null
        // pointer; on this path unanswered keeps its default.
        record.childrenUnanswered = (*batch)[childrenSlot].asError() == AXError::cannotComplete;
        return record;
    }
    // One read per attribute, children first; the size only when the position gave a point, as the
    // frame getter does, and the value once for both of its fields.
    SingleReads reads(*accessibility_, raw_, error, timeout);
    std::array<std::optional<AXValue>, slotCount> singles;
    // Children come first, so if the app is silent after an unanswered batch the reads end after
    // this one call and every other slot stays absent.
    singles[childrenSlot] = reads.read(AXAttribute::children);
    record.childrenUnanswered = reads.lastUnanswered();
    // Unanswered as a whole only when both the batch and the children read went unanswered;
    // silence on children after another batch error sets childrenUnanswered alone.
    record.unanswered = record.childrenUnanswered && error == AXError::cannotComplete;
    for (std::size_t index = 0; index < slotCount; ++index) {
        // Position comes before size in slot order, so its single read is done by the time size is
        // reached.
        if (index == childrenSlot || (index == sizeSlot && !decodedPoint(present(singles[positionSlot])))) {
            continue;
        }
        // names[index] is the slot's attribute, since batchNames follows slot order.
        singles[index] = reads.read(names[index]);
    }
    for (std::size_t index = 0; index < slotCount; ++index) {
        slots[index] = present(singles[index]);
    }
    decodeSnapshot(slots, *accessibility_, record);
    return record;
}

// The same batch-then-singles pattern as snapshotAttributes, over three attributes and without the
// unanswered flags.
AXElement::SignatureAttributes AXElement::signatureAttributes(const ElementTimeout* timeout) const {
    const std::vector<std::string>& names = signatureNames();
    AXValue values;
    const AXError error =
        accessibility_->copyMultipleAttributeValues(raw_, names, Platform::AXCopyOptions::none, values);
    if (const std::vector<AXValue>* batch = batchOf(error, values, names.size())) {
        return SignatureAttributes{
            decodedText(present((*batch)[0])),
            decodedValue(present((*batch)[1])),
            decodedElements(present((*batch)[2]), *accessibility_).value_or(std::vector<AXElement>{}),
        };
    }
    // After an unanswered batch, an unanswered role read ends the reads, so value comes back
    // absent and children empty.
    SingleReads reads(*accessibility_, raw_, error, timeout);
    // Braced initialisation reads in order: role, value, children.
    return SignatureAttributes{
        decodedText(present(reads.read(AXAttribute::role))),
        decodedValue(present(reads.read(AXAttribute::value))),
        decodedElements(present(reads.read(AXAttribute::children)), *accessibility_)
            .value_or(std::vector<AXElement>{}),
    };
}

// Lists the attributes the element reports, reads them all, and keeps only those whose value is a
// boolean object; numbers are not counted.
std::map<std::string, bool> AXElement::booleanAttributes() const {
    const std::vector<std::string> names = attributeNames();
    std::map<std::string, bool> flags;
    // No names means no batch call at all.
    if (names.empty()) {
        return flags;
    }
    AXValue values;
    const AXError error =
        accessibility_->copyMultipleAttributeValues(raw_, names, Platform::AXCopyOptions::none, values);
    if (const std::vector<AXValue>* batch = batchOf(error, values, names.size())) {
        for (std::size_t index = 0; index < names.size(); ++index) {
            if (const bool* flag = (*batch)[index].asBoolean()) {
                flags[names[index]] = *flag;
            }
        }
        return flags;
    }
    // No timeout is passed here, unlike in the two other fallbacks.
    SingleReads reads(*accessibility_, raw_, error);
    for (const std::string& name : names) {
        if (const std::optional<AXValue> value = reads.read(name); value && value->asBoolean()) {
            flags[name] = *value->asBoolean();
        }
    }
    return flags;
}

// Any answer but invalidUIElement counts as alive, cannotComplete and other errors included.
bool AXElement::isAlive() const {
    AXValue role;
    return accessibility_->copyAttributeValue(raw_, AXAttribute::role, role) != AXError::invalidUIElement;
}

// Four outcomes from one role read: dead, unanswered, ready for non-empty role text, and hollow
// for the rest, such as empty text or another error.
AXElement::Readiness AXElement::readiness() const {
    AXValue role;
    const AXError error = accessibility_->copyAttributeValue(raw_, AXAttribute::role, role);
    if (error == AXError::invalidUIElement) {
        return Readiness::dead;
    }
    if (error == AXError::cannotComplete) {
        return Readiness::unanswered;
    }
    if (error == AXError::success && role.asText() && !role.asText()->empty()) {
        return Readiness::ready;
    }
    return Readiness::hollow;
}

// --- Writes and actions ------------------------------------------------------------------------------

bool AXElement::setAttribute(std::string_view attribute, const AXValue& value) const {
    // Reports only the platform's result; nothing is read back after the write.
    return accessibility_->setAttributeValue(raw_, attribute, value) == AXError::success;
}

bool AXElement::setValueIfSettable(const AXValue& value) const {
    // Asks isSettable first, so a value attribute that cannot be set costs one query and no write.
    return isValueSettable() && setAttribute(AXAttribute::value, value);
}

bool AXElement::setValue(const std::string& text) const {
    return setValueIfSettable(AXValue::ofText(text));
}

bool AXElement::setValue(double number) const {
    // Written as a float object, even for a whole number.
    return setValueIfSettable(AXValue::ofFloat(number));
}

bool AXElement::setSelectedText(const std::string& text) const {
    return setAttribute(AXAttribute::selectedText, AXValue::ofText(text));
}

bool AXElement::setSelectedRange(Platform::AXRange range) const {
    return setAttribute(AXAttribute::selectedTextRange, AXValue::ofRange(range));
}

bool AXElement::setPosition(Platform::Point point) const {
    return setAttribute(AXAttribute::position, AXValue::ofPoint(point));
}

bool AXElement::setSize(Platform::Size size) const {
    return setAttribute(AXAttribute::size, AXValue::ofSize(size));
}

bool AXElement::setFocused() const {
    // Only sets focus to true; nothing here clears it.
    return setAttribute(AXAttribute::focused, AXValue::ofBoolean(true));
}

bool AXElement::setMinimized(bool minimized) const {
    return setAttribute(AXAttribute::minimized, AXValue::ofBoolean(minimized));
}

bool AXElement::setDisclosing(bool disclosing) const {
    return setAttribute(AXAttribute::disclosing, AXValue::ofBoolean(disclosing));
}

bool AXElement::perform(std::string_view action) const {
    return accessibility_->performAction(raw_, action) == AXError::success;
}

bool AXElement::raise() const {
    return perform(AXAction::raise);
}

// The same list the batched snapshot read asks for, in slot order.
const std::vector<std::string>& AXElement::snapshotAttributeNames() {
    return batchNames();
}

// --- Static ------------------------------------------------------------------------------------------

std::string AXElement::cleanActionName(std::string_view name) {
    // A name on a single line comes back unchanged, without trimming.
    if (!Text::containsLineBreak(name)) {
        return std::string(name);
    }
    std::vector<std::string_view> pieces = Text::splitAtLineBreaks(name);
    // Empty pieces are dropped, so blank lines and doubled breaks add no extra spaces.
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    std::string joined;
    // A custom action keeps only its first piece, less the prefix, so "Name:Copy\nother" gives
    // "Copy"; other names join their lines with single spaces, so "Move\nup" gives "Move up".
    if (name.starts_with(customActionPrefix) && !pieces.empty()) {
        joined = pieces.front().substr(customActionPrefix.size());
    } else {
        for (const std::string_view piece : pieces) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += piece;
        }
    }
    // Spaces and tabs at both ends are trimmed only on this path, after joining.
    return std::string(Text::trimmedSpacesAndTabs(joined));
}

std::optional<std::string> AXElement::decodeURL(const std::optional<AXValue>& value) {
    // Only a URL object gives text, so an empty optional, an error or any other kind needs no
    // separate check.
    const std::string* url = value ? value->asURL() : nullptr;
    return url ? std::optional(*url) : std::nullopt;
}

} // namespace kestrio
