// The window program's command line, read before any window exists:
//
//     vexlume [--trace] [--log FILE] [--paste FILE] [--reconnect[=SECONDS]] [--connect-timeout=SECONDS]
//             [--zoom 1|2|3|fit]
//             [--flow none|rtscts|xonxoff] [--dtr on|off|pulse] [--rts on|off]
//             [--hex-view] [--log-timestamps] [--local-echo] [--map-out cr|lf|crlf] [--map-in none|lf|cr|lf,cr]
//             [@PROFILE] [PORT[:BAUD[,FRAMING][,FLOW]] | --demo]
//     vexlume --send PROTOCOL:FILE... | --receive PROTOCOL:PATH [--overwrite] PORT[:BAUD...]
//     vexlume [options] --save-listing FILE [--list-command CMD] [--listing-ends lf|crlf] [--overwrite] PORT
//     vexlume --list-profiles | --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/line_discipline.h"
#include "serial/line_control.h"
#include "session/transfer/transfer_kind.h"

namespace vex {

struct CommandLine {
    enum class Action { Run, Help, Version, ListProfiles, Error };
    Action action = Action::Run;
    // "PORT[:BAUD[,SUFFIX]]" to connect to at start-up, --flow folded in as
    // a suffix; empty: start offline.
    std::string connect;
    // "@NAME": run with the profile NAME (its port when none is given);
    // empty: the main settings.
    std::string profile;
    std::string flowSuffix;              // ",rtscts" etc. from --flow, for the demo board's line too
    bool trace = false;                  // open the trace window at start-up
    bool hexView = false;                // --hex-view: open the hex view at start-up
    bool demo = false;                   // connect to the built-in demo board
    std::string log;                     // start the output log into this file
    std::string paste;                   // paste this file once connected
    std::optional<int32_t> pasteWindow;  // --paste-window for this run; empty: as the settings say
    std::string pasteDelay;     // --paste-delay CHAR_MS[,LINE_MS] (or off) for this run; empty: as the settings say
    int reconnectSeconds = -1;  // -1: as the settings say; 0: off
    int connectTimeoutSeconds = -1;   // a network port's connect bound; -1: as the settings say
    DtrChoice dtr = DtrChoice::Keep;  // --dtr, applied right after the port opens
    RtsChoice rts = RtsChoice::Keep;  // --rts
    std::optional<int> zoom;          // 1..3 or kZoomFit for this run; empty: as the settings say
    // --send (given once per file of a batch) and --receive: a file transfer
    // on the port without the window; the exit status tells how it went.
    std::vector<TransferTarget> send;
    std::optional<TransferTarget> receive;
    bool overwrite = false;  // --overwrite: a received file, or the saved listing, may replace one of its name
    // --save-listing: once connected (and any --paste is over) the board's
    // listing into this file, then exit; the exit status tells how it went.
    std::string saveListing;
    std::string listCommand;          // --list-command for this run; empty: as the settings say
    std::optional<bool> listingCrLf;  // --listing-ends crlf (true) or lf; empty: as the settings say
    // For this run, over the settings; empty or false: as the settings say.
    bool logTimestamps = false;         // --log-timestamps: every logged line stamped
    bool localEcho = false;             // --local-echo
    std::optional<EnterSends> mapOut;   // --map-out: what Enter sends
    std::optional<InLineEndMap> mapIn;  // --map-in: the received line ends' map
    std::string error;                  // what was wrong, for Action::Error
    bool errorWithUsage = true;         // false: the error line says all there is to say
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();

}  // namespace vex
