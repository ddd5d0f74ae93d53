#include "model/trace_line.h"

#include <cstring>

#include "model/terminal.h"

namespace vex {

void AddTraceLine(Terminal& t, std::string_view tag, std::string_view body) {
    TraceSink* sink = t.io.trace;
    if (!sink->Shown()) return;
    t.st.TraceCount = static_cast<int32_t>(static_cast<uint32_t>(t.st.TraceCount) + 1u);
    uint32_t number = static_cast<uint32_t>(t.st.TraceCount) % 1000000u;
    // Six digits, two blanks, the tag and at most a short string of body.
    char line[8 + 32 + 256];
    for (int i = 5; i >= 0; --i) {
        line[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    line[6] = ' ';
    line[7] = ' ';
    size_t n = 8;
    size_t tagLen = tag.size() < 32 ? tag.size() : 32;
    std::memcpy(line + n, tag.data(), tagLen);
    n += tagLen;
    size_t bodyLen = body.size() < 256 ? body.size() : 256;
    std::memcpy(line + n, body.data(), bodyLen);
    n += bodyLen;
    sink->AddLine(std::string_view(line, n));
}

void AddTraceSeparator(Terminal& t) {
    t.io.trace->AddLine("________________________");
    t.io.trace->AddLine("");
}

}  // namespace vex
