#include "texttools/text_search.h"

#include <string.h>

#include <algorithm>
#include <array>

namespace vex {

namespace {

// A byte as a search compares it: ASCII letters in lower case, controls as
// the spaces the views show for them.
constexpr std::array<char, 256> MakeFoldTable() {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<size_t>(b)] = static_cast<char>(b < 32 ? ' ' : (b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b);
    return t;
}
constexpr std::array<char, 256> kFold = MakeFoldTable();

const char* Hit(const char* hay, size_t hayLength, std::string_view needle) {
    return static_cast<const char*>(memmem(hay, hayLength, needle.data(), needle.size()));
}

}  // namespace

TextSearch::TextSearch(const ViewText& text, std::string_view needle, ViewCell from, bool forward)
    : text_(text), forward_(forward), col_(from.col) {
    const int64_t first = text.FirstRow(), end = text.EndRow();
    start_ = end > first ? std::clamp(from.row, first, end - 1) : first;
    next_ = forward ? start_ : start_ + 1;
    // A line is at most 80 cells, none of them a control: a longer needle,
    // or one with a control byte, stands nowhere.
    const bool hopeless =
        needle.empty() || end <= first || needle.size() > static_cast<size_t>(kScreenCols) ||
        std::any_of(needle.begin(), needle.end(), [](char c) { return static_cast<uint8_t>(c) < 32; });
    if (hopeless) {
        done_ = true;
        return;
    }
    needle_.reserve(needle.size());
    for (char c : needle) needle_ += kFold[static_cast<uint8_t>(c)];
}

bool TextSearch::Allowed(int64_t row, int col) const {
    if (row != start_) return true;
    // The start row: past from's column on the way out, up to it when the
    // search comes round to it again.
    if (forward_) return wrapped_ ? col <= col_ : col > col_;
    return wrapped_ ? col >= col_ : col < col_;
}

void TextSearch::Finish(std::optional<ViewCell> found) {
    found_ = found;
    done_ = true;
    folded_.clear();
    folded_.shrink_to_fit();
    starts_.clear();
    starts_.shrink_to_fit();
}

std::optional<ViewCell> TextSearch::SearchRows(int64_t a, int64_t b) {
    folded_.clear();
    starts_.clear();
    text_.ForEachRowText(a, b, [this](int64_t, std::string_view chars) {
        starts_.push_back(static_cast<uint32_t>(folded_.size()));
        for (char c : chars) folded_ += kFold[static_cast<uint8_t>(c)];
        // Trailing blanks are no part of the line.
        const size_t kept = folded_.find_last_not_of(' ');
        folded_.resize(kept == std::string::npos || kept < starts_.back() ? starts_.back() : kept + 1);
        folded_ += '\n';
    });
    const char* base = folded_.data();
    if (forward_) {
        // One search through the whole run; the rows are told apart by
        // their starts, and no match crosses a '\n'.
        size_t row = 0;
        for (size_t at = 0; at < folded_.size();) {
            const char* hit = Hit(base + at, folded_.size() - at, needle_);
            if (!hit) break;
            const size_t o = static_cast<size_t>(hit - base);
            while (row + 1 < starts_.size() && starts_[row + 1] <= o) ++row;
            const int col = static_cast<int>(o - starts_[row]) + 1;
            if (Allowed(a + static_cast<int64_t>(row), col)) return ViewCell{col, a + static_cast<int64_t>(row)};
            at = o + 1;
        }
        return std::nullopt;
    }
    // Backward: the rows last to first, the last allowed match of each.
    for (size_t row = starts_.size(); row-- > 0;) {
        const size_t from = starts_[row], to = (row + 1 < starts_.size() ? starts_[row + 1] : folded_.size()) - 1;
        std::optional<ViewCell> pick;
        for (size_t at = from; at < to;) {
            const char* hit = Hit(base + at, to - at, needle_);
            if (!hit) break;
            const size_t o = static_cast<size_t>(hit - base);
            const int col = static_cast<int>(o - from) + 1;
            if (Allowed(a + static_cast<int64_t>(row), col)) pick = ViewCell{col, a + static_cast<int64_t>(row)};
            at = o + 1;
        }
        if (pick) return pick;
    }
    return std::nullopt;
}

bool TextSearch::Step(int64_t rows) {
    int64_t budget = std::max<int64_t>(rows, 1);
    while (!done_ && budget > 0) {
        const int64_t first = text_.FirstRow(), end = text_.EndRow();
        int64_t a, b;
        if (forward_) {
            a = std::max(next_, first);
            const int64_t stop = wrapped_ ? std::min(start_ + 1, end) : end;
            if (a >= stop) {
                if (wrapped_) break;
                wrapped_ = true;
                next_ = first;
                continue;
            }
            b = a + std::min(budget, stop - a);
            next_ = b;
        } else {
            b = std::min(next_, end);
            const int64_t stop = wrapped_ ? std::max(start_, first) : first;
            if (b <= stop) {
                if (wrapped_) break;
                wrapped_ = true;
                next_ = end;
                continue;
            }
            a = b - std::min(budget, b - stop);
            next_ = a;
        }
        budget -= b - a;
        rowsRead_ += b - a;
        if (const std::optional<ViewCell> m = SearchRows(a, b)) Finish(m);
    }
    if (!done_ && budget > 0) Finish(std::nullopt);
    return done_;
}

}  // namespace vex
