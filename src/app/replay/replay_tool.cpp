/*
 * Implements the command line: it parses the arguments, replays one input, then writes the report
 * and, if asked, a PNG. RunReplayTool drives the steps in that order and stops at the first
 * failure, turning it into an exit status of 2 for bad usage or 1 for input or output trouble. One
 * Replayer carries the state from ReplayInput to both outputs, so the report and the picture show
 * the same replay. Errors go to err, which keeps out free for the report.
 */
#include "app/replay/replay_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "app/replay/replay.h"
#include "app/replay/replay_input.h"
#include "app/replay/replay_report.h"

namespace vex {

namespace {

// None also turns trace collection off in the Replayer; only Json turns the log on.
enum class Report { None, Text, Json };

// The defaults describe a run without arguments: standard input, a text report, font size 9. An
// empty png means no picture.
struct Options {
    std::string input = "-";
    std::string png;
    Report report = Report::Text;
    int fontSize = 9;
    bool help = false;
    bool version = false;
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: vexlume-replay [FILE|-] [--report text|json|none] [--json] [--png OUT.png]\n"
                 "                      [--font-size 9|12|14]\n"
                 "Feeds the bytes of FILE (or standard input) through the terminal as if received,\n"
                 "64 KiB at a time, and reports the screen, cursor, scroll region, attributes,\n"
                 "graphics pen, replies and trace they leave.\n"
                 "  --report text   the report as text (the default)\n"
                 "  --report json   the report as one JSON object, with the output log; --json is the same\n"
                 "  --report none   no report: with --png, only the picture is made\n"
                 "  --png OUT.png   the text layer with the graphics layer over it\n"
                 "  --font-size N   cells of 8 x 12 (9, the default), 12 x 16 (12) or 10 x 18 (14)\n"
                 "  -h, --help      this text;  -V, --version  the version\n"
                 "Memory stays the same however long the input is: the report keeps the last %zu\n"
                 "trace lines, the last %zu bytes of replies, the last %zu bytes of the log and\n"
                 "the last %zu messages, and counts them all.\n"
                 "Exit status: 0 done, 1 input unreadable or output not written, 2 bad usage.\n",
                 kReplayTraceLines, kReplayReplyBytes, kReplayLogBytes, kReplayMessages);
}

// Whether every argument was understood.
bool ParseOptions(int argc, const char* const* argv, Options& o) {
    // Tracks whether a file was named, since input already holds "-" by default; a second name is
    // refused as bad usage.
    bool haveInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches no branch that takes one and ends in
        // the final else, so a lone --png is bad usage.
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            // Parsing goes on after this, so an unknown argument later still makes the whole line
            // bad usage.
            o.help = true;
        } else if (a == "-V" || a == "--version") {
            o.version = true;
        } else if (a == "--json") {
            // Shares one field with --report, so the last of them on the line wins: --json
            // --report text gives text.
            o.report = Report::Json;
        } else if (a == "--report" && hasValue) {
            const std::string v = argv[++i];
            if (v == "text")
                o.report = Report::Text;
            else if (v == "json")
                o.report = Report::Json;
            else if (v == "none")
                o.report = Report::None;
            else
                return false;
        } else if (a == "--png" && hasValue) {
            o.png = argv[++i];
        } else if (a == "--font-size" && hasValue) {
            const std::string v = argv[++i];
            if (v != "9" && v != "12" && v != "14") return false;
            // Only the three strings accepted above reach this, so stoi cannot throw.
            o.fontSize = std::stoi(v);
        } else if ((a.empty() || a[0] != '-' || a == "-") && !haveInput) {
            // A lone "-" counts as a name here although it starts with a dash; ReplayInput reads
            // it as standard input.
            o.input = a;
            haveInput = true;
        } else {
            return false;
        }
    }
    return true;
}

