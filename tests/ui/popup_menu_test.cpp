// The context menu's entries: each runs its own handler with its own choice,
// and Apply shows what the terminal decided (visibility, checks, texts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/ui/popup_menu.h"
#include "session/setup/zoom.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct MenuRig {
    // Each handler writes down its name and its argument, so a test can compare what ran as plain
    // text. Enum arguments are recorded as their numeric values.
    MenuRig()
        : menu(MenuHandlers{
              .Item1Click = [this] { ran.push_back("connect"); },
              .Item2Click = [this] { ran.push_back("log"); },
              .Item3Click = [this](PasteChoice c) { ran.push_back("paste " + std::to_string(int(c))); },
              .Item4Click = [this](int i) { ran.push_back("size " + std::to_string(i)); },
              .Item5Click = [this](int i) { ran.push_back("colour " + std::to_string(i)); },
              .Item6Click = [this](int i) { ran.push_back("dim " + std::to_string(i)); },
              .Item7Click = [this](ClearCommand c) { ran.push_back("clear " + std::to_string(int(c))); },
              .Item8Click = [this] { ran.push_back("select"); },
              .Item9Click = [this] { ran.push_back("trace"); },
              .Item11Click = [this] { ran.push_back("scrollback"); },
              .Item12Click = [this](int z) { ran.push_back("zoom " + std::to_string(z)); },
              .Item13Click = [this](LineEntry e) { ran.push_back("line " + std::to_string(int(e))); },
              .Item14Click = [this] { ran.push_back("macros"); },
              .TransferClick = [this](TransferChoice c) { ran.push_back("transfer " + std::to_string(int(c))); },
              .Item15Click = [this](bool start) { ran.push_back(start ? "save listing" : "cancel listing"); },
              .ItemLogStampsClick = [this](bool on) { ran.push_back(on ? "stamps on" : "stamps off"); },
              .ItemHexViewClick = [this] { ran.push_back("hex"); },
              .ItemLocalEchoClick = [this](bool on) { ran.push_back(on ? "echo on" : "echo off"); },
              .ItemLineEndsClick = [this](int i) { ran.push_back("line end " + std::to_string(i)); },
              .PopupMenu1Popup = [this] { ran.push_back("popup"); },
          }) {}
    WidgetApp app;
    // Declared before the menu whose handlers append to it, so it is built first and destroyed
    // last.
    std::vector<std::string> ran;
    PopupMenu menu;
};

TEST(PopupMenu, EveryEntryRunsItsOwnHandler) {
    MenuRig r;
    PopupMenu& m = r.menu;
    // Each row gives an entry, the exact caption it starts with and the record its handler must
    // leave. CONNECT and DISCONNECT share one handler without an argument, as do the two log
    // entries, so the record cannot tell them apart. The zoom entries pass the zoom itself and not
    // their position: the second passes 2, and "fit", the fourth, passes 0.
    struct Row {
        QAction* entry;
        const char* caption;
        const char* runs;
    } rows[] = {
        {m.Item1A, "CONNECT", "connect"},
        {m.item1B, "DISCONNECT", "connect"},
        {m.Item2A, "LOG to file", "log"},
        {m.Item2B, "STOP logging", "log"},
        {m.Item3A1, "from clipboard", "paste 0"},
        {m.Item3A2, "from text file", "paste 1"},
        {m.Item3B, "CANCEL paste", "paste 2"},
        {m.Item4A, "  9pt  (640 x 288)", "size 0"},
        {m.Item4C, "14pt  (800 x 432)", "size 2"},
        {m.Item4D, "manual", "size 3"},
        {m.Item5[0], "Red", "colour 0"},
        {m.Item5[6], "WHITE", "colour 6"},
        {m.Item6[2], "bright #2", "dim 2"},
        {m.Item7A, "GFX layer", "clear 0"},
        {m.Item7C, "ring buffer", "clear 2"},
        {m.Item8, "select and copy", "select"},
        {m.Item14, "key macros\u2026", "macros"},
        {m.Item9, "command window", "trace"},
        {m.Item11, "scrollback", "scrollback"},
        {m.Item12[1], "2x", "zoom 2"},
        {m.Item12[3], "fit", "zoom 0"},  // kZoomFit
        {m.Item13A, "DTR", "line 0"},
        {m.Item13B, "RTS", "line 1"},
        {m.Item13C, "reset board (DTR pulse)", "line 2"},
        {m.ItemSendFile, "send file (XMODEM / YMODEM / ZMODEM)\u2026", "transfer 0"},
        {m.ItemReceiveFile, "receive file\u2026", "transfer 1"},
        {m.ItemSendRaw, "send file as it is\u2026", "transfer 2"},
        {m.Item15A, "save listing\u2026", "save listing"},
        {m.Item15B, "CANCEL listing", "cancel listing"},
        {m.ItemLogStamps, "log with timestamps", "stamps on"},
        {m.ItemHexView, "hex view", "hex"},
        {m.ItemLocalEcho, "local echo", "echo on"},
        {m.ItemLineEnds[0], "Enter sends CR", "line end 0"},
        {m.ItemLineEnds[2], "Enter sends CR LF", "line end 2"},
        {m.ItemLineEnds[3], "LF also returns the carriage", "line end 3"},
        {m.ItemLineEnds[4], "CR also feeds a line", "line end 4"},
    };
    for (const Row& row : rows) {
        // An entry that was never created ends the test here, before the pointer is used.
        ASSERT_NE(row.entry, nullptr) << row.caption;
        EXPECT_EQ(row.entry->text().toStdString(), row.caption);
        // Emptied for each row, so the comparison below also fails if a second handler runs or the
        // right one runs twice.
        r.ran.clear();
        // Triggering a checkable entry flips its check first. The timestamp and echo entries start
        // unchecked, so their handlers receive true and record "on".
        row.entry->trigger();
        EXPECT_EQ(r.ran, std::vector<std::string>{row.runs}) << row.caption;
    }
    EXPECT_EQ(m.Item3A->title().toStdString(), "paste");
    r.ran.clear();
    // The signal is emitted by hand, which runs the popup handler without opening a menu that
    // would wait for a user.
    emit m.Menu().aboutToShow();
    EXPECT_EQ(r.ran, std::vector<std::string>{"popup"});
}

