#pragma once

#include <QPixmap>
#include <QSize>

class QWidget;

namespace qp::ui {

// Pictures for high-density screens (150 %, 200 %): drawn or scaled in device pixels and shown
// at their size in pixels of the layout, so that they stay sharp.

// The device pixels per layout pixel `widget` is shown at (1 without a widget).
qreal ratioOf(const QWidget* widget);

// A transparent picture of `size` layout pixels for a screen of `ratio`; a QPainter on it draws
// in layout pixels.
QPixmap canvas(QSize size, qreal ratio);

// `picture` scaled to fit `size` layout pixels at `ratio`, keeping its aspect.
QPixmap fitted(const QPixmap& picture, QSize size, qreal ratio);

} // namespace qp::ui
