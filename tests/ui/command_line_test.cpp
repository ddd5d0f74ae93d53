// The window program's command line.
#include <gtest/gtest.h>

#include "app/window/command_line.h"
#include "session/setup/zoom.h"

namespace vex {
namespace {

// The arguments as one text, for a failure's message.
std::string Joined(const std::vector<std::string>& args) {
    // Each argument is followed by one space, so where one ends and the next begins shows in the
    // message; an empty list gives an empty text.
    std::string what;
    for (const std::string& a : args) what += a + " ";
    return what;
}

// The action a row expects, and an error's words; true when the row's
// other fields are to be checked.
bool RunsAsExpected(const CommandLine& cl, CommandLine::Action action, const std::string& error,
                    const std::string& what) {
    // The parser's own error is printed with the arguments, so a row that was refused unexpectedly
    // shows the reason at once.
    EXPECT_EQ(cl.action, action) << what << cl.error;
    // A wrong action has already failed the row. Stopping here keeps the caller from comparing
    // fields that would only repeat that failure, and since nothing asserts, its loop goes on to
    // the next row.
    if (cl.action != action) return false;
    if (action == CommandLine::Action::Error) {
        // A search for a part, not the whole text: rows may quote only the words that matter. An
        // empty expected text is found at position 0, so it would match whatever the error says.
        EXPECT_NE(cl.error.find(error), std::string::npos) << what << ": " << cl.error;
        return false;
    }
    // Reached for each matching action but Error, not just Run. The --list-profiles row therefore
    // has its profile and port compared too, and both must be empty.
    return true;
}

// The basic options, one parse per row with nothing carried over between rows. How much is
// compared depends on the action: Run rows check each field, Error rows only that there is some
// message, Help and Version rows the action alone.
TEST(CommandLine, Table) {
    using A = CommandLine::Action;
    // The fields after the action count only in Run rows. In the others they are there to fill the
    // row: the "ttyS0" beside -V, for one, is not compared.
    struct Row {
        std::vector<std::string> args;
        A action;
        std::string connect;
        bool trace, demo;
        std::string log, paste;
        int reconnect;
    } rows[] = {
        {{}, A::Run, "", false, false, "", "", -1},
        {{"ttyUSB0:115200"}, A::Run, "ttyUSB0:115200", false, false, "", "", -1},
        {{"--trace", "/dev/ttyACM0"}, A::Run, "/dev/ttyACM0", true, false, "", "", -1},
        {{"--demo", "--log", "out.txt", "--paste=prog.bas"}, A::Run, "", false, true, "out.txt", "prog.bas", -1},
        {{"--reconnect", "ttyS0"}, A::Run, "ttyS0", false, false, "", "", 120},
        {{"--reconnect=30", "ttyS0"}, A::Run, "ttyS0", false, false, "", "", 30},
        {{"--", "-odd-name"}, A::Run, "-odd-name", false, false, "", "", -1},
        {{"--help"}, A::Help, "", false, false, "", "", -1},
        {{"ttyS0", "-V"}, A::Version, "ttyS0", false, false, "", "", -1},
        {{"--bogus"}, A::Error, "", false, false, "", "", -1},
        {{"a", "b"}, A::Error, "a", false, false, "", "", -1},
        {{"--log"}, A::Error, "", false, false, "", "", -1},
        {{"--reconnect=x"}, A::Error, "", false, false, "", "", -1},
        {{"--demo", "ttyS0"}, A::Error, "ttyS0", false, true, "", "", -1},
    };
    // The checks inside are EXPECTs, so one bad row does not hide the rows after it.
    for (const Row& r : rows) {
        std::string what;
        for (const std::string& a : r.args) what += a + " ";
        const CommandLine cl = ParseCommandLine(r.args);
        EXPECT_EQ(cl.action, r.action) << what;
        // The row's action was compared just above; here the parsed one decides, so whenever the
        // parser refuses, a message must come with it. The wording is left to the tests below.
        if (cl.action == A::Error) {
            EXPECT_FALSE(cl.error.empty()) << what;
            continue;
        }
        // Help and Version end here, before the fields that only a run has.
        if (cl.action != A::Run) continue;
        EXPECT_EQ(cl.connect, r.connect) << what;
        EXPECT_EQ(cl.trace, r.trace) << what;
        EXPECT_EQ(cl.demo, r.demo) << what;
        EXPECT_EQ(cl.log, r.log) << what;
        EXPECT_EQ(cl.paste, r.paste) << what;
        // -1 means the option was not given. A bare --reconnect gives 120 and leaves the next word
        // alone, so "--reconnect ttyS0" still has ttyS0 as its port; another number has to be
        // joined with "=", as in --reconnect=30.
        EXPECT_EQ(cl.reconnectSeconds, r.reconnect) << what;
    }
    EXPECT_NE(UsageText().find("--demo"), std::string::npos);
    // The literals on both sides of VEXLUME_VERSION are joined with it at compile time, so the
    // macro must expand to a string literal; a bare number would not compile.
    EXPECT_EQ(VersionText(), "vexlume " VEXLUME_VERSION "\n");
}

// The line options: their values, folded into the port's text as a
// suffix, and every bad value an error of its own line.
TEST(CommandLine, LineOptions) {
    // An empty connect is what marks a row as an error, so an accepted row must name its port
    // text. The choices default to Keep, letting a row state only what it changes; the {} in error
    // rows merely fill the places before the error text and are not compared.
    struct Row {
        std::vector<std::string> args;
        std::string connect;  // empty: an error
        DtrChoice dtr = DtrChoice::Keep;
        RtsChoice rts = RtsChoice::Keep;
        std::string error = {};  // part of the error text
    } rows[] = {
        {{"ttyUSB0:115200,7E1"}, "ttyUSB0:115200,7E1"},
        {{"--flow", "xonxoff", "ttyUSB0:9600"}, "ttyUSB0:9600,xonxoff"},
        {{"--flow=rtscts", "ttyUSB0"}, "ttyUSB0:38400,rtscts"},
        {{"--flow", "none", "ttyUSB0:9600"}, "ttyUSB0:9600"},
        {{"--flow", "xonxoff", "ttyUSB0:9600,7E1"}, "ttyUSB0:9600,7E1,xonxoff"},
        {{"--flow", "xonxoff", "ttyUSB0:9600,xonxoff"}, "ttyUSB0:9600,xonxoff"},
        {{"--dtr", "pulse", "--rts=off", "ttyS0"}, "ttyS0", DtrChoice::Pulse, RtsChoice::Off},
        {{"--dtr=on", "--rts", "on", "ttyS0"}, "ttyS0", DtrChoice::On, RtsChoice::On},
        {{"--dtr", "off", "ttyS0"}, "ttyS0", DtrChoice::Off},
        {{"--flow", "hardware", "ttyS0"}, "", {}, {}, "--flow takes none, rtscts or xonxoff, not 'hardware'"},
        {{"--flow", "ttyS0"}, "", {}, {}, "--flow takes"},
        {{"--flow"}, "", {}, {}, "--flow takes"},
        {{"--dtr", "pulsed", "ttyS0"}, "", {}, {}, "--dtr takes on, off or pulse, not 'pulsed'"},
        {{"--rts", "pulse", "ttyS0"}, "", {}, {}, "--rts takes on or off, not 'pulse'"},
        {{"--rts", "off"}, "", {}, {}, "--rts needs a port to apply to"},
        {{"--flow", "rtscts", "ttyS0:9600,xonxoff"}, "", {}, {}, "disagree"},
        {{":"}, "", {}, {}, "':': the port name is empty"},
        {{":115200"}, "", {}, {}, "':115200': the port name is empty"},
        {{"ttyUSB0:0"}, "", {}, {}, "'ttyUSB0:0': the baud rate \"0\" is out of range; give 50 to 12000000"},
        {{"ttyUSB0:9600,8N1,7E1"}, "", {}, {}, "'ttyUSB0:9600,8N1,7E1': two framings, \"8N1\" and \"7E1\""},
        {{"tty\x1b[2J:fast"}, "", {}, {}, "'tty\\x1B[2J:fast': the baud rate \"fast\" is not a number"},
        {{"--flow", "xonxoff", "ttyUSB0:9600,8N1, "}, "ttyUSB0:9600,8N1,xonxoff"},
    };
    for (const Row& r : rows) {
        std::string what;
        for (const std::string& a : r.args) what += a + " ";
        const CommandLine cl = ParseCommandLine(r.args);
        // The expected side picks the branch, not the parser's answer, so a line wrongly accepted
        // fails on the next check instead of slipping through as a run.
        if (r.connect.empty()) {
            // An ASSERT ends the whole test: after a wrong action the remaining rows are not
            // tried.
            ASSERT_EQ(cl.action, CommandLine::Action::Error) << what;
            // For "--flow ttyS0" the port's name is taken as the option's value, so the complaint
            // is about --flow and not about a missing port.
            EXPECT_NE(cl.error.find(r.error), std::string::npos) << what << ": " << cl.error;
            // The message quotes what was typed, so the input could break it up. The row with an
            // escape byte expects it spelled out as \x1B in the text.
            EXPECT_EQ(cl.error.find('\n'), std::string::npos) << what;
            EXPECT_FALSE(cl.errorWithUsage) << what;  // one line on standard error
            continue;
        }
        ASSERT_EQ(cl.action, CommandLine::Action::Run) << what << cl.error;
        // How the suffix is folded in: "ttyUSB0" with rtscts first gains a rate, giving
        // "ttyUSB0:38400,rtscts"; a flow control already in the text is not added twice; "none"
        // adds nothing; and the blank last field of "9600,8N1, " is dropped before ",xonxoff" goes
        // on.
        EXPECT_EQ(cl.connect, r.connect) << what;
        EXPECT_EQ(cl.dtr, r.dtr) << what;
        EXPECT_EQ(cl.rts, r.rts) << what;
    }
    // The demo board's line takes the flow control too.
    const CommandLine demo = ParseCommandLine({"--demo", "--flow", "xonxoff"});
    // Accepted without a port, where --rts alone was refused above: --demo gives the option a line
    // to apply to.
    ASSERT_EQ(demo.action, CommandLine::Action::Run);
    // With no port text to fold into, the suffix is kept by itself, its leading comma included.
    EXPECT_EQ(demo.flowSuffix, ",xonxoff");
}

// A zoom for the run; anything but 1, 2, 3 or fit is one line, no usage.
TEST(CommandLine, Zoom) {
    // No value means that --zoom was not given, which is different from each zoom that can be
    // asked for, fit included.
    struct Row {
        std::vector<std::string> args;
        std::optional<int> zoom;
    } rows[] = {
        {{"--zoom", "2", "ttyS0"}, 2},
        {{"--zoom=3"}, 3},
        {{"--zoom", "fit"}, kZoomFit},
        {{"ttyS0"}, std::nullopt},
    };
    for (const Row& r : rows) {
        const CommandLine cl = ParseCommandLine(r.args);
        EXPECT_EQ(cl.action, CommandLine::Action::Run) << r.args[0];
        EXPECT_EQ(cl.zoom, r.zoom) << r.args[0];
    }
    // The first list spells out its type because the loop cannot deduce one from nested braces
    // alone; the others then follow it. A new case put in front must carry the type instead.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--zoom", "7"}, {"--zoom", "x"}, {"--zoom=0"}, {"--zoom"}}) {
        const CommandLine cl = ParseCommandLine(bad);
        EXPECT_EQ(cl.action, CommandLine::Action::Error) << bad.back();
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // message begins with these words, not just that it holds them.
        EXPECT_EQ(cl.error.rfind("--zoom takes 1, 2, 3 or fit", 0), 0u) << cl.error;
        EXPECT_FALSE(cl.errorWithUsage);
    }
}

// The paste's overrides for one run: a window in range, delays as
// CHAR_MS[,LINE_MS] or off; anything else is one line saying what it takes.
TEST(CommandLine, PasteOverrides) {
    // Both options take their value as the next word here. The delay's two parts are 5 ms per
    // character and 250 ms per line.
    const CommandLine cl = ParseCommandLine({"--paste-window", "8", "--paste-delay", "5,250", "ttyS0"});
    EXPECT_EQ(cl.action, CommandLine::Action::Run);
    EXPECT_EQ(cl.pasteWindow, 8);
    // The delay stays as the text that was typed, comma included; it is checked while parsing but
    // not turned into numbers here.
    EXPECT_EQ(cl.pasteDelay, "5,250");
    // Values outside the range, words that are not numbers, a comma with no line delay after it,
    // and an option with no value at all.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--paste-window", "0"},
                                         {"--paste-window", "256"},
                                         {"--paste-window", "x"},
                                         {"--paste-delay", "5,"},
                                         {"--paste-delay", "-1"},
                                         {"--paste-delay", "60001"},
                                         {"--paste-delay"}}) {
        const CommandLine bad_cl = ParseCommandLine(bad);
        EXPECT_EQ(bad_cl.action, CommandLine::Action::Error) << bad.back();
        // The expected start is built from the case's first argument, so each case must give the
        // option and its value as separate words. Written as "--paste-window=0", the value would
        // become part of the words looked for.
        EXPECT_EQ(bad_cl.error.rfind(bad[0] + " takes ", 0), 0u) << bad_cl.error;
    }
}

