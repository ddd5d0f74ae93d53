/*
 * Runs each device open on a thread of its own and passes the outcome back through a shared Job,
 * whose mutex orders the two sides. Start queues a job, Take polls for its outcome without waiting
 * for the open, and Abandon marks it so that whichever side comes second closes the port. Threads
 * stay in jobs_ until Reap or the destructor joins them.
 */
#include "session/port/port_opening.h"

#include <algorithm>
#include <mutex>

#include "seams/settings_store.h"

namespace vex {

uint32_t ConnectBoundFromSettings(SettingsStore& settings) {
    const std::optional<int32_t> seconds = settings.ReadInteger(kConnectTimeoutSetting);
    if (!seconds || *seconds <= 0) return kDefaultConnectTimeoutSeconds * 1000u;
    // The cap of an hour keeps the product within 32 bits: 7200 is cut to 3600 and gives 3600000
    // ms.
    return static_cast<uint32_t>(std::min(*seconds, 3600)) * 1000u;
}

struct PortOpening::Job {
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    OpenedPort result;
};

PortOpening::~PortOpening() {
    Abandon();
    if (!jobs_.empty()) device_.CancelWaits();
    for (auto& [job, thread] : jobs_) thread.join();
}

void PortOpening::Start(const std::string& port, const LineSettings& settings) {
    Abandon();
    Reap();
    auto job = std::make_shared<Job>();
    current_ = job;
    jobs_.emplace_back(job, std::thread([this, job, port, settings] {
                           OpenedPort opened = OpenOnDevice(device_, port, settings);
                           // Locked only after the open, so Take and Abandon never wait out a slow
                           // connect. As done and abandoned change under the same lock, an
                           // abandoned port is closed by one side alone.
                           std::lock_guard<std::mutex> guard(job->mutex);
                           job->done = true;
                           if (job->abandoned && opened.Ok())
                               device_.Close(opened.handle);
                           else
                               job->result = std::move(opened);
                       }));
}

std::optional<OpenedPort> PortOpening::Take() {
    if (!current_) return std::nullopt;
    std::optional<OpenedPort> out;
    {
        std::lock_guard<std::mutex> guard(current_->mutex);
        if (!current_->done) return std::nullopt;
        out = std::move(current_->result);
    }
    current_.reset();
    // current_ must be cleared first: Reap passes over the current job, and this thread would stay
    // unjoined until a later call.
    Reap();
    return out;
}

void PortOpening::Abandon() {
    if (!current_) return;
    {
        std::lock_guard<std::mutex> guard(current_->mutex);
        current_->abandoned = true;
        // Finished but never taken: its port is closed here.
        if (current_->done && current_->result.Ok()) device_.Close(current_->result.handle);
    }
    current_.reset();
}

// Joins the threads whose open has finished; each join is immediate.
void PortOpening::Reap() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        bool done;
        {
            std::lock_guard<std::mutex> guard(it->first->mutex);
            done = it->first->done;
        }
        if (done && it->first != current_) {
            it->second.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vex
