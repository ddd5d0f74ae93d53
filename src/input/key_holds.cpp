#include "input/key_holds.h"

namespace vex {

bool KeyHolds::IsPairPress(const KeyEvent& press) const {
    if (!held_ || !(IdOf(press) == IdOf(heldRelease_))) return false;
    return press.autoRepeat || (press.timestamp != 0 && press.timestamp == heldRelease_.timestamp);
}

KeyEvents KeyHolds::Take(const KeyEvent& e, uint32_t now) {
    KeyEvents out;
    if (!e.release && IsPairPress(e)) {
        held_ = false;
        KeyEvent repeat = e;
        repeat.autoRepeat = true;
        out.Add(repeat);
        return out;
    }
    // Whatever comes after a held-back release, other than its pair's press,
    // shows that release was the last one; it acts first, as it came first.
    if (held_) Release(out);
    if (e.release) {
        // Even one Qt flagged waits for its press: should that never come,
        // it was the last release after all.
        held_ = true;
        heldRelease_ = e;
        heldSince_ = now;
        return out;
    }
    KeyEvent press = e;
    press.autoRepeat = e.autoRepeat || IsDown(e);
    if (!press.autoRepeat) MarkDown(IdOf(e), e.modifiers);
    out.Add(press);
    return out;
}

KeyEvents KeyHolds::Settle(uint32_t now) {
    KeyEvents out;
    if (held_ && now - heldSince_ >= kReleaseSettleMs) Release(out);
    return out;
}

int32_t KeyHolds::MsToSettle(uint32_t now) const {
    if (!held_) return -1;
    const uint32_t waited = now - heldSince_;
    return waited >= kReleaseSettleMs ? 1 : static_cast<int32_t>(kReleaseSettleMs - waited);
}

bool KeyHolds::IsDown(const KeyEvent& e) const {
    const KeyId id = IdOf(e);
    for (int i = 0; i < downCount_; ++i)
        if (down_[static_cast<size_t>(i)] == id) return true;
    return false;
}

void KeyHolds::MarkDown(KeyId id, Qt::KeyboardModifiers modifiers) {
    if (downCount_ == static_cast<int>(down_.size())) MarkUp(down_[0]);
    down_[static_cast<size_t>(downCount_)] = id;
    downModifiers_[static_cast<size_t>(downCount_++)] = modifiers;
}

bool KeyHolds::MarkUp(KeyId id, Qt::KeyboardModifiers* pressed) {
    int kept = 0;
    bool found = false;
    for (int i = 0; i < downCount_; ++i) {
        const auto at = static_cast<size_t>(i);
        if (down_[at] == id) {
            if (pressed && !found) *pressed = downModifiers_[at];
            found = true;
            continue;
        }
        down_[static_cast<size_t>(kept)] = down_[at];
        downModifiers_[static_cast<size_t>(kept++)] = downModifiers_[at];
    }
    downCount_ = kept;
    return found;
}

void KeyHolds::Release(KeyEvents& out) {
    held_ = false;
    // Alt as it was at the press; Shift stays the release's, which picks a
    // function key's sequence. A release whose press was never seen here (it
    // went down in another window) runs no Alt command: none was chosen here.
    Qt::KeyboardModifiers pressed;
    const bool seen = MarkUp(IdOf(heldRelease_), &pressed);
    heldRelease_.modifiers &= ~Qt::KeyboardModifiers(Qt::AltModifier);
    if (seen) heldRelease_.modifiers |= pressed & Qt::AltModifier;
    out.Add(heldRelease_);
}

}  // namespace vex
