/*
 * Wires Qt shortcuts and signals to give windows their Escape, Enter, Tab and Shift+F10 behaviour;
 * each helper parents its shortcuts to the widget it acts on, so they are deleted with it.
 */
#include "ui/Keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

namespace qp::ui {

void onEscape(QWidget& window, std::function<void()> act) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setObjectName(QStringLiteral("escapeShortcut"));
    // WidgetWithChildrenShortcut fires while the focus is in the window or any of its children,
    // not only on the window itself.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, std::move(act));
}

void closeOnEscape(QWidget& window) {
    onEscape(window, [&window] { window.close(); });
}

void escapeClicks(QWidget& window, QAbstractButton& cancel) {
    onEscape(window, [&cancel] {
        // A hidden or disabled cancel button leaves Escape doing nothing.
        if (cancel.isVisible() && cancel.isEnabled()) {
            cancel.click();
        }
    });
}

void enterClicks(const QList<QLineEdit*>& edits, QAbstractButton& button) {
    for (QLineEdit* edit : edits) {
        QObject::connect(edit, &QLineEdit::returnPressed, &button, [&button] {
            if (button.isEnabled()) {
                button.click();
            }
        });
    }
}

void defaultButton(QWidget& window, QAbstractButton& button) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &button, [&window, &button] {
            // A focused button takes Enter over the default one: with the focus on a Cancel
            // button, Enter clicks Cancel.
            auto* focused = qobject_cast<QAbstractButton*>(window.focusWidget());
            QAbstractButton* pressed = focused != nullptr ? focused : &button;
            if (pressed->isVisible() && pressed->isEnabled()) {
                pressed->click();
            }
        });
    }
}

void activateOnEnter(QAbstractItemView& view, std::function<void(const QModelIndex&)> act) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &view);
        // WidgetShortcut fires only while the view itself has the focus, so Enter in other
        // controls is left to them.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &view, [&view, act] {
            const QModelIndex current = view.currentIndex();
            // With no current row, Enter does nothing.
            if (current.isValid()) {
                act(current);
            }
        });
    }
}

void tabOrder(const QList<QWidget*>& controls) {
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // Each control is chained after the one before: A, B, C gives A→B, then B→C.
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}

bool focusFirstControl(QWidget& container) {
    // The focus chain runs on past the container and wraps round; the walk stops on reaching the
    // container again or a null.
    for (QWidget* w = container.nextInFocusChain(); w != nullptr && w != &container; w = w->nextInFocusChain()) {
        // Skips controls outside the container, hidden within it, disabled, or reached only by
        // clicking.
        if (container.isAncestorOf(w) && w->isVisibleTo(&container) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void menuOnShiftF10(QAbstractItemView& view) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &view);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &view, [&view] {
        const QRect row = view.visualRect(view.currentIndex());
        // An invalid current index gives an invalid rectangle, so the menu is asked for at the
        // viewport's top-left corner.
        const QPoint at = row.isValid() ? row.center() : QPoint(0, 0);
        // The position is in viewport coordinates, so the global position is mapped from the
        // viewport as well.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(&view, &request);
    });
}

} // namespace qp::ui
