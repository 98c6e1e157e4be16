#pragma once

class QFrame;
class QWidget;

namespace qp {

// The bars' one list that fills the window: a frame 1 pixel inside the window and the list
// 1 pixel inside the frame, kept so on every resize.
void layOutBarList(QWidget& bar, QFrame& frame, QWidget& list);

} // namespace qp
