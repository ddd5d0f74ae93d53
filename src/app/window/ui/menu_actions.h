// What the context menu's entries do beyond a flag, with the dialogs they
// ask: the log, the paste (clipboard, file, its pace), the font, the line
// entries, the key macros, the listing save and profiles; and the same
// commands as the command line gives them (StartLogTo, PasteFile,
// SaveListingTo). The window builds the menu over it. GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/window/ui/popup_menu.h"
#include "texttools/listing_save.h"

class QWidget;

namespace vex {

class PasteFileLoad;
class ReceiveLoop;
class Terminal;

class MenuActions : public QObject {
    Q_OBJECT
public:
    // parent: the window the dialogs belong to; cellsChanged: the window
    // follows a new font's cell size.
    MenuActions(Terminal& t, ReceiveLoop& loop, QWidget* parent, std::function<void()> cellsChanged);
    ~MenuActions() override;

    void Item2Click();                    // "LOG to file" (SaveDialog1) / "STOP logging"
    void Item3Click(PasteChoice choice);  // paste from the clipboard or a file, its pace, or cancel
    void Item4Click(int entry);           // "font size": 9, 12, 14 pt, or "manual" (3)
    // "DTR", "RTS" and "reset board (DTR pulse)"; a refusal is shown in a
    // message box and the port stays open.
    void Item13Click(LineEntry entry);
    void Item14Click();  // "key macros…": the macro editor over the settings
    // "save listing…" (ListingDialog, then the save) / "CANCEL listing".
    void Item15Click(bool start);
    // "line ends": 0..2 what Enter sends, 3 and 4 switch an in-map.
    void ItemLineEndsClick(int entry);
    // The connect dialog's "save as profile…": the connection text with the
    // session's profile values; empty on success, else why.
    std::string SaveProfile(const std::string& name, const std::string& connection);

    // "LOG to file" with a file given: false when it cannot be written, and
    // why in words that follow the file's name.
    bool StartLogTo(const std::string& path, std::string* why = nullptr);
    // "from text file" with a file given: false when it gives no paste, and
    // why in words that follow the file's name.
    bool PasteFile(const std::string& path, std::string* why = nullptr);
    // "save listing…" with its answers given: over at once when the file
    // cannot be made ready; else the save runs on Tick.
    ListingOutcome SaveListingTo(const ListingRequest& request);
    // Who hears how a save ended, instead of a message box (the command line).
    void OnListingDone(std::function<void(const ListingOutcome&)> done) { listingDone_ = std::move(done); }
    // Every Timer1 tick: the listing save's next step.
    void Tick();

private:
    // One more slice of a large paste file.
    void StepPasteLoad();
    void ListingOver(const ListingOutcome& outcome);

    Terminal& t_;
    ReceiveLoop& loop_;
    QWidget* parent_;
    std::function<void()> cellsChanged_;
    std::unique_ptr<PasteFileLoad> pasteLoad_;
    std::unique_ptr<ListingSave> listingSave_;
    std::function<void(const ListingOutcome&)> listingDone_;
    QString logFolder_;
    QString listingPath_;  // the last file a listing was saved to, offered again
};

}  // namespace vex
