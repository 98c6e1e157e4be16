#include "world/InfoBar.h"

#include "app/ClientContext.h"
#include "character/AttributePanel.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/GamePanel.h"
#include "world/BarFrame.h"

#include <QFrame>
#include <QTreeWidget>

namespace qp {
namespace {

const QString ERA_KEY = QStringLiteral("1");

} // namespace

InfoBar::InfoBar(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)), m_list(new QTreeWidget(m_frame)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_list->setObjectName(QStringLiteral("infoList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("标记"), QStringLiteral("数据")});
    m_list->setColumnWidth(0, 0);
    m_list->setColumnHidden(0, true);
    m_list->setColumnWidth(1, 500);
    m_list->setRootIsDecorated(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHeaderHidden(true);
    m_context.windows.add(NAME, this);
}

InfoBar::~InfoBar() {
    m_context.windows.remove(NAME, this);
}

void InfoBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutBarList(*this, *m_frame, *m_list);
}

void InfoBar::onEraReply(const ByteSet& data) {
    FieldList fields(separators::BAR_SEPARATOR);
    if (fields.parse(data) != 2) {
        return;
    }
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount() && row == nullptr; ++i) {
        if (m_list->topLevelItem(i)->text(0) == ERA_KEY) {
            row = m_list->topLevelItem(i);
        }
    }
    if (row == nullptr) {
        row = new QTreeWidgetItem(m_list);
    }
    row->setText(0, ERA_KEY);
    row->setText(1, QStringLiteral("第") + fromGbk(fields.text(1)) + QStringLiteral("纪元 ") + fromGbk(fields.text(2)) +
                        QStringLiteral(" 年"));
    AttributePanel::requestRefresh(m_context);
}

} // namespace qp
