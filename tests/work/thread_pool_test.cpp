/*
 * Exercises the thread pool from outside: jobs are submitted and their effects observed through
 * atomics, a channel or, in the last test, the exit code of a child process. Pools of one, two and
 * three threads are used where the number decides the outcome, and the global pool is checked for
 * its size and for not delaying program exit.
 */
#include "work/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/check.h"
#include "wait.h"
#include "common/channel.h"

namespace {

using tessaron::ThreadPool;
using worktest::wait_until;

TEST(ThreadPool, RunsEveryJobSubmittedFromManyThreadsExactlyOnce) {
    constexpr int SUBMITTERS = 4;
    constexpr int JOBS = 500;
    // One counter per job, so a lost job reads 0 and a repeated one 2. Job j of submitter s owns
    // slot s * 500 + j, which ends at 3 * 500 + 499 = 1999.
    std::vector<std::atomic<int>> runs(SUBMITTERS * JOBS);
    {
        ThreadPool pool(3);
        EXPECT_EQ(pool.size(), 3u);
        std::vector<std::thread> submitters;
        for (int s = 0; s < SUBMITTERS; ++s) {
            submitters.emplace_back([&, s] {
                for (int j = 0; j < JOBS; ++j) pool.submit([&runs, k = s * JOBS + j] { ++runs[k]; });
            });
        }
        // Every submitter has to be finished before the pool leaves scope, since they all submit
        // to it by reference.
        for (auto& t : submitters) t.join();
    }  // destroying the pool runs what is still queued, then joins
    for (size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << "job " << k;
}

TEST(ThreadPool, SizeZeroStillGetsOneThread) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.size(), 1u);
    std::atomic<bool> ran{false};
    pool.submit([&] { ran = true; });
    EXPECT_TRUE(wait_until([&] { return ran.load(); }));
}

TEST(ThreadPool, JobsRunInParallelUpToThePoolSize) {
    // Two jobs that each wait for the other can only both finish on two threads.
    ThreadPool pool(2);
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> met{0};
    for (int j = 0; j < 2; ++j) {
        pool.submit([&] {
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            // Waiting releases the mutex, which lets the other job in to raise the count. With a
            // single thread the first job would time out here and met could not reach 2.
            if (cv.wait_for(lock, worktest::HANG_LIMIT, [&] { return arrived == 2; })) ++met;
        });
    }
    EXPECT_TRUE(wait_until([&] { return met == 2; }));
}

TEST(ThreadPoolFailures, AThrowingJobLeavesItsThreadServing) {
    // One thread only: if any throw ended it, the last job would never run.
    ThreadPool pool(1);
    auto [tx, rx] = tessaron::make_channel<int>();
    pool.submit([] { tessaron::internal_failure("bad state"); });
    pool.submit([] { tessaron::check(false); });
    pool.submit([] { throw std::runtime_error("disk gone"); });
    pool.submit([] { throw 42; });
    pool.submit([s = tx] { s.send(1); });
    EXPECT_EQ(worktest::receive(rx, 1), std::vector<int>{1});
}

TEST(ThreadPoolGlobal, IsOneSharedPoolWithAThreadPerLogicalProcessor) {
    ThreadPool& pool = ThreadPool::global();
    EXPECT_EQ(&pool, &ThreadPool::global());
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of one.
    const size_t expected = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(pool.size(), expected);
    EXPECT_EQ(ThreadPool::default_size(), expected);

    auto [tx, rx] = tessaron::make_channel<int>();
    pool.submit([s = tx] { s.send(5); });
    EXPECT_EQ(worktest::receive(rx, 1), std::vector<int>{5});
}

TEST(ThreadPoolGlobalDeathTest, LeavingTheProgramDoesNotWaitForARunningJob) {
    // In this style the child runs the test binary afresh instead of continuing from a fork, so it
    // starts without threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started{false};
            ThreadPool::global().submit([&started] {
                started = true;
                // Long enough to tell: an exit that waited for this job would end with 3.
                std::this_thread::sleep_for(std::chrono::seconds(20));
                // _Exit ends the process at once with this code, skipping destructors and exit
                // handlers, so a job that got this far cannot be mistaken for a normal exit.
                std::_Exit(3);
            });
            while (!started) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
