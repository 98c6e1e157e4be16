/*
 * Puts a grey, centred caption label with the given name into the panel, inside a new vertical
 * layout that fills it.
 */
#include "world/EmptyPanelCaption.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qp {

void addEmptyPanelCaption(QWidget& panel, const QString& name) {
    auto* caption = new QLabel(name, &panel);
    caption->setObjectName(QStringLiteral("panelCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(QStringLiteral("color: #8c8678;"));
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(caption);
}

} // namespace qp
