#include "ui/GamePanel.h"

#include <QWidget>

namespace qp::ui {

void makeTranslucent(QWidget& window) {
    window.setWindowOpacity(PANEL_OPACITY / 255.0);
}

void prepareGamePanel(QWidget& panel, const QString& name) {
    panel.setObjectName(name);
    panel.setWindowTitle(name);
    panel.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_DeleteOnClose);
    panel.setAutoFillBackground(true);
    makeTranslucent(panel);
}

} // namespace qp::ui
