// Key macros: the text's escapes and its refusals, the macro sent through
// the paste's pacing with its pauses on a manual clock, the Alt keys that
// send them, and saving them from the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/timings.h"
#include "param_name.h"
#include "session/commands/keyboard.h"
#include "session/setup/macro_settings.h"
#include "terminal_fixture.h"
#include "texttools/macro_engine.h"
#include "texttools/macro_text.h"
#include "texttools/paste_engine.h"

namespace vex::test {
namespace {

// One row of the parser's table, either good or refused. A good row leaves problemAt at 0 and
// lists the expected pieces, each the pause in milliseconds before it and then its bytes. A
// refused row leaves the pieces empty and gives the place and part of the message.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<MacroPiece> pieces;  // empty with a problem
    // Counted from 1, which frees 0 to mean no problem, and in characters of the text rather than
    // bytes: after a two-byte a-umlaut, a bad escape stands at 2, not 3.
    size_t problemAt = 0;            // 0: good
    const char* problem = "";        // part of the problem's words
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of a
// dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MacroTextTable : public ::testing::TestWithParam<TextCase> {};

// Checks two routes to the same verdict: the parse result itself, and the words MacroTextProblem
// makes for a person, which are empty for a good text.
TEST_P(MacroTextTable, GivesItsBytesOrWhere) {
    const TextCase& c = GetParam();
    const MacroParse p = ParseMacroText(c.text);
    if (c.problemAt == 0) {
        ASSERT_FALSE(p.problem) << p.problem->what;
        EXPECT_EQ(p.pieces, c.pieces);
        EXPECT_EQ(MacroTextProblem(c.text), "");
        return;
    }
    // Must be an ASSERT, since the problem is dereferenced below.
    ASSERT_TRUE(p.problem);
    EXPECT_TRUE(p.pieces.empty());
    EXPECT_EQ(p.problem->position, c.problemAt);
    const std::string said = MacroTextProblem(c.text);
    // rfind with a start of 0 can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(said.rfind("at position " + std::to_string(c.problemAt) + ": ", 0), 0u) << said;
    EXPECT_NE(said.find(c.problem), std::string::npos) << said;
}

// The doubled backslashes are C++'s, so the macro text holds a single one. Pauses add up onto the
// piece that follows: two \p before LIST make 200, and a trailing \p makes a last piece of 100
// with no bytes. In "\x41\rA\" the escapes take positions 1 to 4 and 5 to 6 and the A takes 7, so
// the lone backslash is at 8.
INSTANTIATE_TEST_SUITE_P(
    Macro, MacroTextTable,
    ::testing::Values(TextCase{"plain", "RUN", {{0, "RUN"}}}, TextCase{"empty", "", {}},
                      TextCase{"every escape", "A\\r\\n\\x03\\x1b\\\\Z", {{0, std::string("A\r\n\x03\x1b\\Z")}}},
                      TextCase{
                          "pauses between and before", "\\p\\pLIST\\rRUN\\p\\r", {{200, "LIST\rRUN"}, {100, "\r"}}},
                      TextCase{"a trailing pause", "X\\p", {{0, "X"}, {100, ""}}},
                      TextCase{"code page", "\xc3\xa4\xe2\x82\xac", {{0, "\xe4\x80"}}},  // a-umlaut and the euro sign
                      TextCase{"unknown escape", "10 PRINT \\q", {}, 10, "\\q is not an escape"},
                      TextCase{"position after a wide character", "\xc3\xa4\\xZZ", {}, 2, "two hex digits"},
                      TextCase{"position after an escape", "\\x41\\rA\\", {}, 8, "a lone \\ at the end"},
                      TextCase{"one hex digit at the end", "\\x4", {}, 1, "two hex digits"},
                      TextCase{"a raw control character", "A\tB", {}, 2, "control character"},
                      TextCase{"outside the code page", "\xe2\x98\x83", {}, 1, "Windows-1252"},
                      TextCase{"not UTF-8", "ab\xff", {}, 3, "not UTF-8"},
                      TextCase{"too long", std::string(kMaxMacroBytes + 1, 'x'), {}, kMaxMacroBytes + 1, "more than"}),
    [](const auto& row) { return ParamName(row.param.name); });

// Runs Timer3 as the window does, the paste's tick then the macro's, a
// millisecond at a time; what went out and when.
struct MacroRig {
    MacroRig() {
        tt.GoOnline();
        tt.t.escFilter.Restart(tt.ticks.Now() - 60000);
    }
    // What one timer tick wrote; at counts milliseconds from the start of that Run call, not from
    // the clock's own zero.
    struct Sent {
        uint32_t at;
        std::string bytes;
    };
    // Until the macro and its paste are over, at most limitMs.
    std::vector<Sent> Run(uint32_t limitMs = 20000, uint32_t stopAtMs = UINT32_MAX) {
        std::vector<Sent> out;
        // The first tick comes at once in each Run call, whatever was left of the interval from
        // the call before.
        uint32_t next = 0;
        // The clock advances in the loop's increment, so it also moves on the passes that continue
        // skips.
        for (uint32_t ms = 0; ms < limitMs && (MacroRunning(tt.t) || tt.t.paste.PastePos != 0);
             ++ms, tt.ticks.Advance(1)) {
            // Tested before the tick check, so a cancel can fall between two ticks. Both are
            // cancelled, because the loop goes on while either one is active.
            if (ms == stopAtMs) CancelMacro(tt.t.macro), CancelPaste(tt.t.paste);
            if (ms != next) continue;
            const size_t before = tt.device.sent.size();
            // Timer3Timer is an argument here, so the paste's tick runs before the macro's, and
            // MacroTimer has the last word on the interval.
            interval =
                MacroTimer(tt.t.macro, tt.t.paste, tt.t.pasteOptions, *tt.t.io.ticks, Timer3Timer(tt.t, interval));
            // Needs an interval of at least 1: with 0, ms would step past next and no later tick
            // would run.
            next = ms + static_cast<uint32_t>(interval);
            if (tt.device.sent.size() > before) out.push_back({ms, tt.device.sent.substr(before)});
        }
        return out;
    }
    static std::string All(const std::vector<Sent>& sent) {
        std::string s;
        for (const Sent& x : sent) s += x.bytes;
        return s;
    }
    TestTerminal tt;
    int32_t interval = kTimer3IdleIntervalMs;
};

TEST(Macro, GoesAsWrittenWithItsPauseAfterThePieceBeforeHasLeft) {
    MacroRig r;
    ASSERT_TRUE(StartMacro(r.tt.t, "AB\\pC\\x03\\n\\r"));
    const std::vector<MacroRig::Sent> sent = r.Run();
    EXPECT_FALSE(MacroRunning(r.tt.t));
    // Control bytes go as written: the paste's normalisation is not theirs.
    EXPECT_EQ(MacroRig::All(sent), std::string("ABC\x03\n\r"));
    // Time of the first tick that sent b. A byte never sent gives UINT32_MAX, so a missing C makes
    // the gap far too large and fails the upper bound below.
    auto at = [&](char b) {
        for (const auto& s : sent)
            if (s.bytes.find(b) != std::string::npos) return s.at;
        return UINT32_MAX;
    };
    // Paced as a paste: a byte a tick in character mode, never two at once.
    for (const auto& s : sent) EXPECT_EQ(s.bytes.size(), 1u) << s.at;
    // The pause is measured between bytes on the wire. It may not be shorter than asked, and two
    // character intervals are allowed on top for the ticks around it.
    const uint32_t gap = at('C') - at('B');
    EXPECT_GE(gap, kMacroPauseMs);
    EXPECT_LE(gap, kMacroPauseMs + 2 * kPasteCharIntervalMs);
}

// Four pauses of 100 ms leave 400 ms between A and B, so both the stop at 60 ms and the cancel 10
// ms into the next Run fall inside them.
TEST(Macro, HoldsTheKeysThroughItsPauseAndCancelsWithThePaste) {
    MacroRig r;
    ASSERT_TRUE(StartMacro(r.tt.t, "A\\p\\p\\p\\pB"));
    r.Run(60);  // A is out, the pause runs
    ASSERT_EQ(r.tt.device.sent, "A");
    ASSERT_TRUE(MacroRunning(r.tt.t));
    FormKeyPress(r.tt.t, 'k');
    EXPECT_EQ(r.tt.device.sent, "A") << "a key inside the macro's pause";
    std::string why;
    EXPECT_FALSE(StartMacro(r.tt.t, "C", &why)) << "a second macro never replaces the first";
    r.Run(20000, 10);  // cancelled in the pause
    EXPECT_EQ(r.tt.device.sent, "A");
    EXPECT_FALSE(MacroRunning(r.tt.t));
    FormKeyPress(r.tt.t, 'k');
    // One k, not two: the key pressed during the pause was dropped, not kept for later.
    EXPECT_EQ(r.tt.device.sent, "Ak");
}

TEST(Macro, RefusedWhenItCannotGoAndNothingIsSent) {
    MacroRig r;
    std::string why;
    EXPECT_FALSE(StartMacro(r.tt.t, "\\q", &why));
    EXPECT_EQ(why.rfind("at position 1: ", 0), 0u) << why;
    // An empty text parses without a problem, as the table shows, yet there is nothing to send, so
    // starting it is refused.
    EXPECT_FALSE(StartMacro(r.tt.t, "", &why));
    // No timer is run in this test, so the paste stays pending and sends nothing, which the last
    // check relies on.
    ASSERT_TRUE(StartPaste(r.tt.t.paste, r.tt.t.pasteOptions, "LIST\r"));
    EXPECT_FALSE(StartMacro(r.tt.t, "RUN\\r", &why)) << "a running paste is never replaced";
    EXPECT_EQ(r.tt.t.paste.PasteText, "LIST\r");
    // The paste has to be gone first, or the next refusal could be due to it and not to being
    // offline.
    CancelPaste(r.tt.t.paste);
    r.tt.t.link.CommState.store(kOffline);
    EXPECT_FALSE(StartMacro(r.tt.t, "RUN\\r", &why));
    EXPECT_NE(why.find("offline"), std::string::npos);
    EXPECT_FALSE(MacroRunning(r.tt.t));
    EXPECT_EQ(r.tt.device.sent, "");
}

// Alt with the number row sends the macro the settings hold (Ctrl with a
// function key still sends the key's sequence); one with none, or offline,
// a low tone; one with a bad text saved by hand, a message.
TEST(Macro, TheAltKeysOfTheNumberRowSendThem) {
    MacroRig r;
    r.tt.settings.values = {
        {"Macro1", std::string("LIST\\r")}, {"Macro12", std::string("\\x03")}, {"Macro5", std::string("bad\\")}};
    // Plays a press and then its release. The exact bytes and the single tone expected below show
    // that the pair acts once.
    auto alt = [&](int key) {
        for (bool release : {false, true}) {
            KeyEvent e;
            e.key = key;
            e.modifiers = Qt::AltModifier;
            e.release = release;
            HandleKeyEvent(r.tt.t, e, false);
        }
    };
    alt(Qt::Key_1);
    r.Run();
    EXPECT_EQ(r.tt.device.sent, "LIST\r");
    // The equals key is the twelfth of the row, after 1 to 9, 0 and minus, so it sends Macro12.
    alt(Qt::Key_Equal);
    r.Run();
    EXPECT_EQ(r.tt.device.sent, "LIST\r\x03");
    EXPECT_TRUE(r.tt.beeper.tones.empty());
    alt(Qt::Key_2);  // none set
    EXPECT_EQ(r.tt.beeper.tones.size(), 1u);
    alt(Qt::Key_5);
    ASSERT_EQ(r.tt.messages.texts.size(), 1u);
    EXPECT_EQ(r.tt.messages.texts[0],
              "The macro of Alt+5 is not sent: at position 4: a lone \\ at the end (write \\\\ for a backslash)");
    EXPECT_FALSE(MacroRunning(r.tt.t));
    KeyEvent f5;
    f5.key = Qt::Key_F5;
    f5.modifiers = Qt::ControlModifier;
    // Only the release is played, and the sequence is sent on that event.
    f5.release = true;
    HandleKeyEvent(r.tt.t, f5, false);
    EXPECT_EQ(r.tt.device.sent, "LIST\r\x03\x1b[15~");
}

TEST(Macro, TheEditorsTextsAreSavedOnlyWhenAllAreGood) {
    MemorySettings store;
    store.values = {{"Macro2", std::string("old")}, {"Macro3", std::string("same")}};
    const MacroTexts before = ReadMacroTexts(store);
    EXPECT_EQ(before[1], "old");
    // The array counts from 0 and the macros from 1, so texts[6] is Macro7, the key Alt+7.
    MacroTexts texts = before;
    texts[0] = "RUN\\r";
    texts[6] = "10 GOTO \\y";
    // texts[0] is good and changed, but the bad texts[6] must keep it from being stored as well.
    const std::optional<MacroRefusal> refused = SaveMacroTexts(store, before, texts);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->macro, 7);
    EXPECT_EQ(refused->position, 9u);
    EXPECT_EQ(refused->text.rfind("Alt+7: at position 9: \\y is not an escape", 0), 0u) << refused->text;
    EXPECT_EQ(store.values.size(), 2u) << "a refusal saves nothing";
    texts[6] = "10 GOTO 10\\r";
    texts[1] = "";
    bool saved = false;
    // False means no refusal came back; whether anything was written is told through saved.
    EXPECT_FALSE(SaveMacroTexts(store, before, texts, &saved));
    EXPECT_TRUE(saved);
    // A cleared macro stays as an empty string instead of losing its entry, while slots that were
    // empty and did not change, such as Macro4, gain none.
    const decltype(store.values) expected = {{"Macro1", std::string("RUN\\r")},
                                             {"Macro2", std::string()},
                                             {"Macro3", std::string("same")},
                                             {"Macro7", std::string("10 GOTO 10\\r")}};
    EXPECT_EQ(store.values, expected);
}

}  // namespace
}  // namespace vex::test
