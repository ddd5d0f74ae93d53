#include "texttools/paste_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/code_pages.h"

namespace vex {

namespace {

constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
constexpr uint8_t kBlank = ' ';
constexpr char kUnmappable = '?';
// A file is read this much at a time.
constexpr size_t kReadSliceBytes = 1 << 16;
static_assert(kReadSliceBytes <= kMaxDevicePasteBytes);

// One code point from UTF-8 at s[i], advancing i; -1 for a byte that does
// not start a well-formed sequence (over-long forms and surrogates included),
// which then counts as one character.
int32_t NextCodePoint(std::string_view s, size_t& i) {
    const uint8_t b0 = static_cast<uint8_t>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    int32_t cp;
    int32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (s.size() - i < static_cast<size_t>(extra)) return -1;
    for (int k = 0; k < extra; ++k) {
        const uint8_t b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += extra;
    return cp;
}

// Windows-1252 keeps Latin-1 but for 0x80..0x9F, where most bytes stand for
// other characters (the euro sign, typographic quotes, ...).
char ToCp1252(int32_t cp) {
    if (cp < 0) return kUnmappable;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int b = 0x80; b <= 0x9F; ++b)
        if (Cp1252ToUnicode(static_cast<uint8_t>(b)) == cp) return static_cast<char>(b);
    return kUnmappable;
}

}  // namespace

std::string ClipboardTextBytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const int32_t cp = NextCodePoint(utf8, i);
        if (cp == 0) break;
        out += ToCp1252(cp);
    }
    return out;
}

void LineJoiner::EndLine() {
    text_ += "\r\n";
    lineOpen_ = false;
}

bool LineJoiner::Feed(std::string_view bytes) {
    if (ended_) return false;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // The text of a line up to its end, in one piece.
        const char* run = p;
        while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
        if (p > run) {
            text_.append(run, static_cast<size_t>(p - run));
            lineOpen_ = true;
            afterCr_ = false;
        }
        if (p == end) break;
        const char c = *p++;
        if (c == '\0') {
            if (lineOpen_) EndLine();
            ended_ = true;
            return false;
        }
        if (c == '\n' && afterCr_) {
            afterCr_ = false;  // the second half of a CR LF
            continue;
        }
        EndLine();
        afterCr_ = c == '\r';
    }
    return true;
}

std::string LineJoiner::Finish() {
    if (lineOpen_) EndLine();
    ended_ = true;
    if (text_.capacity() > 2 * text_.size() + 4096) text_.shrink_to_fit();
    return std::move(text_);
}

void LineJoiner::Reserve(size_t bytes) {
    // A few CR LFs more than there were line ends; the rest grows as needed.
    // Not past a size worth holding on the chance: a huge binary file ends
    // at its first NUL.
    constexpr size_t kMostReserved = size_t{256} << 20;
    text_.reserve(std::min(bytes + bytes / 16 + 2, kMostReserved));
}

std::string JoinLines(std::string_view fileBytes) {
    LineJoiner j;
    j.Reserve(fileBytes.size());
    j.Feed(fileBytes);
    return j.Finish();
}

TextFileReader::~TextFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool TextFileReader::Fail(TextFileFault fault, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    done_ = true;
    joiner_ = LineJoiner();
    load_.text.reset();
    load_.fault = fault;
    load_.error = error;
    return false;
}

bool TextFileReader::Open(const std::string& path, const FileId& avoid, bool normalise) {
    normalise_ = normalise;
    // Non-blocking: opening a FIFO for reading never waits for a writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int e = errno;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            load_.mode = st.st_mode;
            return Fail(TextFileFault::NotAFile);
        }
        return Fail(TextFileFault::CannotOpen, e);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Fail(TextFileFault::CannotRead, errno);
    load_.mode = st.st_mode;
    load_.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    device_ = S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !device_) return Fail(TextFileFault::NotAFile);
    if (avoid.Known() && load_.id == avoid) return Fail(TextFileFault::IsTheLog);
    if (!device_ && static_cast<uint64_t>(st.st_size) > kMaxPasteBytes) return Fail(TextFileFault::TooLarge);
    size_ = device_ ? 0 : static_cast<size_t>(st.st_size);
    try {
        if (size_ > 0) joiner_.Reserve(size_);
        buf_.reset(new char[kReadSliceBytes]);
    } catch (const std::bad_alloc&) {
        return Fail(TextFileFault::TooLarge);
    }
    return true;
}

