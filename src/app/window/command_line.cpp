/*
 * Turns the argument list into a CommandLine and holds the help and version texts.
 * ParseCommandLine walks the arguments with an Args cursor and offers them to a chain of readers
 * that answer NotMine, Taken or Failed; what the value readers leave goes to ReadPlainArgument.
 * Failed returns the record at once, its action telling an error from help, version or the profile
 * list. Rules between options wait for the last argument, since options come in any order:
 * FinishPort, FinishTransfer and FinishListing check them in that sequence, with LineOptions
 * carrying the handshake options to FinishPort.
 */
#include "app/window/command_line.h"

#include <optional>
#include <utility>

#include "serial/port_failure_hint.h"
#include "session/port/connect.h"
#include "session/setup/profiles.h"
#include "session/setup/settings.h"
#include "session/setup/zoom.h"
#include "texttools/listing_capture.h"
#include "texttools/paste_options.h"

namespace vex {

namespace {

// One of the words a line option takes; false for any other.
template <typename Choice, size_t N>
bool PickWord(const std::string& word, const std::pair<const char*, Choice> (&words)[N], Choice& out) {
    // The match is exact, case included, so "LF" is not "lf". Without a match out keeps what it
    // held.
    for (const auto& [name, choice] : words) {
        if (word == name) {
            out = choice;
            return true;
        }
    }
    return false;
}

// What the line options decide only once the whole line is read.
struct LineOptions {
    // Kept as typed so that FinishPort can quote it when it disagrees with the port's own flow
    // control.
    std::string flow;        // the word given to --flow
    // Separate from flowChoice because "--flow none" counts as given too, while None is also the
    // starting value.
    bool flowGiven = false;  // --flow, to be folded into the port's text
    LineFlow flowChoice = LineFlow::None;
    std::string last;  // the last of --flow, --dtr, --rts given
};

// The arguments one at a time; an option's value is the next argument or
// follows its '=' ("--log FILE" or "--log=FILE").
class Args {
public:
    // Holds a reference to the caller's vector, so the vector must outlive the reader.
    explicit Args(const std::vector<std::string>& args) : args_(args) {}
    bool More() const { return i_ < args_.size(); }
    // Needs More() to be true, as nothing checks the index here. The reference points into the
    // vector and stays on its argument when the cursor moves on.
    const std::string& Current() const { return args_[i_]; }
    void Advance() { ++i_; }
    // 0: the current argument is not this option; 1: its value is in out;
    // -1: the option without a value.
    int Value(const char* name, std::string& out) {
        const std::string& a = Current();
        const std::string flag = name;
        if (a == flag) {
            // The option is the last argument, so out is left untouched.
            if (i_ + 1 >= args_.size()) return -1;
            // Moves the cursor onto the value; the main loop's Advance() then steps past it. The
            // next argument is taken whatever it looks like: "--log --trace" logs into a file
            // named --trace.
            out = args_[++i_];
            return out.empty() ? -1 : 1;
        }
        // The '=' is part of the prefix, so --paste does not claim "--paste-window=8". The first
        // '=' alone splits: "--log=a=b" gives "a=b".
        if (a.rfind(flag + "=", 0) == 0) {
            out = a.substr(flag.size() + 1);
            return out.empty() ? -1 : 1;
        }
        return 0;
    }

private:
    const std::vector<std::string>& args_;
    size_t i_ = 0;
};

// How reading one argument went: not this reader's, read, or the line is
// decided (an error).
enum class Read { NotMine, Taken, Failed };

// Records the error and hands back Failed, so a reader can report and leave in one statement. The
// bool checks further down write "Fail(...), false": the comma drops the Read and returns false.
Read Fail(CommandLine& cl, std::string why, bool withUsage = true) {
    cl.action = CommandLine::Action::Error;
    cl.error = std::move(why);
    cl.errorWithUsage = withUsage;
    return Read::Failed;
}

// The log, the paste and the listing: their files, pacing and command.
Read ReadLogPasteListingOption(Args& args, CommandLine& cl) {
    std::string word;
    // 0 means another option and falls through to the next test; 1 and -1 both enter the branch,
    // where -1 becomes the error. The other readers use the same pattern.
    if (int r = args.Value("--log", cl.log)) return r < 0 ? Fail(cl, "--log needs a file name") : Read::Taken;
    if (int r = args.Value("--paste", cl.paste)) return r < 0 ? Fail(cl, "--paste needs a file name") : Read::Taken;
    if (int r = args.Value("--paste-window", word)) {
        // A missing value becomes nullopt like a bad one, so one error covers both.
        cl.pasteWindow = r > 0 ? ParsePasteWindow(word) : std::nullopt;
        if (!cl.pasteWindow)
            return Fail(cl, "--paste-window takes a number of bytes from 1 to 255, not '" + word + "'", false);
        return Read::Taken;
    }
    if (int r = args.Value("--paste-delay", cl.pasteDelay)) {
        // Parsed just to check it: cl keeps the text, not the parsed delays.
        if (r < 0 || !ParsePasteDelay(cl.pasteDelay, {}))
            return Fail(cl,
                        "--paste-delay takes CHAR_MS[,LINE_MS] (0 to 60000 each) or off, not '" + cl.pasteDelay + "'",
                        false);
        return Read::Taken;
    }
    if (int r = args.Value("--save-listing", cl.saveListing))
        return r < 0 ? Fail(cl, "--save-listing needs a file name") : Read::Taken;
    if (int r = args.Value("--list-command", cl.listCommand)) {
        if (r < 0) return Fail(cl, "--list-command needs the board's command");
        // The problem comes back as text, empty when there is none, and is used as the whole
        // message.
        if (const std::string problem = ListCommandProblem(cl.listCommand); !problem.empty())
            return Fail(cl, problem, false);
        return Read::Taken;
    }
    if (int r = args.Value("--listing-ends", word)) {
        static constexpr std::pair<const char*, bool> kWords[] = {{"lf", false}, {"crlf", true}};
        bool crLf = false;
        if (r < 0 || !PickWord(word, kWords, crLf))
            return Fail(cl, "--listing-ends takes lf or crlf, not '" + word + "'", false);
        // Stored in an optional so that "lf" (false) differs from not given; FinishListing relies
        // on that.
        cl.listingCrLf = crLf;
        return Read::Taken;
    }
    return Read::NotMine;
}

// What the screen and the line ends do: zoom, maps, views and echo.
Read ReadScreenOption(Args& args, CommandLine& cl) {
    // Bound before the Value() calls. A Value() that moves the cursor is followed by a return, so
    // the comparisons below still see the argument this reader was called for.
    const std::string& a = args.Current();
    std::string word;
    if (int r = args.Value("--zoom", word)) {
        // The parser is skipped for a missing value, and the message quotes the word only when
        // there was one.
        const std::optional<int> z = r > 0 ? ParseZoom(word) : std::nullopt;
        if (!z)
            return Fail(cl, "--zoom takes 1, 2, 3 or fit" + (r > 0 ? " (not '" + word + "')" : std::string()), false);
        cl.zoom = z;
        return Read::Taken;
    }
    if (int r = args.Value("--map-out", word)) {
        cl.mapOut = r > 0 ? ParseEnterSends(word) : std::nullopt;
        if (!cl.mapOut) return Fail(cl, "--map-out takes cr, lf or crlf, not '" + word + "'", false);
        return Read::Taken;
    }
    if (int r = args.Value("--map-in", word)) {
        cl.mapIn = r > 0 ? ParseMapIn(word) : std::nullopt;
        if (!cl.mapIn) return Fail(cl, "--map-in takes none, lf, cr or lf,cr, not '" + word + "'", false);
        return Read::Taken;
    }
    if (a == "--hex-view") {
        cl.hexView = true;
        return Read::Taken;
    }
    if (a == "--log-timestamps") {
        cl.logTimestamps = true;
        return Read::Taken;
    }
    if (a == "--local-echo") {
        cl.localEcho = true;
        return Read::Taken;
    }
    return Read::NotMine;
}

// Reconnecting, the connect bound, the transfers and the demo board.
Read ReadSessionOption(Args& args, CommandLine& cl) {
    const std::string& a = args.Current();
    std::string word;
    // The seconds can come only after an '='. "--reconnect 30" sets 120 here and leaves 30 for the
    // next round, where it is read as the port.
    if (a == "--reconnect") {
        cl.reconnectSeconds = 120;
        return Read::Taken;
    }
    if (a.rfind("--reconnect=", 0) == 0) {
        // 12 is the length of "--reconnect=".
        const std::string n = a.substr(12);
        // Up to six digits and nothing else, so std::stoi gets at most 999999 and neither throws
        // nor overflows. 0 passes and switches reconnecting off.
        if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
            return Fail(cl, "--reconnect takes a number of seconds");
        cl.reconnectSeconds = std::stoi(n);
        return Read::Taken;
    }
    if (a.rfind("--connect-timeout=", 0) == 0) {
        const std::string n = a.substr(18);
        // The order matters: std::stoi would throw on an empty or non-numeric text, and by its
        // turn one to four digits are certain. "0" and "0000" are both refused. Without the '='
        // the option is not matched here and ends up as an unknown one.
        if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) == 0)
            return Fail(cl, "--connect-timeout takes a number of seconds from 1 to 9999");
        cl.connectTimeoutSeconds = std::stoi(n);
        return Read::Taken;
    }
    if (int r = args.Value("--send", word)) {
        std::string why;
        const std::optional<TransferTarget> target = r > 0 ? ParseTransferTarget(word, &why) : std::nullopt;
        if (!target) return Fail(cl, "--send " + (r > 0 ? why : "needs PROTOCOL:FILE"), false);
        // Targets keep the order given; whether they can form one batch is decided in
        // FinishTransfer.
        cl.send.push_back(*target);
        return Read::Taken;
    }
    if (int r = args.Value("--receive", word)) {
        std::string why;
        const std::optional<TransferTarget> target = r > 0 ? ParseTransferTarget(word, &why) : std::nullopt;
        if (!target) return Fail(cl, "--receive " + (r > 0 ? why : "needs PROTOCOL:FOLDER"), false);
        // Unlike --send, a second target is an error rather than an addition, even if it repeats
        // the first.
        if (cl.receive) return Fail(cl, "--receive is given once", false);
        cl.receive = target;
        return Read::Taken;
    }
    if (a == "--overwrite") {
        cl.overwrite = true;
        return Read::Taken;
    }
    if (a == "--demo") {
        cl.demo = true;
        return Read::Taken;
    }
    return Read::NotMine;
}

