/*
 * Runs the blocks of one queue one at a time, either on a worker thread or on the threads of
 * `sync` and `runHereIfIdle` callers. One deque holds both async blocks and the tickets of waiting
 * `sync` callers, and `busy_` marks that someone holds the turn. For a ticket, the worker runs
 * nothing: it hands the turn over by setting the ticket's `granted`. A thread-local chain of marks
 * records which queues the current thread holds, so a nested `sync` on the same queue runs at once
 * instead of waiting on itself.
 */
#include "HostKit/SerialQueue.h"

namespace kestrio {

// Per thread: null while the thread runs no block of any queue.
thread_local const SerialQueue::HeldMark* SerialQueue::innermostMark_ = nullptr;

SerialQueue::HeldMark::HeldMark(const SerialQueue* queue) : queue(queue), outer(innermostMark_) {
    innermostMark_ = this;
}

SerialQueue::HeldMark::~HeldMark() {
    innermostMark_ = outer;
}

// `worker_` is declared after the mutex, the condition variable and the flags, so they exist
// before the thread starts in `run`.
SerialQueue::SerialQueue() : worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the worker's wait predicate sees it. The worker leaves only once
        // the deque is empty and no turn is held, so the join waits for every queued block.
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(Item{std::move(work), nullptr});
    }
    changed_.notify_all();
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Wakes to take an item only when no one holds the turn, or to stop once nothing is left.
        changed_.wait(lock,
                      [&] { return (!items_.empty() && !busy_) || (stopping_ && items_.empty() && !busy_); });
        // Reached only when stopping with nothing queued.
        if (items_.empty()) {
            return;
        }
        Item item = std::move(items_.front());
        items_.pop_front();
        // Set before the lock is dropped, so `takeIdleTurn` refuses while this item runs. For a
        // ticket, it stays set until the caller's `releaseTurn`.
        busy_ = true;
        if (item.ticket != nullptr) {
            // The sync caller runs its block on its own thread and gives the turn back.
            item.ticket->granted = true;
            changed_.notify_all();
            continue;
        }
        // Unlocked while the block runs, so other threads can queue work meanwhile.
        lock.unlock();
        {
            // Lets a `sync` inside the block see that this thread already holds the turn.
            const HeldMark mark(this);
            item.work();
        }
        item.work = nullptr; // what the block captured goes before the next block runs
        lock.lock();
        busy_ = false;
    }
}

void SerialQueue::acquireTurn() {
    std::unique_lock lock(mutex_);
    if (takeIdleTurn()) {
        return;
    }
    // The ticket lives in this frame. The worker writes it only under the mutex, and this call
    // returns only after that write.
    Ticket ticket;
    items_.push_back(Item{nullptr, &ticket});
    changed_.notify_all();
    changed_.wait(lock, [&] { return ticket.granted; });
}

bool SerialQueue::tryAcquireTurn() {
    std::lock_guard lock(mutex_);
    return takeIdleTurn();
}

bool SerialQueue::takeIdleTurn() {
    // Taking an idle turn while items wait would jump ahead of them and break FIFO order.
    if (!items_.empty() || busy_) {
        return false;
    }
    busy_ = true;
    return true;
}

void SerialQueue::releaseTurn() {
    // Notified under the lock: once the turn is free the queue may be destroyed by another thread.
    std::lock_guard lock(mutex_);
    busy_ = false;
    // Wakes the worker only when it has an item to take or a stop to finish.
    if (!items_.empty() || stopping_) {
        changed_.notify_all();
    }
}

bool SerialQueue::heldByThisThread() const {
    // Searches the whole chain, so in A → sync B → sync A the outer mark of A is still found.
    for (const HeldMark* mark = innermostMark_; mark != nullptr; mark = mark->outer) {
        if (mark->queue == this) {
            return true;
        }
    }
    return false;
}

SerialQueue::Turn::Turn(SerialQueue& queue)
    : Turn(queue, !queue.heldByThisThread() && (queue.acquireTurn(), true)) {}

SerialQueue::Turn::Turn(SerialQueue& queue, bool acquired)
    : queue_(queue), acquired_(acquired), mark_(&queue) {}

SerialQueue::Turn::~Turn() {
    // Nested Turns release nothing; the outermost one frees the turn.
    if (acquired_) {
        queue_.releaseTurn();
    }
}

} // namespace kestrio
