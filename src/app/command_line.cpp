/*
 * Turns the argument list into one CommandLine record, or into an error that carries its message.
 * Options are read left to right and land in the record at once, except --flow, which waits in
 * local variables because it must be compared with the port's own text, and that may come later on
 * the line. After the loop come the checks that need the whole line: demo against port, line
 * options without a target, a malformed port text, and two flow settings that disagree. Last, the
 * flow choice is appended to the port text, so the connection text alone carries it.
 */
#include "app/command_line.h"

#include <optional>
#include <utility>

#include "session/port/connect.h"
#include "session/setup/zoom.h"

namespace vex {

namespace {

// One of the words a line option takes; false for any other.
template <typename Choice, size_t N>
bool PickWord(const std::string& word, const std::pair<const char*, Choice> (&words)[N], Choice& out) {
    // The match is exact and case-sensitive, so "On" is refused where "on" is taken. out is
    // written only on a match and otherwise keeps its earlier value.
    for (const auto& [name, choice] : words) {
        if (word == name) {
            out = choice;
            return true;
        }
    }
    return false;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // Returns a copy of cl, so the caller can return it directly; fields filled in by earlier
    // arguments stay set beside the error.
    auto fail = [&cl](std::string why) {
        cl.action = CommandLine::Action::Error;
        cl.error = std::move(why);
        return cl;
    };
    // A wrong line option or port text: the line says all there is to say.
    auto failLine = [&cl, &fail](std::string why) {
        // The copy that fail returns is dropped here. It has changed cl itself, so the usage flag
        // can still be cleared before the copy that goes out is made.
        fail(std::move(why));
        cl.errorWithUsage = false;
        return cl;
    };
    bool optionsEnded = false;
    std::string flow, word;
    bool flowGiven = false;  // --flow, to be folded into the port's text
    LineFlow flowChoice = LineFlow::None;
    std::string lineOption;  // the last of --flow, --dtr, --rts given
    std::string zoomText;
    for (size_t i = 0; i < args.size(); ++i) {
        // a stays bound to the option itself even when value moves i on to the next argument.
        const std::string& a = args[i];
        // "--log FILE" or "--log=FILE".
        auto value = [&](const char* name, std::string& out) {
            // Gives 1 when the option is present with a value, -1 when its value is missing or
            // empty, and 0 when a is some other argument. Both nonzero results enter the option's
            // branch below, which then tells them apart by sign.
            const std::string flag = name;
            if (a == flag) {
                if (i + 1 >= args.size()) return -1;
                // Moving i here keeps the loop from reading the value again as an argument of its
                // own. Whatever follows is taken, even if it begins with a dash.
                out = args[++i];
                return out.empty() ? -1 : 1;
            }
            // rfind with position 0 can only match at the start, so this is a prefix test. Since
            // "=" is part of the prefix, "--logs=x" is not mistaken for --log.
            if (a.rfind(flag + "=", 0) == 0) {
                out = a.substr(flag.size() + 1);
                return out.empty() ? -1 : 1;
            }
            return 0;
        };
        // After "--" only ports follow.
        if (optionsEnded) {
        } else if (int r = value("--log", cl.log)) {
            if (r < 0) return fail("--log needs a file name");
            continue;
        } else if (int r2 = value("--paste", cl.paste)) {
            if (r2 < 0) return fail("--paste needs a file name");
            continue;
        } else if (int r3 = value("--zoom", zoomText)) {
            const std::optional<int> z = r3 > 0 ? ParseZoom(zoomText) : std::nullopt;
            if (!z) {
                // The rejected text is quoted only when there was one; with the value missing, the
                // message ends after the list of choices.
                fail("--zoom takes 1, 2, 3 or fit" + (r3 > 0 ? " (not '" + zoomText + "')" : std::string()));
                cl.errorWithUsage = false;
                return cl;
            }
            cl.zoom = z;
            continue;
        } else if (a == "--reconnect") {
            cl.reconnectSeconds = 120;
            continue;
        } else if (a.rfind("--reconnect=", 0) == 0) {
            // The prefix "--reconnect=" is 12 characters long, so what is left is the number
            // alone.
            const std::string n = a.substr(12);
            if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
                return fail("--reconnect takes a number of seconds");
            // At most six digits get this far, so the largest value is 999999 and std::stoi can
            // neither overflow nor meet a sign or a space. 0 is accepted.
            cl.reconnectSeconds = std::stoi(n);
            continue;
        } else if (a == "--demo") {
            cl.demo = true;
            continue;
        } else if (int r6 = value("--flow", flow)) {
            static constexpr std::pair<const char*, LineFlow> kWords[] = {
                {"none", LineFlow::None}, {"rtscts", LineFlow::RtsCts}, {"xonxoff", LineFlow::XonXoff}};
            if (r6 < 0 || !PickWord(flow, kWords, flowChoice))
                return failLine("--flow takes none, rtscts or xonxoff, not '" + flow + "'");
            // Set for "none" too, so that --flow none can still be found to contradict a port text
            // that asks for flow control. When --flow is repeated, the last one counts.
            flowGiven = true;
            lineOption = "--flow";
            continue;
        } else if (int r7 = value("--dtr", word)) {
            static constexpr std::pair<const char*, DtrChoice> kWords[] = {
                {"on", DtrChoice::On}, {"off", DtrChoice::Off}, {"pulse", DtrChoice::Pulse}};
            if (r7 < 0 || !PickWord(word, kWords, cl.dtr)) return failLine("--dtr takes on, off or pulse, not '" + word + "'");
            lineOption = "--dtr";
            continue;
        } else if (int r8 = value("--rts", word)) {
            static constexpr std::pair<const char*, RtsChoice> kWords[] = {{"on", RtsChoice::On}, {"off", RtsChoice::Off}};
            if (r8 < 0 || !PickWord(word, kWords, cl.rts)) return failLine("--rts takes on or off, not '" + word + "'");
            lineOption = "--rts";
            continue;
        }
        // After "--" the option chain above is skipped and the tests on optionsEnded fail, so a
        // name such as "-x", or a second "--", reaches the port branches.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "-h" || a == "--help")) {
            // Returns at once: a mistake later on the line is not reported, while one before it
            // has already ended the parse.
            cl.action = CommandLine::Action::Help;
            return cl;
        } else if (!optionsEnded && (a == "-V" || a == "--version")) {
            cl.action = CommandLine::Action::Version;
            return cl;
        } else if (!optionsEnded && a == "--trace") {
            cl.trace = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and goes on to be taken as a port
            // name.
            return fail("unknown option '" + a + "'");
        } else if (!cl.connect.empty()) {
            return fail("more than one port given ('" + cl.connect + "' and '" + a + "')");
        } else if (a.empty()) {
            // An empty name must be refused here, because an empty connect means further down that
            // no port was given.
            return fail("empty port name");
        } else {
            cl.connect = a;
        }
    }
    if (cl.demo && !cl.connect.empty()) return fail("--demo and a port cannot both be given");
    // The demo counts as a target as well. When several line options were given, the message names
    // the last one.
    if (!lineOption.empty() && cl.connect.empty() && !cl.demo) return failLine(lineOption + " needs a port to apply to");
    if (!cl.connect.empty()) {
        // A text that does not split gives no problem message and is kept as typed.
        const std::optional<ConnectionText> c = SplitConnectionText(cl.connect);
        if (const std::string problem = c ? ConnectionTextProblem(*c) : std::string(); !problem.empty())
            return failLine(problem + " in '" + cl.connect + "'");
        // With --flow rtscts, a port ending in ",xonxoff" is an error, while one ending in
        // ",rtscts" clears flowGiven so the word is not appended twice.
        if (flowGiven && c && !c->suffix.empty()) {
            const std::optional<LineChoice> line = ParseLineSuffix(c->suffix);
            if (line && line->flow != LineFlow::None && line->flow != flowChoice)
                return failLine("--flow " + flow + " and the port's own '" + std::string(FlowWord(line->flow)) + "' disagree");
            if (line && line->flow == flowChoice) flowGiven = false;  // said twice, the same
        }
    }
    if (flowGiven && flowChoice != LineFlow::None) {
        // Kept apart from connect because with --demo there is no port text to append it to. It
        // stays empty for --flow none and when the port already names the same flow.
        cl.flowSuffix = "," + std::string(FlowWord(flowChoice));
        if (!cl.connect.empty())
            cl.connect += SplitConnectionText(cl.connect) ? cl.flowSuffix : ":" + std::string(kDefaultBaud) + cl.flowSuffix;
    }
    return cl;
}

std::string UsageText() {
    // The defaults, 38400 baud and 120 seconds, are written out here as plain text, so a change to
    // kDefaultBaud or to the 120 in ParseCommandLine has to be repeated here.
    return "usage: vexlume [options] [PORT[:BAUD[,FRAMING][,FLOW]]]\n"
           "       vexlume [options] --demo\n"
           "       vexlume --help | --version\n"
           "\n"
           "A serial terminal with an 80x24 text screen and a graphics layer.\n"
           "\n"
           "  PORT[:BAUD[,FRAMING][,FLOW]]\n"
           "               connect at start-up, e.g. ttyUSB0:115200 or /dev/ttyACM0;\n"
           "               BAUD defaults to 38400, FRAMING to 8N1 (data bits 5-8,\n"
           "               parity N/E/O/M/S, stop bits 1 or 2: ttyUSB0:9600,7E1), FLOW to\n"
           "               none (rtscts, xonxoff). Without it the program starts offline\n"
           "               and connects from the context menu (right click).\n"
           "  --demo       start on the built-in demo board (a simulated board on a\n"
           "               pseudo-terminal; type HELP)\n"
           "  --trace      open the command trace window at start-up\n"
           "  --log FILE   log what the screen shows into FILE (overwritten)\n"
           "  --paste FILE paste FILE once the port is open, paced for a slow board\n"
           "  --zoom 1|2|3|fit\n"
           "               show the screen 1, 2 or 3 times as large, or as large as\n"
           "               the window allows (the window can then be resized)\n"
           "  --reconnect[=SECONDS]\n"
           "               after the port is lost, open it again when its device\n"
           "               returns within SECONDS (default 120)\n"
           "  --flow none|rtscts|xonxoff\n"
           "               flow control for the port given (the same as its ,FLOW)\n"
           "  --dtr on|off|pulse, --rts on|off\n"
           "               set DTR or RTS right after the port opens; pulse lowers DTR\n"
           "               for 100 ms, which resets many boards\n"
           "  -h, --help   show this text\n"
           "  -V, --version  show the version\n";
}

// The pieces are joined as adjacent string literals, so VEXLUME_VERSION must be a macro that
// expands to a quoted string.
std::string VersionText() { return "vexlume " VEXLUME_VERSION "\n"; }

}  // namespace vex