// "@NAME" picks a profile, with or without a port of the command line's own;
// the line options apply to the profile's port, but --flow needs one given.
TEST(CommandLine, Profiles) {
    using A = CommandLine::Action;
    // Here an empty connect is a valid result, a profile without a port of its own, so the action
    // column and not an empty field tells the errors apart.
    struct Row {
        std::vector<std::string> args;
        A action;
        std::string profile, connect;
        std::string error = {};  // part of the error text
    } rows[] = {
        {{"@lab-esp32"}, A::Run, "lab-esp32", ""},
        {{"--zoom", "2", "@lab-esp32", "ttyUSB1:9600"}, A::Run, "lab-esp32", "ttyUSB1:9600"},
        {{"--dtr", "pulse", "@bench"}, A::Run, "bench", ""},
        {{"--", "@odd"}, A::Run, "", "@odd"},  // after "--" only ports
        {{"--list-profiles"}, A::ListProfiles, "", ""},
        {{"@a", "@b"}, A::Error, "", "", "more than one profile given ('@a' and '@b')"},
        {{"@"}, A::Error, "", "", "the profile name '' is empty"},
        {{"@two words"}, A::Error, "", "", "the profile name 'two words' may hold only letters, digits"},
        {{"--flow", "xonxoff", "@bench"}, A::Error, "", "", "--flow needs a port to apply to"},
    };
    for (const Row& r : rows) {
        const std::string what = Joined(r.args);
        const CommandLine cl = ParseCommandLine(r.args);
        // Skips error rows, whose words have been checked by now, and rows that already failed on
        // the action.
        if (!RunsAsExpected(cl, r.action, r.error, what)) continue;
        // The profile's name comes without its "@". After "--" the sign has no meaning, so "@odd"
        // stays whole as a port and the profile is empty.
        EXPECT_EQ(cl.profile, r.profile) << what;
        EXPECT_EQ(cl.connect, r.connect) << what;
    }
    EXPECT_NE(UsageText().find("--list-profiles"), std::string::npos);
}

