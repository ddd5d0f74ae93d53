// The window's receive loop: the port's notifier, the four timers and the
// receive schedule, which decide when the pump runs, when the layers are
// painted and when the status line is looked at. The window gives it a
// terminal, the port watch and a few hooks, and never runs a timer itself.
//
// One input hook: the loop watches the application's input events (keys,
// mouse, wheel, the context menu, in any of the program's windows), and the
// first one after an idle stretch brings the 15 ms tick back, so what the
// input changed is on the status line within a tick. GUI thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

#include "session/receive/receive_schedule.h"
#include "session/status/status_line.h"

namespace vex {

class PortWatch;
class Terminal;

// What the loop asks of the window; each is called on the GUI thread.
struct ReceiveLoopHooks {
    // The pump's work is due on screen: the layers, then the status row when
    // withStatus (a tick's status waited for this paint), then the cursor.
    std::function<void(bool withStatus)> paint;
    // The status row and the cursor block as the last tick left them.
    std::function<void()> showStatus;
    // The window's own share of a Timer1 tick, after the port watch's.
    std::function<void()> tick;
    // A Timer2 tick, before its slice.
    std::function<void()> pumpTick;
};

class ReceiveLoop : public QObject {
    Q_OBJECT
public:
    ReceiveLoop(Terminal& t, PortWatch& watch, ReceiveLoopHooks hooks);
    ~ReceiveLoop() override;
    ReceiveLoop(const ReceiveLoop&) = delete;
    ReceiveLoop& operator=(const ReceiveLoop&) = delete;

    // Timer1 and Timer2 running, the device notices heard.
    void Start();
    // Every timer and the notifier stopped, for good (the window closes).
    void Stop();

    // The 15 ms tick: status line, trace status, polling, break, and the
    // interval until the next one; public so a test can tick by hand.
    void Timer1Timer();
    // The receive pump's tick.
    void Timer2Timer();
    // The pump ticks while there is work for it (ring bytes, a message to
    // show) and sleeps otherwise.
    void WakePump();
    // The notifier follows the port's handle as it opens and closes.
    void WatchPort();
    // Timer3 runs while a paste or a macro does; starting one brings the
    // 15 ms tick back, since the status line counts what is left.
    void WakePaste();
    // Something the status line shows changed without input (a transfer's
    // progress, a command line's connect): the 15 ms tick comes back.
    void StatusChanged();

    // The status line as the last tick made it.
    const StatusView& Status() const { return status_; }
    // Whether the pump's paint is due soon (the status row waits for it).
    bool PaintPending() const { return paintTimer_.isActive(); }
    // Timer1's interval now: kTimer1IntervalMs, or longer while idle.
    int StatusTickMs() const { return Timer1.interval(); }
    // Each paste's summary also goes to standard error.
    void SummariesToStderr() { summariesToStderr_ = true; }

protected:
    // The input hook.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PortReadable();
    // One pump slice, then the paint it calls for and what comes next: another
    // slice while bytes wait, or a short pause in listening for a trickle.
    void TakeBytes();
    void PaintReceived();
    void Timer3Timer();  // the paste pacing tick
    void Timer4Timer();  // the device-change debounce: the port is verified
    void WMDeviceChange();
    // A paste that has just ended says so where the user asked.
    void TellPasteSummary();

    Terminal& t_;
    PortWatch& watch_;
    ReceiveLoopHooks hooks_;
    StatusView status_;
    ReceiveSchedule schedule_;
    std::unique_ptr<QSocketNotifier> portNotifier_;
    int watchedHandle_ = -1;
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;
    // The paint a slice put off to its frame, the next slice while bytes
    // wait, and the end of a trickle's pause in listening; one each, reused.
    QTimer paintTimer_;
    QTimer moreTimer_;
    QTimer listenTimer_;
    bool statusDue_ = false;  // a tick's status waits for the layers' next paint
    bool summariesToStderr_ = false;
    uint32_t summariesSeen_ = 0;  // the paste summaries already told
    bool stopped_ = false;
    // Inside a Timer1 tick, and whether something in it asked for the 15 ms
    // tick, which the interval set at the tick's end keeps.
    bool inTick_ = false;
    bool wokenInTick_ = false;
};

}  // namespace vex
