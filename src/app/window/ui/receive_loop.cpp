#include "app/window/ui/receive_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>

#include "base/timings.h"
#include "model/terminal.h"
#include "session/port/port_watch.h"
#include "session/status/timer1_pace.h"
#include "session/status/timers.h"
#include "texttools/macro_engine.h"
#include "texttools/paste_engine.h"

namespace vex {

ReceiveLoop::ReceiveLoop(Terminal& t, PortWatch& watch, ReceiveLoopHooks hooks)
    : t_(t), watch_(watch), hooks_(std::move(hooks)) {
    Timer1.setInterval(kTimer1IntervalMs);
    // A coarse timer may end a sleep early, before the change it waits for.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &ReceiveLoop::Timer1Timer);
    Timer2.setInterval(kTimer2IntervalMs);
    connect(&Timer2, &QTimer::timeout, this, &ReceiveLoop::Timer2Timer);
    Timer3.setInterval(kTimer3IdleIntervalMs);
    connect(&Timer3, &QTimer::timeout, this, &ReceiveLoop::Timer3Timer);
    Timer4.setInterval(kTimer4IntervalMs);
    connect(&Timer4, &QTimer::timeout, this, &ReceiveLoop::Timer4Timer);
    paintTimer_.setSingleShot(true);
    // A stream's quiet wait is a few milliseconds, and the schedule counts
    // the timer's interval as quiet: it must not end early.
    paintTimer_.setTimerType(Qt::PreciseTimer);
    connect(&paintTimer_, &QTimer::timeout, this, [this] {
        const uint32_t again = schedule_.PaintTimerDelay(t_.Now(), static_cast<uint32_t>(paintTimer_.interval()));
        if (again == 0)
            PaintReceived();
        else
            paintTimer_.start(static_cast<int>(again));
    });
    moreTimer_.setSingleShot(true);
    moreTimer_.setInterval(0);
    connect(&moreTimer_, &QTimer::timeout, this, &ReceiveLoop::TakeBytes);
    listenTimer_.setSingleShot(true);
    listenTimer_.setTimerType(Qt::PreciseTimer);
    // The pause over, a slice looks at once (the notifier would wait for the
    // event loop's next poll); one that finds nothing listens again.
    connect(&listenTimer_, &QTimer::timeout, this, &ReceiveLoop::TakeBytes);
    QCoreApplication::instance()->installEventFilter(this);
}

ReceiveLoop::~ReceiveLoop() { Stop(); }

void ReceiveLoop::Start() {
    Timer1.start();
    Timer2.start();
    // Where the system gives no device notices the program runs without.
    t_.io.devices->Start([this] { WMDeviceChange(); });
}

void ReceiveLoop::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    portNotifier_.reset();
    for (QTimer* timer : {&Timer1, &Timer2, &Timer3, &Timer4, &paintTimer_, &moreTimer_, &listenTimer_}) timer->stop();
}

bool ReceiveLoop::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu: StatusChanged(); break;
        default: break;
    }
    return QObject::eventFilter(watched, e);
}

void ReceiveLoop::StatusChanged() {
    // Inside a tick the interval it sets at its end is the 15 ms one.
    if (inTick_)
        wokenInTick_ = true;
    else if (!stopped_ && Timer1.interval() != kTimer1IntervalMs)
        Timer1.start(kTimer1IntervalMs);
}

void ReceiveLoop::WMDeviceChange() {
    if (watch_.DeviceChanged()) Timer4.start();
    StatusChanged();
}

void ReceiveLoop::Timer4Timer() {
    if (!watch_.Timer4Timer()) Timer4.stop();
    StatusChanged();
}

// Bytes arriving between two pump ticks are taken at once, within the
// frame's budget; the notifier follows the port handle as it opens and closes.
void ReceiveLoop::WatchPort() {
    const int handle = t_.link.CommHandle.load();
    if (handle == watchedHandle_ || stopped_) return;
    portNotifier_.reset();
    watchedHandle_ = handle;
    if (handle < 0) return;
    portNotifier_ = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    connect(portNotifier_.get(), &QSocketNotifier::activated, this, &ReceiveLoop::PortReadable);
}

void ReceiveLoop::PortReadable() {
    StatusChanged();
    TakeBytes();
}

