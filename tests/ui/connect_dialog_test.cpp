// The connect command through its real windows, against a pseudo-terminal:
// TForm3 and the typed query answered as a user would, the receive pump
// ticking under them as the main window's Timer2 does.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <termios.h>

#include "app/window/ui/form3.h"
#include "app/window/ui/qt_connect_asker.h"
#include "app/window/ui/qt_message_box.h"
#include "modal_script.h"
#include "serial_pty.h"
#include "session/port/connect.h"
#include "session/receive/receive_pump.h"
#include "widget_app.h"

namespace vex::test {
namespace {

const std::string kNoSuchPort = "vexlume-no-such-port";

struct ConnectWindows {
    ConnectWindows() {
        p.tt.t.io.messages = &box;
        pump.setInterval(45);
        QObject::connect(&pump, &QTimer::timeout, [this] { Timer2Timer(p.tt.t); });
        pump.start();
    }
    std::optional<std::string> Saved() { return p.tt.settings.ReadString("CommPort"); }
    int32_t State() { return p.term().link.CommState.load(); }

    // First: the windows below need the application.
    struct App {
        App() { EnsureWidgetApp(); }
    } app;
    PtyTerminal p;
    QtMessageBox box{nullptr};
    QTimer pump;
    bool shift = false;
    QtConnectAsker asker{nullptr, [this] { return shift; }};
    std::vector<SerialPortEntry> ports{{kNoSuchPort, kNoSuchPort, {}}, {p.pty.name, p.pty.name + "  (test)", {}}};
    ConnectCommand command{p.tt.t, asker, [this] { return ports; }};
    ModalScript script;
};

QString Qs(const std::string& s) { return QString::fromStdString(s); }

TEST(ConnectDialog, LooksAsItShould) {
    EnsureWidgetApp();
    TForm3 f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("CONNECT . . ."));
    EXPECT_EQ(f.ComboBox1->geometry(), QRect(76, 16, 163, 21));
    EXPECT_EQ(f.ComboBox2->geometry(), QRect(76, 48, 163, 21));
    // Each list has its label on its left, as its buddy.
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Port"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Baud rate"));
    EXPECT_EQ(f.Label1->buddy(), f.ComboBox1);
    EXPECT_EQ(f.Label2->buddy(), f.ComboBox2);
    EXPECT_EQ(f.Label1->geometry().top(), 16);
    EXPECT_EQ(f.Label2->geometry().top(), 48);
    EXPECT_LE(f.Label1->geometry().right(), f.ComboBox1->x());
    // The framing and flow lists stand beside the baud rates, 8 pixels
    // apart, and widen the dialog by exactly their room; the profile row
    // under them makes it 32 pixels taller.
    // The flow list is at least 96 wide, and wide enough to show its
    // longest entry whole.
    const int flowWidth = f.ComboBox4->width();
    EXPECT_GE(flowWidth, 96);
    EXPECT_GE(flowWidth, f.ComboBox4->sizeHint().width());
    EXPECT_EQ(f.size(), QSize(255 + 8 + 56 + 8 + flowWidth, 129 + 32));
    EXPECT_EQ(f.ComboBox3->geometry(), QRect(247, 48, 56, 21));
    EXPECT_EQ(f.ComboBox4->geometry(), QRect(311, 48, flowWidth, 21));
    ASSERT_EQ(f.ComboBox3->count(), static_cast<int>(kFramings.size()));
    EXPECT_EQ(f.ComboBox3->itemText(0), QStringLiteral("8N1"));
    ASSERT_EQ(f.ComboBox4->count(), 3);
    EXPECT_EQ(f.ComboBox4->itemText(2), QStringLiteral("XON/XOFF"));
    EXPECT_EQ(f.ComboBox5->geometry(), QRect(76, 88, 163, 21));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Profile"));
    EXPECT_EQ(f.Label3->buddy(), f.ComboBox5);
    EXPECT_EQ(f.Button3->geometry(), QRect(247, 88, 64 + flowWidth, 21));
    EXPECT_EQ(f.Button1->geometry(), QRect(16, 120, 75, 25));
    EXPECT_EQ(f.Button2->geometry(), QRect(104, 120, 75, 25));
    EXPECT_EQ(f.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.Button2->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(f.ComboBox1->isEditable());
    EXPECT_FALSE(f.ComboBox2->isEditable());
    ASSERT_EQ(f.ComboBox2->count(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(f.ComboBox2->itemText(i).toStdString(), kBaudRates[static_cast<size_t>(i)]);
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(QtConnectAsker::ShiftHeldNow());  // no key is down in a test run
}

// Chosen in the dialog, saved with its rate, offered again with that rate;
// the close box cancels.
TEST(ConnectDialog, ChoiceOpensThePortAndIsOfferedAgain) {
    ConnectWindows w;
    w.script.Then<TForm3>([](TForm3* f) {
        EXPECT_EQ(f->focusWidget(), f->Button1);  // Enter confirms as preset
        ASSERT_EQ(f->ComboBox1->count(), 2);
        EXPECT_EQ(f->ComboBox1->currentIndex(), 0);
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("38400"));
        f->ComboBox1->setCurrentIndex(1);
        f->ComboBox2->setCurrentIndex(11);
        f->Button1->click();
    });
    w.command.Item1Click();
    ASSERT_EQ(w.State(), kOnline) << w.p.term().link.CommErrorText.Peek();
    EXPECT_EQ(w.p.term().link.Baud(), 115200);
    EXPECT_EQ(w.Saved(), w.p.pty.name + ":115200");

    w.command.Item1Click();  // DISCONNECT: nothing is shown
    EXPECT_EQ(w.State(), kOffline);

    w.script.Then<TForm3>([&w](TForm3* f) {
        EXPECT_EQ(f->ComboBox1->currentText(), Qs(w.p.pty.name + "  (test)"));
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("115200"));
        f->close();
    });
    w.command.Item1Click();
    EXPECT_EQ(w.State(), kOffline);
    EXPECT_TRUE(w.script.Done());
    EXPECT_EQ(w.script.unexpected, 0);
}