// The line's handshakes: --flow, --dtr, --rts.
Read ReadLineOption(Args& args, CommandLine& cl, LineOptions& line) {
    std::string word;
    if (int r = args.Value("--flow", line.flow)) {
        static constexpr std::pair<const char*, LineFlow> kWords[] = {
            {"none", LineFlow::None}, {"rtscts", LineFlow::RtsCts}, {"xonxoff", LineFlow::XonXoff}};
        if (r < 0 || !PickWord(line.flow, kWords, line.flowChoice))
            return Fail(cl, "--flow takes none, rtscts or xonxoff, not '" + line.flow + "'", false);
        line.flowGiven = true;
        // Overwritten by a later --dtr or --rts. FinishPort names the last one when there is no
        // port to apply it to.
        line.last = "--flow";
        return Read::Taken;
    }
    if (int r = args.Value("--dtr", word)) {
        static constexpr std::pair<const char*, DtrChoice> kWords[] = {
            {"on", DtrChoice::On}, {"off", DtrChoice::Off}, {"pulse", DtrChoice::Pulse}};
        if (r < 0 || !PickWord(word, kWords, cl.dtr))
            return Fail(cl, "--dtr takes on, off or pulse, not '" + word + "'", false);
        line.last = "--dtr";
        return Read::Taken;
    }
    if (int r = args.Value("--rts", word)) {
        static constexpr std::pair<const char*, RtsChoice> kWords[] = {{"on", RtsChoice::On}, {"off", RtsChoice::Off}};
        if (r < 0 || !PickWord(word, kWords, cl.rts))
            return Fail(cl, "--rts takes on or off, not '" + word + "'", false);
        line.last = "--rts";
        return Read::Taken;
    }
    return Read::NotMine;
}

