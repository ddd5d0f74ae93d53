/*
 * Builds the connect dialog from fixed pixel positions and lets the user edit a PortOffer through
 * it. The constructor makes the widgets once and fills the lists that stay the same; Run refills
 * the ports and profiles, shows the dialog and copies the chosen rows back. While Run is active,
 * offer_ points at the caller's offer, which the profile handlers read and extend. Profile rows
 * sit one below their index in the offer, since row 0 is "(none)". A selected profile and the four
 * line lists are alternative sources of the connection text, and the profile wins.
 */
#include "app/window/ui/form3.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace vex {

namespace {

// Labels to the left of the lists.
constexpr int kLabelWidth = 60;
constexpr int kListLeft = 16 + kLabelWidth;
// 76 + 163 + 16 = 255 pixels, where 163 is the list width set in MakeList: the two must change
// together. AddLineChoices widens the dialog further.
constexpr int kClientWidth = kListLeft + 163 + 16;
// The profile row sits between the lists and the buttons.
constexpr int kProfileTop = 88;
constexpr int kButtonTop = kProfileTop + 32;
constexpr int kClientHeight = kButtonTop + 41;

QComboBox* MakeList(QWidget* parent, int top) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->setGeometry(kListLeft, top, 163, 21);
    return box;
}

// The label takes its row from the buddy's geometry, so the buddy must be placed first.
QLabel* MakeLabel(QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(16, buddy->y(), kLabelWidth - 4, buddy->height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(left, kButtonTop, 75, 25);
    return b;
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("CONNECT . . ."));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    ComboBox1 = MakeList(Panel1, 16);
    ComboBox2 = MakeList(Panel1, 48);
    Label1 = MakeLabel(Panel1, QStringLiteral("Port"), ComboBox1);
    Label2 = MakeLabel(Panel1, QStringLiteral("Baud rate"), ComboBox2);
    for (std::string_view rate : kBaudRates)
        ComboBox2->addItem(QString::fromLatin1(rate.data(), static_cast<qsizetype>(rate.size())));
    Button1 = MakeButton(Panel1, QStringLiteral("OK"), 16);
    Button2 = MakeButton(Panel1, QStringLiteral("Cancel"), 104);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // AddLineChoices goes first: AddProfiles aligns its button to ComboBox3 and ComboBox4 and
    // connects to both.
    AddLineChoices();
    AddProfiles();
    // The full label of a long entry, which the narrow list cuts.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int i) { ComboBox1->setToolTip(ComboBox1->itemText(i)); });
}

void TForm3::AddLineChoices() {
    constexpr int kGap = 8;
    constexpr int kFramingWidth = 56;
    constexpr int kFlowWidth = 96;
    const QRect baud = ComboBox2->geometry();
    ComboBox3 = new QComboBox(Panel1);
    // QRect::right() is the last pixel inside (left + width - 1), hence the + 1: the baud list
    // covers 76 to 238, so this one starts at 247.
    ComboBox3->setGeometry(baud.right() + 1 + kGap, baud.top(), kFramingWidth, baud.height());
    for (std::string_view f : kFramings)
        ComboBox3->addItem(QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size())));
    ComboBox3->setToolTip(QStringLiteral("data bits, parity, stop bits"));
    ComboBox4 = new QComboBox(Panel1);
    // The row number itself becomes the offer's flow value, so the order of these entries matters.
    for (const char* f : {"no flow control", "RTS/CTS", "XON/XOFF"}) ComboBox4->addItem(QString::fromLatin1(f));
    // Wide enough for its longest entry in the desktop's font, which the
    // fixed width cut to "no flow contr".
    const int flowWidth = std::max(kFlowWidth, ComboBox4->sizeHint().width());
    ComboBox4->setGeometry(ComboBox3->geometry().right() + 1 + kGap, baud.top(), flowWidth, baud.height());
    // Growing by just what was added keeps the 16 pixel right margin. With a flow width of 96 this
    // is 168: the dialog goes from 255 to 423 and the flow list ends at 407.
    const int grow = kGap + kFramingWidth + kGap + flowWidth;
    setFixedSize(width() + grow, height());
    Panel1->resize(Panel1->width() + grow, Panel1->height());
}

void TForm3::AddProfiles() {
    ComboBox5 = MakeList(Panel1, kProfileTop);
    Label3 = MakeLabel(Panel1, QStringLiteral("Profile"), ComboBox5);
    ComboBox5->setToolTip(QStringLiteral("a saved connection; vexlume @NAME starts with all of its settings"));
    Button3 = new QPushButton(QStringLiteral("save as profile\u2026"), Panel1);
    Button3->setGeometry(ComboBox3->x(), kProfileTop, ComboBox4->geometry().right() + 1 - ComboBox3->x(), 21);
    connect(Button3, &QPushButton::clicked, this, &TForm3::SaveAsProfile);
    // A profile chosen sets the lists; a list changed by hand leaves it.
    connect(ComboBox5, &QComboBox::activated, this, [this](int i) { ShowProfile(i - 1); });
    // activated comes only from the user's choice, not from setCurrentIndex. So ShowProfile can
    // set these lists without dropping the profile, and going back to "(none)" here doesn't run
    // ShowProfile.
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4})
        connect(list, &QComboBox::activated, this, [this] { ComboBox5->setCurrentIndex(0); });
}

