#pragma once

#include <memory>

namespace kestrio::Platform {

// The state a backend keeps behind one element handle. Backends derive from it; the base only
// records which backend made the handle, so a backend can refuse handles of another.
class AXHandleBody {
public:
    explicit AXHandleBody(const void* owner) : owner_(owner) {}
    virtual ~AXHandleBody() = default;
    AXHandleBody(const AXHandleBody&) = delete;
    AXHandleBody& operator=(const AXHandleBody&) = delete;

    const void* owner() const { return owner_; }

private:
    const void* owner_;
};

// A reference-counted accessibility element handle. Copies share one body (and with it the body's
// messaging timeout). Whether two handles name the same element is the backend's answer
// (Accessibility::equal), never the identity of the bodies: two reads of one element give two bodies.
class AXHandle {
public:
    AXHandle() = default;
    explicit AXHandle(std::shared_ptr<const AXHandleBody> body) : body_(std::move(body)) {}

    const AXHandleBody* body() const { return body_.get(); }
    bool isNull() const { return body_ == nullptr; }

private:
    std::shared_ptr<const AXHandleBody> body_;
};

} // namespace kestrio::Platform