void ReceiveLoop::TakeBytes() {
    const SliceOutcome out = schedule_.Slice(t_);
    // An echo that freed room in the paste's window is used at once.
    PasteEchoStep(t_);
    TellPasteSummary();
    WatchPort();
    const uint32_t delay = schedule_.PaintDelay(t_.Now(), out);
    if (delay == 0)
        PaintReceived();
    else if (delay != ReceiveSchedule::kNoPaint && (schedule_.WaitsForQuiet() || !paintTimer_.isActive() ||
                                                    paintTimer_.remainingTime() > static_cast<int>(delay)))
        paintTimer_.start(static_cast<int>(delay));
    if (!out.dry) {
        // Bytes wait: the next slice follows once the event loop has served
        // what is due (a paint, a key, a timer). Only the zero timer runs
        // it, which the event loop serves after input: the port's notifier,
        // ready all through a flood, would run a slice ahead of every key.
        if (portNotifier_) portNotifier_->setEnabled(false);
        moreTimer_.start();
    } else if (const uint32_t later = schedule_.ListenDelay(out); later > 0 && portNotifier_) {
        portNotifier_->setEnabled(false);
        if (!listenTimer_.isActive()) listenTimer_.start(static_cast<int>(later));
    } else if (portNotifier_ && !listenTimer_.isActive()) {
        portNotifier_->setEnabled(true);
    }
    WakePump();
}

void ReceiveLoop::PaintReceived() {
    paintTimer_.stop();
    const bool withStatus = statusDue_;
    statusDue_ = false;
    hooks_.paint(withStatus);
    schedule_.Painted(t_.Now());
}

void ReceiveLoop::Timer1Timer() {
    inTick_ = true;
    wokenInTick_ = false;
    vex::Timer1Timer(t_, status_);
    watch_.Tick();
    if (hooks_.tick) hooks_.tick();
    // While output goes on, the status row and the cursor are shown with the
    // layers' next paint (due within a frame), in the same flush to the
    // display instead of one of their own every tick.
    if (paintTimer_.isActive())
        statusDue_ = true;
    else
        hooks_.showStatus();
    WatchPort();
    // Bytes this tick's polling took are shown now, not at the pump's tick.
    if (!t_.rx.Empty()) TakeBytes();
    WakePump();
    inTick_ = false;
    // An idle window wakes only when its status line has something new;
    // a connect or a reconnect under way is looked after every tick.
    const ReconnectState watching = watch_.Reconnect().State();
    const bool connecting = watching == ReconnectState::Connecting || watching == ReconnectState::Waiting;
    const bool busy = connecting || wokenInTick_;
    Timer1.setInterval(busy ? kTimer1IntervalMs : static_cast<int>(Timer1DelayMs(t_, t_.Now())));
}

void ReceiveLoop::WakePump() {
    if (!stopped_ && !Timer2.isActive() && (!t_.rx.Empty() || !t_.link.CommErrorText.Empty())) Timer2.start();
}

void ReceiveLoop::Timer2Timer() {
    if (hooks_.pumpTick) hooks_.pumpTick();
    TakeBytes();
    if (t_.rx.Empty() && t_.link.CommErrorText.Empty()) Timer2.stop();
}

void ReceiveLoop::TellPasteSummary() {
    const PasteState& p = t_.paste;
    if (p.SummaryCount == summariesSeen_) return;
    summariesSeen_ = p.SummaryCount;
    if (summariesToStderr_) std::fprintf(stderr, "vexlume: %s\n", p.Summary.c_str());
}

void ReceiveLoop::Timer3Timer() {
    // A macro's next piece starts on the tick its last one's paste ended.
    const int next = static_cast<int>(
        MacroTimer(t_.macro, t_.paste, t_.pasteOptions, *t_.io.ticks, vex::Timer3Timer(t_, Timer3.interval())));
    TellPasteSummary();
    if (next != Timer3.interval()) Timer3.setInterval(next);
    // Idle, the pacing timer sleeps until the next paste or macro.
    if (t_.paste.PastePos == 0 && !MacroRunning(t_)) Timer3.stop();
}

void ReceiveLoop::WakePaste() {
    if (stopped_) return;
    if ((t_.paste.PastePos != 0 || MacroRunning(t_)) && !Timer3.isActive()) Timer3.start(kTimer3IdleIntervalMs);
    StatusChanged();
}

}  // namespace vex
