#pragma once

class QWidget;

namespace qp::ui {

// A computed length or position in whole pixels, truncated toward zero (w / 1.5 of 1000 is 666).
inline int wholePixels(double value) {
    return static_cast<int>(value);
}

// Places a top-level window centred over another one in screen coordinates:
// left = over.left + over.width / 2 - own.width / 2 (top likewise), truncated to whole pixels.
void centreOver(QWidget* window, const QWidget* over);

// Places a child window centred in its parent's area: left = (parent width - own width) / 2,
// top likewise, truncated toward zero.
void centreInParent(QWidget* child);

} // namespace qp::ui