// The options that take a value, and --reconnect and --demo.
Read ReadValueOption(Args& args, CommandLine& cl, LineOptions& line) {
    // One at a time: a reader that takes the option may move past its value.
    if (const Read r = ReadLogPasteListingOption(args, cl); r != Read::NotMine) return r;
    if (const Read r = ReadScreenOption(args, cl); r != Read::NotMine) return r;
    if (const Read r = ReadSessionOption(args, cl); r != Read::NotMine) return r;
    // NotMine from this last reader is the answer of the whole chain; the cursor has not moved, so
    // ReadPlainArgument gets the same argument.
    return ReadLineOption(args, cl, line);
}

// The rest: "--", help, version, --trace, an unknown option, or the port.
// Help and version end the reading as well: Failed with no error.
Read ReadPlainArgument(const std::string& a, bool& optionsEnded, CommandLine& cl) {
    // Each option test below asks for !optionsEnded, so after the first "--" arguments such as
    // "-x", "@x" or a second "--" are port names.
    if (!optionsEnded && a == "--") {
        optionsEnded = true;
    } else if (!optionsEnded && (a == "-h" || a == "--help")) {
        // Ends the reading on the spot: "--help --bogus" shows the help, "--bogus --help" reports
        // the unknown option.
        cl.action = CommandLine::Action::Help;
        return Read::Failed;
    } else if (!optionsEnded && (a == "-V" || a == "--version")) {
        cl.action = CommandLine::Action::Version;
        return Read::Failed;
    } else if (!optionsEnded && a == "--trace") {
        cl.trace = true;
    } else if (!optionsEnded && a == "--list-profiles") {
        cl.action = CommandLine::Action::ListProfiles;
        return Read::Failed;
    } else if (!optionsEnded && a.size() > 0 && a[0] == '@') {
        const std::string name = a.substr(1);
        // cl.profile is stored without its '@', so the message puts it back; a still has its own.
        if (!cl.profile.empty()) return Fail(cl, "more than one profile given ('@" + cl.profile + "' and '" + a + "')");
        if (const std::string problem = ProfileNameProblem(name); !problem.empty())
            return Fail(cl, "the profile name '" + name + "' " + problem, false);
        cl.profile = name;
    } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
        // A lone "-" does not come here, as the test wants a second character; it is taken as a
        // port name.
        return Fail(cl, "unknown option '" + a + "'");
    } else if (!cl.connect.empty()) {
        // A filled cl.connect is the mark that a port was given. That is why an empty argument is
        // refused below: once stored, it would look like no port.
        return Fail(cl, "more than one port given ('" + cl.connect + "' and '" + a + "')");
    } else if (a.empty()) {
        return Fail(cl, "empty port name");
    } else {
        cl.connect = a;
    }
    return Read::Taken;
}

