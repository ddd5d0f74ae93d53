/*
 * Builds one QMenu when the object is made and connects each working entry to a handler in
 * handlers_. From then on the actions stay the same: Apply and EnableZooms only change their
 * visibility, checks, enabling and text. The connections hold a reference to handlers_ instead of
 * copies, so the handlers are looked up at the click and the object must stay at its address.
 * Opening the menu through Exec first runs PopupMenu1Popup, and a pick then runs that entry's
 * handler. Setting a check from Apply runs no handler, because Qt emits triggered for a user's
 * pick but not for setChecked.
 */
#include "app/window/ui/popup_menu.h"

#include <QActionGroup>
#include <QTimer>
#include <algorithm>

#include "session/setup/zoom.h"
#include "session/transfer/transfer_kind.h"

namespace vex {

namespace {

// Kept as constants because Apply writes these captions again with a suffix that comes and goes.
// The ellipsis is outside Latin-1, so they are read with fromUtf8.
constexpr char kSendFileCaption[] = "send file (XMODEM / YMODEM / ZMODEM)\u2026";
constexpr char kReceiveFileCaption[] = "receive file\u2026";

// The action is also the connection's context, so the handler goes when the action does. The
// checked state that triggered carries is dropped here; entries that need it connect for
// themselves.
QAction* Entry(QMenu& into, const char* caption, std::function<void()> run) {
    QAction* a = into.addAction(QString::fromUtf8(caption));
    QObject::connect(a, &QAction::triggered, a, [run = std::move(run)] { run(); });
    return a;
}

// A radio group of checkable entries, the i-th running run(i).
void Radio(QMenu& into, QAction** out, const char* const* captions, int n, std::function<void(int)> run) {
    // A QActionGroup is exclusive by default: checking one entry unchecks the others. As a child
    // of the menu it lives as long as its entries. Both out and captions must have room for n.
    auto* group = new QActionGroup(&into);
    for (int i = 0; i < n; ++i) {
        out[i] = into.addAction(QString::fromLatin1(captions[i]));
        out[i]->setCheckable(true);
        group->addAction(out[i]);
        // Each entry keeps its own copy of run and its own i, since both are gone once Radio
        // returns.
        QObject::connect(out[i], &QAction::triggered, out[i], [run, i] { run(i); });
    }
}

}  // namespace

// menu_ is a member and also a child of owner, so this object must be destroyed before owner
// deletes its children; otherwise Qt would delete a member.
PopupMenu::PopupMenu(MenuHandlers handlers, QWidget* owner) : menu_(owner), handlers_(std::move(handlers)) {
    menu_.setObjectName(QStringLiteral("PopupMenu1"));
    menu_.setAccessibleName(QStringLiteral("context menu"));
    Build();
}

// The order of these calls is the order of the entries on screen, as each one appends to the same
// menu.
void PopupMenu::Build() {
    BuildLineEntries();
    BuildLookSubmenus();
    BuildLineEndEntries();
    BuildViewEntries();
    // Qt emits this before the menu is shown, so what the handler changes is already in the menu
    // the user sees. Opening a submenu does not run it again.
    QObject::connect(&menu_, &QMenu::aboutToShow, &menu_, [&h = handlers_] { h.PopupMenu1Popup(); });
}

void PopupMenu::BuildLineEntries() {
    QMenu& m = menu_;
    MenuHandlers& h = handlers_;
    // CONNECT and DISCONNECT share a handler that is not told which was picked; Apply decides
    // which of the two is in sight.
    Item1A = Entry(m, "CONNECT", [&h] { h.Item1Click(); });
    Item1A->setToolTip(QStringLiteral("connect to remote system"));
    item1B = Entry(m, "DISCONNECT", [&h] { h.Item1Click(); });
    // The line's handshakes, while online.
    Item13A = Entry(m, "DTR", [&h] { h.Item13Click(LineEntry::Dtr); });
    Item13B = Entry(m, "RTS", [&h] { h.Item13Click(LineEntry::Rts); });
    // A pick flips the check by itself, but Item13Click gets only the entry, not the new state.
    // The next Apply sets both checks from its own values.
    Item13A->setCheckable(true);
    Item13B->setCheckable(true);
    Item13C = Entry(m, "reset board (DTR pulse)", [&h] { h.Item13Click(LineEntry::ResetPulse); });
    // A line of text rather than a command: it has no handler, and Apply fills it from modemLines.
    Item13D = m.addAction(QString());
    Item13D->setEnabled(false);
    Item2A = Entry(m, "LOG to file", [&h] { h.Item2Click(); });
    Item2B = Entry(m, "STOP logging", [&h] { h.Item2Click(); });
    ItemLogStamps = m.addAction(QStringLiteral("log with timestamps"));
    ItemLogStamps->setCheckable(true);
    // triggered passes the state after the flip, so the handler is told what the user just chose.
    QObject::connect(ItemLogStamps, &QAction::triggered, ItemLogStamps, [&h](bool on) { h.ItemLogStampsClick(on); });
    Item3A = m.addMenu(QStringLiteral("paste"));
    Item3A1 = Entry(*Item3A, "from clipboard", [&h] { h.Item3Click(PasteChoice::Clipboard); });
    Item3A2 = Entry(*Item3A, "from text file", [&h] { h.Item3Click(PasteChoice::File); });
    Item3A->addSeparator();
    Item3A3 = Entry(*Item3A, "echo window...", [&h] { h.Item3Click(PasteChoice::Window); });
    Item3A4 = Entry(*Item3A, "fixed delay...", [&h] { h.Item3Click(PasteChoice::Delay); });
    // In the main menu, not under "paste", so it can show while that submenu is hidden.
    Item3B = Entry(m, "CANCEL paste", [&h] { h.Item3Click(PasteChoice::Cancel); });
    Item14 = m.addAction(QStringLiteral("key macros\u2026"));
    QObject::connect(Item14, &QAction::triggered, Item14, [&h] { h.Item14Click(); });
    ItemSendFile = Entry(m, kSendFileCaption, [&h] { h.TransferClick(TransferChoice::Send); });
    ItemReceiveFile = Entry(m, kReceiveFileCaption, [&h] { h.TransferClick(TransferChoice::Receive); });
    ItemSendRaw = Entry(m, "send file as it is\u2026", [&h] { h.TransferClick(TransferChoice::SendRaw); });
    // The program back off the board: its listing into a file.
    Item15A = Entry(m, "save listing", [&h] { h.Item15Click(true); });
    Item15A->setText(QStringLiteral("save listing\u2026"));  // the ellipsis: a dialog follows
    Item15A->setToolTip(QStringLiteral("send the board's list command and save what it prints"));
    Item15B = Entry(m, "CANCEL listing", [&h] { h.Item15Click(false); });
    m.addSeparator();
}

void PopupMenu::BuildLookSubmenus() {
    QMenu& m = menu_;
    MenuHandlers& h = handlers_;
    // One radio group per submenu; "manual" never carries a check.
    QMenu* item4 = m.addMenu(QStringLiteral("font size"));
    // Radio fills an array, while the sizes are separate members, so they are copied out
    // afterwards.
    QAction* sizes[3] = {};
    const char* sizeNames[3] = {"  9pt  (640 x 288)", "12pt  (960 x 384)", "14pt  (800 x 432)"};
    Radio(*item4, sizes, sizeNames, 3, [&h](int i) { h.Item4Click(i); });
    Item4A = sizes[0];
    Item4B = sizes[1];
    Item4C = sizes[2];
    // Outside the radio group and not checkable; it continues the group's 0 to 2 with 3.
    Item4D = Entry(*item4, "manual", [&h] { h.Item4Click(3); });

    // Only how large the window shows the screen: the content stays.
    QMenu* item12 = m.addMenu(QStringLiteral("zoom"));
    const char* zoomNames[4] = {"1x", "2x", "3x", "fit"};
    // Positions count from 0 and zooms from 1: "2x" is i = 1 and passes 2, while "fit" is i = 3
    // and passes kZoomFit.
    Radio(*item12, Item12, zoomNames, 4, [&h](int i) { h.Item12Click(i < 3 ? i + 1 : kZoomFit); });

    QMenu* item5 = m.addMenu(QStringLiteral("font colour"));
    const char* colourNames[7] = {"Red", "Green", "Yellow", "Blue", "Magenta", "Cyan", "WHITE"};
    Radio(*item5, Item5, colourNames, 7, [&h](int i) { h.Item5Click(i); });

    QMenu* item6 = m.addMenu(QStringLiteral("dimmable text"));
    const char* dimNames[3] = {"enabled", "bright #1", "bright #2"};
    Radio(*item6, Item6, dimNames, 3, [&h](int i) { h.Item6Click(i); });
}

void PopupMenu::BuildLineEndEntries() {
    QMenu& m = menu_;
    MenuHandlers& h = handlers_;
    // What the line does to line ends and typed bytes, for the board at hand.
    ItemLocalEcho = m.addAction(QStringLiteral("local echo"));
    ItemLocalEcho->setCheckable(true);
    QObject::connect(ItemLocalEcho, &QAction::triggered, ItemLocalEcho, [&h](bool on) { h.ItemLocalEchoClick(on); });
    QMenu* itemLineEnds = m.addMenu(QStringLiteral("line ends"));
    const char* enterNames[3] = {"Enter sends CR", "Enter sends LF", "Enter sends CR LF"};
    // Radio fills only places 0 to 2. Places 3 and 4 stay outside the group, so each can be
    // checked whatever Enter sends.
    Radio(*itemLineEnds, ItemLineEnds, enterNames, 3, [&h](int i) { h.ItemLineEndsClick(i); });
    itemLineEnds->addSeparator();
    ItemLineEnds[3] = Entry(*itemLineEnds, "LF also returns the carriage", [&h] { h.ItemLineEndsClick(3); });
    ItemLineEnds[4] = Entry(*itemLineEnds, "CR also feeds a line", [&h] { h.ItemLineEndsClick(4); });
    ItemLineEnds[3]->setCheckable(true);
    ItemLineEnds[4]->setCheckable(true);
}

void PopupMenu::BuildViewEntries() {
    QMenu& m = menu_;
    MenuHandlers& h = handlers_;
    QMenu* item7 = m.addMenu(QStringLiteral("clear"));
    Item7A = Entry(*item7, "GFX layer", [&h] { h.Item7Click(ClearCommand::GfxLayer); });
    Item7B = Entry(*item7, "text layer", [&h] { h.Item7Click(ClearCommand::TextLayer); });
    Item7C = Entry(*item7, "ring buffer", [&h] { h.Item7Click(ClearCommand::RingBuffer); });
    m.addSeparator();

    Item8 = Entry(m, "select and copy", [&h] { h.Item8Click(); });
    Item11 = Entry(m, "scrollback", [&h] { h.Item11Click(); });
    Item9 = Entry(m, "command window", [&h] { h.Item9Click(); });
    ItemHexView = Entry(m, "hex view", [&h] { h.ItemHexViewClick(); });
    ItemHexView->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    ItemHexView->setShortcutContext(Qt::WidgetShortcut);  // shown only: the key goes through the keyboard
    m.addSeparator();
    // VEXLUME_VERSION must be a string literal macro, since it is joined to its neighbours at
    // compile time. Picking this entry runs nothing.
    Item10 = m.addAction(QStringLiteral("Vexlume " VEXLUME_VERSION " - serial terminal with graphics"));
}

// May be called again and again. A choice that is empty or out of range leaves the check of its
// group as it was.
void PopupMenu::Apply(const MenuEntries& e, int zoomChoice) {
    Item1A->setVisible(e.connect);
    item1B->setVisible(e.disconnect);
    item1B->setEnabled(e.disconnectEnabled);
    Item2A->setVisible(e.logStart);
    Item2B->setVisible(e.logStop);
    // A submenu's own visibility tells whether it is popped up; its entry in the parent menu is
    // menuAction.
    Item3A->menuAction()->setVisible(e.paste);
    Item3B->setVisible(e.cancelPaste);
    Item15A->setVisible(e.saveListing);
    Item15B->setVisible(e.cancelListing);
    QAction* sizes[3] = {Item4A, Item4B, Item4C};
    // For example, 1 checks "12pt", and the group unchecks the size before it. A negative value
    // means that none of the three applies and is handled below.
    if (e.fontCheck && *e.fontCheck >= 0 && *e.fontCheck < 3) sizes[*e.fontCheck]->setChecked(true);
    if (e.fontCheck && *e.fontCheck < 0) {
        // Unchecking every member of an exclusive group needs it non-exclusive.
        QActionGroup* g = Item4A->actionGroup();
        g->setExclusive(false);
        for (QAction* a : sizes) a->setChecked(false);
        g->setExclusive(true);
    }
    Item4D->setVisible(e.manualFont);
    if (e.colourCheck && *e.colourCheck >= 0 && *e.colourCheck < 7) Item5[*e.colourCheck]->setChecked(true);
    if (e.dimCheck && *e.dimCheck >= 0 && *e.dimCheck < 3) Item6[*e.dimCheck]->setChecked(true);
    if (zoomChoice == kZoomFit)
        Item12[3]->setChecked(true);
    else if (zoomChoice >= 1 && zoomChoice <= 3)
        Item12[zoomChoice - 1]->setChecked(true);
    // Item13D is shown and hidden with the others but left out of the enabling below, so it stays
    // grey.
    for (QAction* a : {Item13A, Item13B, Item13C, Item13D}) a->setVisible(e.lineEntries);
    for (QAction* a : {Item13A, Item13B, Item13C}) a->setEnabled(e.lineControl);
    Item13A->setChecked(e.dtrCheck);
    Item13B->setChecked(e.rtsCheck);
    Item13D->setText(QString::fromStdString(e.modemLines));
    for (QAction* a : {ItemSendFile, ItemReceiveFile, ItemSendRaw}) a->setVisible(e.fileTransfer);
    // Without lrzsz the two entries stay in sight and say what to install.
    const QString missing = e.lrzsz ? QString() : QStringLiteral(" \u2014 ") + QString::fromLatin1(kLrzszMissingText);
    // Built from the constant each time; adding to the current text would repeat the suffix with
    // every call.
    ItemSendFile->setText(QString::fromUtf8(kSendFileCaption) + missing);
    ItemReceiveFile->setText(QString::fromUtf8(kReceiveFileCaption) + missing);
    ItemSendFile->setEnabled(e.lrzsz);
    ItemReceiveFile->setEnabled(e.lrzsz);
    ItemLogStamps->setChecked(e.logTimestamps);
    ItemLocalEcho->setChecked(e.localEcho);
    if (e.enterSends >= 0 && e.enterSends < 3) ItemLineEnds[e.enterSends]->setChecked(true);
    ItemLineEnds[3]->setChecked(e.lfReturns);
    ItemLineEnds[4]->setChecked(e.crFeeds);
}

// With largest 2, "1x" and "2x" are offered and "3x" is grey; with 0 or less, "1x" still stays.
// kMaxZoom indexes Item12 here, so it must match the fixed zooms listed there.
void PopupMenu::EnableZooms(int largest) {
    for (int z = 1; z <= kMaxZoom; ++z) Item12[z - 1]->setEnabled(z <= std::max(1, largest));
}

// The timer has to be set before exec, which blocks until the menu closes; it fires inside exec's
// own event loop.
void PopupMenu::Exec(const QPoint& globalPos, bool fromKeyboard) {
    if (fromKeyboard) {
        // Once the menu shows: which entries show is decided as it opens.
        QTimer::singleShot(0, &menu_, [this] {
            // The menu may have closed already, or the user may have moved to an entry, which is
            // then kept.
            if (!menu_.isVisible() || menu_.activeAction()) return;
            for (QAction* a : menu_.actions()) {
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    menu_.setActiveAction(a);
                    return;
                }
            }
        });
    }
    menu_.exec(globalPos);
}

}  // namespace vex
