/*
 * Carries out the main window's menu items: it asks the user through dialogs where needed, then
 * calls the session functions with the terminal's parts. Two jobs outlast the click that starts
 * them. A large paste file is read in slices by a chain of single-shot timers, and a listing save
 * is moved on by Tick, which has to be called regularly while one runs. Choices are written to the
 * settings as they are made, and failures mostly come back as a text that is shown as a message.
 */
#include "app/window/ui/menu_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "app/window/ui/listing_dialog.h"
#include "app/window/ui/macro_editor.h"
#include "app/window/ui/receive_loop.h"
#include "fonts/qt_cell_font.h"
#include "model/terminal.h"
#include "platform/file_settings_store.h"
#include "serial/line_control.h"
#include "session/commands/menu_commands.h"
#include "session/setup/profiles.h"
#include "session/setup/settings.h"
#include "text/output_log.h"
#include "texttools/listing_capture.h"
#include "texttools/macro_engine.h"
#include "texttools/paste_engine.h"
#include "texttools/paste_file_load.h"
#include "texttools/paste_options.h"

namespace vex {

namespace {

// Between two slices of a large paste file: the port, the pump and the
// painting get their turn.
constexpr int kPasteLoadGapMs = 2;

// One string for the log and paste dialogs. It is split at ";;" where single filters are needed,
// so the pieces must match what the file dialog hands back.
const QString kFileFilters = QStringLiteral("Text Files (*.txt *.TXT);;Basic Files (*.bas *.BAS);;All Files (*)");

}  // namespace

MenuActions::MenuActions(Terminal& t, ReceiveLoop& loop, QWidget* parent, std::function<void()> cellsChanged)
    : t_(t),
      loop_(loop),
      parent_(parent),
      cellsChanged_(std::move(cellsChanged)),
      pasteLoad_(std::make_unique<PasteFileLoad>(t.paste, t.pasteOptions, t.log, t.io)),
      listingSave_(std::make_unique<ListingSave>(t)) {}

// Defined here because the unique_ptr members need their complete types to be destroyed.
MenuActions::~MenuActions() = default;

void MenuActions::Tick() {
    if (!listingSave_->Busy()) return;
    // The outcome that ends the save is reported from here; those before it are dropped.
    const ListingOutcome o = listingSave_->Tick();
    if (o.over) ListingOver(o);
}

void MenuActions::ItemLineEndsClick(int entry) {
    Terminal& t = t_;
    // Entries 0 to 2 are cast straight to EnterSends, so the menu's order must match that enum's.
    if (entry < 3) {
        ChooseEnterSends(t.discipline, *t.io.settings, static_cast<EnterSends>(entry));
        return;
    }
    // Entry 3 turns the LF rule over and entry 4 the CR rule, and the other one is passed on
    // unchanged. With LF off and CR on, entry 3 sets both on.
    const bool lf = t.discipline.In.LoneLfReturns, cr = t.discipline.In.LoneCrFeeds;
    ChooseInMap(t.discipline, *t.io.settings, entry == 3 ? !lf : lf, entry == 4 ? !cr : cr);
}

std::string MenuActions::SaveProfile(const std::string& name, const std::string& connection) {
    Terminal& t = t_;
    ProfileLine line;
    // The DTR and RTS states are taken only while online; otherwise the profile is saved with an
    // empty ProfileLine. An empty string returned means it was saved.
    if (t.link.CommState.load() == kOnline) line = {.dtr = t.link.Line.Dtr, .rts = t.link.Line.Rts};
    const std::unique_ptr<SettingsStore> section = ProfileSection(FileSettingsStore::DefaultPath(), name);
    if (SaveProfileValues(*t.io.settings, *section, connection, line)) return {};
    return "The profile " + name + " is not saved: the settings file " + FileSettingsStore::DefaultPath() +
           " could not be written.";
}

void MenuActions::Item14Click() {
    MacroEditor editor(*t_.io.settings, parent_);
    // The result is not needed: the editor saves to the store itself before it accepts.
    editor.exec();
}

void MenuActions::Item13Click(LineEntry entry) {
    Terminal& t = t_;
    std::string why;
    // DTR and RTS are each set to the opposite of their present state. An empty text back means it
    // worked, and nothing is shown.
    switch (entry) {
        case LineEntry::Dtr: why = SetControlLine(t.link, *t.io.device, ControlLine::Dtr, !t.link.Line.Dtr); break;
        case LineEntry::Rts: why = SetControlLine(t.link, *t.io.device, ControlLine::Rts, !t.link.Line.Rts); break;
        case LineEntry::ResetPulse: why = PulseDtr(t.link, *t.io.device, t.Now()); break;
    }
    if (!why.empty()) t.io.messages->Show(why);
}

bool MenuActions::StartLogTo(const std::string& path, std::string* why) {
    const bool ok = StartLog(t_, path);
    // The reason is filled in only on failure, and a caller that does not want it may pass null.
    if (!ok && why) *why = t_.io.log->OpenError();
    return ok;
}

bool MenuActions::PasteFile(const std::string& path, std::string* why) {
    // Still busy after Start means that part of the file is left to read, and StepPasteLoad takes
    // it from there. With this object as the timer's context, no step comes after it is destroyed.
    const bool ok = pasteLoad_->Start(path, why);
    // A large file is read on between the window's other events.
    if (pasteLoad_->Busy()) QTimer::singleShot(kPasteLoadGapMs, this, &MenuActions::StepPasteLoad);
    loop_.WakePaste();
    return ok;
}

void MenuActions::StepPasteLoad() {
    std::string why;
    // False means there is more to read. The next step is set only once this one is done, so the
    // gap holds however long a slice takes. At the end, an empty reason means success.
    if (!pasteLoad_->Step(&why)) {
        QTimer::singleShot(kPasteLoadGapMs, this, &MenuActions::StepPasteLoad);
        return;
    }
    if (!why.empty()) t_.io.messages->Show(pasteLoad_->Path() + " " + why);
    loop_.WakePaste();
}

void MenuActions::Item2Click() {
    Terminal& t = t_;
    // The same item starts and stops: with a log running, a click only ends it and no dialog
    // opens.
    if (t.log.LogActive) {
        StopLog(t.log, *t.io.log);
        return;
    }
    // SaveDialog1: asks before overwriting; the folder starts at the program's own.
    QFileDialog SaveDialog1(parent_);
    SaveDialog1.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1.setFileMode(QFileDialog::AnyFile);
    SaveDialog1.setNameFilters(kFileFilters.split(QStringLiteral(";;")));
    // Added when the name typed has no ending: "run1" becomes "run1.txt".
    SaveDialog1.setDefaultSuffix(QStringLiteral("txt"));
    SaveDialog1.setDirectory(logFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : logFolder_);
    if (SaveDialog1.exec() != QDialog::Accepted || SaveDialog1.selectedFiles().isEmpty()) return;
    const QString path = SaveDialog1.selectedFiles().first();
    // Remembered before the log is opened, so the next dialog starts in this folder even if that
    // fails.
    logFolder_ = QFileInfo(path).absolutePath();
    StartLogTo(path.toStdString());
}

void MenuActions::Item3Click(PasteChoice choice) {
    Terminal& t = t_;
    if (choice == PasteChoice::Clipboard) {
        PasteFromClipboard(t.paste, t.pasteOptions, *t.io.clipboard);
    } else if (choice == PasteChoice::File) {
        // The folder last used, else the working folder, else home: not the
        // program's own folder (/usr/bin once installed); and the filter last chosen.
        SettingsStore& settings = *t.io.settings;
        const std::string folder = PasteStartFolder(settings.ReadString("PasteFolder").value_or(""),
                                                    QDir::currentPath().toStdString(), QDir::homePath().toStdString());
        QString filter = QString::fromStdString(settings.ReadString("PasteFilter").value_or(""));
        // A stored filter is used only if it is one of the present ones; otherwise it is cleared
        // and the dialog picks its own.
        if (!kFileFilters.split(QStringLiteral(";;")).contains(filter)) filter.clear();
        const QString path =
            QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(folder), kFileFilters, &filter);
        if (path.isEmpty()) return;
        // Folder and filter are kept as soon as a file is chosen, whether or not the paste then
        // starts. A cancelled dialog has already returned and changes neither.
        settings.WriteString("PasteFolder", QFileInfo(path).absolutePath().toStdString());
        if (!filter.isEmpty()) settings.WriteString("PasteFilter", filter.toStdString());
        std::string why;
        if (!PasteFile(path.toStdString(), &why)) t_.io.messages->Show(path.toStdString() + " " + why);
    } else if (choice == PasteChoice::Window) {
        bool ok = false;
        const QString text = QInputDialog::getText(
            parent_, QStringLiteral("echo window"),
            QStringLiteral("Bytes sent that the board has not echoed yet, at most (1 to 255; 16 suits most boards):"),
            QLineEdit::Normal, QString::number(t.pasteOptions.Window), &ok);
        if (!ok) return;
        // Text that does not parse gets a message and leaves the options and the settings as they
        // were.
        const auto w = ParsePasteWindow(text.trimmed().toStdString());
        if (!w)
            return t_.io.messages->Show("The echo window is a number of bytes from 1 to 255, not '" +
                                        text.toStdString() + "'.");
        t.pasteOptions.Window = *w;
        SavePasteOptions(*t.io.settings, t.pasteOptions);
    } else if (choice == PasteChoice::Delay) {
        bool ok = false;
        const QString text = QInputDialog::getText(
            parent_, QStringLiteral("fixed delay"),
            QStringLiteral("Milliseconds after each character and after each line, as CHAR_MS,LINE_MS, in place of the "
                           "board's echo; off for the echo again:"),
            QLineEdit::Normal, QString::fromStdString(PasteDelayText(t.pasteOptions)), &ok);
        if (!ok) return;
        // The present options go in and a full set comes back, which replaces them as a whole. An
        // answer of "5,100" asks for 5 ms after each character and 100 ms after each line.
        const auto o = ParsePasteDelay(text.trimmed().toStdString(), t.pasteOptions);
        if (!o)
            return t_.io.messages->Show("The fixed delay is CHAR_MS,LINE_MS (0 to 60000 each) or off, not '" +
                                        text.toStdString() + "'.");
        t.pasteOptions = *o;
        SavePasteOptions(*t.io.settings, t.pasteOptions);
    } else {
        // Reached by any choice not named above. A running macro is ended along with the paste.
        CancelPaste(t.paste);
        CancelMacro(t.macro);
    }
    loop_.WakePaste();
}

