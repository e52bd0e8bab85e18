#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

class ElementTimeout;

// One user-interface element of another app, read and driven through the accessibility API. Reads
// never fail: every error, null and wrongly typed answer becomes absent, false or empty, so a walk
// over a half-responsive app never stops on one bad element. Only the liveness tests look at the
// error itself, and only "invalid element" means gone.
//
// A small value: the backend and a reference-counted handle. Copies share the handle, and with it
// the messaging timeout. Two elements are equal when the backend says their handles name the same
// element, however they were obtained. The backend must outlive every element made from it.
class AXElement {
public:
    // Everything a tree walk needs of one element, read in one exchange.
    struct SnapshotAttributes {
        std::optional<std::string> role;
        std::optional<std::string> subrole;
        std::optional<std::string> identifier;
        std::optional<std::string> title;
        // A text as given; a number as its decimal text.
        std::optional<std::string> value;
        std::optional<Platform::Rect> frame;
        std::vector<AXElement> children;
        std::optional<std::string> axDescription;
        std::optional<std::string> help;
        std::optional<std::string> valueDescription;
        std::optional<std::string> placeholder;
        std::optional<std::string> url;
        std::optional<double> numericValue;
        std::optional<double> minValue;
        std::optional<double> maxValue;
        std::optional<std::int64_t> disclosureLevel;
        std::optional<bool> isDisclosing;
        std::optional<std::int64_t> rowCount;
        std::optional<std::int64_t> columnCount;
        std::optional<std::vector<std::string>> columnTitles;
        // The element answered "AXChildren" with a real value (of any kind), as opposed to an error,
        // null or no answer: an empty child list then means no children rather than unknown.
        bool childrenSlotPresent = false;
        // The app did not answer for "AXChildren" (it timed out or could not complete the read): the
        // element may well have children that `children` does not hold.
        bool childrenUnanswered = false;
        // The app answered none of the reads (the batch and then the first single read went
        // unanswered): every field is unknown rather than absent.
        bool unanswered = false;

        bool operator==(const SnapshotAttributes&) const = default;
    };

    // What a tree signature needs of one element.
    struct SignatureAttributes {
        std::optional<std::string> role;
        std::optional<std::string> value;
        std::vector<AXElement> children;

        bool operator==(const SignatureAttributes&) const = default;
    };

    // What the role read says of an element: gone ("invalid element"); unanswered (the app timed out
    // or could not complete the read, so the element may well be there); hollow (an answer without a
    // role, or with an empty or malformed one, as while the element is being built); or ready.
    enum class Readiness { dead, unanswered, hollow, ready };

    AXElement(Platform::Accessibility& accessibility, Platform::AXHandle raw);

    static AXElement application(Platform::Accessibility& accessibility, std::int32_t pid);
    static AXElement systemWide(Platform::Accessibility& accessibility);

    const Platform::AXHandle& raw() const { return raw_; }
    Platform::Accessibility& accessibility() const { return *accessibility_; }

    bool operator==(const AXElement& other) const;
    std::size_t hashValue() const;

    // Seconds to wait for the app on this handle; 0 restores the default. Never set by the wrapper
    // itself: callers set it around their reads.
    void setMessagingTimeout(float seconds) const;

    // --- General reads ---------------------------------------------------------------------------
    std::optional<std::int32_t> pid() const;
    std::optional<Platform::AXValue> copyAttribute(std::string_view attribute) const;
    std::optional<std::string> stringAttribute(std::string_view attribute) const;
    std::optional<double> numberAttribute(std::string_view attribute) const;
    std::optional<std::vector<AXElement>> elementArrayAttribute(std::string_view attribute) const;
    bool isSettable(std::string_view attribute) const;
    std::vector<std::string> attributeNames() const;
    std::vector<std::string> parameterizedAttributeNames() const;
    std::vector<std::string> rawActionNames() const;
    // The action names, each through cleanActionName.
    std::vector<std::string> actions() const;

    // --- Reads that tell silence from absence ----------------------------------------------------
    // A read the app did not answer (it timed out or could not be completed) leaves the value unknown
    // rather than absent; these say which, for callers that must not take silence for "none".
    template <typename Value> struct Reply {
        // As the read without "Reply" gives it.
        std::optional<Value> value;
        bool unanswered = false;
    };
    Reply<std::string> stringReply(std::string_view attribute) const;
    Reply<std::vector<AXElement>> elementArrayReply(std::string_view attribute) const;
    Reply<AXElement> elementReply(std::string_view attribute) const;

