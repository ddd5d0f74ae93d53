/*
 * Checks what observers on a terminal's port tap are told, using a fake device and a tick set by
 * hand. Each test puts the terminal online and registers recorders, then drives PollPort,
 * WritePort or DrainPort and compares the transcript. Received bytes are reported by the poll,
 * sent bytes only once the device has accepted them.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "terminal_fixture.h"

namespace vex::test {
namespace {

// Writes down what it sees as "R@tick:bytes" and "S@tick:bytes".
class RecordingObserver final : public PortObserver {
public:
    void Received(const uint8_t* bytes, uint32_t count, uint32_t tick) override { Note('R', bytes, count, tick); }
    void Sent(const uint8_t* bytes, uint32_t count, uint32_t tick) override { Note('S', bytes, count, tick); }
    std::string seen;

private:
    // Each entry ends in a space, so expected transcripts do too.
    void Note(char dir, const uint8_t* bytes, uint32_t count, uint32_t tick) {
        seen += std::string(1, dir) + "@" + std::to_string(tick) + ":" +
                std::string(reinterpret_cast<const char*>(bytes), count) + " ";
    }
};

// The text must fit both the one-byte length and the data array; nothing here checks it.
ShortString Str(std::string_view s) {
    ShortString out;
    out.len = static_cast<uint8_t>(s.size());
    std::copy(s.begin(), s.end(), out.data);
    return out;
}

TEST(PortTap, SeesReceivedBeforeTheRingAndSentAsTheDriverTakesIt) {
    TestTerminal tt;
    tt.GoOnline();
    RecordingObserver obs;
    ASSERT_TRUE(tt.t.tap.Add(&obs));

    tt.device.inbox = "hello";
    tt.ticks.Set(2000);
    PollPort(tt.t);
    EXPECT_EQ(tt.t.rx.Fill(), 5u);  // the ring still gets every byte

    // A driver with room for 3: the tap sees what it took, the rest later.
    tt.device.room = 3;
    tt.ticks.Set(2010);
    // The write succeeds although the device takes only "ABC"; "DE" stays queued until DrainPort,
    // and the new tick set before that shows in its own entry.
    ASSERT_TRUE(WritePort(tt.t, Str("ABCDE")));
    tt.device.room = 100;
    tt.ticks.Set(2025);
    DrainPort(tt.t);
    EXPECT_EQ(tt.device.sent, "ABCDE");
    EXPECT_EQ(obs.seen, "R@2000:hello S@2010:ABC S@2025:DE ");
}

TEST(PortTap, EveryObserverInOrderAndARemovedOneHearsNothing) {
    TestTerminal tt;
    tt.GoOnline();
    RecordingObserver a, b;
    ASSERT_TRUE(tt.t.tap.Add(&a));
    ASSERT_TRUE(tt.t.tap.Add(&b));
    // The refused second Add leaves a listed once, so "x" appears once in its transcript and a
    // single Remove is enough.
    EXPECT_FALSE(tt.t.tap.Add(&a));  // once only
    tt.device.inbox = "x";
    PollPort(tt.t);
    tt.t.tap.Remove(&a);
    tt.t.tap.Remove(&a);  // not listed any more: nothing happens
    ASSERT_TRUE(WritePort(tt.t, Str("y")));
    // This test sets no tick, so the entries carry the fixture's starting value, 1000.
    EXPECT_EQ(a.seen, "R@1000:x ");
    EXPECT_EQ(b.seen, "R@1000:x S@1000:y ");
    tt.t.tap.Remove(&b);
    EXPECT_FALSE(tt.t.tap.Listening());
}

TEST(PortTap, FailuresAndRefusalsShowNothingAndAResetKeepsTheList) {
    TestTerminal tt;
    tt.GoOnline();
    RecordingObserver obs;
    ASSERT_TRUE(tt.t.tap.Add(&obs));
    tt.device.room = 0;  // the driver takes nothing: queued, not sent
    ASSERT_TRUE(WritePort(tt.t, Str("q")));
    // Bytes are waiting in the inbox, so a report made despite the failed read would show up in
    // the transcript.
    tt.device.failReads = true;
    tt.device.inbox = "lost";
    PollPort(tt.t);
    EXPECT_EQ(obs.seen, "");

    tt.t.ResetRecords();
    EXPECT_TRUE(tt.t.tap.Has(&obs));

    PortTap full;
    // One recorder more than the tap holds, all distinct, so the last Add is refused for lack of
    // room and not as a duplicate.
    RecordingObserver many[PortTap::kMaxObservers + 1];
    for (uint32_t i = 0; i < PortTap::kMaxObservers; ++i) EXPECT_TRUE(full.Add(&many[i]));
    EXPECT_FALSE(full.Add(&many[PortTap::kMaxObservers]));
}

}  // namespace
}  // namespace vex::test
