/*
 * Extracts, selects and searches the text of numbered view lines. LineText gives the blank-trimmed
 * form that snapshots and selections are built on, and selected bytes then pass through the
 * charset to UTF-8. The snapshot overload of SelectedText wraps its lines as a ViewText, so both
 * views share one selection routine, while FindText hands its work to TextSearch.
 */
#include "texttools/select_text.h"

#include <algorithm>

#include "base/code_pages.h"
#include "texttools/text_search.h"

namespace vex {

namespace {

// Encodes one 16-bit unit on its own, in at most three bytes: 0x20AC becomes E2 82 AC.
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

// True for equal cells too, so a one-cell selection is not swapped.
bool Before(ViewCell a, ViewCell b) { return a.row < b.row || (a.row == b.row && a.col <= b.col); }

char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

std::string LineText(ViewRow row) {
    std::string line(row.chars);
    for (char& c : line)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
    // everything.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

ViewLines SelectViewLines(const ScreenTextGrid& grid) {
    ViewLines lines;
    for (int r = 1; r <= kScreenRows; ++r)
        lines[static_cast<size_t>(r - 1)] =
            LineText({{reinterpret_cast<const char*>(grid.Row(r)), kScreenCols}, nullptr});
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

std::string SelectedText(const ViewText& text, ViewCell a, ViewCell b, uint8_t charset) {
    if (!Before(a, b)) std::swap(a, b);
    const int64_t first = text.FirstRow(), last = text.EndRow() - 1;
    // std::clamp needs its low bound not above its high one, so an empty view returns first.
    if (last < first) return {};
    a.row = std::clamp(a.row, first, last);
    b.row = std::clamp(b.row, first, last);
    std::string out;
    for (int64_t r = a.row; r <= b.row; ++r) {
        const std::string line = LineText(text.Row(r));
        // Only the first and last rows are cut by column. If a starts at column 5 of "abc", from
        // is 5 and to is 3, so that row adds no characters, only its line break when more rows
        // follow.
        const int from = r == a.row ? std::max(a.col, 1) : 1;
        const int to = r == b.row ? std::min<int>(b.col, static_cast<int>(line.size())) : static_cast<int>(line.size());
        for (int c = from; c <= to; ++c)
            AppendUtf8(out, ByteToUnicode(static_cast<uint8_t>(line[static_cast<size_t>(c - 1)]), charset));
        if (r < b.row) out += '\n';
    }
    return out;
}

std::string SelectedText(const ViewLines& lines, ViewCell a, ViewCell b, uint8_t charset) {
    return SelectedText(SnapshotText(lines), a, b, charset);
}

std::string TextInCharset(std::u16string_view text, uint8_t charset) {
    std::string out;
    for (char16_t c : text) {
        // The lowest matching byte from 32 up wins, so control bytes are never produced.
        for (int b = 32; b < 256; ++b) {
            if (ByteToUnicode(static_cast<uint8_t>(b), charset) == c) {
                out += static_cast<char>(b);
                break;
            }
        }
    }
    return out;
}

std::optional<ViewCell> FindText(const ViewText& text, std::string_view needle, ViewCell from, bool forward) {
    TextSearch search(text, needle, from, forward);
    // Runs the sliced search to its end within this call.
    while (!search.Step(kSearchSliceRows)) {
    }
    return search.Found();
}

}  // namespace vex