// --save-listing and its options: with a board to ask, and each refusal in
// words of its own.
TEST(CommandLine, SaveListing) {
    using A = CommandLine::Action;
    // The line ends have three states: true for crlf, false for lf, and no value when
    // --listing-ends was not given.
    struct Row {
        std::vector<std::string> args;
        A action;
        std::string file, command;
        std::optional<bool> crLf;
        bool overwrite;
        std::string error = {};  // part of the error text
    } rows[] = {
        {{"--paste", "p.bas", "--save-listing", "l.bas", "ttyS0"}, A::Run, "l.bas", "", std::nullopt, false},
        {{"--save-listing=l.bas", "--list-command", "LIST 10-90", "--listing-ends", "crlf", "--overwrite", "@bench"},
         A::Run,
         "l.bas",
         "LIST 10-90",
         true,
         true},
        {{"--demo", "--save-listing", "l.bas", "--listing-ends=lf"}, A::Run, "l.bas", "", false, false},
        {{"--save-listing", "l.bas"}, A::Error, "", "", std::nullopt, false, "--save-listing needs a port"},
        {{"--save-listing"}, A::Error, "", "", std::nullopt, false, "--save-listing needs a file name"},
        {{"--list-command", "LIST", "ttyS0"},
         A::Error,
         "",
         "",
         std::nullopt,
         false,
         "--list-command goes with --save-listing"},
        {{"--save-listing", "l", "--list-command", "LIST\rRUN", "ttyS0"},
         A::Error,
         "",
         "",
         std::nullopt,
         false,
         "the list command holds a control character"},
        {{"--save-listing", "l", "--listing-ends", "cr", "ttyS0"},
         A::Error,
         "",
         "",
         std::nullopt,
         false,
         "--listing-ends takes lf or crlf, not 'cr'"},
        {{"--save-listing", "l", "--send", "xmodem:f", "ttyS0"},
         A::Error,
         "",
         "",
         std::nullopt,
         false,
         "--save-listing and a transfer cannot both be given"},
    };
    for (const Row& r : rows) {
        const std::string what = Joined(r.args);
        const CommandLine cl = ParseCommandLine(r.args);
        if (!RunsAsExpected(cl, r.action, r.error, what)) continue;
        EXPECT_EQ(cl.saveListing, r.file) << what;
        // Empty when --list-command was not given; otherwise the words as typed, inner space
        // included, as in "LIST 10-90".
        EXPECT_EQ(cl.listCommand, r.command) << what;
        // Compares the optionals themselves, so "not given" and lf do not pass for each other.
        EXPECT_EQ(cl.listingCrLf, r.crLf) << what;
        EXPECT_EQ(cl.overwrite, r.overwrite) << what;
    }
    EXPECT_NE(UsageText().find("--save-listing FILE"), std::string::npos);
}