// The picture as PNG into path: encoded first, then written with every
// write and the close checked (a full disk fails a write or the close, not
// the encoder). A file this made and could not finish is removed; a file
// that was there (a device such as /dev/full) is left.
bool WritePicture(const QImage& picture, const std::string& path, std::string& why) {
    QByteArray png;
    QBuffer buffer(&png);
    // An encoding failure returns before path is touched, so an existing file keeps its content.
    // The reason stays empty and the caller's message ends at the name.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return false;
    bool made = true;
    // O_EXCL makes the open succeed only if this call created the file, which is what made records
    // for the cleanup below. An existing path is opened again with O_TRUNC.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        why = std::string(": ") + std::strerror(errno);
        return false;
    }
    const char* at = png.constData();
    size_t left = static_cast<size_t>(png.size());
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t k = ::write(fd, at, left);
        // Interrupted before anything was written: at and left are unchanged, so the same bytes
        // are tried again.
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // A write that takes nothing is treated as a full disk; otherwise the loop could spin
            // without progress.
            error = k < 0 ? errno : ENOSPC;
        } else {
            // A short write is not an error: after 4096 of 10000 bytes the next pass writes from
            // there with 5904 left.
            at += k;
            left -= static_cast<size_t>(k);
        }
    }
    // Closes after a failed write too, but the first error is the one reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    why = std::string(": ") + std::strerror(error);
    if (made) ::unlink(path.c_str());
    return false;
}

// Opens and replays the input; false (after one line on err) when it cannot
// be read to its end.
bool ReplayInput(const Options& o, Replayer& replayer, int stdinFd, std::FILE* err) {
    const bool fromStdin = o.input == "-";
    const std::string name = fromStdin ? "standard input" : o.input;
    int fd = stdinFd;
    // The caller passes a negative stdinFd when there was no standard input at the start. This
    // matters only if standard input is wanted; a named file ignores it.
    if (fromStdin && fd < 0) {
        std::fprintf(err, "vexlume-replay: standard input is closed; name a file or give it input\n");
        return false;
    }
    if (!fromStdin) {
        fd = ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(err, "vexlume-replay: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
    }
    const FeedEnd end = FeedFromFd(replayer, fd);
    // Only a descriptor opened here is closed; the one for standard input belongs to the caller.
    if (!fromStdin) ::close(fd);
    if (end.error == 0) return true;
    // The wording separates an input that gave nothing, such as a directory, from one that broke
    // off partway.
    if (end.bytes == 0)
        std::fprintf(err, "vexlume-replay: cannot read %s: %s\n", name.c_str(), std::strerror(end.error));
    else
        std::fprintf(err, "vexlume-replay: reading %s failed after %" PRIu64 " bytes: %s\n", name.c_str(), end.bytes,
                     std::strerror(end.error));
    return false;
}

}  // namespace

int RunReplayTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err, int stdinFd) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        PrintUsage(err);
        return 2;
    }
    // Help is tested before version, so -h wins when both are given, and neither touches the
    // input.
    if (o.help) {
        PrintUsage(out);
        return 0;
    }
    if (o.version) {
        std::fputs("vexlume-replay " VEXLUME_VERSION "\n", out);
        return 0;
    }

    // Only the work the output asks for: the text report shows the trace but
    // not the log; a picture alone needs neither.
    Replayer replayer(
        ReplayOptions{.fontSize = o.fontSize, .trace = o.report != Report::None, .log = o.report == Report::Json});
    // A read error ends the run here: the bytes already fed yield neither report nor picture.
    if (!ReplayInput(o, replayer, stdinFd, err)) return 1;

    if (o.report != Report::None) {
        const ReplayResult r = replayer.Result();
        const std::string text = o.report == Report::Json ? FormatJson(r) : FormatText(r);
        // Flushed at once because fwrite may only fill the stdio buffer; a failed output is then
        // noticed here, before any picture is written.
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            std::fprintf(err, "vexlume-replay: cannot write the report: %s\n", std::strerror(errno));
            return 1;
        }
    }
    if (!o.png.empty()) {
        std::string why;
        // The picture is composed only when a path was given. A failure here gives status 1
        // although the report has already been written.
        if (!WritePicture(replayer.Picture(), o.png, why)) {
            std::fprintf(err, "vexlume-replay: cannot write %s%s\n", o.png.c_str(), why.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace vex
