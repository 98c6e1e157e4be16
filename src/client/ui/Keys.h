#pragma once

#include <QList>
#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QWidget;

namespace qp::ui {

// The keys of the client's windows, where the platform's conventions are not built into Qt:
// windows that are no dialogs close on Escape and submit on Enter, lists act on Enter and open
// their menus from the keyboard.

// Escape anywhere in `window` closes it, as its close button would (so that what closing asks
// or cancels happens too).
void closeOnEscape(QWidget& window);

// Escape anywhere in `window` runs `act`: for windows whose Escape first closes a panel laid
// over them. A window has one Escape of these three.
void onEscape(QWidget& window, std::function<void()> act);

// Escape anywhere in `window` clicks `cancel` (when it is visible and enabled): for windows and
// panels whose cancel button does more than close.
void escapeClicks(QWidget& window, QAbstractButton& cancel);

// Enter in any of `edits` clicks `button` when it is enabled: the default button of a form that
// is no dialog.
void enterClicks(const QList<QLineEdit*>& edits, QAbstractButton& button);

// Enter (either key) anywhere in `window` clicks `button`, or the button that has the focus, as
// in a dialog: for windows that are no dialogs but act as one. Not for windows with a text area
// (Enter is its new line) or line edits with Enter rules of their own.
void defaultButton(QWidget& window, QAbstractButton& button);

// Enter (either key) on `view` runs `act` with its current row, as a click on it would.
void activateOnEnter(QAbstractItemView& view, std::function<void(const QModelIndex&)> act);

// Tab visits `controls` in this order (the order a player reads the window in, where the order
// the controls were made in differs).
void tabOrder(const QList<QWidget*>& controls);

// Gives the focus to the first control inside `container` that takes it from the keyboard (a
// panel that has just opened over its window); false when there is none.
bool focusFirstControl(QWidget& container);

// Shift+F10 on `view` asks for its context menu as the Menu key does, at its current row: a view
// with a custom context menu gets its request at that row's centre.
void menuOnShiftF10(QAbstractItemView& view);

} // namespace qp::ui
