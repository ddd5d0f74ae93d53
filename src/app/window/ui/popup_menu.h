// PopupMenu1, the main window's context menu: its entries (Item1A..Item15B and
// the named ones)
// with their captions, and the handler each one runs. Which entries show and
// which carry a check is decided without Qt (PopupMenu1Popup in the session's
// commands); Apply only shows that decision. GUI thread.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <functional>

#include "session/commands/menu_commands.h"

namespace vex {

// Item3's entries: "from clipboard", "from text file", "CANCEL paste".
enum class PasteChoice { Clipboard, File, Cancel, Window, Delay };
// Item13's entries: "DTR", "RTS", "reset board (DTR pulse)".
enum class LineEntry { Dtr, Rts, ResetPulse };
// The file transfer entries: through lrzsz each way, and the raw send.
enum class TransferChoice { Send, Receive, SendRaw };

// What each entry runs; the window fills every one.
struct MenuHandlers {
    std::function<void()> Item1Click;                   // "CONNECT" / "DISCONNECT"
    std::function<void()> Item2Click;                   // "LOG to file" / "STOP logging"
    std::function<void(PasteChoice)> Item3Click;        // the paste submenu and its cancel
    std::function<void(int)> Item4Click;                // "font size": 0..2 the fixed sizes, 3 "manual"
    std::function<void(int)> Item5Click;                // "font colour": 0..6, Red to WHITE
    std::function<void(int)> Item6Click;                // "dimmable text": 0..2
    std::function<void(ClearCommand)> Item7Click;       // "clear"
    std::function<void()> Item8Click;                   // "select and copy"
    std::function<void()> Item9Click;                   // "command window"
    std::function<void()> Item11Click;                  // "scrollback"
    std::function<void(int)> Item12Click;               // "zoom": 1..3, or kZoomFit
    std::function<void(LineEntry)> Item13Click;         // the line's handshakes
    std::function<void()> Item14Click;                  // "key macros…": the macro editor
    std::function<void(TransferChoice)> TransferClick;  // the file transfers
    std::function<void(bool)> Item15Click;              // "save listing…" (true) / "CANCEL listing"
    std::function<void(bool)> ItemLogStampsClick;       // "log with timestamps", checked or not
    std::function<void()> ItemHexViewClick;             // "hex view"
    std::function<void(bool)> ItemLocalEchoClick;       // "local echo", checked or not
    std::function<void(int)> ItemLineEndsClick;         // "line ends": 0..2 Enter sends, 3 and 4 the in-maps
    std::function<void()> PopupMenu1Popup;              // just before the menu opens
};

class PopupMenu {
public:
    // The owner is the window whose context menu this is: the menu is its
    // child, so screen readers find the menu under that window.
    explicit PopupMenu(MenuHandlers handlers, QWidget* owner = nullptr);
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Shows the entries as decided, and checks the zoom in use.
    void Apply(const MenuEntries& e, int zoomChoice);
    // The fixed zooms up to largest offered, the larger ones greyed: their
    // window would not fit the screen. "fit" always fits.
    void EnableZooms(int largest);
    // Opens the menu at a screen position and runs what the user picks.
    // Opened from the keyboard, the first entry is chosen at once, so the
    // keys move from there and a screen reader says where the user is.
    void Exec(const QPoint& globalPos, bool fromKeyboard = false);
    QMenu& Menu() { return menu_; }

    QAction *Item1A = nullptr, *item1B = nullptr, *Item2A = nullptr, *Item2B = nullptr;
    QMenu* Item3A = nullptr;  // "paste"
    QAction *Item3A1 = nullptr, *Item3A2 = nullptr, *Item3A3 = nullptr, *Item3A4 = nullptr, *Item3B = nullptr;
    QAction *Item4A = nullptr, *Item4B = nullptr, *Item4C = nullptr, *Item4D = nullptr;
    QAction* Item5[7] = {};
    QAction* Item6[3] = {};
    QAction *Item7A = nullptr, *Item7B = nullptr, *Item7C = nullptr;
    QAction *Item8 = nullptr, *Item9 = nullptr, *Item10 = nullptr;
    QAction* Item11 = nullptr;  // "scrollback"
    QAction* Item12[4] = {};    // "zoom": 1x, 2x, 3x, fit
    QAction *Item13A = nullptr, *Item13B = nullptr, *Item13C = nullptr, *Item13D = nullptr;
    QAction* Item14 = nullptr;  // "key macros…"
    // "send file (XMODEM / YMODEM / ZMODEM)…", "receive file…", "send file as it is…".
    QAction *ItemSendFile = nullptr, *ItemReceiveFile = nullptr, *ItemSendRaw = nullptr;
    QAction *Item15A = nullptr, *Item15B = nullptr;  // "save listing…", "CANCEL listing"
    QAction* ItemLogStamps = nullptr;                // "log with timestamps"
    QAction* ItemHexView = nullptr;                  // "hex view"
    QAction* ItemLocalEcho = nullptr;                // "local echo"
    QAction* ItemLineEnds[5] = {};                   // "line ends": Enter sends CR, LF, CR LF; the two in-maps

private:
    // The entries in menu order: the line's (connect, log, paste,
    // transfers, listing), the looks' submenus, the line ends, the views.
    void Build();
    void BuildLineEntries();
    void BuildLookSubmenus();
    void BuildLineEndEntries();
    void BuildViewEntries();
    QMenu menu_;
    MenuHandlers handlers_;
};

}  // namespace vex
