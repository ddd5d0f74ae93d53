// The bell: a tone of a frequency and duration. OutputChar asks for it on BEL
// from the GUI thread; an implementation must return at once (the tone plays
// elsewhere) so a burst of BELs cannot freeze the window.
#pragma once

namespace vex {

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep(int frequencyHz, int durationMs) = 0;
};

class SilentBeeper final : public Beeper {
public:
    void Beep(int, int) override {}
};

}  // namespace vex