// A transfer on the command line: one direction, one protocol, a batch only
// where the protocol takes one, and a port to run it on.
bool FinishTransfer(CommandLine& cl) {
    // Past this line and the next, exactly one direction is set, and the checks after them build
    // on that.
    if (cl.send.empty() && !cl.receive) return true;
    if (!cl.send.empty() && cl.receive) return Fail(cl, "--send and --receive cannot both be given", false), false;
    // A profile does not count as the port here, unlike in FinishListing: "@board --send raw:f" is
    // refused.
    if (cl.connect.empty())
        return Fail(cl, std::string(cl.receive ? "--receive" : "--send") + " needs a port", false), false;
    if (cl.demo || !cl.paste.empty())
        return Fail(cl, "a transfer on the command line runs alone (no --demo, no --paste)", false), false;
    if (cl.receive && cl.receive->protocol == TransferProtocol::Raw)
        return Fail(cl, "--receive takes xmodem, xmodem-1k, ymodem or zmodem; raw is for sending", false), false;
    // cl.send[0] is read only when it exists. The first file sets the protocol for the rest, so
    // xmodem:a followed by ymodem:b is refused.
    const TransferProtocol p = cl.send.empty() ? cl.receive->protocol : cl.send[0].protocol;
    for (const TransferTarget& s : cl.send)
        if (s.protocol != p) return Fail(cl, "one --send batch uses one protocol", false), false;
    if (cl.send.size() > 1 && !TakesBatch(p))
        return Fail(cl, std::string(ProtocolName(p)) + " sends one file; YMODEM and ZMODEM take several", false), false;
    return true;
}