ListingOutcome MenuActions::SaveListingTo(const ListingRequest& request) {
    ListingOutcome o = listingSave_->Start(request);
    // An outcome that is already over means the save did not get going, so only a path whose save
    // started is offered again next time.
    if (!o.over) listingPath_ = QString::fromStdString(request.path);
    return o;
}

void MenuActions::Item15Click(bool start) {
    Terminal& t = t_;
    if (!start) {
        CancelListing(t.listing);  // the save's next tick says so
        return;
    }
    const ListingSettings saved = ListingSettingsFrom(*t.io.settings);
    const QString folder =
        listingPath_.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(listingPath_).absolutePath();
    ListingDialog dialog(saved, listingPath_, folder, parent_);
    if (dialog.exec() != QDialog::Accepted) return;
    const ListingSettings chosen = dialog.Settings();
    // Saved before the start, so the command and line ends are there next time even if this save
    // fails.
    SaveListingSettings(*t.io.settings, chosen);
    const ListingOutcome o = SaveListingTo({.path = dialog.Path().toStdString(),
                                            .command = chosen.command,
                                            .lineEnd = chosen.crLf ? ListingLineEnd::CrLf : ListingLineEnd::Lf,
                                            .overwrite = dialog.Overwrite()});
    // Only a save that ended at once is reported here; one that runs on is reported by Tick.
    if (o.over) ListingOver(o);
}

