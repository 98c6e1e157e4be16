#pragma once

#include <QPixmap>
#include <QSize>

namespace qp {

// The map's built-in pictures, drawn by code in the ink-wash style of the client: a landscape
// shown until the first place picture arrives, and the patch of empty land each area row shows
// until its own picture arrives. Both are drawn for `ratio` device pixels per pixel of `size`
// (ui::ratioOf the label that shows them), so that they stay sharp on high-density screens.
class MapPictures {
public:
    MapPictures() = delete;

    static QPixmap landscape(const QSize& size, qreal ratio = 1);
    static QPixmap emptyLand(const QSize& size, qreal ratio = 1);
};

} // namespace qp