TEST(PopupMenu, ApplyShowsTheDecision) {
    MenuRig r;
    PopupMenu& m = r.menu;
    // Fields not set here keep their defaults. Among them is lineControl, which stays false until
    // the second Apply.
    MenuEntries online;
    online.connect = false;
    online.disconnect = true;
    online.logStart = false;
    online.logStop = true;
    online.cancelPaste = true;
    // The check fields are positions counted from 0, so 1 is the second font size, Item4B.
    online.fontCheck = 1;
    online.colourCheck = 3;
    online.dimCheck = 2;
    online.lineEntries = true;
    online.dtrCheck = false;
    online.rtsCheck = true;
    online.modemLines = "CTS on  DSR off";
    online.saveListing = true;
    // kZoomFit is 0 but belongs to the last zoom entry, so Apply has to map the value to its entry
    // and cannot use it as an index.
    m.Apply(online, kZoomFit);
    // An action keeps its own visible flag, so this can be read although the menu is never opened.
    EXPECT_FALSE(m.Item1A->isVisible());
    EXPECT_TRUE(m.item1B->isVisible());
    EXPECT_TRUE(m.Item2B->isVisible());
    EXPECT_TRUE(m.Item3B->isVisible());
    EXPECT_TRUE(m.Item4B->isChecked());
    EXPECT_TRUE(m.Item5[3]->isChecked());
    EXPECT_TRUE(m.Item6[2]->isChecked());
    EXPECT_TRUE(m.Item12[3]->isChecked());
    EXPECT_TRUE(m.Item13A->isVisible());
    EXPECT_FALSE(m.Item13A->isChecked());
    EXPECT_TRUE(m.Item13B->isChecked());
    // The state of the modem lines is shown as the text of an entry, which is disabled so that it
    // cannot be chosen.
    EXPECT_EQ(m.Item13D->text().toStdString(), "CTS on  DSR off");
    EXPECT_FALSE(m.Item13D->isEnabled());
    // lineEntries decides whether these entries are seen and lineControl whether they can be used.
    // Here they are visible but greyed.
    EXPECT_FALSE(m.Item13A->isEnabled() || m.Item13B->isEnabled() || m.Item13C->isEnabled());  // no modem lines
    // This is the one field that changes between the two calls, so the entries coming alive is its
    // doing, and Apply must be able to undo an earlier greying.
    online.lineControl = true;
    m.Apply(online, kZoomFit);
    EXPECT_TRUE(m.Item13A->isEnabled() && m.Item13B->isEnabled() && m.Item13C->isEnabled());
    EXPECT_TRUE(m.Item15A->isVisible());
    EXPECT_FALSE(m.Item15B->isVisible());

    // A manual font: no size carries a check, and "manual" shows.
    MenuEntries manual;
    // No position is -1, so none of the three sizes is checked.
    manual.fontCheck = -1;
    manual.manualFont = true;
    // The same menu is used again, so Apply has to take back what the online state left behind:
    // the check on Item4B, the line entries and the listing entry go, and CONNECT returns. A zoom
    // of 2 checks the second entry.
    m.Apply(manual, 2);
    EXPECT_FALSE(m.Item4A->isChecked() || m.Item4B->isChecked() || m.Item4C->isChecked());
    EXPECT_TRUE(m.Item4D->isVisible());
    EXPECT_TRUE(m.Item12[1]->isChecked());
    EXPECT_FALSE(m.Item13A->isVisible());
    EXPECT_TRUE(m.Item1A->isVisible());
    EXPECT_FALSE(m.Item15A->isVisible());
}

// The transfers show while online; without lrzsz its two entries stay in
// sight, greyed, and name the package, while the raw send needs nothing.
TEST(PopupMenu, TransferEntriesNameTheMissingPackage) {
    MenuRig r;
    PopupMenu& m = r.menu;
    MenuEntries e;
    // With the defaults fileTransfer is false, and the entry is hidden and not merely greyed.
    m.Apply(e, 1);
    EXPECT_FALSE(m.ItemSendFile->isVisible());
    e.fileTransfer = true;
    e.lrzsz = false;
    m.Apply(e, 1);
    for (QAction* a : {m.ItemSendFile, m.ItemReceiveFile}) {
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
        // Only the end of the text is compared, which leaves the wording in front of the hint
        // open.
        EXPECT_TRUE(a->text().endsWith(QStringLiteral("needs lrzsz (install the package lrzsz)")))
            << a->text().toStdString();
    }
    EXPECT_TRUE(m.ItemSendRaw->isEnabled());
    e.lrzsz = true;
    m.Apply(e, 1);
    EXPECT_TRUE(m.ItemSendFile->isEnabled());
    // The plain caption has to come back in full once lrzsz is there, so the hint must not stay
    // attached to it from the earlier call.
    EXPECT_EQ(m.ItemReceiveFile->text().toStdString(), "receive file\u2026");
}

}  // namespace
}  // namespace vex::test
