// What a screen reader is told of the context menu: it hangs under its
// window, every entry and submenu leads back to where it was found, check
// entries say their kind and state, and pressing an entry runs it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/window/ui/accessibility.h"
#include "app/window/ui/popup_menu.h"
#include "session/setup/zoom.h"
#include "widget_app.h"

namespace vex::test {
namespace {

struct AccessibleMenuRig {
    AccessibleMenuRig() {
        InstallAccessibility();
        MenuHandlers h;
        h.ItemLocalEchoClick = [this](bool on) { ran.push_back(on ? "echo on" : "echo off"); };
        h.PopupMenu1Popup = [] {};  // the entries stay as built
        menu = std::make_unique<PopupMenu>(std::move(h), &window);
    }
    QAccessibleInterface* Window() const {
        return QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&window));
    }
    QAccessibleInterface* Entry(QAction* a) const { return QAccessible::queryAccessibleInterface(a); }

    WidgetApp app;
    QWidget window;
    std::vector<std::string> ran;
    std::unique_ptr<PopupMenu> menu;
};

std::string Name(const QAccessibleInterface* i) { return i->text(QAccessible::Name).toStdString(); }

// Every child found from a node names that node as its parent and sits at the
// index it was found at; a submenu carries its entry's caption.
void ExpectConsistentBelow(QAccessibleInterface* node, int depth = 0) {
    ASSERT_LT(depth, 6) << "a loop in the tree";
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* c = node->child(i);
        ASSERT_NE(c, nullptr) << Name(node) << " child " << i;
        EXPECT_EQ(c->parent(), node) << Name(c);
        EXPECT_EQ(node->indexOfChild(c), i) << Name(c);
        if (c->role() == QAccessible::PopupMenu && node->role() != QAccessible::Window) {
            EXPECT_EQ(Name(c), Name(node)) << "a submenu is named for its entry";
        }
        if (c->role() == QAccessible::PopupMenu || node->role() == QAccessible::PopupMenu)
            ExpectConsistentBelow(c, depth + 1);
    }
}

TEST(Accessibility, ContextMenuHangsUnderItsWindow) {
    AccessibleMenuRig r;
    QAccessibleInterface* window = r.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(&r.menu->Menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(Name(menu), "context menu");
    EXPECT_EQ(menu->parent(), window);
    const int at = window->indexOfChild(menu);
    ASSERT_GE(at, 0) << "the window lists its context menu";
    ASSERT_LT(at, window->childCount()) << "and counts it among its children";
    EXPECT_EQ(window->child(at), menu);
    EXPECT_EQ(menu->childCount(), int(r.menu->Menu().actions().size()));
    ExpectConsistentBelow(window);

    QAccessibleInterface* paste = r.Entry(r.menu->Item3A->menuAction());
    ASSERT_EQ(paste->childCount(), 1);
    EXPECT_TRUE(paste->state().hasPopup);
    EXPECT_EQ(Name(paste->child(0)), "paste");
    EXPECT_EQ(Name(paste->child(0)->child(0)), "from clipboard");
}

TEST(Accessibility, CheckEntriesSayTheirKindAndState) {
    AccessibleMenuRig r;
    PopupMenu& m = *r.menu;
    MenuEntries e;
    e.localEcho = true;
    e.enterSends = 1;
    e.crFeeds = true;
    m.Apply(e, 2);
    const struct Row {
        QAction* entry;
        QAccessible::Role role;
        bool checked;
    } rows[] = {
        {m.ItemLocalEcho, QAccessible::CheckBox, true},
        {m.ItemLogStamps, QAccessible::CheckBox, false},
        {m.ItemLineEnds[0], QAccessible::RadioButton, false},
        {m.ItemLineEnds[1], QAccessible::RadioButton, true},
        {m.ItemLineEnds[3], QAccessible::CheckBox, false},
        {m.ItemLineEnds[4], QAccessible::CheckBox, true},
        {m.Item12[1], QAccessible::RadioButton, true},
        {m.Item12[0], QAccessible::RadioButton, false},
        {m.Item1A, QAccessible::MenuItem, false},
        {m.Item4D, QAccessible::MenuItem, false},  // "manual": never carries a check
    };
    for (const Row& row : rows) {
        QAccessibleInterface* i = r.Entry(row.entry);
        ASSERT_NE(i, nullptr) << row.entry->text().toStdString();
        EXPECT_EQ(i->role(), row.role) << Name(i);
        EXPECT_EQ(bool(i->state().checkable), row.role != QAccessible::MenuItem) << Name(i);
        EXPECT_EQ(bool(i->state().checked), row.checked) << Name(i);
    }
    // What the menu hides and greys is hidden and greyed for the reader too.
    EXPECT_TRUE(r.Entry(m.Item2B)->state().invisible);
    EXPECT_TRUE(r.Entry(m.Item13D)->state().disabled);
    EXPECT_EQ(r.Entry(m.ItemHexView)->text(QAccessible::Accelerator).toStdString(), "Alt+X");
}

TEST(Accessibility, PressingAnEntryRunsItOnce) {
    AccessibleMenuRig r;
    QMenu& menu = r.menu->Menu();
    QAccessibleActionInterface* echo = r.Entry(r.menu->ItemLocalEcho)->actionInterface();
    ASSERT_NE(echo, nullptr);
    EXPECT_TRUE(echo->actionNames().isEmpty()) << "a closed menu offers nothing to press";
    r.menu->Apply(MenuEntries{}, 1);  // offline: "STOP logging" hidden
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(menu.isVisible());
    // Neither a greyed entry nor one the menu hides can be pressed.
    EXPECT_TRUE(r.Entry(r.menu->Item13D)->actionInterface()->actionNames().isEmpty());
    EXPECT_TRUE(r.Entry(r.menu->Item2B)->actionInterface()->actionNames().isEmpty());
    echo->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(menu.isVisible()) << "the menu closes first";
    EXPECT_TRUE(r.ran.empty()) << "the entry runs once the menu has gone, not inside the call";
    QCoreApplication::processEvents();
    EXPECT_EQ(r.ran, std::vector<std::string>{"echo on"});
}

}  // namespace
}  // namespace vex::test
