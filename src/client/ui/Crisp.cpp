/*
 * Makes pictures sized in layout pixels but backed by device pixels.
 */
#include "ui/Crisp.h"

#include <QWidget>
#include <cmath>

namespace qp::ui {

qreal ratioOf(const QWidget* widget) {
    return widget == nullptr ? 1.0 : widget->devicePixelRatioF();
}

QPixmap canvas(QSize size, qreal ratio) {
    // Rounds up: 101×50 at ratio 1.5 gives 152×75 device pixels.
    QPixmap picture(
        QSize(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

QPixmap fitted(const QPixmap& picture, QSize size, qreal ratio) {
    // A null picture or an empty target size comes back unscaled, with its ratio untouched.
    if (picture.isNull() || size.isEmpty()) {
        return picture;
    }
    QPixmap scaled = picture.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace qp::ui
