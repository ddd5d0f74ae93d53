// The macro editor over a store: a bad text keeps the dialog open with the
// cursor at its position and saves nothing; good texts are saved.
#include <gtest/gtest.h>

#include "app/window/ui/macro_editor.h"
#include "doubles/recording_seams.h"
#include "widget_app.h"

namespace vex::test {
namespace {

TEST(MacroEditor, RefusesABadTextAtItsPositionThenSaves) {
    WidgetApp app;
    MemorySettings store;
    store.values = {{"Macro3", std::string("LIST\\r")}};
    MacroEditor editor(store);
    EXPECT_EQ(editor.windowTitle().toStdString(), "KEY MACROS");
    ASSERT_EQ(editor.Edits[2]->text().toStdString(), "LIST\\r");
    EXPECT_EQ(editor.Edits[0]->accessibleName().toStdString(), "Alt+1");
    editor.Edits[0]->setText(QStringLiteral("RUN\\r"));
    editor.Edits[10]->setText(QStringLiteral("10 PRINT \\q"));
    editor.show();
    editor.Save();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.result(), 0);
    EXPECT_FALSE(editor.Problem->isHidden());
    EXPECT_EQ(editor.Problem->text().toStdString().rfind("Alt+-: at position 10: \\q is not an escape", 0), 0u)
        << editor.Problem->text().toStdString();
    EXPECT_EQ(editor.Edits[10]->cursorPosition(), 9);
    EXPECT_EQ(store.values.size(), 1u);

    editor.Edits[10]->setText(QStringLiteral("10 PRINT \\\\q"));
    editor.Save();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(store.ReadString("Macro1"), "RUN\\r");
    EXPECT_EQ(store.ReadString("Macro11"), "10 PRINT \\\\q");
    EXPECT_EQ(store.ReadString("Macro3"), "LIST\\r");
}

}  // namespace
}  // namespace vex::test
