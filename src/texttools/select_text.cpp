#include "texttools/select_text.h"

#include <algorithm>

#include "base/code_pages.h"

namespace vex {

namespace {

void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Before(ViewCell a, ViewCell b) { return a.row < b.row || (a.row == b.row && a.col <= b.col); }

}  // namespace

ViewLines SelectViewLines(const ScreenTextGrid& grid) {
    ViewLines lines;
    for (int r = 1; r <= kScreenRows; ++r) {
        std::string& line = lines[static_cast<size_t>(r - 1)];
        const uint8_t* row = grid.Row(r);
        line.assign(reinterpret_cast<const char*>(row), kScreenCols);
        for (char& c : line)
            if (static_cast<uint8_t>(c) < 32) c = ' ';
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
}

std::string SelectViewText(const ViewLines& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::string SelectedText(const ViewLines& lines, ViewCell a, ViewCell b, uint8_t charset) {
    if (!Before(a, b)) std::swap(a, b);
    a.row = std::clamp(a.row, 1, kScreenRows);
    b.row = std::clamp(b.row, 1, kScreenRows);
    std::string out;
    for (int r = a.row; r <= b.row; ++r) {
        const std::string& line = lines[static_cast<size_t>(r - 1)];
        const int first = r == a.row ? std::max(a.col, 1) : 1;
        const int last = r == b.row ? std::min<int>(b.col, static_cast<int>(line.size())) : static_cast<int>(line.size());
        for (int c = first; c <= last; ++c) AppendUtf8(out, ByteToUnicode(static_cast<uint8_t>(line[static_cast<size_t>(c - 1)]), charset));
        if (r < b.row) out += '\n';
    }
    return out;
}

}  // namespace vex
