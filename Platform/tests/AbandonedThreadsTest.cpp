#include "Platform/AbandonedThreads.h"

#include "Platform/UniqueFd.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace quill {
namespace {

size_t countOf(const std::string& why) {
    auto reasons = abandonedThreads();
    return static_cast<size_t>(std::count(reasons.begin(), reasons.end(), why));
}

// A read on an empty pipe stands for a call that does not come back until someone answers.
TEST(AbandonedThreads, AThreadStuckInACallIsListedUntilItComesBack) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    const std::string why = "test: read of a pipe nobody writes";
    startAbandonedThread(why, [fd = readEnd.get()] {
        char byte;
        (void)::read(fd, &byte, 1);
    });
    EXPECT_EQ(countOf(why), 1u); // the caller went on while the thread waits

    ASSERT_EQ(::write(writeEnd.get(), "x", 1), 1);
    for (int i = 0; i < 500 && countOf(why) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(countOf(why), 0u);
}

TEST(AbandonedThreads, ADetachedThreadStaysListed) {
    const std::string why = "test: a detached thread";
    abandonThread(std::thread([] {}), why);
    abandonThread(std::thread(), why); // nothing to abandon
    EXPECT_EQ(countOf(why), 1u);
}

} // namespace
} // namespace quill
