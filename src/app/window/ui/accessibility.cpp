#include "app/window/ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vex {

namespace {

// A caption as a screen reader should say it: "&&" is one "&", a lone "&"
// only marks the mnemonic.
QString SpokenCaption(const QString& caption) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        spoken += caption[i];
    }
    return spoken;
}

// The menu a submenu hangs under: the one that lists its menu action.
QMenu* ParentMenu(const QMenu* menu) {
    QAction* entry = menu->menuAction();
    for (QObject* o : entry->associatedObjects()) {
        auto* m = qobject_cast<QMenu*>(o);
        if (m && m != menu && m->actions().contains(entry)) return m;
    }
    return nullptr;
}

// The menu that lists an entry (each of ours is in one menu).
QMenu* OwningMenu(const QAction* action) {
    for (QObject* o : action->associatedObjects()) {
        auto* m = qobject_cast<QMenu*>(o);
        if (m && m->menuAction() != action && m->actions().contains(const_cast<QAction*>(action))) return m;
    }
    return nullptr;
}

// The context menus a window owns: menus made with it as their parent that
// are nobody's submenu.
QList<QMenu*> OwnedMenus(const QWidget* window) {
    QList<QMenu*> menus;
    for (QMenu* m : window->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (!ParentMenu(m)) menus.append(m);
    return menus;
}

// A window that is a plain QWidget: a frame, with its context menus after its
// widgets (Qt lists neither popups nor menus among a widget's children).
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override { return QAccessibleWidget::childCount() + int(OwnedMenus(widget()).size()); }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = OwnedMenus(widget());
        if (index - widgets >= menus.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(menus[index - widgets]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (auto* m = child ? qobject_cast<QMenu*>(child->object()) : nullptr) {
            const qsizetype at = OwnedMenus(widget()).indexOf(m);
            return at < 0 ? -1 : QAccessibleWidget::childCount() + int(at);
        }
        return QAccessibleWidget::indexOfChild(child);
    }
};

// A menu: its entries in order, the same order QMenu numbers them in its own
// focus events; under its entry when it is a submenu, else under its window.
class MenuAccessible final : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu* m) : QAccessibleWidget(m, QAccessible::PopupMenu) {}

    QMenu* menu() const { return static_cast<QMenu*>(widget()); }

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> entries = menu()->actions();
        if (index < 0 || index >= entries.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(entries[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* a = child ? qobject_cast<QAction*>(child->object()) : nullptr;
        return a ? int(menu()->actions().indexOf(a)) : -1;
    }

    QAccessibleInterface* parent() const override {
        if (ParentMenu(menu())) return QAccessible::queryAccessibleInterface(menu()->menuAction());
        // Qt puts every window under the application; a context menu
        // belongs to the window that owns it.
        if (QWidget* owner = menu()->parentWidget()) return QAccessible::queryAccessibleInterface(owner);
        return QAccessibleWidget::parent();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* a = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return a ? QAccessible::queryAccessibleInterface(a) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        QAction* a = menu()->activeAction();
        return a ? QAccessible::queryAccessibleInterface(a) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && menu()->accessibleName().isEmpty()) return SpokenCaption(menu()->title());
        return QAccessibleWidget::text(t);
    }
};

// Closes the chain of open menus an entry sits in, innermost first.
void CloseMenusAbove(QMenu* menu) {
    for (QMenu* m = menu; m; m = ParentMenu(m)) m->close();
}

// One entry of a menu.
class MenuEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuEntryAccessible(QMenu* owner, QAction* action) : owner_(owner), action_(action) {}

    bool isValid() const override { return owner_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return owner_ ? owner_->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && action_->menu() && child->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: return SpokenCaption(action_->text());
            case QAccessible::Accelerator: return action_->shortcut().toString(QKeySequence::NativeText);
            case QAccessible::Description:
                // QAction makes its tool tip from the caption unless one was set.
                return action_->toolTip() == SpokenCaption(action_->text()) ? QString() : action_->toolTip();
            default: return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!owner_->isVisible()) return QRect();
        const QRect r = owner_->actionGeometry(action_);
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override {
        if (action_->isSeparator()) return QAccessible::Separator;
        if (!action_->isCheckable()) return QAccessible::MenuItem;
        const QActionGroup* g = action_->actionGroup();
        return g && g->isExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const bool shown = owner_->isVisible() && action_->isVisible();
        s.invisible = !shown;
        s.offscreen = !shown;
        s.disabled = !action_->isEnabled();
        s.focusable = !action_->isSeparator();
        s.focused = shown && owner_->activeAction() == action_;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.hasPopup = action_->menu() != nullptr;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        // Only what a click could reach: an entry the open menu shows, enabled.
        if (action_->isSeparator() || !action_->isEnabled() || !action_->isVisible() || !owner_->isVisible()) return {};
        if (action_->menu()) return {showMenuAction()};
        if (action_->isCheckable()) return {toggleAction(), pressAction()};
        return {pressAction()};
    }

    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        if (name == showMenuAction()) {
            if (owner_->isVisible()) owner_->setActiveAction(action_);
            return;
        }
        // As a click does: the menus go away, then the entry runs (its
        // handler may open a dialog of its own).
        CloseMenusAbove(owner_);
        QTimer::singleShot(0, action_, [a = action_] {
            if (a) a->trigger();
        });
    }

    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || action_->shortcut().isEmpty()) return {};
        return {action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QMenu> owner_;
    QPointer<QAction> action_;
};

QAccessibleInterface* VexlumeAccessibleFactory(const QString& className, QObject* object) {
    // Asked once per class name from the object's own class upward: a
    // QDialog, a QMenu subclass or any Qt widget answers before "QWidget".
    if (className == QLatin1String("QMenu")) return new MenuAccessible(static_cast<QMenu*>(object));
    if (className == QLatin1String("QAction")) {
        auto* a = static_cast<QAction*>(object);
        QMenu* owner = OwningMenu(a);
        return owner ? new MenuEntryAccessible(owner, a) : nullptr;
    }
    if (className == QLatin1String("QWidget")) {
        auto* w = static_cast<QWidget*>(object);
        if (w->isWindow()) return new WindowAccessible(w);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(VexlumeAccessibleFactory);
}

}  // namespace vex
