/*
 * Applies the setup every account window shares; the default QSize() is invalid, so a fixed size
 * is set only when the caller passes one.
 */
#include "account/AccountWindow.h"

namespace qp {

void prepareAccountWindow(QFrame& window, const QString& name, QFrame::Shape shape, QSize fixedSize) {
    window.setObjectName(name);
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setFrameShape(shape);
    window.setAutoFillBackground(true);
    if (fixedSize.isValid()) {
        window.setFixedSize(fixedSize);
    }
}

} // namespace qp
