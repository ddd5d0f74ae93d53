/*
 * Checks the hex dump of a terminal's serial traffic: how bytes are cut into rows, how rows are
 * printed, which are dropped and how they are searched. Bytes put in a fake device's inbox pass
 * through PollPort, and sent ones through WritePort, to the tap that the dump listens on; a test
 * then reads the rows back by number. Time comes from settable clocks, so stamps and quiet gaps
 * are exact. The printed bytes are compared with the output of the real xxd, which must be
 * installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "serial/port_polling.h"
#include "serial/serial_port.h"
#include "terminal_fixture.h"
#include "texttools/hex_dump.h"

namespace vex::test {
namespace {

// xxd -g1 of the bytes, line by line: the reference the rows must match.
std::vector<std::string> Xxd(const std::string& bytes) {
    // A writable array, because mkstemp puts the real name in place of the X's.
    char path[] = "/tmp/vexlume-hex-XXXXXX";
    const int fd = mkstemp(path);
    // EXPECT, not ASSERT: gtest's ASSERT macros return without a value and so don't compile in a
    // function that returns one.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    std::vector<std::string> lines;
    if (FILE* p = popen(("xxd -g1 " + std::string(path)).c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) {
            std::string l(line);
            // fgets keeps the newline, which the dump's rows don't have.
            if (!l.empty() && l.back() == '\n') l.pop_back();
            lines.push_back(l);
        }
        pclose(p);
    }
    unlink(path);
    return lines;
}

ShortString Str(std::string_view s) {
    ShortString out;
    out.Assign(s);
    return out;
}

// A terminal that is online with a recording dump on it. The dump is built from parts of tt, so tt
// must stay declared first: members are built in that order and destroyed in reverse.
struct HexRig {
    HexRig() {
        tt.GoOnline();
        // The zero point of SinceConnect stamps: tick 12845 prints as 12.345.
        tt.t.link.ConnectTick = 500;
        dump.SetRecording(true);
    }
    void Receive(const std::string& bytes) {
        tt.device.inbox += bytes;
        PollPort(tt.t);
        // No test here consumes the received bytes, so the buffer is emptied by hand to leave room
        // for the next call.
        tt.t.rx.Clear();
    }
    std::vector<std::string> Rows(HexDump::Direction d) const {
        std::vector<std::string> rows;
        // Row numbers run from First() up to but not including End(), both directions in one
        // sequence; First() moves up once old rows are dropped.
        for (uint64_t n = dump.First(); n < dump.End(); ++n)
            if (dump.At(n).direction == d) rows.push_back(dump.RowText(n, HexDump::Stamp::SinceConnect));
        return rows;
    }
    TestTerminal tt;
    HexDump dump{tt.t.tap, tt.t.link, *tt.t.io.clock};
};

TEST(HexDump, RowsOfABurstAreXxdsAfterTimeAndDirection) {
    std::string burst = "Hello, world\r\n";
    for (int b = 0; b < 256; b += 3) burst += static_cast<char>(b);
    // The literal is split after \x10 because the C of CLEAR is a hex digit and would become part
    // of the escape.
    burst +=
        "\x1b[2J\x10"
        "CLEAR\r";
    HexRig rig;
    rig.tt.ticks.Set(12845);
    rig.Receive(burst);
    rig.tt.ticks.Advance(3);
    ASSERT_TRUE(WritePort(rig.tt.t, Str("LIST\r")));

    const std::vector<std::string> want = Xxd(burst), rx = rig.Rows(HexDump::Direction::Received);
    // The burst is 14 + 86 + 11 = 111 bytes: six full rows and one of 15.
    ASSERT_EQ(rx.size(), want.size());
    for (size_t i = 0; i < rx.size(); ++i) {
        EXPECT_EQ(rx[i].substr(0, HexDump::kOffsetColumn), "      12.345 RX ") << i;
        EXPECT_EQ(rx[i].substr(HexDump::kOffsetColumn), want[i]) << i;
    }
    const std::vector<std::string> tx = rig.Rows(HexDump::Direction::Sent);
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_EQ(tx[0], "      12.348 TX " + Xxd("LIST\r")[0]);  // its own offsets, from 0
    EXPECT_EQ(rig.dump.At(rig.dump.End() - 1).offset, 0u);
}

TEST(HexDump, RowsBreakAtATurnAQuietGapAndAFullRow) {
    HexRig rig;
    rig.Receive("ab");
    // One tick short of the gap still joins the row; exactly kRowGapMs, further down, starts a new
    // one.
    rig.tt.ticks.Advance(HexDump::kRowGapMs - 1);
    rig.Receive("cd");  // soon after: the same row
    ASSERT_TRUE(WritePort(rig.tt.t, Str("x")));
    rig.Receive("ef");  // after a turn: a new row, the stream's offset going on
    rig.tt.ticks.Advance(HexDump::kRowGapMs);
    rig.Receive(std::string(20, 'g'));  // after a quiet gap: new rows
    const std::vector<std::string> rx = rig.Rows(HexDump::Direction::Received);
    ASSERT_EQ(rx.size(), 4u);
    EXPECT_NE(rx[0].find("00000000: 61 62 63 64 "), std::string::npos) << rx[0];
    EXPECT_NE(rx[1].find("00000004: 65 66 "), std::string::npos) << rx[1];
    EXPECT_NE(rx[2].find("00000006: 67 "), std::string::npos) << rx[2];
    // Offsets are in hex: the 20 bytes start at 6, the first 16 fill a row, and the other four
    // start at 22, which is 0x16.
    EXPECT_NE(rx[3].find("00000016: 67 67 67 67  "), std::string::npos) << rx[3];
    EXPECT_EQ(rig.dump.At(rig.dump.First() + 1).direction, HexDump::Direction::Sent);
}

TEST(HexDump, NothingWhileNotRecordingAndTheOldestRowsGoFirst) {
    HexRig rig;
    rig.dump.SetRecording(false);
    // Stopping the recording also takes the dump off the tap.
    EXPECT_FALSE(rig.tt.t.tap.Listening());
    rig.Receive("unseen");
    EXPECT_EQ(rig.dump.End(), rig.dump.First());

    rig.dump.SetRecording(true);
    const std::string full(HexDump::kRowBytes, 'z');
    for (uint32_t i = 0; i < HexDump::kMaxRows; ++i)
        rig.dump.Received(reinterpret_cast<const uint8_t*>(full.data()), 16, 0);
    // One row more than the dump holds, so row 0 goes and First() becomes 1.
    rig.dump.Received(reinterpret_cast<const uint8_t*>("last"), 4, 0);
    EXPECT_EQ(rig.dump.End() - rig.dump.First(), HexDump::kMaxRows);
    EXPECT_EQ(rig.dump.First(), 1u);
    // Offsets count the bytes of the stream, dropped rows included.
    EXPECT_EQ(rig.dump.At(rig.dump.End() - 1).offset, uint64_t{HexDump::kMaxRows} * 16);
    // Every row a line: the full ones and the last one of four bytes.
    EXPECT_EQ(rig.dump.Text(HexDump::Stamp::SinceConnect).size(),
              (HexDump::kMaxRows - 1) * (HexDump::kTextColumn + 16 + 1) + HexDump::kTextColumn + 4 + 1);
}

TEST(HexDump, WallClockColumnIsTheLocalTimeOfDay) {
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ at tzset, so it is called again after the variable is
    // removed.
    tzset();
    HexRig rig;
    rig.tt.wallClock.Set(1798977599950);  // 2027-01-03T11:59:59.950Z
    rig.Receive("x");
    EXPECT_EQ(rig.dump.RowText(rig.dump.First(), HexDump::Stamp::WallClock).substr(0, 16), "11:59:59.950 RX ");
    unsetenv("TZ");
    tzset();
}

TEST(HexDump, FindsHexAndTextAcrossRowsOfOneStreamAndSaysWhatIsWrong) {
    HexRig rig;
    rig.Receive("0123456789abcde\r");  // the CR ends the first row...
    rig.Receive("\nOK\r\n");           // ...its LF starts the next
    ASSERT_TRUE(WritePort(rig.tt.t, Str("\r\n")));
    rig.Receive("\r");
    ASSERT_TRUE(WritePort(rig.tt.t, Str("\n")));  // a CR LF only across a turn: no match

    const HexDump::Pattern crlf = HexDump::HexPattern("0D 0a");
    ASSERT_EQ(crlf.error, "");
    const uint64_t first = rig.dump.First();
    std::vector<std::pair<uint64_t, uint32_t>> found;
    // Searching on from column + 1 keeps the loop from finding the same match forever. After the
    // match at column 15 that is 16, just past the row's end, which Find must accept.
    for (auto m = rig.dump.Find(crlf.bytes, first, 0); m; m = rig.dump.Find(crlf.bytes, m->row, m->column + 1))
        found.push_back({m->row - first, m->column});
    // In turn: the CR ending row 0 with the LF of row 1, the pair after OK, and the sent pair.
    const std::vector<std::pair<uint64_t, uint32_t>> want = {{0, 15}, {1, 3}, {2, 0}};
    EXPECT_EQ(found, want);

    const std::string ok = "OK";
    const auto m = rig.dump.Find({ok.begin(), ok.end()}, first, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->row - first, 1u);
    EXPECT_EQ(m->column, 1u);
    EXPECT_FALSE(rig.dump.Find({'Z'}, first, 0));

    // Positions in the messages count characters from 1, spaces included: the G of "0d 4G" is at
    // 5. A space can't split a pair, so "0 d" fails at its first digit.
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"0d 4G", "'G' at 5 is not a hex digit (0-9, a-f)"},
        {"0d0", "a lone hex digit at 3: hex bytes are pairs of digits"},
        {"0 d", "a lone hex digit at 1: hex bytes are pairs of digits"},
        {"  ", "no hex bytes to find"},
        {"0x0d", "'x' at 2 is not a hex digit (0-9, a-f)"},
    };
    for (const Bad& b : bad) EXPECT_EQ(HexDump::HexPattern(b.text).error, b.error) << b.text;
}

}  // namespace
}  // namespace vex::test
