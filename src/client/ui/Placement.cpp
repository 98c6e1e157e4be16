/*
 * Positions a window centred over another window's frame, or a child centred inside its parent.
 */
#include "ui/Placement.h"

#include <QWidget>

namespace qp::ui {

void centreOver(QWidget* window, const QWidget* over) {
    if (window == nullptr || over == nullptr) {
        return;
    }
    // frameGeometry includes the title bar and border of `over`.
    const QRect area = over->frameGeometry();
    const int left = wholePixels(area.x() + area.width() / 2.0 - window->width() / 2.0);
    const int top = wholePixels(area.y() + area.height() / 2.0 - window->height() / 2.0);
    window->move(left, top);
}

void centreInParent(QWidget* child) {
    if (child == nullptr || child->parentWidget() == nullptr) {
        return;
    }
    const QWidget* parent = child->parentWidget();
    // Integer halves: a parent 101 wide and a child 50 wide give x = 25.
    child->move((parent->width() - child->width()) / 2, (parent->height() - child->height()) / 2);
}

} // namespace qp::ui
