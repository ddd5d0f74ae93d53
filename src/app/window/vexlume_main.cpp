// Vexlume: a serial terminal with a text screen and a graphics layer.
#include <QApplication>
#include <algorithm>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "app/window/command_line.h"
#include "app/demo/demo_board.h"
#include "app/window/transfer_command.h"
#include "app/window/ui/accessibility.h"
#include "app/window/ui/form1.h"
#include "app/window/ui/form2.h"
#include "app/window/ui/x11_display_probe.h"
#include "app/window/ui/x11_key_repeat.h"
#include "platform/file_settings_store.h"
#include "session/setup/profiles.h"
#include "session/setup/settings.h"
#include "session/setup/zoom.h"
#include "texttools/paste_options.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char b = 1;
    // Nothing else is safe here; the GUI thread does the closing.
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &b, 1);
}

// SIGINT and SIGTERM close the window as the user would, so the port and the
// log are closed before the program exits.
void CloseOnSignals(QWidget& window) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char b;
        [[maybe_unused]] ssize_t n = read(signalPipe[0], &b, 1);
        window.close();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Without a display Qt aborts with a page of advice; one line says it.
[[noreturn]] void NoDisplay() {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "vexlume: cannot open the display%s%s%s; start it in a graphical session\n",
                 display ? " (DISPLAY=" : " (DISPLAY is not set", display ? display : "", ")");
    std::_Exit(1);
}

// An X server now and then closes a new connection before its set-up
// without a word, under load or as another client goes away; Qt then
// ends as if there were no display. Such a start is made again, from the
// top, when the display answers a connection of its own: a few times,
// counted in the environment across the new starts.
constexpr char kStartTryVariable[] = "VEXLUME_START_TRY";
constexpr int kStartTries = 5;
char** startArgv = nullptr;

bool OnX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    return display && *display && (!platform || !*platform || std::strstr(platform, "xcb"));
}

// A display that is there answers at once; one that is not never does, so
// a missing display costs a few milliseconds here, not a wait.
bool DisplayAnswersNow() {
    for (int i = 0; i < 3; ++i) {
        if (i) usleep(10 * 1000);
        if (vex::X11DisplayAnswers(nullptr)) return true;
    }
    return false;
}

void StartAgainIfTheDisplayAnswers() {
    const char* tried = std::getenv(kStartTryVariable);
    const int starts = tried ? std::atoi(tried) : 1;
    if (starts >= kStartTries || !startArgv || !OnX11() || !DisplayAnswersNow()) return;
    setenv(kStartTryVariable, std::to_string(starts + 1).c_str(), 1);
    execv("/proc/self/exe", startArgv);
}

bool DisplayNamed() {
    if (std::getenv("QT_QPA_PLATFORM")) return true;
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// A port named on the command line that would not open says why on
// standard error too: the message box's text on one line, then the advice.
// The box still shows it, at the pump's next tick. One that opened without
// every holder checked says so there as in the trace.
void ReportFailedStart(vex::TForm1& window) {
    const std::string& note = window.Term().link.OpenNote;
    if (!note.empty() && window.Term().link.CommState.load() != vex::kOffline)
        std::fprintf(stderr, "vexlume: %s\n", note.c_str());
    if (window.Term().link.CommState.load() != vex::kOffline) return;
    std::string text = window.Term().link.CommErrorText.Peek();
    if (text.empty()) return;
    for (char& c : text)
        if (c == '\r') c = ' ';
    std::fprintf(stderr, "vexlume: %s\n", text.c_str());
    const std::string detail = window.Term().link.CommErrorText.PeekDetail();
    if (!detail.empty()) std::fprintf(stderr, "vexlume: %s\n", detail.c_str());
}

// --list-profiles: one line per profile, its name and its connection text.
int ListProfiles() {
    const std::vector<vex::ProfileEntry> profiles = vex::ListProfiles(vex::FileSettingsStore::DefaultPath());
    if (profiles.empty()) {
        std::fputs("vexlume: no profiles yet; save one from the connect dialog\n", stderr);
        return 0;
    }
    size_t width = 0;
    for (const vex::ProfileEntry& e : profiles) width = std::max(width, e.name.size());
    for (const vex::ProfileEntry& e : profiles)
        std::printf("%-*s  %s\n", static_cast<int>(width), e.name.c_str(), e.connection.c_str());
    return 0;
}

// How a --save-listing ended, on standard error; a file that was kept says
// how to replace it.
void PrintListingOutcome(const vex::ListingOutcome& o) {
    std::fprintf(stderr, "vexlume: %s%s\n", o.message.c_str(),
                 o.fault == vex::ListingFileFault::Exists ? " (--overwrite replaces it)" : "");
}

// The actions that need no window: help, version, the profiles, a wrong
// command line; nothing when the window is to run.
std::optional<int> AnswerWithoutWindow(const vex::CommandLine& cl) {
    switch (cl.action) {
        case vex::CommandLine::Action::Help: std::fputs(vex::UsageText().c_str(), stdout); return 0;
        case vex::CommandLine::Action::Version: std::fputs(vex::VersionText().c_str(), stdout); return 0;
        case vex::CommandLine::Action::ListProfiles: return ListProfiles();
        case vex::CommandLine::Action::Error:
            std::fprintf(stderr, "vexlume: %s\n%s", cl.error.c_str(),
                         cl.errorWithUsage ? vex::UsageText().c_str() : "");
            return 2;
        case vex::CommandLine::Action::Run: break;
    }
    return std::nullopt;
}

// The connection text of the profile named, into connection (empty without
// one); false, said, when there is no such profile: a wrong command line,
// said before any window.
bool FindProfileConnection(const vex::CommandLine& cl, std::string* connection) {
    connection->clear();
    if (cl.profile.empty()) return true;
    const std::vector<vex::ProfileEntry> profiles = vex::ListProfiles(vex::FileSettingsStore::DefaultPath());
    auto it = std::find_if(profiles.begin(), profiles.end(),
                           [&](const vex::ProfileEntry& e) { return e.name == cl.profile; });
    if (it == profiles.end()) {
        std::fprintf(stderr, "vexlume: %s\n", vex::UnknownProfileText(cl.profile, vex::ProfileNames(profiles)).c_str());
        return false;
    }
    *connection = it->connection;
    return true;
}

// A platform plugin that cannot reach its display ends in a fatal message.
// Its warnings on the way there are held back and shown only if it starts
// after all, so a missing display is reported in one line.
QStringList heldWarnings;

void HoldStartWarnings(char** argv) {
    startArgv = argv;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg) {
            StartAgainIfTheDisplayAnswers();
            NoDisplay();
        }
        if (type >= QtWarningMsg) heldWarnings << msg;
    });
    // Paints through the X connection, not shared memory: each shared-memory
    // put comes back as a completion event, which wakes Qt's event thread and
    // then this one, twice the wake-ups of every status-line change. Our
    // paints are a few rows or one 640x288 layer, cheap to send. A value the
    // user set is kept.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