// The framing and flow lists: a choice goes into the saved text as a suffix,
// reaches the line, and is offered again; 8N1 without flow control adds none.
TEST(ConnectDialog, FramingAndFlowChoicesReachTheLineAndAreOfferedAgain) {
    ConnectWindows w;
    w.script.Then<TForm3>([](TForm3* f) {
        EXPECT_EQ(f->ComboBox3->currentText(), QStringLiteral("8N1"));
        EXPECT_EQ(f->ComboBox4->currentIndex(), 0);
        f->ComboBox1->setCurrentIndex(1);
        f->ComboBox3->setCurrentIndex(3);  // 8N2
        f->ComboBox4->setCurrentIndex(2);  // XON/XOFF
        f->Button1->click();
    });
    w.command.Item1Click();
    ASSERT_EQ(w.State(), kOnline) << w.p.term().link.CommErrorText.Peek();
    EXPECT_EQ(w.Saved(), w.p.pty.name + ":38400,8N2,xonxoff");
    termios tio;
    ASSERT_EQ(tcgetattr(w.p.pty.slave, &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSTOPB, unsigned(CSTOPB));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), unsigned(IXON | IXOFF));

    w.command.Item1Click();
    w.script.Then<TForm3>([](TForm3* f) {
        EXPECT_EQ(f->ComboBox3->currentText(), QStringLiteral("8N2"));
        EXPECT_EQ(f->ComboBox4->currentText(), QStringLiteral("XON/XOFF"));
        f->ComboBox3->setCurrentIndex(0);
        f->ComboBox4->setCurrentIndex(0);
        f->Button1->click();
    });
    w.command.Item1Click();
    ASSERT_EQ(w.State(), kOnline);
    EXPECT_EQ(w.Saved(), w.p.pty.name + ":38400");
    EXPECT_TRUE(w.script.Done());
    EXPECT_EQ(w.script.unexpected, 0);
}

// A port that is not there: the dialog comes up again, the failure's box
// over it, and the next choice connects.
TEST(ConnectDialog, FailedTryAsksAgainWithTheErrorShown) {
    ConnectWindows w;
    w.script.Then<TForm3>([](TForm3* f) {
        f->ComboBox1->setCurrentIndex(0);
        f->Button1->click();
    });
    QString shown;
    w.script.Then<QMessageBox>([&shown](QMessageBox* m) {
        shown = m->text();
        m->accept();
    });
    w.script.Then<TForm3>([](TForm3* f) {
        EXPECT_EQ(f->ComboBox1->currentText(), Qs(kNoSuchPort));  // the failed choice, again
        f->ComboBox1->setCurrentIndex(1);
        f->Button1->click();
    });
    w.command.Item1Click();
    EXPECT_EQ(shown, QStringLiteral("Serial I/O error: CreateFile failed\n(2)  \"No such file or directory\""));
    EXPECT_EQ(w.State(), kOnline);
    EXPECT_EQ(w.Saved(), w.p.pty.name + ":38400");
    EXPECT_TRUE(w.script.Done());
    EXPECT_EQ(w.script.unexpected, 0);
}