// The listing's options go with --save-listing, which needs a board to ask.
bool FinishListing(CommandLine& cl) {
    if (cl.saveListing.empty()) {
        if (!cl.listCommand.empty()) return Fail(cl, "--list-command goes with --save-listing", false), false;
        // Asks whether the option was given, not what it said: "--listing-ends lf" holds false and
        // is refused here too.
        if (cl.listingCrLf) return Fail(cl, "--listing-ends goes with --save-listing", false), false;
        return true;
    }
    if (!cl.send.empty() || cl.receive)
        return Fail(cl, "--save-listing and a transfer cannot both be given", false), false;
    // One of the three is enough; a profile counts because it can bring its own port.
    if (cl.connect.empty() && !cl.demo && cl.profile.empty())
        return Fail(cl, "--save-listing needs a port", false), false;
    return true;
}

// Once every argument is read: the port's text checked, and --flow folded
// into it. False when the line is wrong.
bool FinishPort(CommandLine& cl, LineOptions& line) {
    // Checked first, so the code below can take it that demo and a port are not both set.
    if (cl.demo && !cl.connect.empty()) return Fail(cl, "--demo and a port cannot both be given"), false;
    // What is left is a profile's port or an offline start. A profile refuses --flow but lets
    // --dtr and --rts through; an offline start refuses all three.
    if (cl.connect.empty() && !cl.demo) {
        // A profile brings its own port, and its flow control is part of it.
        if (line.flowGiven && !cl.profile.empty())
            return Fail(cl, "--flow needs a port to apply to (the profile's port keeps its own flow control)", false),
                   false;
        if (!line.last.empty() && cl.profile.empty())
            return Fail(cl, line.last + " needs a port to apply to", false), false;
    }
    if (!cl.connect.empty()) {
        // Without a result there are no settings to check, and the text passes as it is; the fold
        // below then supplies a baud rate.
        const std::optional<ConnectionText> c = SplitConnectionText(cl.connect);
        if (const std::string problem = c ? ConnectionTextProblem(*c) : std::string(); !problem.empty())
            return Fail(cl, "'" + VisiblePath(cl.connect) + "': " + problem, false), false;
        if (line.flowGiven && c && !c->suffix.empty()) {
            const std::optional<LineChoice> own = ParseLineSuffix(c->suffix);
            // "ttyUSB0:9600,rtscts" disagrees with --flow xonxoff and also with --flow none. A
            // port text that names no flow control leaves the choice to --flow.
            if (own && own->flow != LineFlow::None && own->flow != line.flowChoice)
                return Fail(cl,
                            "--flow " + line.flow + " and the port's own '" + std::string(FlowWord(own->flow)) +
                                "' disagree",
                            false),
                       false;
            // Clearing the flag skips the fold below, which would otherwise turn
            // "ttyUSB0:9600,rtscts" into "ttyUSB0:9600,rtscts,rtscts".
            if (own && own->flow == line.flowChoice) line.flowGiven = false;  // said twice, the same
        }
    }
    if (line.flowGiven && line.flowChoice != LineFlow::None) {
        // Set for --demo as well, where connect is empty and the block below is skipped. "--flow
        // none" does not get this far and adds no suffix.
        cl.flowSuffix = "," + std::string(FlowWord(line.flowChoice));
        if (!cl.connect.empty()) {
            // After the text's own trailing comma, if it has one: a second would be an empty item.
            if (SplitConnectionText(cl.connect)) {
                // Blanks go first, or they would hide the comma: "ttyUSB0:9600, " loses the blank,
                // then the comma, and ends as "ttyUSB0:9600,rtscts". From "ttyUSB0:9600,7E1"
                // nothing is cut and the suffix follows 7E1.
                while (!cl.connect.empty() && (cl.connect.back() == ' ' || cl.connect.back() == '\t'))
                    cl.connect.pop_back();
                if (cl.connect.back() == ',') cl.connect.pop_back();
                cl.connect += cl.flowSuffix;
            } else {
                // The flow word has its place after a baud rate, so the default one is written
                // out: "ttyUSB0" becomes "ttyUSB0:", the default rate, then ",rtscts".
                cl.connect += ":" + std::string(kDefaultBaud) + cl.flowSuffix;
            }
        }
    }
    return true;
}

}  // namespace

