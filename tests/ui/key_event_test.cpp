// The window's translation of Qt key events: every field carried over, the
// text as the terminal's bytes.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/window/ui/key_event.h"

namespace vex::test {
namespace {

TEST(KeyEventTranslation, CarriesEveryField) {
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::ShiftModifier, QStringLiteral("\u00c9"), true);
    const KeyEvent p = ToKeyEvent(press);
    EXPECT_EQ(p.key, Qt::Key_Eacute);
    EXPECT_EQ(p.modifiers, Qt::ShiftModifier);
    // The text is one byte, 0xC9 for U+00C9, and not the two bytes UTF-8 would use.
    EXPECT_EQ(std::string(p.text.View()), "\xc9");
    EXPECT_TRUE(p.autoRepeat);
    EXPECT_FALSE(p.release);

    // This event is built without text, which must come out as empty text, and the release flag
    // follows from the event type.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::AltModifier);
    const KeyEvent r = ToKeyEvent(release);
    EXPECT_EQ(r.key, Qt::Key_R);
    EXPECT_EQ(r.modifiers, Qt::AltModifier);
    EXPECT_TRUE(r.text.Empty());
    EXPECT_FALSE(r.autoRepeat);
    EXPECT_TRUE(r.release);

    const QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u20ac\u4e2d"));
    // The euro sign becomes 0x80, as in Windows-1252. The second character has no byte there and
    // is dropped, leaving one byte.
    EXPECT_EQ(std::string(ToKeyEvent(euro).text.View()), "\x80");
}

}  // namespace
}  // namespace vex::test
