#include "ui/BalloonTip.h"

#include <QCursor>
#include <QRect>
#include <QToolTip>
#include <QWidget>

namespace qp::ui {
namespace {

constexpr int TIP_SHOWN_MS = 3000;

} // namespace

void showBalloonTip(QWidget* owner, const QString& text) {
    QToolTip::showText(QCursor::pos(), text, owner, QRect(), TIP_SHOWN_MS);
}

} // namespace qp::ui