// The application has reached its display.
void QtStarted() {
    qInstallMessageHandler(nullptr);
    unsetenv(kStartTryVariable);
    for (const QString& w : heldWarnings) std::fprintf(stderr, "%s\n", qPrintable(w));
    QApplication::setApplicationName(QStringLiteral("vexlume"));
    QApplication::setApplicationVersion(QStringLiteral(VEXLUME_VERSION));
    // Before any window: screen readers see the windows and menus through it.
    vex::InstallAccessibility();
    // Held keys then come without the release and press pairs that Qt
    // sometimes takes for real strokes; the window's key holds cover the rest.
    vex::UseDetectableAutoRepeat();
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The window shown with this run's choices over what the settings say.
void ShowWithRunChoices(vex::TForm1& Form1, const vex::CommandLine& cl) {
    Form1.StartZoom(cl.zoom);
    vex::Terminal& term = Form1.Term();
    if (cl.logTimestamps) term.log.LogTimestamps = true;
    if (cl.localEcho) term.discipline.LocalEcho = true;
    if (cl.mapOut) term.discipline.Enter = *cl.mapOut;
    if (cl.mapIn) {
        term.discipline.In.LoneLfReturns = cl.mapIn->LoneLfReturns;
        term.discipline.In.LoneCrFeeds = cl.mapIn->LoneCrFeeds;
    }
    // "fit" is for a window as large as the screen allows.
    if (Form1.ZoomChoice() == vex::kZoomFit)
        Form1.showMaximized();
    else
        Form1.show();
    if (cl.trace) Form1.Item9Click();
    if (cl.hexView) Form1.ItemHexViewClick();
    CloseOnSignals(Form1);
    if (cl.reconnectSeconds >= 0) Form1.SetReconnectWindow(static_cast<uint32_t>(cl.reconnectSeconds) * 1000u);
    if (cl.connectTimeoutSeconds > 0) Form1.SetConnectTimeout(static_cast<uint32_t>(cl.connectTimeoutSeconds) * 1000u);
}

// --save-listing: the file is made ready before anything goes to the
// board, so a file that is kept or a folder that cannot be written ends the
// run at once (false). The save waits for the paste, then ends the run with
// status 0 when it saved, else 1.
bool StartListingSave(vex::TForm1& Form1, const vex::CommandLine& cl, int& status) {
    if (cl.saveListing.empty()) return true;
    const vex::ListingSettings saved = vex::ListingSettingsFrom(*Form1.Term().io.settings);
    const bool crLf = cl.listingCrLf.value_or(saved.crLf);
    const vex::ListingOutcome o =
        Form1.SaveListingTo({.path = cl.saveListing,
                             .command = cl.listCommand.empty() ? saved.command : cl.listCommand,
                             .lineEnd = crLf ? vex::ListingLineEnd::CrLf : vex::ListingLineEnd::Lf,
                             .overwrite = cl.overwrite});
    if (o.over) {
        PrintListingOutcome(o);
        return false;
    }
    status = 1;  // until it is saved
    Form1.OnListingDone([&Form1, &status](const vex::ListingOutcome& done) {
        PrintListingOutcome(done);
        status = done.saved ? 0 : 1;
        QTimer::singleShot(0, &Form1, [&Form1] { Form1.close(); });
    });
    return true;
}

// --paste and --log; false when the run ends: a paste that fails under a
// listing save, whose listing would not be the file's.
bool StartPasteAndLog(vex::TForm1& Form1, const vex::CommandLine& cl, bool listing) {
    // The paste is read before the log opens, so a log given the same file
    // cannot empty it first (the log then refuses it).
    std::string why;
    if (!cl.paste.empty() && !Form1.PasteFile(cl.paste, &why)) {
        std::fprintf(stderr, "vexlume: %s %s; nothing pasted\n", cl.paste.c_str(), why.c_str());
        if (listing) return false;
    }
    // The paste's overrides for this run, over the settings.
    if (cl.pasteWindow) Form1.Term().pasteOptions.Window = *cl.pasteWindow;
    if (!cl.pasteDelay.empty())
        if (const auto o = vex::ParsePasteDelay(cl.pasteDelay, Form1.Term().pasteOptions))
            Form1.Term().pasteOptions = *o;
    // A paste from the command line with a log says how it went on standard
    // error too, for the script that ran it.
    if (!cl.paste.empty() && !cl.log.empty()) Form1.SummariesToStderr();
    if (!cl.log.empty() && !Form1.StartLogTo(cl.log, &why))
        std::fprintf(stderr, "vexlume: cannot write the log %s: %s; running without it\n", cl.log.c_str(), why.c_str());
    return true;
}

// --demo, a port named, or the profile's connection.
void ConnectAtStart(vex::TForm1& Form1, vex::DemoBoard& demoBoard, const vex::CommandLine& cl,
                    const std::string& profileConnection) {
    if (cl.demo) {
        std::string slave;
        if (demoBoard.Start(slave))
            Form1.ConnectTo(slave + ":115200" + cl.flowSuffix, false);
        else
            std::fprintf(stderr, "vexlume: the demo board cannot start: %s\n", demoBoard.LastError().c_str());
    } else if (!cl.connect.empty() || !profileConnection.empty()) {
        Form1.ConnectTo(cl.connect.empty() ? profileConnection : cl.connect);
    }
}

// A line that cannot be set is said once; the port stays open. The command
// line's choice comes before the settings' (a profile's). A network port is
// told and set once its connect has ended.
void SetLinesOnceSettled(vex::TForm1& Form1, const vex::CommandLine& cl) {
    vex::SettingsStore& settings = *Form1.Term().io.settings;
    const vex::DtrChoice dtr = cl.dtr != vex::DtrChoice::Keep ? cl.dtr : vex::DtrAtOpenFromSettings(settings);
    const vex::RtsChoice rts = cl.rts != vex::RtsChoice::Keep ? cl.rts : vex::RtsAtOpenFromSettings(settings);
    auto settled = [&Form1, dtr, rts] {
        ReportFailedStart(Form1);
        const std::string unset = Form1.ApplyLineChoices(dtr, rts);
        for (size_t at = 0; at < unset.size();) {
            const size_t end = std::min(unset.find('\n', at), unset.size());
            std::fprintf(stderr, "vexlume: %.*s\n", static_cast<int>(end - at), unset.c_str() + at);
            at = end + 1;
        }
    };
    if (Form1.StartPending())
        QObject::connect(&Form1, &vex::TForm1::StartSettled, &Form1, settled, Qt::SingleShotConnection);
    else
        settled();
}

}  // namespace

