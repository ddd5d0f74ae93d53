#include "session/receive/receive_pump.h"

#include "base/timings.h"
#include "graphics/gfx_filter.h"
#include "model/terminal.h"
#include "serial/port_polling.h"
#include "text/esc_filter.h"
#include "text/output_log.h"
#include "text/text_screen.h"

namespace vex {

namespace {

constexpr int kBytesPerClockRead = 64;

constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;

// The ACKs of one pump run go out together, when the run ends or just
// before any other reply, so the far end gets the same replies in the same
// order, and a flood with many ENQs costs one write to the port per run
// instead of one per ENQ. The run's reply path is swapped for one that sends
// the waiting ACKs first; the pump runs on one thread and never nests.
class AckBatch {
public:
    explicit AckBatch(Terminal& t) : t_(t), path_(t.replyPath) {
        active_ = this;
        t.replyPath = &ReplyAfterAcks;
    }
    ~AckBatch() {
        Flush();
        t_.replyPath = path_;
        active_ = nullptr;
    }
    AckBatch(const AckBatch&) = delete;
    AckBatch& operator=(const AckBatch&) = delete;

    void Add() {
        acks_.Push(kAck);
        if (acks_.Full()) Flush();
    }

private:
    static bool ReplyAfterAcks(Terminal& t, ShortString reply) {
        active_->Flush();
        return active_->path_(t, reply);
    }
    void Flush() {
        if (acks_.Empty()) return;
        const ShortString out = acks_;
        acks_.Clear();
        if (path_(t_, out)) return;
        // Refused whole (the write queue is nearly full): as many single
        // ACKs as still fit, as if each had gone out on its own.
        ShortString one;
        one.Set(kAck);
        for (int i = 0; i < out.len && path_(t_, one); ++i) {
        }
    }

    static thread_local AckBatch* active_;
    Terminal& t_;
    ReplyPath path_;
    ShortString acks_;
};

thread_local AckBatch* AckBatch::active_ = nullptr;

// Out of line: most bytes that reach the interpreters are collected and
// leave nothing to pass on.
[[gnu::noinline]] void PassOn(Terminal& t, const ShortString& e, AckBatch& acks) {
    ShortString g;
    for (int i = 0; i < e.len; ++i) {
        GfxFilter(t, e.data[i], g);
        for (int j = 0; j < g.len; ++j) {
            uint8_t b = g.data[j];
            if (b == kEnq) {
                acks.Add();
            } else {
                OutputChar(t, b);
            }
        }
    }
}

// Whether both interpreters would hand b on unchanged and it is no ENQ.
inline bool GoesStraightOn(const Terminal& t, uint8_t b) {
    return EscFilterWouldPass(t.escFilter, b) && GfxFilterWouldPass(t.gfxFilter, b) && b != kEnq;
}

// Out of line, so that the interpreters, inlined here, do not crowd the
// registers of the pump's loop over plain text.
[[gnu::noinline]] void ThroughTheInterpreters(Terminal& t, uint8_t b, AckBatch& acks) {
    ShortString e;
    EscFilter(t, b, e);
    if (!e.Empty()) PassOn(t, e, acks);
}

// One byte on its way to the screen: straight there when both interpreters
// would hand it on unchanged, else through them.
[[gnu::always_inline]] inline void Interpret(Terminal& t, uint8_t b, AckBatch& acks) {
    // The same question is asked apart for the printables only so that the
    // compiler, knowing the byte's range there, can drop the tests for
    // control bytes.
    const bool straight = b >= 0x20 ? GoesStraightOn(t, b) : GoesStraightOn(t, b);
    if (straight)
        OutputChar(t, b);
    else
        ThroughTheInterpreters(t, b, acks);
}

// A received byte through the line-end map first; out of line, as the map
// is off for most boards.
[[gnu::noinline]] void InterpretMapped(Terminal& t, uint8_t b, AckBatch& acks) {
    uint8_t mapped[2];
    const int n = t.discipline.In.Map(b, mapped);
    for (int i = 0; i < n; ++i) Interpret(t, mapped[i], acks);
}

}  // namespace

void Timer2Timer(Terminal& t) { Timer2Timer(t, kPumpBudgetMs); }

void Timer2Timer(Terminal& t, uint32_t budgetMs, uint32_t maxBytes) {
    if (!t.link.CommErrorText.Empty()) {
        std::string detail;
        std::string text = t.link.CommErrorText.Take(&detail);
        if (!text.empty()) {
            t.io.messages->ShowPortError(text, detail);
            return;
        }
    }
    // What this tick logs is in the file when it returns.
    LogTickBatch logBatch(t);
    AckBatch acks(t);
    const uint32_t start = t.Now();
    uint32_t taken = 0;
    for (;;) {
        // The clock is read once per run of bytes, not per byte: at the
        // pump's speed a run takes about a microsecond.
        if (t.Elapsed(start) >= budgetMs) return;
        // Past its bytes a slice still refills an empty ring first, so an
        // empty ring after it means the port had nothing more.
        if (taken >= maxBytes && !t.rx.Empty()) return;
        // An empty ring is refilled from the port while the budget lasts, so
        // a fast line is not held to one ring per tick.
        if (t.rx.Empty()) {
            if (t.link.CommState.load() != kOnline) return;
            PollPort(t);
            if (t.rx.Empty()) return;
        }
        taken += kBytesPerClockRead;
        // A byte both interpreters would hand on unchanged, and no ENQ, goes
        // straight to the screen: no calls for the bulk of plain text.
        if (t.discipline.In.On()) [[unlikely]] {
            for (int n = 0; n < kBytesPerClockRead && !t.rx.Empty(); ++n) InterpretMapped(t, t.rx.Take(), acks);
            continue;
        }
        for (int n = 0; n < kBytesPerClockRead && !t.rx.Empty(); ++n) Interpret(t, t.rx.Take(), acks);
    }
}

}  // namespace vex