// Reads from args[0], so the program's own name must not be in the vector: it would be taken as
// the port. A bad line is reported through action and error, and the other fields may then be half
// filled, so look at action first.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    LineOptions line;
    bool optionsEnded = false;  // after "--" only ports follow
    for (Args reader(args); reader.More(); reader.Advance()) {
        // After "--" the value options are no longer tried, so "-- --log" names a port called
        // --log.
        Read r = optionsEnded ? Read::NotMine : ReadValueOption(reader, cl, line);
        if (r == Read::NotMine) r = ReadPlainArgument(reader.Current(), optionsEnded, cl);
        // Leaves before the Finish checks, so "--demo ttyUSB0 --help" shows the help although the
        // first two exclude each other.
        if (r == Read::Failed) return cl;
    }
    // The && stops at the first failure, so a later check cannot overwrite its message.
    // FinishListing's result can be dropped because a failure is already recorded in cl.
    if (FinishPort(cl, line) && FinishTransfer(cl)) FinishListing(cl);
    return cl;
}

// How the program is started, and the port it connects to.
constexpr const char kUsageForms[] =
    "usage: vexlume [options] [@PROFILE] [PORT[:BAUD[,FRAMING][,FLOW]]]\n"
    "       vexlume [options] --demo\n"
    "       vexlume --send PROTOCOL:FILE... | --receive PROTOCOL:FOLDER PORT[:BAUD...]\n"
    "       vexlume [options] --save-listing FILE PORT[:BAUD...]\n"
    "       vexlume --list-profiles | --help | --version\n"
    "\n"
    "A serial terminal with an 80x24 text screen and a graphics layer.\n"
    "\n"
    "  PORT[:BAUD[,FRAMING][,FLOW]]\n"
    "               connect at start-up, e.g. ttyUSB0:115200 or /dev/ttyACM0;\n"
    "               PORT may be a board on another machine: rfc2217://HOST:PORT\n"
    "               (the whole line, through ser2net), telnet://HOST:PORT,\n"
    "               tcp://HOST:PORT (raw bytes) or unix:PATH (a UNIX socket);\n"
    "               BAUD 50 to 12000000, default 38400; FRAMING 8N1 (data bits 5-8,\n"
    "               parity N/E/O/M/S, stop bits 1 or 2: ttyUSB0:9600,7E1), FLOW\n"
    "               none (the default), rtscts or xonxoff. Without it the\n"
    "               program starts offline and connects from the context\n"
    "               menu (right click).\n"
    "  @PROFILE     run with a profile saved from the connect dialog: its port,\n"
    "               line, font, zoom and macros over the other settings\n"
    "  --list-profiles\n"
    "               list the saved profiles with their ports\n"
    "  --demo       start on the built-in demo board (a simulated board on a\n"
    "               pseudo-terminal; type HELP)\n";

