/*
 * Runs AI jobs on one detached thread. submit queues a job under the mutex, worker_loop takes it,
 * runs it with the lock released and sends the result by channel. The queue and flags live in a
 * block owned jointly by the AiWorker and the thread, so either may go first. Stopping sets the
 * cancel flag for the running request, then closes the queue.
 */
#include "ai/worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ai/analysis.h"
#include "common/check.h"

namespace tessaron::ai {

// `mutex` guards jobs, closed and finished; the two atomics are used without it. `changed` signals
// both ways, new work or closing to the thread and its end to stop_and_wait.
struct AiWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<AiJob> jobs;
    bool closed = false;    // no more jobs: the thread ends after its current one
    bool finished = false;  // the thread has ended
    std::atomic<uint32_t> pending{0};
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

namespace {

void worker_loop(const std::shared_ptr<AiWorker::Shared>& shared, AiWorker::Options options,
                 const Sender<AiResult>& results, const ConsoleOut& console) {
    // Must precede create, which receives these settings.
    options.chat.cancel = shared->cancel;
    auto client = HttpClient::create(options.chat);
    if (!client) return;
    for (;;) {
        AiJob job;
        {
            std::unique_lock lock(shared->mutex);
            // The predicate covers spurious wake-ups and jobs queued before the thread began to
            // wait.
            shared->changed.wait(lock, [&] { return shared->closed || !shared->jobs.empty(); });
            if (shared->closed) return;
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        AiResult result;
        // A fresh copy per job, so that one job's path never labels the next job's lines.
        ConsoleOut job_console = console;
        try {
            if (const auto* analyze = std::get_if<AnalyzeJob>(&job)) {
                job_console.path = analyze->path;
                result = run_analysis(**client, *analyze, job_console);
            } else {
                const auto& pick = std::get<BestPickJob>(job);
                if (!pick.paths.empty()) job_console.path = pick.paths.front();
                result = run_best_pick(**client, pick, job_console, options.loader);
            }
        } catch (const std::exception& e) {
            // An internal failure (already reported) costs this job, not the worker.
            result.payload = payload::Error{e.what()};
        }
        // Lowered before the send, so a frame that receives this result no longer sees its job
        // counted.
        shared->pending.fetch_sub(1);
        results.send(std::move(result));
        if (options.wake) options.wake();
    }
}

}  // namespace

std::unique_ptr<AiWorker> AiWorker::start(Options options) {
    std::unique_ptr<AiWorker> worker(new AiWorker());
    worker->shared_ = std::make_shared<Shared>();
    auto [console_tx, console_rx] = make_channel<ConsoleMessage>();
    auto [results_tx, results_rx] = make_channel<AiResult>();
    worker->console_rx_ = std::move(console_rx);
    worker->results_rx_ = std::move(results_rx);
    std::thread([shared = worker->shared_, options = std::move(options), results = std::move(results_tx),
                 console_tx = std::move(console_tx)]() mutable {
        // Copies `wake` before the next line moves the options away.
        const ConsoleOut console{std::move(console_tx), options.wake};
        worker_loop(shared, std::move(options), results, console);
        // Taking the mutex keeps the notification from falling between a waiter's check of
        // `finished` and its sleep.
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->changed.notify_all();
    }).detach();
    return worker;
}

// A zero limit asks for the stop without waiting for the thread.
AiWorker::~AiWorker() { stop_and_wait(std::chrono::milliseconds{0}); }

void AiWorker::submit(AiJob job) {
    // Counted before it is queued: otherwise the worker could finish first and take the unsigned
    // count below zero.
    shared_->pending.fetch_add(1);
    std::lock_guard lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
    shared_->changed.notify_all();
}

uint32_t AiWorker::pending_jobs() const { return shared_->pending.load(); }

bool AiWorker::stop_and_wait(std::chrono::milliseconds limit) {
    shared_->cancel->store(true);
    std::unique_lock lock(shared_->mutex);
    shared_->closed = true;
    // Dropped jobs get no result and stay counted in pending_jobs.
    shared_->jobs.clear();
    shared_->changed.notify_all();
    // False when the limit passes before the thread has ended.
    return shared_->changed.wait_for(lock, limit, [&] { return shared_->finished; });
}

}  // namespace tessaron::ai