bool TextFileReader::Step(size_t maxBytes) {
    if (done_) return true;
    const size_t limit = device_ ? kMaxDevicePasteBytes : kMaxPasteBytes;
    try {
        for (size_t taken = 0; taken < maxBytes;) {
            const ssize_t n = ::read(fd_, buf_.get(), std::min(kReadSliceBytes, maxBytes - taken));
            if (n < 0 && errno == EINTR) continue;
            // A device with nothing more ready has given what it has.
            if (n < 0 && device_ && (errno == EAGAIN || errno == EWOULDBLOCK)) return Finish();
            if (n < 0) return !Fail(TextFileFault::CannotRead, errno);
            if (n == 0) return Finish();
            if (read_ == 0 && buf_[0] == '\0') return !Fail(TextFileFault::StartsWithNul);
            read_ += static_cast<size_t>(n);
            taken += static_cast<size_t>(n);
            // A NUL ends the text: a binary file is not read past it.
            const bool more = joiner_.Feed({buf_.get(), static_cast<size_t>(n)});
            if (normalise_) normaliser_.Run(joiner_.Text());
            if (!more) return Finish();
            // The joined text is at most twice the bytes read (a lone LF
            // becomes CR LF); stop before it could pass the limit.
            if (read_ > limit || joiner_.Size() > kMaxPasteBytes - 2 * kReadSliceBytes)
                return !Fail(TextFileFault::TooLarge);
        }
    } catch (const std::bad_alloc&) {
        return !Fail(TextFileFault::TooLarge);
    }
    return false;
}

bool TextFileReader::Finish() {
    if (read_ == 0) return !Fail(TextFileFault::Empty);
    ::close(fd_);
    fd_ = -1;
    done_ = true;
    load_.text = joiner_.Finish();
    if (normalise_) load_.tabs = normaliser_.Finish(*load_.text);
    return true;
}

TextFileLoad TextFileReader::Take() {
    TextFileLoad out;
    out.text = std::move(load_.text);
    out.fault = load_.fault;
    out.error = load_.error;
    out.mode = load_.mode;
    out.id = load_.id;
    out.tabs = load_.tabs;
    load_.text.reset();
    return out;
}

TextFileLoad ReadTextFile(const std::string& path, const FileId& avoid) {
    TextFileReader reader;
    if (reader.Open(path, avoid))
        while (!reader.Step(SIZE_MAX)) {
        }
    return reader.Take();
}

std::string TextFileFaultText(const TextFileLoad& load) {
    switch (load.fault) {
        case TextFileFault::None: return "has nothing to paste";
        case TextFileFault::CannotOpen: return std::string("cannot be opened: ") + std::strerror(load.error);
        case TextFileFault::NotAFile:
            if (S_ISDIR(load.mode)) return "is a folder, not a text file";
            if (S_ISFIFO(load.mode)) return "is a pipe (FIFO), not a text file";
            if (S_ISSOCK(load.mode)) return "is a socket, not a text file";
            return "is not a plain file";
        case TextFileFault::IsTheLog: return "is the output log being written";
        case TextFileFault::TooLarge:
            return S_ISCHR(load.mode) ? "gives more than " + std::to_string(kMaxDevicePasteBytes >> 20) + " MiB"
                                      : "is too large to paste (2 GiB at most)";
        case TextFileFault::Empty: return "is empty";
        case TextFileFault::StartsWithNul: return "starts with a NUL byte (a binary file?)";
        case TextFileFault::CannotRead: return std::string("cannot be read: ") + std::strerror(load.error);
    }
    return {};
}

std::optional<std::string> LoadTextFile(const std::string& path) { return ReadTextFile(path).text; }

void PasteNormaliser::Run(std::string& text) {
    // One pass, writing behind the reader: w never passes r. keep is the end
    // of what is written without its trailing blanks, which stay in the text
    // until a later byte decides about them.
    size_t w = w_;
    size_t keep = keep_;
    bool afterCr = afterCr_;  // the last byte read was a CR, or an LF it absorbed
    const size_t n = text.size();
    for (size_t r = w_; r < n; ++r) {
        uint8_t b = static_cast<uint8_t>(text[r]);
        if (b > kBlank) {
            // The bulk of any text: kept as it is.
            text[w++] = static_cast<char>(b);
            keep = w;
            afterCr = false;
            continue;
        }
        if (b == kLf) {
            if (afterCr) continue;  // CR LF, CR LF LF ...: the CR alone stays
            b = kCr;                // it ends a line, but absorbs no LF itself
        } else {
            afterCr = b == kCr;
            tabs_ += b == '\t';
            if (b < 32 && b != kCr) continue;
        }
        if (b == kBlank) {
            text[w++] = static_cast<char>(b);
            continue;
        }
        if (b == kCr) w = keep;  // the blanks before a line end go
        text[w++] = static_cast<char>(b);
        keep = w;
    }
    text.resize(w);
    w_ = w;
    keep_ = keep;
    afterCr_ = afterCr;
}

int32_t PasteNormaliser::Finish(std::string& text) {
    Run(text);
    text.resize(keep_);
    const int32_t tabs = tabs_;
    *this = PasteNormaliser();
    return tabs;
}

void NormalisePaste(std::string& text) {
    PasteNormaliser n;
    n.Finish(text);
}

}  // namespace vex
