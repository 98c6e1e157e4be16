#include "ui/BalloonTip.h"

#include "ui/Accessible.h"

#include <QCursor>
#include <QRect>
#include <QToolTip>
#include <QWidget>

namespace qp::ui {
namespace {

constexpr int TIP_SHOWN_MS = 3000;

// At the pointer when it is over `owner`; else (the keyboard acted) at the control that has the
// focus.
QPoint tipPosition(QWidget* owner) {
    const QPoint pointer = QCursor::pos();
    if (owner == nullptr || owner->rect().contains(owner->mapFromGlobal(pointer))) {
        return pointer;
    }
    const QWidget* focus = owner->focusWidget() != nullptr ? owner->focusWidget() : owner;
    return focus->mapToGlobal(focus->rect().center());
}

} // namespace

void showBalloonTip(QWidget* owner, const QString& text) {
    QToolTip::showText(tipPosition(owner), text, owner, QRect(), TIP_SHOWN_MS);
    if (owner != nullptr) {
        announce(owner, text);
    }
}

} // namespace qp::ui