int main(int argc, char** argv) {
    const vex::CommandLine cl = vex::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> answered = AnswerWithoutWindow(cl)) return *answered;
    std::string profileConnection;
    if (!FindProfileConnection(cl, &profileConnection)) return 2;
    // A transfer for a script needs no window and no display.
    if (!cl.send.empty() || cl.receive) return vex::RunTransferCommand(cl);
    if (!DisplayNamed()) NoDisplay();
    HoldStartWarnings(argv);
    QApplication app(argc, argv);
    QtStarted();

    vex::DemoBoard demoBoard;  // outlives the window that talks to it
    vex::TForm1 Form1(cl.profile);
    vex::TForm2 Form2(Form1.TraceList());
    Form1.SetTraceWindow(&Form2);
    Form2.RememberSizeIn(Form1.Term().io.settings);
    QObject::connect(&Form1, &vex::TForm1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    ShowWithRunChoices(Form1, cl);
    int listingStatus = -1;  // with --save-listing, the exit status it leaves
    if (!StartListingSave(Form1, cl, listingStatus)) return 1;
    if (!StartPasteAndLog(Form1, cl, listingStatus >= 0)) return 1;
    ConnectAtStart(Form1, demoBoard, cl, profileConnection);
    if (listingStatus >= 0 && Form1.Term().link.CommState.load() == vex::kOffline) return 1;  // said above
    SetLinesOnceSettled(Form1, cl);
    const int rc = app.exec();
    demoBoard.Stop();
    return listingStatus >= 0 ? listingStatus : rc;
}