    // --- Typed getters (one read each) -----------------------------------------------------------
    std::optional<std::string> role() const;
    std::optional<std::string> subrole() const;
    std::optional<std::string> title() const;
    std::optional<std::string> identifier() const;
    std::optional<std::string> axDescription() const;
    std::optional<std::string> help() const;
    std::optional<std::string> valueDescription() const;
    std::optional<std::string> placeholderValue() const;
    std::optional<std::string> value() const;
    std::optional<double> numericValue() const;
    bool valueIsNumeric() const;
    std::optional<double> minValue() const;
    std::optional<double> maxValue() const;
    std::optional<std::int64_t> disclosureLevel() const;
    std::optional<std::int64_t> rowCount() const;
    std::optional<std::int64_t> columnCount() const;
    std::optional<std::int64_t> numberOfCharacters() const;
    std::optional<bool> isDisclosing() const;
    // False unless the element says it holds the focus.
    bool isFocused() const;
    // True unless the element says it is disabled.
    bool isEnabled() const;
    bool isValueSettable() const;
    bool isDisclosingSettable() const;
    std::optional<std::string> url() const;
    std::optional<std::vector<std::string>> columnTitles() const;
    std::vector<AXElement> children() const;
    std::optional<std::size_t> childCount() const;
    std::vector<AXElement> windows() const;
    std::optional<std::vector<AXElement>> visibleRows() const;
    std::optional<std::vector<AXElement>> selectedRows() const;
    std::optional<std::vector<AXElement>> visibleCells() const;
    std::optional<std::vector<AXElement>> selectedCells() const;
    std::optional<AXElement> focusedElement() const;
    std::optional<AXElement> parent() const;
    std::optional<AXElement> window() const;
    // "AXPosition" and "AXSize" together; the size is not asked for when the position failed.
    std::optional<Platform::Rect> frame() const;
    std::optional<Platform::Point> activationPoint() const;
    std::optional<Platform::AXRange> selectedTextRange() const;
    // A child with the role "AXWindow" (looked for in order, stopping at the first), or any window.
    bool hasWindow() const;
    std::optional<AXElement> elementAtPosition(float x, float y) const;

    // --- Batched reads and liveness --------------------------------------------------------------
    // The three batched reads go attribute by attribute when the batch is refused or comes back
    // malformed; both ways give the same record for the same answers. A batch the app left
    // unanswered (a timeout) is followed by single reads only until one of them goes unanswered too,
    // so an app that stopped answering costs two timeouts per read here, not one per attribute. Made
    // under an ElementTimeout bound by a deadline (`timeout`), each single read gets what is left of
    // the deadline by then rather than what the batch was given.
    //
    // One batched read of the 20 walk attributes.
    SnapshotAttributes snapshotAttributes(const ElementTimeout* timeout = nullptr) const;
    SignatureAttributes signatureAttributes(const ElementTimeout* timeout = nullptr) const;
    // Every attribute whose value is a real boolean (numbers 0 and 1 do not count).
    std::map<std::string, bool> booleanAttributes() const;
    // False only when the element is gone (its role read answers "invalid element").
    bool isAlive() const;
    Readiness readiness() const;

    // --- Writes and actions: true exactly when the final call succeeded --------------------------
    // Writes only when the value is settable.
    bool setValue(const std::string& text) const;
    bool setValue(double number) const;
    bool setSelectedText(const std::string& text) const;
    bool setSelectedRange(Platform::AXRange range) const;
    bool setPosition(Platform::Point point) const;
    bool setSize(Platform::Size size) const;
    bool setFocused() const;
    bool setMinimized(bool minimized) const;
    bool setDisclosing(bool disclosing) const;
    bool perform(std::string_view action) const;
    bool raise() const;

    // The 20 attributes of the batched read, in slot order.
    static const std::vector<std::string>& snapshotAttributeNames();

    // Custom actions come as multi-line descriptions ("Name:…", then target and selector lines);
    // this makes one line of them. Names without a line break come back unchanged.
    static std::string cleanActionName(std::string_view name);
    // The absolute string of a URL value; nothing for any other value, a text included.
    static std::optional<std::string> decodeURL(const std::optional<Platform::AXValue>& value);

private:
    // copyAttribute, with the error the backend answered (success when it gave a value or null).
    std::optional<Platform::AXValue> copyAttribute(std::string_view attribute,
                                                   Platform::AXError& error) const;
    std::optional<AXElement> elementAttribute(std::string_view attribute) const;
    std::vector<std::string>
        textList(Platform::AXError (Platform::Accessibility::*copy)(const Platform::AXHandle&,
                                                                    Platform::AXValue&)) const;
    bool setAttribute(std::string_view attribute, const Platform::AXValue& value) const;
    bool setValueIfSettable(const Platform::AXValue& value) const;

    Platform::Accessibility* accessibility_;
    Platform::AXHandle raw_;
};

} // namespace kestrio

template <> struct std::hash<kestrio::AXElement> {
    std::size_t operator()(const kestrio::AXElement& element) const { return element.hashValue(); }
};
