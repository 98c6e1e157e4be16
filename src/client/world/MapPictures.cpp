/*
 * Draws the map's two built-in pictures with QPainter onto a canvas from ui::canvas, so no image
 * file is needed. landscape paints a sky gradient, a sun disc and three mountain ridges from the
 * back to the front. emptyLand paints a plain ground band with furrow lines. Each falls back to a
 * fixed size when it is given an empty size.
 */
#include "world/MapPictures.h"

#include "ui/Crisp.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qp {
namespace {

// A ridge of mountains across the picture: peaks at the given fractions of the width.
void drawRidge(QPainter& painter, const QSize& size, double base, double height, const QColor& ink,
               std::initializer_list<double> peaks) {
    // The outline runs left to right. Peaks given in rising order, each at least a tenth of the
    // width past the one before, keep the path from doubling back.
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, h * base);
    double x = 0;
    for (double peak : peaks) {
        const double top = h * (base - height);
        // The tip height shifts by the tenths fraction of the peak. In the 400x300 default with
        // base 0.62, height 0.38 and peak 0.15, the top is 72, the fraction is 0.5, and the tip
        // lands at (60, 77.7).
        path.quadTo((x + peak * w) / 2, h * base - h * height * 0.3, peak * w,
                    top + h * height * 0.1 * (peak * 10 - int(peak * 10)));
        x = peak * w;
        // Each peak falls back to the base line one tenth of the width to its right, at 100 in
        // that example.
        path.quadTo(x + w * 0.05, h * base - h * height * 0.2, x + w * 0.1, h * base);
        x += w * 0.1;
    }
    path.lineTo(w, h * base);
    path.lineTo(w, h);
    path.closeSubpath();
    painter.fillPath(path, ink);
}

} // namespace

QPixmap MapPictures::landscape(const QSize& size, qreal ratio) {
    // An empty or negative size would draw nothing useful, so 400x300 stands in.
    const QSize area = size.isEmpty() ? QSize(400, 300) : size;
    const double w = area.width();
    const double h = area.height();
    QPixmap picture = ui::canvas(area, ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0xf4, 0xee, 0xdf));
    sky.setColorAt(1, QColor(0xe2, 0xd8, 0xc2));
    painter.fillRect(QRectF(0, 0, w, h), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0x4b, 0x31, 200));
    painter.drawEllipse(QPointF(w * 0.78, h * 0.2), h * 0.06, h * 0.06);
    // Ridges are painted far to near, each later one lower, darker and more opaque, so the nearer
    // ranges overlap the farther ones.
    drawRidge(painter, area, 0.62, 0.38, QColor(0x9a, 0xa0, 0x98, 150), {0.15, 0.45, 0.8});
    drawRidge(painter, area, 0.78, 0.3, QColor(0x5f, 0x66, 0x60, 190), {0.05, 0.35, 0.62, 0.9});
    drawRidge(painter, area, 0.92, 0.18, QColor(0x2c, 0x30, 0x2e, 220), {0.25, 0.7});
    return picture;
}

QPixmap MapPictures::emptyLand(const QSize& size, qreal ratio) {
    const QSize area = size.isEmpty() ? QSize(120, 80) : size;
    const double w = area.width();
    const double h = area.height();
    QPixmap picture = ui::canvas(area, ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, w, h), QColor(0xee, 0xe6, 0xd3));
    painter.setPen(Qt::NoPen);
    QLinearGradient ground(0, h * 0.55, 0, h);
    ground.setColorAt(0, QColor(0xb8, 0xa6, 0x80));
    ground.setColorAt(1, QColor(0x8a, 0x78, 0x55));
    painter.setBrush(ground);
    painter.drawRect(QRectF(0, h * 0.6, w, h * 0.4));
    painter.setPen(QPen(QColor(0x5a, 0x4c, 0x33), 1));
    // Four furrows at 70%, 78%, 86% and 94% of the height, each a fifth of the width long and
    // shifted a tenth further right. At 120x80 the first runs from x 12 to 48 at y 56.
    for (int i = 1; i < 5; ++i) {
        const double y = h * (0.62 + 0.08 * i);
        painter.drawLine(QPointF(w * 0.1 * i, y), QPointF(w * (0.3 + 0.1 * i), y));
    }
    return picture;
}

} // namespace qp
