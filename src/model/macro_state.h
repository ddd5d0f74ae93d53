// The key macro being sent: what is left of it and the pause it waits in.
// Written by the macro engine only (texttools/macro_engine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex {

struct MacroState {
    // The macro's pieces still to go, each after its pause; a piece's bytes
    // go as one paste, the next waits until that paste has ended.
    struct Piece {
        uint32_t pauseMs = 0;
        std::string bytes;
    };
    std::vector<Piece> Pieces;
    size_t Next = 0;         // the piece to start next
    bool Running = false;    // a macro holds the keyboard, pauses included
    bool Pausing = false;    // PauseFrom is set: the pause before Pieces[Next] runs
    uint32_t PauseFrom = 0;  // when the piece before ended
};

}  // namespace vex
