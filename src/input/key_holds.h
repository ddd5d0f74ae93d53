// Which keys are down, from a key's first press to its last release, so a
// held key is one press however the platform reports its auto-repeat.
//
// On X11 a held key arrives as press, (release, press) pairs, release; Qt
// flags a pair as auto-repeat only when it finds the pair's press already
// queued at the release, and sometimes it is not there yet. So every
// release is held back for a moment: the same key's press
// arriving with the release's timestamp (or flagged) marks a pair, and both
// halves are swallowed; any other event, or the moment passing, makes it the
// key's last release. A pair's two halves carry one server time, which two
// real strokes of a key never do; an event without a time (0) is never half
// of a pair.
//
// Presses of a key that is down come back flagged as auto-repeat. A key's
// last release comes out with Alt as it was at its first press: an Alt
// command is decided as its key goes down, so Alt+P runs once however the
// two keys are let go (Alt first, as xdotool does, or P first), and a key
// pressed before Alt runs none. GUI thread; time is a tick the caller
// passes in.
#pragma once

#include <array>
#include <cstdint>

#include "input/key_map.h"

namespace vex {

// How long a release waits for the press that would make it half
// of an auto-repeat pair; far longer than the gap inside a pair, far shorter
// than a stroke of a finger.
constexpr uint32_t kReleaseSettleMs = 30;

// The events to act on after one step, in order: at most a held-back release
// that turned out to be the last one, then the event itself.
struct KeyEvents {
    std::array<KeyEvent, 2> at;
    int count = 0;

    void Add(const KeyEvent& e) { at[static_cast<size_t>(count++)] = e; }
    const KeyEvent* begin() const { return at.data(); }
    const KeyEvent* end() const { return at.data() + count; }
};

class KeyHolds {
public:
    // One event from the window at tick now.
    KeyEvents Take(const KeyEvent& e, uint32_t now);
    // The held-back release, once its moment has passed by now.
    KeyEvents Settle(uint32_t now);
    // Milliseconds from now until Settle has the held-back release (at
    // least 1); -1 when nothing is held back.
    int32_t MsToSettle(uint32_t now) const;
    bool IsDown(const KeyEvent& e) const;

private:
    // A key as the platform names it: its scan code where it gives one
    // (unchanged by modifiers), else its Qt key.
    struct KeyId {
        uint32_t scanCode = 0;
        int key = 0;
        bool operator==(const KeyId& o) const { return scanCode || o.scanCode ? scanCode == o.scanCode : key == o.key; }
    };
    static KeyId IdOf(const KeyEvent& e) { return {e.nativeScanCode, e.key}; }
    bool IsPairPress(const KeyEvent& press) const;
    void MarkDown(KeyId id, Qt::KeyboardModifiers modifiers);
    // Whether the key was down; its press's modifiers then in pressed.
    bool MarkUp(KeyId id, Qt::KeyboardModifiers* pressed = nullptr);
    // The held-back release as the last one: the key is up, the event acts.
    void Release(KeyEvents& out);

    // Keys down, oldest first; a key beyond the last slot is simply not
    // known to be down, which costs nothing but the repeat flag.
    std::array<KeyId, 16> down_{};
    std::array<Qt::KeyboardModifiers, 16> downModifiers_{};  // each key's at its first press
    int downCount_ = 0;
    bool held_ = false;  // a release is held back
    KeyEvent heldRelease_;
    uint32_t heldSince_ = 0;
};

}  // namespace vex
