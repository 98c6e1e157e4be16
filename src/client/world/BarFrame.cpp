/*
 * Nests the frame 1 pixel inside the bar and the list 1 pixel inside the frame: a 100x50 bar gives
 * 98x48, then 96x46.
 */
#include "world/BarFrame.h"

#include <QFrame>

namespace qp {

void layOutBarList(QWidget& bar, QFrame& frame, QWidget& list) {
    frame.setGeometry(1, 1, bar.width() - 2, bar.height() - 2);
    list.setGeometry(1, 1, frame.width() - 2, frame.height() - 2);
}

} // namespace qp
