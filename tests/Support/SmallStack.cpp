/*
 * Runs a function on a new thread with a stack of the given size and waits for it to finish. Any
 * exception the body throws is captured on that thread and rethrown in the caller.
 */
#include "Support/SmallStack.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace kestrio::TestSupport {

namespace {

struct Run {
    // Held by reference, which stays valid because runOnSmallStack joins the thread before
    // returning.
    const std::function<void()>& body;
    std::exception_ptr failure;
};

void* runBody(void* argument) {
    Run& run = *static_cast<Run*>(argument);
    // Catches everything so that no exception leaves the thread's start routine.
    try {
        run.body();
    } catch (...) {
        run.failure = std::current_exception();
    }
    return nullptr;
}

void check(int error, const char* call) {
    if (error != 0) {
        throw std::runtime_error(std::string(call) + " failed: " + std::to_string(error));
    }
}

} // namespace

void runOnSmallStack(const std::function<void()>& body, std::size_t stackBytes) {
    pthread_attr_t attributes;
    check(pthread_attr_init(&attributes), "pthread_attr_init");
    Run run{body, nullptr};
    pthread_t thread{};
    // If setting the size fails, the thread is never created and this error is reported instead.
    int error = pthread_attr_setstacksize(&attributes, stackBytes);
    if (error == 0) {
        error = pthread_create(&thread, &attributes, runBody, &run);
    }
    // Destroyed before any check can throw, so the attributes are released on both paths.
    pthread_attr_destroy(&attributes);
    check(error, "starting the small-stack thread");
    check(pthread_join(thread, nullptr), "pthread_join");
    // The failure is read only after the join, when the thread has finished writing it.
    if (run.failure) {
        std::rethrow_exception(run.failure);
    }
}

} // namespace kestrio::TestSupport