// --send and --receive: a batch only where the protocol takes one, one
// direction, and a port; each refusal in words of its own.
TEST(CommandLine, Transfers) {
    // The error doubles as the row's kind: an empty text means accepted. It must not be null, as
    // its first character is read. The count of sends matters only in accepted rows.
    struct Row {
        std::vector<std::string> args;
        const char* error;  // a piece of the error, or empty: accepted
        size_t sends;
    } rows[] = {
        {{"--send", "zmodem:a.bin", "--send=zmodem:b.bin", "ttyS0"}, "", 2},
        {{"--send", "xmodem-1k:fw.bin", "ttyS0:115200"}, "", 1},
        {{"--send", "raw:prog.hex", "ttyS0"}, "", 1},
        {{"--receive", "ymodem:in", "--overwrite", "ttyS0"}, "", 0},
        {{"--send", "xmodem:a", "--send", "xmodem:b", "ttyS0"}, "XMODEM sends one file", 0},
        {{"--send", "ymodem:a", "--send", "zmodem:b", "ttyS0"}, "one protocol", 0},
        {{"--send", "kermit:a", "ttyS0"}, "is not PROTOCOL:PATH", 0},
        {{"--send", "zmodem:", "ttyS0"}, "needs a file or folder", 0},
        {{"--send", "zmodem:a"}, "needs a port", 0},
        {{"--receive", "raw:in", "ttyS0"}, "raw is for sending", 0},
        {{"--send", "zmodem:a", "--receive", "zmodem:in", "ttyS0"}, "cannot both", 0},
        {{"--receive", "zmodem:a", "--receive", "zmodem:b", "ttyS0"}, "given once", 0},
        {{"--send", "zmodem:a", "--demo"}, "needs a port", 0},
    };
    for (const Row& r : rows) {
        std::string what;
        for (const std::string& a : r.args) what += a + " ";
        const CommandLine cl = ParseCommandLine(r.args);
        // The first character of an empty text is the terminating zero, so accepted rows skip this
        // block.
        if (*r.error) {
            EXPECT_EQ(cl.action, CommandLine::Action::Error) << what;
            EXPECT_NE(cl.error.find(r.error), std::string::npos) << what << ": " << cl.error;
            continue;
        }
        EXPECT_EQ(cl.action, CommandLine::Action::Run) << what << ": " << cl.error;
        // Each --send adds one entry, so the two zmodem files give 2, while a line that only
        // receives gives 0.
        EXPECT_EQ(cl.send.size(), r.sends) << what;
    }
    // The table looks only at the number of sends, so the receiving side is taken apart here:
    // "ymodem:in" splits at the colon into protocol and path.
    const CommandLine cl = ParseCommandLine({"--receive", "ymodem:in", "--overwrite", "ttyS0"});
    // Must stop the test when nothing was parsed, because the checks below reach through it.
    ASSERT_TRUE(cl.receive);
    EXPECT_EQ(cl.receive->protocol, TransferProtocol::Ymodem);
    EXPECT_EQ(cl.receive->path, "in");
    // The same flag that --save-listing uses; a receive accepts it as well.
    EXPECT_TRUE(cl.overwrite);
}

}  // namespace
}  // namespace vex

