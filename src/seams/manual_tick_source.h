// A tick counter that moves only when told to; optionally advances by a fixed
// step on every read, which lets a caller run a time budget out. The replay
// tool steps it one pump interval per tick so a replay is the same anywhere;
// tests use it to cross the counter's wrap.
#pragma once

#include <cstdint>

#include "seams/tick_source.h"

namespace vex {

class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(uint32_t start = 0) : now_(start) {}
    uint32_t GetTickCount() override {
        uint32_t t = now_;
        now_ += step_;
        return t;
    }
    void Set(uint32_t t) { now_ = t; }
    void Advance(uint32_t ms) { now_ += ms; }
    void SetStepPerRead(uint32_t ms) { step_ = ms; }
    uint32_t Now() const { return now_; }

private:
    uint32_t now_;
    uint32_t step_ = 0;
};

}  // namespace vex