// Leaves "(none)" selected, since the first entry added to an empty list becomes current; a caller
// wanting another row selects it afterwards. Needs offer_ set.
void TForm3::FillProfiles() {
    ComboBox5->clear();
    ComboBox5->addItem(QStringLiteral("(none)"));
    for (const ProfileEntry& p : offer_->profiles) ComboBox5->addItem(QString::fromStdString(p.name));
    ComboBox5->setEnabled(!offer_->profiles.empty());
    Button3->setVisible(static_cast<bool>(offer_->saveProfile));
}

void TForm3::ShowProfile(int index) {
    // "(none)" arrives here as -1 and leaves the lists as they are.
    if (!offer_ || index < 0 || static_cast<size_t>(index) >= offer_->profiles.size()) return;
    const ProfileEntry& p = offer_->profiles[static_cast<size_t>(index)];
    // Resolved against the same ports that filled ComboBox1, so the resulting indexes are its
    // rows.
    const PortOffer shown = OfferPorts(p.connection, offer_->ports);
    ComboBox1->setCurrentIndex(shown.port);
    ComboBox2->setCurrentIndex(shown.baud);
    ComboBox3->setCurrentIndex(shown.framing);
    ComboBox4->setCurrentIndex(shown.flow);
    // The profile's own text, where the lists cannot show it (an address).
    ComboBox5->setToolTip(QString::fromStdString(p.connection));
}

// A selected profile gives its stored text unchanged; only under "(none)" is the text put together
// from the lists. Reads offer_ unchecked, so call it only while Run shows the dialog.
std::string TForm3::CurrentText() const {
    const int profile = ComboBox5->currentIndex() - 1;
    if (profile >= 0 && static_cast<size_t>(profile) < offer_->profiles.size())
        return offer_->profiles[static_cast<size_t>(profile)].connection;
    PortOffer chosen;
    chosen.ports = offer_->ports;
    chosen.port = ComboBox1->currentIndex();
    chosen.baud = ComboBox2->currentIndex();
    chosen.framing = ComboBox3->currentIndex();
    chosen.flow = ComboBox4->currentIndex();
    return ChosenConnectionText(chosen);
}

void TForm3::SaveAsProfile() {
    if (!offer_ || !offer_->saveProfile) return;
    const std::string text = CurrentText();
    // Without a connection text there is nothing to save, and the name isn't asked for.
    if (text.empty()) return;
    bool ok = false;
    const QString answer = QInputDialog::getText(
        this, QStringLiteral("SAVE PROFILE"), QStringLiteral("profile name for %1").arg(QString::fromStdString(text)),
        QLineEdit::Normal, ComboBox5->currentIndex() > 0 ? ComboBox5->currentText() : QString(), &ok);
    if (!ok) return;
    const std::string name = answer.toStdString();
    // The problem is worded to follow "A profile name", as the message below shows.
    if (const std::string problem = ProfileNameProblem(name); !problem.empty()) {
        QMessageBox::warning(this, QStringLiteral("SAVE PROFILE"),
                             QStringLiteral("A profile name %1.").arg(QString::fromStdString(problem)));
        return;
    }
    SaveProfileNamed(name, text);
}

// The saver runs first, and the offer's profiles change only once it has succeeded. A known name
// gets its text replaced in place, a new one goes to the end.
bool TForm3::SaveProfileNamed(const std::string& name, const std::string& text) {
    if (const std::string why = offer_->saveProfile(name, text); !why.empty()) {
        QMessageBox::warning(this, QStringLiteral("SAVE PROFILE"), QString::fromStdString(why));
        return false;
    }
    auto& profiles = offer_->profiles;
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const ProfileEntry& p) { return p.name == name; });
    if (it == profiles.end())
        it = profiles.insert(profiles.end(), ProfileEntry{name, text});
    else
        it->connection = text;
    FillProfiles();
    // Refilling reset the selection. The third profile has index 2 and so row 3.
    ComboBox5->setCurrentIndex(static_cast<int>(it - profiles.begin()) + 1);
    return true;
}

bool TForm3::Run(PortOffer& offer) {
    // Set before anything is filled, because FillProfiles and the button handlers work through it.
    offer_ = &offer;
    ComboBox1->clear();
    for (const SerialPortEntry& e : offer.ports) ComboBox1->addItem(QString::fromStdString(e.label));
    // The drop-down opens as wide as its longest label.
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 8);
    ComboBox1->setCurrentIndex(offer.port);
    ComboBox2->setCurrentIndex(offer.baud);
    ComboBox3->setCurrentIndex(offer.framing);
    ComboBox4->setCurrentIndex(offer.flow);
    FillProfiles();
    const bool accepted = exec() == QDialog::Accepted;
    // Handed back on Cancel too, with -1 for "(none)"; the other choices change only on OK.
    // Profiles saved meanwhile also stay in the offer, as they were added to it directly.
    offer.profile = ComboBox5->currentIndex() - 1;
    // The offer belongs to the caller and may be gone after the return; null makes ShowProfile and
    // SaveAsProfile do nothing.
    offer_ = nullptr;
    if (!accepted) return false;
    offer.port = ComboBox1->currentIndex();
    offer.baud = ComboBox2->currentIndex();
    offer.framing = ComboBox3->currentIndex();
    offer.flow = ComboBox4->currentIndex();
    return true;
}

// Centred anew at each showing, by placing the dialog half its own size up and left of the
// screen's middle.
void TForm3::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TForm3::FormShow() { Button1->setFocus(); }

}  // namespace vex
