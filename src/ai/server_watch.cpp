/*
 * Polls the server from the caller's loop without blocking it. Each step first drains the finished
 * reports, then hands a due probe to the launcher, whose answer comes back through the channel to
 * a later step. The generation number ties a report to the state it was asked under, and a refresh
 * raises it.
 */
#include "ai/server_watch.h"

#include <thread>
#include <utility>

namespace tessaron::ai {

namespace {

void probe_on_a_thread(const OllamaEndpoint& endpoint, bool list_models, uint64_t generation,
                       Sender<ProbeReport> reports, std::function<void()> wake) {
    // Everything is captured by value: the detached thread may outlive the ServerWatch that
    // started it.
    std::thread([endpoint, list_models, generation, reports = std::move(reports), wake = std::move(wake)] {
        ProbeReport report{generation, probe_ollama(endpoint.probe()), false, {}};
        if (report.active && list_models) {
            report.listed = true;
            report.models = fetch_models(endpoint.list());
        }
        // Sent before the wake, so that the woken frame finds the report.
        reports.send(std::move(report));
        if (wake) wake();
    }).detach();
}

}  // namespace

ServerWatch::ServerWatch(OllamaEndpoint endpoint, AiClock::time_point now, std::function<void()> wake,
                         Launcher launcher)
    : endpoint_(std::move(endpoint)), wake_(std::move(wake)), launcher_(std::move(launcher)),
      last_probe_(now - PROBE_BACKDATE) {
    if (!launcher_) {
        // Captures a copy of the callback, not `this`. A launcher passed in by the caller is not
        // given `wake`.
        launcher_ = [wake = wake_](const OllamaEndpoint& e, bool list, uint64_t gen, Sender<ProbeReport> tx) {
            probe_on_a_thread(e, list, gen, std::move(tx), wake);
        };
    }
    auto [tx, rx] = make_channel<ProbeReport>();
    report_tx_ = std::move(tx);
    report_rx_ = std::move(rx);
}

ServerWatch::Step ServerWatch::step(AiClock::time_point now) {
    Step step;
    for (auto r = report_rx_.try_recv(); r.status == RecvStatus::Value; r = report_rx_.try_recv()) {
        ProbeReport& report = *r.value;
        // in_flight_ stays as it is here, since a probe of the current generation may be running.
        if (report.generation != generation_) continue;  // from before a refresh
        in_flight_ = false;
        status_ = report.active ? AiStatus::Active : AiStatus::Inactive;
        last_probe_ = now;
        step.probed = true;
        // If forget_models ran during a probe that was not asked to list, `listed` is false and
        // the next probe fetches the list.
        if (report.active && !models_loaded_ && report.listed) {
            step.models = std::move(report.models);
            models_loaded_ = true;
        }
    }
    if (!in_flight_ && now - last_probe_ > PROBE_INTERVAL) {
        in_flight_ = true;
        launcher_(endpoint_, !models_loaded_, generation_, report_tx_);
    }
    return step;
}

void ServerWatch::refresh(AiClock::time_point now) {
    status_ = AiStatus::Checking;
    models_loaded_ = false;
    last_probe_ = now - PROBE_BACKDATE;
    in_flight_ = false;
    ++generation_;
}

}  // namespace tessaron::ai
