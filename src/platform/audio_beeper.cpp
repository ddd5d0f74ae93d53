#include "platform/audio_beeper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <system_error>
#include <vector>

#ifdef VEXLUME_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace vex {

namespace {

class SilentTonePlayer final : public TonePlayer {
public:
    void Play(int, int) override {}
};

#ifdef VEXLUME_HAVE_ALSA

// ALSA reports every failed open on stderr; a terminal without a sound card
// would print that on every BEL.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class AlsaTonePlayer final : public TonePlayer {
public:
    AlsaTonePlayer() { snd_lib_error_set_handler(QuietAlsaErrors); }

    void Play(int frequencyHz, int durationMs) override {
        snd_pcm_t* pcm = nullptr;
        // Non-blocking open: a device held by another program or absent
        // fails at once instead of waiting for it to become free.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyUs) >= 0) {
            MakeTone(frequencyHz, durationMs);
            WriteAll(pcm, durationMs);
        }
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }

private:
    static constexpr unsigned kRate = 48000;
    static constexpr unsigned kLatencyUs = 100000;
    static constexpr int kFadeMs = 5;  // soft edges, no clicks

    void MakeTone(int frequencyHz, int durationMs) {
        size_t frames = static_cast<size_t>(kRate) * static_cast<size_t>(durationMs) / 1000;
        size_t fade = std::min(frames / 2, static_cast<size_t>(kRate) * kFadeMs / 1000);
        samples_.resize(frames);
        const double step = 2.0 * std::numbers::pi * frequencyHz / kRate;
        for (size_t i = 0; i < frames; ++i) {
            double gain = 0.3;
            if (i < fade) gain *= static_cast<double>(i) / fade;
            if (frames - i <= fade) gain *= static_cast<double>(frames - i) / fade;
            samples_[i] = static_cast<int16_t>(gain * 32767.0 * std::sin(step * static_cast<double>(i)));
        }
    }

    // Writes the tone and waits for it to be heard, all with a deadline: a
    // device that stops taking samples ends the tone instead of the thread.
    void WriteAll(snd_pcm_t* pcm, int durationMs) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(durationMs + 500);
        size_t done = 0;
        while (done < samples_.size()) {
            if (Clock::now() >= deadline) return;
            snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples_.data() + done, samples_.size() - done);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm, 50);
                continue;
            }
            if (n < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return;
                continue;
            }
            done += static_cast<size_t>(n);
        }
        // A tone shorter than the buffer has not reached the start threshold.
        if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
        for (;;) {
            if (Clock::now() >= deadline) return;
            if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING) return;
            snd_pcm_sframes_t delay = 0;
            if (snd_pcm_delay(pcm, &delay) < 0 || delay <= 0) return;
            long ms = static_cast<long>(delay) * 1000 / static_cast<long>(kRate);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(ms, 1L, 20L)));
        }
    }

    std::vector<int16_t> samples_;
};

#endif

}  // namespace

std::unique_ptr<TonePlayer> MakeSystemTonePlayer() {
#ifdef VEXLUME_HAVE_ALSA
    return std::make_unique<AlsaTonePlayer>();
#else
    return std::make_unique<SilentTonePlayer>();
#endif
}

AudioBeeper::AudioBeeper() : AudioBeeper(MakeSystemTonePlayer()) {}

AudioBeeper::AudioBeeper(std::unique_ptr<TonePlayer> player)
    : player_(player ? std::move(player) : std::make_unique<SilentTonePlayer>()) {}

AudioBeeper::~AudioBeeper() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void AudioBeeper::Beep(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        pending_ = true;
        pendingHz_ = frequencyHz;
        pendingMs_ = std::min(durationMs, kMaxDurationMs);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread(&AudioBeeper::Run, this);
            } catch (const std::system_error&) {
                pending_ = false;  // no thread to play it: the bell stays silent
                return;
            }
        }
    }
    wake_.notify_one();
}

void AudioBeeper::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        int hz = pendingHz_;
        int ms = pendingMs_;
        pending_ = false;
        lock.unlock();
        player_->Play(hz, ms);
        lock.lock();
    }
}

}  // namespace vex