// Shift held: the typed query, prefilled; a text without a colon is asked
// again as it was typed, a rate that is not a number fails and is asked again.
TEST(ConnectQuery, AsksAgainUntilATextOpens) {
    ConnectWindows w;
    w.shift = true;
    w.ports.clear();
    w.p.tt.settings.WriteString("CommPort", "ttyS0:9600");
    const QString pty = Qs(w.p.pty.name);
    w.script.Then<QInputDialog>([pty](QInputDialog* q) {
        EXPECT_EQ(q->windowTitle(), QStringLiteral("CONNECT"));
        EXPECT_EQ(q->labelText(), QStringLiteral("enter <port>:<baud>"));
        EXPECT_EQ(q->textValue(), QStringLiteral("ttyS0:9600"));
        q->setTextValue(pty);
        q->accept();
    });
    w.script.Then<QInputDialog>([pty](QInputDialog* q) {
        EXPECT_EQ(q->textValue(), pty);
        q->setTextValue(pty + QStringLiteral(":fast"));
        q->accept();
    });
    QString shown;
    w.script.Then<QMessageBox>([&shown](QMessageBox* m) {
        shown = m->text();
        m->accept();
    });
    w.script.Then<QInputDialog>([pty](QInputDialog* q) {
        EXPECT_EQ(q->textValue(), pty + QStringLiteral(":fast"));
        q->setTextValue(pty + QStringLiteral(":19200"));
        q->accept();
    });
    w.command.Item1Click();
    EXPECT_EQ(shown, QStringLiteral("Serial I/O error: BuildCommDCB failed\n(22)  \"Invalid argument\""));
    ASSERT_EQ(w.State(), kOnline);
    EXPECT_EQ(w.p.term().link.Baud(), 19200);
    EXPECT_EQ(w.Saved(), w.p.pty.name + ":19200");
    EXPECT_TRUE(w.script.Done());
    EXPECT_EQ(w.script.unexpected, 0);
}

TEST(ConnectDialog, NoPortsShowsTheBoxInstead) {
    ConnectWindows w;
    w.ports.clear();
    QString shown, informative;
    w.script.Then<QMessageBox>([&shown, &informative](QMessageBox* m) {
        shown = m->text();
        informative = m->informativeText();
        m->accept();
    });
    w.command.Item1Click();
    // The box does not hold the command: it is up until the user closes it.
    for (int i = 0; i < 1000 && !w.script.Done(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, QStringLiteral("No Serial Ports Found"));
    EXPECT_TRUE(informative.contains(QStringLiteral("Shift")) && informative.contains(QStringLiteral("CONNECT")))
        << informative.toStdString();
    EXPECT_EQ(w.State(), kOffline);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(w.script.Done());
}

// The profile row: a profile chosen sets the lists and goes as its own
// text; a list changed by hand leaves it; "save as profile" saves what OK
// would connect to and lists it.
TEST(ConnectDialog, ProfilesAreListedChosenAndSaved) {
    ConnectWindows w;
    std::vector<std::pair<std::string, std::string>> saved;
    w.command.SetProfileActions(
        [&] {
            return std::vector<ProfileEntry>{{"lab", w.p.pty.name + ":115200,7E1,rtscts"}};
        },
        [&](const std::string& name, const std::string& text) {
            saved.emplace_back(name, text);
            return std::string();
        });
    w.script.Then<TForm3>([&w](TForm3* f) {
        ASSERT_EQ(f->ComboBox5->count(), 2);
        EXPECT_EQ(f->ComboBox5->itemText(1), QStringLiteral("lab"));
        f->ComboBox5->setCurrentIndex(1);
        emit f->ComboBox5->activated(1);
        EXPECT_EQ(f->ComboBox1->currentIndex(), 1);
        EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("115200"));
        EXPECT_EQ(f->ComboBox3->currentText(), QStringLiteral("7E1"));
        EXPECT_EQ(f->ComboBox4->currentIndex(), 1);
        // By hand: the lists' own text, and the profile is left.
        f->ComboBox2->setCurrentIndex(6);
        emit f->ComboBox2->activated(6);
        EXPECT_EQ(f->ComboBox5->currentIndex(), 0);
        EXPECT_EQ(f->CurrentText(), w.p.pty.name + ":9600,7E1,rtscts");
        ASSERT_TRUE(f->SaveProfileNamed("slow", f->CurrentText()));
        EXPECT_EQ(f->ComboBox5->currentText(), QStringLiteral("slow"));
        f->Button2->click();
    });
    std::string text;
    EXPECT_FALSE(w.command.ChoosePort(text));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, "slow");
    EXPECT_EQ(saved[0].second, w.p.pty.name + ":9600,7E1,rtscts");

    w.script.Then<TForm3>([](TForm3* f) {
        f->ComboBox5->setCurrentIndex(1);
        emit f->ComboBox5->activated(1);
        f->Button1->click();
    });
    ASSERT_TRUE(w.command.ChoosePort(text));
    EXPECT_EQ(text, w.p.pty.name + ":115200,7E1,rtscts");
}

}  // namespace
}  // namespace vex::test