// What the window does at start-up: trace, log, echo, line ends, paste, zoom, port lines.
constexpr const char kUsageWindowOptions[] =
    "  --trace      open the command trace window at start-up\n"
    "  --log FILE   log what the screen shows into FILE (overwritten)\n"
    "  --hex-view   open the hex view (every byte in and out) at start-up\n"
    "  --log-timestamps\n"
    "               start every logged line with its local time (ISO 8601, ms)\n"
    "  --local-echo show what is typed, for a board that does not echo\n"
    "  --map-out cr|lf|crlf\n"
    "               what Enter sends (default cr)\n"
    "  --map-in none|lf|cr|lf,cr\n"
    "               lf: a lone LF received also returns the carriage; cr: a\n"
    "               lone CR also feeds a line (default none)\n"
    "  --paste FILE paste FILE once the port is open, paced by the board's echo\n"
    "  --paste-window N\n"
    "               at most N bytes (1..255, default 16) sent that the board has\n"
    "               not echoed yet\n"
    "  --paste-delay CHAR_MS[,LINE_MS]\n"
    "               a fixed delay after each character and each line instead of\n"
    "               the echo; off: the echo again\n"
    "  --zoom 1|2|3|fit\n"
    "               show the screen 1, 2 or 3 times as large, or as large as\n"
    "               the window allows (the window can then be resized)\n"
    "  --reconnect[=SECONDS]\n"
    "               after the port is lost, open it again when its device\n"
    "               returns within SECONDS (default 120)\n"
    "  --connect-timeout=SECONDS\n"
    "               give up a network port's connect after SECONDS (default 5)\n"
    "  --flow none|rtscts|xonxoff\n"
    "               flow control for the port given (the same as its ,FLOW)\n"
    "  --dtr on|off|pulse, --rts on|off\n"
    "               set DTR or RTS right after the port opens; pulse lowers DTR\n"
    "               for 100 ms, which resets many boards\n";

// Files to and from the board without the window, and the help.
constexpr const char kUsageFileOptions[] =
    "  --send PROTOCOL:FILE\n"
    "               send FILE over the port without opening the window, then\n"
    "               exit (0: sent); PROTOCOL is xmodem, xmodem-1k, ymodem,\n"
    "               zmodem (through lrzsz) or raw (the bytes as they are);\n"
    "               give it once per file for a YMODEM or ZMODEM batch\n"
    "  --receive PROTOCOL:FOLDER\n"
    "               receive into FOLDER (for XMODEM, which sends no name: into\n"
    "               the FILE given), then exit (0: received)\n"
    "  --save-listing FILE\n"
    "               once the port is open and any --paste is over, send the\n"
    "               board's list command, save what it prints (the program,\n"
    "               without the echo, prompt and escape sequences) into FILE,\n"
    "               then exit (0: saved); an existing FILE is kept (exit 1)\n"
    "  --list-command CMD\n"
    "               the board's list command for --save-listing (default: as\n"
    "               saved by \"save listing...\", else LIST)\n"
    "  --listing-ends lf|crlf\n"
    "               how the saved listing's lines end (default: as saved by\n"
    "               \"save listing...\", else lf)\n"
    "  --overwrite  a received file may replace one of the same name (else\n"
    "               the new one is kept as NAME.1); --save-listing may\n"
    "               replace FILE\n"
    "  -h, --help   show this text\n"
    "  -V, --version  show the version\n";

// The first piece is made a std::string because two plain char arrays cannot be joined with +.
// Each piece ends in a newline, so the next starts on its own line.
std::string UsageText() { return std::string(kUsageForms) + kUsageWindowOptions + kUsageFileOptions; }

// VEXLUME_VERSION must expand to a string literal: it is joined to its neighbours as adjacent
// literals, without a +.
std::string VersionText() { return "vexlume " VEXLUME_VERSION "\n"; }

}  // namespace vex