namespace vex::test {
namespace {

// The line's choices for a run: the same words as the settings; a wrong word
// is one line that lists the right ones.
TEST(CommandLine, LineEndsEchoAndStamps) {
    // The values are given both ways, as a separate word and after "=". The comma in "lf,cr"
    // belongs to a single value.
    const CommandLine on = ParseCommandLine(
        {"--local-echo", "--log-timestamps", "--hex-view", "--map-out", "crlf", "--map-in=lf,cr", "ttyS0"});
    ASSERT_EQ(on.action, CommandLine::Action::Run) << on.error;
    EXPECT_TRUE(on.localEcho);
    EXPECT_TRUE(on.logTimestamps);
    EXPECT_TRUE(on.hexView);
    EXPECT_EQ(on.mapOut, EnterSends::CrLf);
    // Asserted because the next line reads through it.
    ASSERT_TRUE(on.mapIn);
    EXPECT_TRUE(on.mapIn->LoneLfReturns && on.mapIn->LoneCrFeeds);

    // The counterpart: without the options, each switch stays off and both maps stay unset, so a
    // map that was not asked for can be told from one that was.
    const CommandLine plain = ParseCommandLine({"ttyS0"});
    EXPECT_FALSE(plain.localEcho || plain.logTimestamps || plain.hexView || plain.mapOut || plain.mapIn);

    // These hold the whole message, not a part of it as in the tables above.
    struct Bad {
        std::vector<std::string> args;
        const char* error;
    } bad[] = {
        {{"--map-out", "cr lf"}, "--map-out takes cr, lf or crlf, not 'cr lf'"},
        {{"--map-out"}, "--map-out takes cr, lf or crlf, not ''"},
        {{"--map-in", "crlf"}, "--map-in takes none, lf, cr or lf,cr, not 'crlf'"},
    };
    for (const Bad& b : bad) {
        const CommandLine cl = ParseCommandLine(b.args);
        EXPECT_EQ(cl.action, CommandLine::Action::Error);
        // An exact match, so a change of wording in the parser has to be made here too. A missing
        // value is reported like a wrong one, quoted as ''.
        EXPECT_EQ(cl.error, b.error);
    }
}

}  // namespace
}  // namespace vex::test
