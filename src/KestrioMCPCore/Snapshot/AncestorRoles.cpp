#include "KestrioMCPCore/Snapshot/AncestorRoles.h"

#include <atomic>
#include <utility>

namespace kestrio {

AncestorRoles::Link::Link(std::string role, std::shared_ptr<Link> further)
    : role(std::move(role)), size(further ? further->size + 1 : 1), further(std::move(further)) {}

AncestorRoles::Link::~Link() {
    // Only the last holder of a link takes its tail out; any other holder leaves it to that one.
    std::shared_ptr<Link> next = std::move(further);
    while (next && next.use_count() == 1) {
        // The count is read relaxed: see what a holder on another thread did before it let go.
        std::atomic_thread_fence(std::memory_order_acquire);
        next = std::move(next->further);
    }
}

const std::string& AncestorRoles::Iterator::operator*() const {
    return link_->role;
}

AncestorRoles::Iterator& AncestorRoles::Iterator::operator++() {
    link_ = link_->further.get();
    return *this;
}

AncestorRoles::AncestorRoles(std::initializer_list<std::string> nearestFirst) {
    for (auto role = std::rbegin(nearestFirst); role != std::rend(nearestFirst); ++role) {
        nearest_ = std::make_shared<Link>(*role, std::move(nearest_));
    }
}

AncestorRoles::AncestorRoles(std::string nearest, AncestorRoles further)
    : nearest_(std::make_shared<Link>(std::move(nearest), std::move(further.nearest_))) {}

std::size_t AncestorRoles::size() const {
    return nearest_ ? nearest_->size : 0;
}

bool operator==(const AncestorRoles& a, const AncestorRoles& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Equal lengths reach the end together, so the walk ends at the first tail both share.
    const AncestorRoles::Link* x = a.nearest_.get();
    const AncestorRoles::Link* y = b.nearest_.get();
    for (; x != y; x = x->further.get(), y = y->further.get()) {
        if (x->role != y->role) {
            return false;
        }
    }
    return true;
}

} // namespace kestrio
