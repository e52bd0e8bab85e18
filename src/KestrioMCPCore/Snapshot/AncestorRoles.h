#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

namespace kestrio {

// The raw roles of an element's ancestors, nearest first; empty for a root. An immutable value: a
// child's list is its parent's role in front of the parent's own list, shared with it, so the lists of
// every element of a snapshot take memory linear in the snapshot however deep it nests. Copies share
// the roles; comparing and freeing walk the roles in a loop, so a list of any length needs no deep
// thread stack. Copies may be read and dropped on any threads at once. Never fails but for memory.
class AncestorRoles {
    struct Link;

public:
    // Reads the roles nearest first.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;

        Iterator() = default;
        reference operator*() const;
        pointer operator->() const { return &**this; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        friend class AncestorRoles;
        explicit Iterator(const Link* link) : link_(link) {}
        const Link* link_ = nullptr;
    };

    AncestorRoles() = default;
    // The roles as written, nearest first.
    AncestorRoles(std::initializer_list<std::string> nearestFirst);
    // `nearest` in front of `further`, which stays shared.
    AncestorRoles(std::string nearest, AncestorRoles further);

    std::size_t size() const;
    bool empty() const { return !nearest_; }
    Iterator begin() const { return Iterator(nearest_.get()); }
    Iterator end() const { return Iterator(); }

    // Same length, same roles in the same order; a shared tail is compared once, by its address.
    friend bool operator==(const AncestorRoles& a, const AncestorRoles& b);

private:
    struct Link {
        Link(std::string role, std::shared_ptr<Link> further);
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
        // Frees the further links this one held alone in a loop, not by one nested call per link.
        ~Link();

        const std::string role;
        const std::size_t size;
        // Not const only so that the last holder can take it out before it goes (see ~Link).
        std::shared_ptr<Link> further;
    };

    std::shared_ptr<Link> nearest_;
};

} // namespace kestrio
