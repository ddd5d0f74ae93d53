/*
 * Builds a fixed-size modal dialog with four drop-down lists, and lets the caller run it on an
 * offer of ports and line settings. The constructor lays out the widgets once and fills the baud,
 * framing and flow lists; the port list is refilled on each run. Choices travel as list indices,
 * copied from the offer before the dialog opens and back into it only after OK.
 */
#include "app/ui/form3.h"

#include <QAbstractItemView>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace vex {

namespace {

// Labels to the left of the lists.
constexpr int kLabelWidth = 60;
constexpr int kListLeft = 16 + kLabelWidth;
// 76 + 163 + 16 = 255 pixels, the width before AddLineChoices widens the dialog.
constexpr int kClientWidth = kListLeft + 163 + 16;
constexpr int kClientHeight = 129;

QComboBox* MakeList(QWidget* parent, int top) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    box->setGeometry(kListLeft, top, 163, 21);
    return box;
}

// Takes its row from the buddy's geometry, so the buddy must be placed first.
QLabel* MakeLabel(QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(16, buddy->y(), kLabelWidth - 4, buddy->height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(left, 88, 75, 25);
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
    AddLineChoices();
    // The full label of a long entry, which the narrow list cuts.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int i) { ComboBox1->setToolTip(ComboBox1->itemText(i)); });
}

// Extends the baud row to the right, so Panel1 and ComboBox2 must already have their geometry.
void TForm3::AddLineChoices() {
    constexpr int kGap = 8;
    constexpr int kFramingWidth = 56;
    constexpr int kFlowWidth = 96;
    const QRect baud = ComboBox2->geometry();
    ComboBox3 = new QComboBox(Panel1);
    // QRect::right() is the last pixel inside, hence the + 1: 238 + 1 + 8 puts this list at 247.
    ComboBox3->setGeometry(baud.right() + 1 + kGap, baud.top(), kFramingWidth, baud.height());
    for (std::string_view f : kFramings)
        ComboBox3->addItem(QString::fromLatin1(f.data(), static_cast<qsizetype>(f.size())));
    ComboBox3->setToolTip(QStringLiteral("data bits, parity, stop bits"));
    ComboBox4 = new QComboBox(Panel1);
    ComboBox4->setGeometry(ComboBox3->geometry().right() + 1 + kGap, baud.top(), kFlowWidth, baud.height());
    // The order is the meaning of offer.flow: 0 is no flow control, 1 RTS/CTS, 2 XON/XOFF.
    for (const char* f : {"no flow control", "RTS/CTS", "XON/XOFF"}) ComboBox4->addItem(QString::fromLatin1(f));
    // 8 + 56 + 8 + 96 = 168, so 255 becomes 423 and the 16 pixel right margin is kept.
    const int grow = kGap + kFramingWidth + kGap + kFlowWidth;
    setFixedSize(width() + grow, height());
    Panel1->resize(Panel1->width() + grow, Panel1->height());
}

// False means cancelled or closed, with offer unchanged. With no ports to list, OK stores -1 in
// offer.port.
bool TForm3::Run(PortOffer& offer) {
    ComboBox1->clear();
    // Entries keep the order of offer.ports, so a list index is also an index into that vector.
    for (const SerialPortEntry& e : offer.ports) ComboBox1->addItem(QString::fromStdString(e.label));
    // The drop-down opens as wide as its longest label.
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 8);
    ComboBox1->setCurrentIndex(offer.port);
    ComboBox2->setCurrentIndex(offer.baud);
    ComboBox3->setCurrentIndex(offer.framing);
    ComboBox4->setCurrentIndex(offer.flow);
    if (exec() != QDialog::Accepted) return false;
    offer.port = ComboBox1->currentIndex();
    offer.baud = ComboBox2->currentIndex();
    offer.framing = ComboBox3->currentIndex();
    offer.flow = ComboBox4->currentIndex();
    return true;
}

void TForm3::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormShow();
}

// With the focus on OK, Enter accepts the offered choices as they stand.
void TForm3::FormShow() { Button1->setFocus(); }

}  // namespace vex
