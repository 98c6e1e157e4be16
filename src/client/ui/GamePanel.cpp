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
    // A thin ink border, so that the tiles stay apart over the ink-wash background; the rule
    // matches the panel only, not its controls.
    panel.setProperty("gamePanel", true);
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setStyleSheet(
        QStringLiteral("[gamePanel=\"true\"] { background-color: #f6f1e5; border: 1px solid #8c8171; }"));
    makeTranslucent(panel);
}

} // namespace qp::ui
