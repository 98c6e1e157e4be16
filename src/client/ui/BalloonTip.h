#pragma once

#include <QString>

class QWidget;

namespace qp::ui {

// A short warning in a small tip at the mouse position over `owner` (at its focused control when
// the pointer is elsewhere); it goes away by itself after a few seconds or at the next click or
// key. Screen readers are told its text.
void showBalloonTip(QWidget* owner, const QString& text);

} // namespace qp::ui
