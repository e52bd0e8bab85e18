#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace kestrio {

// Work run one block at a time, in the order it was handed in (FIFO), whether it was handed in with
// `async`, `sync` or `runHereIfIdle`. Blocks handed in with `async` run on the queue's own thread; the
// others run on the caller's thread once their turn comes, so a queue with nothing pending costs no
// thread switch.
// Blocks must not throw. Any thread may use a queue.
class SerialQueue {
public:
    SerialQueue();
    // Runs every block still queued, then stops the queue's thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);

    // Runs `work` after every block handed in before it and returns its result. Called from inside a
    // block of this queue (at any depth), it runs `work` at once: the caller already holds the queue's
    // turn, and waiting for it would never end.
    template <typename Work> std::invoke_result_t<Work&> sync(Work&& work) {
        const Turn turn(*this);
        return work();
    }

    // Runs `work` on the calling thread at once when nothing runs and nothing waits, and answers
    // whether it did; otherwise leaves it to the caller. Blocks handed in meanwhile run after it.
    template <typename Work> bool runHereIfIdle(Work&& work) {
        if (!tryAcquireTurn()) {
            return false;
        }
        const Turn turn(*this, true);
        work();
        return true;
    }

private:
    struct Ticket {
        bool granted = false;
    };
    struct Item {
        std::function<void()> work; // empty for a sync caller's ticket
        Ticket* ticket = nullptr;
    };
    // Notes, for as long as it lives, that the current thread runs a block of `queue`. The marks of one
    // thread form a chain through its stack, innermost first.
    struct HeldMark {
        explicit HeldMark(const SerialQueue* queue);
        ~HeldMark();
        HeldMark(const HeldMark&) = delete;
        HeldMark& operator=(const HeldMark&) = delete;

        const SerialQueue* queue;
        const HeldMark* outer;
    };
    // The queue's turn for the current thread, for as long as it lives (re-entrant).
    class Turn {
    public:
        explicit Turn(SerialQueue& queue);
        // The turn `acquired` already by the caller, or held further out on this thread.
        Turn(SerialQueue& queue, bool acquired);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        SerialQueue& queue_;
        const bool acquired_;
        const HeldMark mark_;
    };

    void run();
    void acquireTurn();
    bool tryAcquireTurn();
    bool takeIdleTurn(); // under `mutex_`
    void releaseTurn();
    bool heldByThisThread() const;

    static thread_local const HeldMark* innermostMark_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool busy_ = false; // a block holds the turn
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace kestrio
