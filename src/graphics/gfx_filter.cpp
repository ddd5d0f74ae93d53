#include "graphics/gfx_filter.h"

#include "core/terminal.h"

namespace vex {

// No graphics commands are interpreted yet: every byte passes on.
void GfxFilter(Terminal&, uint8_t ch, ShortString& out) { out.Set(ch); }

}  // namespace vex
