// The system's calendar clock behind the wall-clock seam.
#pragma once

#include <chrono>

#include "seams/wall_clock.h"

namespace vex {

class SystemWallClock final : public WallClock {
public:
    int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace vex
