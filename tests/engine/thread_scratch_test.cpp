#include "core/thread_scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/parallel.h"

namespace {

struct counted {
    static std::atomic<int> live;
    counted() { ++live; }
    ~counted() { --live; }
    int uses = 0;
};
std::atomic<int> counted::live{0};

// A thread's scratch lasts from its first use to the thread's end, and is its own.
TEST(ThreadScratch, OnePerThreadFreedWhenTheThreadEnds) {
    counted& here = thread_scratch<counted>();
    const int live_before = counted::live;
    counted* first = nullptr;
    counted* again = nullptr;
    std::thread other([&] {
        first = &thread_scratch<counted>();
        ++first->uses;
        again = &thread_scratch<counted>();
    });
    other.join();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, &here);
    EXPECT_EQ(counted::live, live_before);
    EXPECT_EQ(&thread_scratch<counted>(), &here);
}

// What the workers of a pipeline made is gone with the pipeline.
TEST(ThreadScratch, WorkersLeaveNothingBehind) {
    const int live_before = counted::live;
    {
        ordered_pipeline<int> pipeline([](int&&) {}, 4);
        for (int i = 0; i < 200; ++i)
            pipeline.submit([] { return ++thread_scratch<counted>().uses; });
        pipeline.finish();
    }
    EXPECT_EQ(counted::live, live_before);
}

}  // namespace
