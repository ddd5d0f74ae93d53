// The bell's worker thread. The suite name begins with "Threaded", so
// scripts/test.sh runs it under ThreadSanitizer too.
#include "platform/audio_beeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace vex {
namespace {

using namespace std::chrono_literals;

// Tones that last until the test releases them. The gate belongs to the
// test, so it outlives the beeper and its player.
class ToneGate {
public:
    struct Tone {
        int hz, ms;
    };
    void Play(int hz, int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        tones_.push_back({hz, ms});
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        ++finished_;
        changed_.notify_all();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Bounded waits, so that a fault fails the test instead of hanging it.
    bool WaitStarted(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return tones_.size() >= n; });
    }
    bool WaitFinished(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return finished_ >= n; });
    }
    std::vector<Tone> Tones() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tones_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int finished_ = 0;
    std::vector<Tone> tones_;
};

class GatedTonePlayer final : public TonePlayer {
public:
    explicit GatedTonePlayer(ToneGate& gate) : gate_(gate) {}
    void Play(int hz, int ms) override { gate_.Play(hz, ms); }

private:
    ToneGate& gate_;
};

std::unique_ptr<TonePlayer> Gated(ToneGate& gate) { return std::make_unique<GatedTonePlayer>(gate); }

// Beep() calls made on another thread, so that a Beep() that waited for the
// playing tone shows up as a timeout rather than a hung test.
bool BeepsReturnWhileToneIsHeld(AudioBeeper& beeper, int count, int hz, int ms) {
    auto calls = std::async(std::launch::async, [&] {
        for (int i = 0; i < count; ++i) beeper.Beep(hz, ms);
    });
    return calls.wait_for(5s) == std::future_status::ready;
}

TEST(ThreadedAudioBeeper, BurstWhileAToneHoldsCoalescesIntoOneMoreTone) {
    ToneGate gate;
    AudioBeeper beeper(Gated(gate));

    beeper.Beep(440, 250);
    ASSERT_TRUE(gate.WaitStarted(1));
    // The first tone is held by the player: none of these may wait for it.
    bool returned = BeepsReturnWhileToneIsHeld(beeper, 1000, 440, 250);
    gate.Release();
    ASSERT_TRUE(returned) << "Beep() waited for the tone being played";

    ASSERT_TRUE(gate.WaitFinished(2));
    // A bell after the burst has died away rings again.
    beeper.Beep(880, 100);
    ASSERT_TRUE(gate.WaitFinished(3));

    auto tones = gate.Tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].hz, 440);
    EXPECT_EQ(tones[0].ms, 250);
    EXPECT_EQ(tones[1].hz, 440);
    EXPECT_EQ(tones[2].hz, 880);
    EXPECT_EQ(tones[2].ms, 100);
}

TEST(ThreadedAudioBeeper, WaitingToneTakesTheLatestRequestAndLongOnesAreCut) {
    ToneGate gate;
    AudioBeeper beeper(Gated(gate));

    beeper.Beep(440, 250);
    ASSERT_TRUE(gate.WaitStarted(1));
    beeper.Beep(300, 50);
    beeper.Beep(0, 250);   // nothing to play: ignored
    beeper.Beep(440, -1);  // likewise
    beeper.Beep(600, 60000);
    gate.Release();
    ASSERT_TRUE(gate.WaitFinished(2));

    auto tones = gate.Tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[1].hz, 600);
    EXPECT_EQ(tones[1].ms, AudioBeeper::kMaxDurationMs);
}

TEST(ThreadedAudioBeeper, DestructionFinishesThePlayingToneAndDropsTheWaitingOne) {
    ToneGate gate;
    auto beeper = std::make_unique<AudioBeeper>(Gated(gate));

    beeper->Beep(440, 250);
    ASSERT_TRUE(gate.WaitStarted(1));
    beeper->Beep(440, 250);  // waits behind the first

    auto destroyed = std::async(std::launch::async, [&] { beeper.reset(); });
    // The destructor cannot end while the device is still in use...
    EXPECT_EQ(destroyed.wait_for(50ms), std::future_status::timeout);
    // ... and once the tone is over it ends without playing the waiting one.
    gate.Release();
    ASSERT_EQ(destroyed.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(gate.Tones().size(), 1u);
}

TEST(ThreadedAudioBeeper, NeverUsedBeeperDestroysAtOnce) {
    ToneGate gate;
    { AudioBeeper beeper(Gated(gate)); }
    EXPECT_TRUE(gate.Tones().empty());
}

// The real device, whatever this machine has: with no sound card the open
// fails at once and the tone is skipped; with one, a short tone is heard.
// Either way Play() comes back, and a beeper with queued tones shuts down.
TEST(ThreadedAudioBeeper, SystemPlayerIsSafeWithOrWithoutASoundCard) {
    MakeSystemTonePlayer()->Play(440, 20);
    AudioBeeper beeper;
    for (int i = 0; i < 100; ++i) beeper.Beep(440, 20);
}

}  // namespace
}  // namespace vex