void MenuActions::ListingOver(const ListingOutcome& outcome) {
    // When a handler is set it gets the whole outcome, and no message is shown.
    if (listingDone_) {
        listingDone_(outcome);
        return;
    }
    t_.io.messages->Show(outcome.message);
}

void MenuActions::Item4Click(int entry) {
    Terminal& t = t_;
    // Entries 0, 1 and 2 are the fixed sizes 9, 12 and 14; any other number goes on to the font
    // dialog.
    if (entry >= 0 && entry < 3) {
        constexpr int kSizes[3] = {9, 12, 14};
        ChooseFixedFont(t, kSizes[entry]);
        cellsChanged_();
        return;
    }
    bool ok = false;
    // The dialog opens on the font in use, or on an unnamed one at 9 points when there is none
    // yet.
    QFont initial(t.cell.Font ? QString::fromStdString(t.cell.Font->Name()) : QString(),
                  t.cell.Font ? t.cell.Font->PointSize() : 9);
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent_);
    if (!ok) return;
    const QString answer =
        QInputDialog::getText(parent_, QStringLiteral("CELL WIDTH"), QStringLiteral("enter cell width (0, 8..32)"),
                              QLineEdit::Normal, QString::number(t.cell.Width), &ok);
    // Nothing has been changed up to here, so cancelling either dialog keeps the present font and
    // width.
    if (!ok) return;
    // The font is made through a callback because the charset is passed in by ChooseManualFont.
    // The width goes along as typed, and the window is told to refit its cells only if the choice
    // was taken.
    const bool taken = ChooseManualFont(t, kCharsetAnsi, answer.toStdString(), [&chosen](uint8_t charset) {
        return std::static_pointer_cast<CellFont>(std::make_shared<QtCellFont>(chosen, charset));
    });
    if (taken) cellsChanged_();
}

}  // namespace vex
