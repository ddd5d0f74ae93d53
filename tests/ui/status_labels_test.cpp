// The status row through the real labels: place, texts and visibility after a
// tick, and no repaint for a tick that changes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/window/ui/status_labels.h"
#include "doubles/fake_font.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "session/status/status_line.h"
#include "session/status/timers.h"
#include "session/setup/bring_up.h"
#include "widget_app.h"

namespace vex::test {
namespace {

// Qt needs the application object before the first widget, the terminal takes the address of
// ticks, and the labels are built on window. Members are initialised in the order they are
// declared, so app, ticks, t, window and labels must keep this order.
struct StatusRig {
    StatusRig() : t(Seams{.ticks = &ticks}), labels(&window) {
        BringUp(t, CellChoice{.font = std::make_shared<FakeCellFont>(8, 12)});
        window.resize(640, 300);
    }
    // Puts the bytes straight into the receive buffer. No test here drains it, so they still count
    // towards Label4's percentage at the next tick.
    void Receive(const std::string& bytes) {
        t.rx.PutBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    QLabel* Named(const char* name) { return window.findChild<QLabel*>(QString::fromLatin1(name)); }
    // Timer1Timer fills view from the terminal, then Apply carries view to the labels. A test that
    // needs Apply's return value makes the two calls itself.
    void Tick() {
        Timer1Timer(t, view);
        labels.Apply(view);
    }

    WidgetApp app;
    ManualTickSource ticks{1000};
    Terminal t;
    QWidget window;
    StatusLabels labels;
    StatusView view;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // False lets the event go on to the label, so counting does not suppress the painting.
        return false;
    }
    int paints = 0;
};

// No tick is run, so these are the values the labels have from construction alone.
TEST(StatusLabels, StartAsTheWindowOpens) {
    StatusRig r;
    struct Row {
        const char* name;
        int left, width;
        const char* text;
        bool shown;
    };
    for (const Row& row :
         {Row{"Label1", 0, 182, "00  row=01  col=01  key=00", true}, Row{"Label2", 196, 35, "00000", false},
          Row{"Label3", 245, 35, "00000", true}, Row{"Label4", 294, 35, "00%", true},
          Row{"Label5", 336, 70, "online", false}, Row{"Label6", 413, 70, "logging", false},
          Row{"Label7", 490, 70, "[000000]", false}, Row{"Label8", 574, 49, "(00,00)", true}}) {
        QLabel* l = r.Named(row.name);
        ASSERT_NE(l, nullptr) << row.name;
        EXPECT_EQ(l->text(), QString::fromLatin1(row.text)) << row.name;
        EXPECT_EQ(l->x(), row.left) << row.name;
        EXPECT_EQ(l->y(), 0) << row.name;
        EXPECT_EQ(l->height(), StatusLabels::kHeight) << row.name;
        // The window is not shown in this test, so isVisible would be false for every label;
        // isHidden tells which ones were themselves hidden.
        EXPECT_EQ(!l->isHidden(), row.shown) << row.name;
        EXPECT_EQ(l->alignment(), Qt::AlignCenter) << row.name;
        // The names differ only in their last digit, so comparing them as strings picks Label4 to
        // Label7.
        if (row.width != 0 && std::string(row.name) >= "Label4" && std::string(row.name) <= "Label7") {
            EXPECT_EQ(l->width(), row.width) << row.name << " keeps its width";
        }
    }
    EXPECT_EQ(r.Named("Label4")->toolTip(), QStringLiteral("%age of serial ring buffer in use"));
    EXPECT_EQ(r.Named("Label8")->toolTip(), QString());
    EXPECT_EQ(r.window.windowTitle(), QStringLiteral("Tessarine"));
}

TEST(StatusLabels, OfflineTickShowsAndHides) {
    StatusRig r;
    r.t.input.MouseCol = 3;
    r.t.input.MouseRow = 4;
    r.Tick();
    EXPECT_TRUE(r.Named("Label2")->isHidden());
    // Label3 starts out shown, so here the tick itself must have hidden it.
    EXPECT_TRUE(r.Named("Label3")->isHidden());
    EXPECT_TRUE(r.Named("Label5")->isHidden());
    EXPECT_FALSE(r.Named("Label4")->isHidden());
    EXPECT_FALSE(r.Named("Label8")->isHidden());
    EXPECT_EQ(r.Named("Label8")->text(), QStringLiteral("(03,04)"));
    EXPECT_EQ(r.Named("Label4")->text(), QStringLiteral("00%"));
    EXPECT_TRUE(r.Named("Label4")->autoFillBackground());
    EXPECT_EQ(r.Named("Label4")->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(r.window.windowTitle(), QStringLiteral("Tessarine   r1"));
    EXPECT_EQ(r.window.windowIconText(), QStringLiteral("offline"));
}

TEST(StatusLabels, OnlineTickShowsTheTimings) {
    StatusRig r;
    // The clock has not moved since the rig was built, so after Advance(2500) both timings read
    // exactly 2.5 seconds.
    r.t.link.Opened(LinkState::kAttachedHandle, "ttyUSB0", 57600, LineFlow::None, r.t.Now());
    r.t.link.Attach();
    r.ticks.Advance(2500);
    r.Tick();
    EXPECT_FALSE(r.Named("Label2")->isHidden());
    EXPECT_EQ(r.Named("Label2")->text(), QStringLiteral("02.5s"));
    EXPECT_EQ(r.Named("Label3")->text(), QStringLiteral("02.5s"));
    EXPECT_FALSE(r.Named("Label5")->isHidden());
    EXPECT_EQ(r.window.windowTitle(), QStringLiteral("ttyUSB0:57600   Tessarine   r1"));
    EXPECT_EQ(r.window.windowIconText(), QStringLiteral("ttyUSB0:57600"));
}

TEST(StatusLabels, AnUnchangedTickRepaintsNothing) {
    StatusRig r;
    // A hidden widget gets no paint events, so without this a count of zero would prove nothing.
    r.window.show();
    r.Tick();
    // Delivers the paints left from showing and from the first tick before the counter is
    // installed; otherwise they would be counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (int n = 1; n <= 8; ++n) r.labels.Label(n)->installEventFilter(&counter);

    Timer1Timer(r.t, r.view);  // the clock stands: nothing to change
    EXPECT_EQ(r.labels.Apply(r.view), 0);
    // Qt queues repaints, so the count means something only after the events have been served.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // The counterpart: one changed key alters Label1 alone, so Apply returns 1, and the filter is
    // shown to catch paints.
    r.t.input.LastKey = 0x41;
    Timer1Timer(r.t, r.view);
    EXPECT_EQ(r.labels.Apply(r.view), 1);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0) << "a real change still paints";
    EXPECT_EQ(r.Named("Label1")->text(), QStringLiteral("00  row=01  col=01  key=41"));
}

// Counts the layout requests a window receives.
class LayoutCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++requests;
        return false;
    }
    int requests = 0;
};

