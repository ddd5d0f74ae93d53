// The hex view through the real window: it records only while shown, its
// page follows the rows within a frame of their coming, a hex
// search of bad digits says so, and Copy gives the dump as text.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/window/ui/hex_view.h"
#include "doubles/fake_font.h"
#include "doubles/fake_serial_device.h"
#include "doubles/recording_seams.h"
#include "model/terminal.h"
#include "seams/manual_tick_source.h"
#include "serial/port_polling.h"
#include "session/setup/bring_up.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct HexRig {
    HexRig() : t(Seams{.ticks = &ticks, .device = &device, .clipboard = &clipboard}), view(t) {
        BringUp(t, CellChoice{.font = std::make_shared<FakeCellFont>(8, 12)});
        t.link.Attach();
    }
    void Receive(const std::string& bytes) {
        device.inbox += bytes;
        PollPort(t);
        t.rx.Clear();
    }
    WidgetApp app;
    ManualTickSource ticks{1000};
    FakeSerialDevice device;
    FakeClipboard clipboard;
    Terminal t;
    HexView view;
};

TEST(HexView, RecordsOnlyWhileShownAndThePageFollowsWithinAPass) {
    HexRig r;
    r.Receive("before");
    EXPECT_FALSE(r.t.tap.Listening());
    r.view.resize(760, 200);
    r.view.show();
    EXPECT_TRUE(r.t.tap.Listening());
    EXPECT_EQ(r.view.Dump().End(), 0u);

    r.Receive(std::string(16 * 100, 'x'));
    QScrollBar* bar = r.view.Rows()->verticalScrollBar();
    // The flush comes within a frame; the bound only keeps a broken one from hanging.
    QElapsedTimer waited;
    waited.start();
    while (bar->maximum() == 0 && waited.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // at the end, showing the newest row
    EXPECT_EQ(r.view.Rows()->TopRow() + static_cast<uint64_t>(bar->pageStep()), r.view.Dump().End());

    r.view.close();
    EXPECT_FALSE(r.t.tap.Listening());
    r.Receive("after");
    EXPECT_EQ(r.view.Dump().End(), 100u);  // kept, nothing added while hidden
}

TEST(HexView, BadHexSaysSoAndCopyGivesTheDumpAsText) {
    HexRig r;
    r.view.show();
    r.Receive("OK\r\n");
    r.view.FindMode()->setCurrentIndex(1);
    r.view.FindText()->setText(QStringLiteral("0d 0z"));
    EXPECT_FALSE(r.view.FindNext());
    EXPECT_EQ(r.view.Status()->text().toStdString(), "'z' at 5 is not a hex digit (0-9, a-f)");
    r.view.FindText()->setText(QStringLiteral("0d0a"));
    EXPECT_TRUE(r.view.FindNext());
    EXPECT_EQ(r.view.Status()->text().toStdString(), "found at RX offset 00000002");

    r.view.CopyAll();
    EXPECT_EQ(r.clipboard.text, r.view.Dump().Text(HexDump::Stamp::SinceConnect));
    EXPECT_NE(r.clipboard.text.find(" RX 00000000: 4f 4b 0d 0a "), std::string::npos) << r.clipboard.text;
}

}  // namespace
}  // namespace vex::test
