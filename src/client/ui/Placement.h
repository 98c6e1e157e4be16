#pragma once

class QWidget;

namespace qp::ui {

// Places a top-level window centred over another one in screen coordinates:
// left = over.left + over.width / 2 - own.width / 2 (top likewise), truncated to whole pixels.
void centreOver(QWidget* window, const QWidget* over);

// Places a child window centred in its parent's area: left = (parent width - own width) / 2,
// top likewise, truncated toward zero.
void centreInParent(QWidget* child);

} // namespace qp::ui
