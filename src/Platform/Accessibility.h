#pragma once

#include "Platform/AXError.h"
#include "Platform/AXHandle.h"
#include "Platform/AXValue.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrio::Platform {

enum class AXCopyOptions {
    none,        // every attribute answers in its own slot, failures as error slots
    stopOnError, // the first failing attribute fails the whole call
};

// The accessibility API of the session: raw calls on element handles, each one exchange with the app
// that owns the element. Answers are untyped values and result codes; what they mean is decided by
// the callers (AXElement), not by the backends. Every call is synchronous and may block until the
// app answers or the handle's messaging timeout runs out (which answers cannotComplete). Every
// connection calls it from its own thread at the same time: a backend guards its own state (the
// simulated one under its single lock) and a slow app blocks only the thread that asked it.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this process may use the API; with `prompt`, an untrusted process also asks the person
    // at the machine for the grant (without waiting for the answer).
    virtual bool isProcessTrusted(bool prompt) = 0;

    // The element of the application process `pid` (made whether or not such a process exists).
    virtual AXHandle createApplication(std::int32_t pid) = 0;
    // The element that stands for the whole session: focus, hit-testing, the process-wide timeout.
    virtual AXHandle createSystemWide() = 0;

    // Element identity: true when both handles name the same element, however they were obtained.
    virtual bool equal(const AXHandle& a, const AXHandle& b) const = 0;
    // Equal handles hash alike.
    virtual std::size_t hash(const AXHandle& element) const = 0;

    virtual AXError copyAttributeValue(const AXHandle& element, std::string_view attribute,
                                       AXValue& value) = 0;
    // On success `values` is an array with one slot per attribute (unless the app misbehaves); with
    // AXCopyOptions::none a failing attribute holds an error value in its slot.
    virtual AXError copyMultipleAttributeValues(const AXHandle& element,
                                                std::span<const std::string> attributes,
                                                AXCopyOptions options, AXValue& values) = 0;
    virtual AXError isAttributeSettable(const AXHandle& element, std::string_view attribute,
                                        bool& settable) = 0;
    // Each answers an array of texts when the app behaves.
    virtual AXError copyAttributeNames(const AXHandle& element, AXValue& names) = 0;
    virtual AXError copyParameterizedAttributeNames(const AXHandle& element, AXValue& names) = 0;
    virtual AXError copyActionNames(const AXHandle& element, AXValue& names) = 0;

    virtual AXError setAttributeValue(const AXHandle& element, std::string_view attribute,
                                      const AXValue& value) = 0;
    virtual AXError performAction(const AXHandle& element, std::string_view action) = 0;

    // Seconds to wait for the app on this handle (shared by its copies); 0 restores the default. On
    // the system-wide element it sets the process-wide timeout of every handle that has none.
    virtual AXError setMessagingTimeout(const AXHandle& element, float seconds) = 0;
    virtual AXError getPid(const AXHandle& element, std::int32_t& pid) = 0;
    // The deepest element at a screen point: among every app's elements for the system-wide element,
    // among the app's own for any other.
    virtual AXError copyElementAtPosition(const AXHandle& element, float x, float y, AXHandle& found) = 0;
};

} // namespace kestrio::Platform
