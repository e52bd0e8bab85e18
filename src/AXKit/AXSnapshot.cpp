#include "AXKit/AXSnapshot.h"

#include "AXKit/ElementTimeout.h"
#include "Platform/AXNames.h"

#include <memory_resource>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrio::AXSnapshot {

namespace {

// One element whose own reads are done and whose children are being walked. The walk keeps these on
// an explicit stack so that a pathologically deep app cannot exhaust the thread's stack.
struct SnapshotFrame {
    std::string ref;
    AXElement::SnapshotAttributes attributes;
    std::vector<std::string> actions;
    bool settable = false;
    std::int64_t depth = 0;
    std::size_t nextChild = 0;
    std::vector<ElementNode> children;
};

// Fills a fresh frame in place: frames are large (every attribute of the batched read), so they are
// read straight into the walk's stack rather than moved onto it. The reads are bound by the deadline.
void readElement(SnapshotFrame& frame, const AXElement& element, std::int64_t depth, std::int64_t maxDepth,
                 const RefFor& refFor, const Platform::Deadline& deadline) {
    frame.ref = refFor(element);
    frame.depth = depth;
    {
        const ElementTimeout timeout(element, deadline);
        frame.attributes = element.snapshotAttributes(&timeout);
        frame.actions = element.actions();
        frame.settable =
            frame.attributes.value.has_value() && element.isSettable(Platform::AXAttribute::value);
    }
    if (depth < maxDepth) {
        frame.children.reserve(frame.attributes.children.size());
    }
}

ElementNode freeze(SnapshotFrame&& frame) {
    AXElement::SnapshotAttributes& a = frame.attributes;
    return ElementNode(std::move(frame.ref),
                       a.role ? std::move(*a.role) : std::string(Platform::AXRole::unknown),
                       std::move(a.subrole), std::move(a.identifier), std::move(a.title), std::move(a.value),
                       a.frame, std::move(frame.actions), frame.settable, std::move(frame.children));
}

// 64-bit FNV-1a with a final avalanche. Texts are fed with their length first, so no two splits of
// the same characters feed the same bytes.
class SignatureHasher {
public:
    void feedWord(std::uint64_t word) {
        for (int shift = 0; shift < 64; shift += 8) {
            feedByte(static_cast<unsigned char>(word >> shift));
        }
    }
    void feedText(const std::optional<std::string>& text) {
        const std::string_view bytes = text ? std::string_view(*text) : std::string_view();
        feedWord(bytes.size());
        for (const char c : bytes) {
            feedByte(static_cast<unsigned char>(c));
        }
    }
    std::int64_t finish() const {
        std::uint64_t h = state_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<std::int64_t>(h);
    }

private:
    void feedByte(unsigned char byte) {
        state_ ^= byte;
        state_ *= 0x100000001b3ULL;
    }

    std::uint64_t state_ = 0xcbf29ce484222325ULL;
};

struct SignatureFrame {
    std::vector<AXElement> children;
    std::size_t nextChild = 0;
    std::int64_t depth = 0;
};

std::optional<std::int64_t> signature(const AXElement& start, std::int64_t maxDepth, std::int64_t maxNodes,
                                      const Platform::Deadline& deadline, bool includeValue) {
    SignatureHasher hasher;
    std::unordered_set<AXElement> visited{start};
    std::vector<SignatureFrame> stack;
    std::int64_t nodes = 0;
    bool stopped = false;

    const auto visit = [&](const AXElement& element, std::int64_t depth) {
        // Once the node cap is reached nothing more is fed and the deadline no longer matters, so the
        // walk can end: later elements are left out, not waited for.
        if (nodes >= maxNodes) {
            return;
        }
        if (deadline.expired()) {
            stopped = true;
            return;
        }
        ++nodes;
        const AXElement::SignatureAttributes attributes = [&] {
            const ElementTimeout timeout(element, deadline);
            return element.signatureAttributes(&timeout);
        }();
        hasher.feedText(attributes.role);
        if (includeValue) {
            hasher.feedText(attributes.value);
        }
        // Fed even at the depth limit, so a child added just below the limit still shows.
        hasher.feedWord(attributes.children.size());
        if (depth < maxDepth && !attributes.children.empty()) {
            stack.push_back({std::move(attributes.children), 0, depth});
        }
    };

    visit(start, 0);
    while (!stack.empty() && !stopped && nodes < maxNodes) {
        SignatureFrame& top = stack.back();
        if (top.nextChild >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        const AXElement child = top.children[top.nextChild++];
        const std::int64_t depth = top.depth + 1;
        if (visited.insert(child).second) {
            visit(child, depth);
        }
    }
    if (stopped) {
        return std::nullopt;
    }
    return hasher.finish();
}

} // namespace

BuildResult build(const AXElement& start, std::int64_t maxDepth, const Platform::Deadline& deadline,
                  const RefFor& refFor) {
    // Walk bookkeeping lives in one arena, released at once: a set entry per element would otherwise
    // be a heap allocation and a free, churning the heap on every snapshot of a large app.
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    std::pmr::unordered_set<AXElement> visited(&arena);
    visited.insert(start);
    bool truncated = false;
    std::vector<std::string> unanswered;
    std::vector<std::string> unreadBelow;
    std::vector<SnapshotFrame> stack;
    std::optional<AXElement> next = start;
    std::int64_t nextDepth = 0;

    while (true) {
        if (next) {
            SnapshotFrame& frame = stack.emplace_back();
            readElement(frame, *next, nextDepth, maxDepth, refFor, deadline);
            next.reset();
            // An element that stopped answering is not an element whose children are gone. Only the
            // start element's silence leaves the whole walk in doubt.
            const AXElement::SnapshotAttributes& read = frame.attributes;
            if (read.unanswered) {
                unanswered.push_back(frame.ref);
            }
            if (read.childrenUnanswered) {
                unreadBelow.push_back(frame.ref);
            }
            if (stack.size() == 1) {
                truncated = read.unanswered || (maxDepth > 0 && read.childrenUnanswered);
            }
        }
        SnapshotFrame& top = stack.back();
        if (top.depth < maxDepth) {
            std::vector<AXElement>& children = top.attributes.children;
            while (top.nextChild < children.size()) {
                if (deadline.expired()) {
                    truncated = true;
                    top.nextChild = children.size();
                    break;
                }
                AXElement& child = children[top.nextChild++];
                if (visited.insert(child).second) {
                    // The frame needs each child only once: hand it over.
                    next = std::move(child);
                    nextDepth = top.depth + 1;
                    break;
                }
            }
        }
        if (next) {
            continue;
        }
        ElementNode node = freeze(std::move(stack.back()));
        stack.pop_back();
        if (stack.empty()) {
            return {std::move(node), truncated, std::move(unanswered), std::move(unreadBelow)};
        }
        stack.back().children.push_back(std::move(node));
    }
}

std::optional<std::int64_t> structuralSignature(const AXElement& start, std::int64_t maxDepth,
                                                std::int64_t maxNodes, const Platform::Deadline& deadline) {
    return signature(start, maxDepth, maxNodes, deadline, false);
}

std::optional<std::int64_t> changeSignature(const AXElement& start, std::int64_t maxDepth,
                                            std::int64_t maxNodes, const Platform::Deadline& deadline) {
    return signature(start, maxDepth, maxNodes, deadline, true);
}

} // namespace kestrio::AXSnapshot
