// The bell as the user hears it. OutputChar calls Beep() on the GUI thread for
// every BEL; the tone plays on a worker thread that owns the audio device, so
// Beep() only records the request and returns.
//
// Coalescing: at most one request waits while a tone plays. A Beep() while a
// tone is playing (or while one is already waiting) leaves exactly one tone
// waiting, with the latest frequency and duration; so a burst of BELs gives
// the tone that is playing plus at most one more, never seconds of sound.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "seams/beeper.h"

namespace vex {

// Plays one tone and returns when it is over (or skipped). Called only from
// the bell's worker thread.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    virtual void Play(int frequencyHz, int durationMs) = 0;
};

// The system's audio output (ALSA "default"), or a silent player when the
// program was built without ALSA. A missing or busy device skips the tone.
std::unique_ptr<TonePlayer> MakeSystemTonePlayer();

class AudioBeeper final : public Beeper {
public:
    AudioBeeper();
    // The player is owned by the beeper and used only on its worker thread.
    explicit AudioBeeper(std::unique_ptr<TonePlayer> player);
    // Stops the worker: a waiting tone is dropped, a playing one is finished.
    ~AudioBeeper() override;
    AudioBeeper(const AudioBeeper&) = delete;
    AudioBeeper& operator=(const AudioBeeper&) = delete;

    void Beep(int frequencyHz, int durationMs) override;

    // Longest tone a single request may ask for, so that no caller can hold
    // the device for long.
    static constexpr int kMaxDurationMs = 1000;

private:
    void Run();

    std::unique_ptr<TonePlayer> player_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    int pendingHz_ = 0;
    int pendingMs_ = 0;
    bool stop_ = false;
    std::thread worker_;  // started by the first Beep()
};

}  // namespace vex
