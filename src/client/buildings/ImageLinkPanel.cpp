/*
 * Lays out a framed panel with two captioned link edits and "确定"/"取消" buttons, and starts it
 * hidden. The panel connects nothing to its buttons; the holding form wires them through the
 * accessors.
 */
#include "buildings/ImageLinkPanel.h"

#include "ui/Accessible.h"
#include "ui/Keys.h"
#include "ui/Named.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qp {

ImageLinkPanel::ImageLinkPanel(const QString& outsideCaption, const QString& insideCaption, QWidget* parent)
    : QFrame(parent), m_outside(ui::named<QLineEdit>("outsideLinkEdit", this)),
      m_inside(ui::named<QLineEdit>("insideLinkEdit", this)),
      m_confirm(ui::named<QPushButton>("linkConfirmButton", QStringLiteral("确定"), this)),
      m_cancel(ui::named<QPushButton>("linkCancelButton", QStringLiteral("取消"), this)) {
    setObjectName(QStringLiteral("imageLinkPanel"));
    setFrameShape(QFrame::StyledPanel);
    // Fills its own background so widgets behind it do not show through while it is raised.
    setAutoFillBackground(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(ui::captionFor(outsideCaption, m_outside, this), 0, 0);
    layout->addWidget(m_outside, 0, 1);
    layout->addWidget(ui::captionFor(insideCaption, m_inside, this), 1, 0);
    layout->addWidget(m_inside, 1, 1);
    // The button row spans both columns, and its leading stretch pushes the buttons to the right.
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    ui::enterClicks({m_outside, m_inside}, *m_confirm);
    // It stays hidden until the holding form shows it.
    hide();
}

} // namespace qp