TEST(StatusLabels, ANewTextAsksForNoLayoutPass) {
    StatusRig r;
    // Qt posts a child's layout request only to a visible parent, so the window must be shown for
    // the counter to see one.
    r.window.show();
    r.Tick();
    QCoreApplication::processEvents();
    LayoutCounter counter;
    r.window.installEventFilter(&counter);
    const int width1 = r.Named("Label1")->width();
    const int width8 = r.Named("Label8")->width();
    // Auto-size labels whose width stays (Label1, Label8) and a label of
    // fixed width (Label4) all change their text.
    r.t.input.LastKey = 0x41;
    r.t.input.MouseCol = 12;
    // 6554 bytes are enough to take Label4 from 00% to 10%.
    r.Receive(std::string(6554, 'x'));
    r.Tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.Named("Label1")->text(), QStringLiteral("00  row=01  col=01  key=41"));
    EXPECT_EQ(r.Named("Label8")->text(), QStringLiteral("(12,01)"));
    EXPECT_EQ(r.Named("Label4")->text(), QStringLiteral("10%"));
    EXPECT_EQ(r.Named("Label1")->width(), width1);
    EXPECT_EQ(r.Named("Label8")->width(), width8);
    EXPECT_EQ(counter.requests, 0);
}

}  // namespace
}  // namespace vex::test
