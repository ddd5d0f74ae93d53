#include "app/command_line.h"

namespace vex {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    auto fail = [&cl](std::string why) {
        cl.action = CommandLine::Action::Error;
        cl.error = std::move(why);
        return cl;
    };
    bool optionsEnded = false;
    for (const std::string& a : args) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "-h" || a == "--help")) {
            cl.action = CommandLine::Action::Help;
            return cl;
        } else if (!optionsEnded && (a == "-V" || a == "--version")) {
            cl.action = CommandLine::Action::Version;
            return cl;
        } else if (!optionsEnded && a == "--trace") {
            cl.trace = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return fail("unknown option '" + a + "'");
        } else if (!cl.connect.empty()) {
            return fail("more than one port given ('" + cl.connect + "' and '" + a + "')");
        } else if (a.empty()) {
            return fail("empty port name");
        } else {
            cl.connect = a;
        }
    }
    return cl;
}

std::string UsageText() {
    return "usage: vexlume [--trace] [PORT[:BAUD]]\n"
           "       vexlume --help | --version\n"
           "\n"
           "A serial terminal with an 80x24 text screen and a graphics layer.\n"
           "\n"
           "  PORT[:BAUD]  connect at start-up, e.g. ttyUSB0:115200 or /dev/ttyACM0;\n"
           "               BAUD defaults to 38400. Without it the program starts offline\n"
           "               and connects from the context menu (right click).\n"
           "  --trace      open the command trace window at start-up\n"
           "  -h, --help   show this text\n"
           "  -V, --version  show the version\n";
}

std::string VersionText() { return "vexlume " VEXLUME_VERSION "\n"; }

}  // namespace vex
