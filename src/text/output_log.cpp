#include "text/output_log.h"

#include "model/terminal.h"

namespace vex {

void LogChar(Terminal& t, uint8_t ch) {
    if (!t.st.LogActive) return;
    if (!t.io.log->WriteAndFlush(ch)) {
        t.st.LogActive = false;
        t.io.log->Close();
    }
}

}  // namespace vex
