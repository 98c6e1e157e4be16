/*
 * Shows status rows in a game panel: the connection state, kept current through the connection
 * monitor's changed signal, and an era line built from a server reply. Each row carries a key in a
 * hidden first column, so a later update rewrites its own row instead of adding one. The
 * connection row sits first and is announced to accessibility when its text changes; the era row
 * goes after the existing rows.
 */
#include "world/InfoBar.h"

#include "app/ClientContext.h"
#include "character/AttributePanel.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Accessible.h"
#include "ui/GamePanel.h"
#include "world/BarFrame.h"

#include <QFrame>
#include <QTreeWidget>
#include <algorithm>

namespace qp {
namespace {

// Row keys kept in the hidden column.
const QString CONNECTION_KEY = QStringLiteral("0");
const QString ERA_KEY = QStringLiteral("1");

// Ink colours that read on the panel's light paper (contrast above 4.5:1).
QColor colourOf(ConnectionMonitor::State state) {
    // Offline falls through to the red ink below the switch.
    switch (state) {
    case ConnectionMonitor::State::Connected:
        return QColor(0x2e, 0x6b, 0x2e);
    case ConnectionMonitor::State::Connecting:
        return QColor(0x7a, 0x55, 0x00);
    case ConnectionMonitor::State::Offline:
        break;
    }
    return QColor(0xa0, 0x1c, 0x1c);
}

} // namespace

InfoBar::InfoBar(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)), m_list(new QTreeWidget(m_frame)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_list->setObjectName(QStringLiteral("infoList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("标记"), QStringLiteral("数据")});
    // Column 0 holds only the key: zero width and hidden, so only the data column shows.
    m_list->setColumnWidth(0, 0);
    m_list->setColumnHidden(0, true);
    m_list->setColumnWidth(1, 500);
    m_list->setRootIsDecorated(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHeaderHidden(true);
    m_list->setAccessibleName(NAME);
    m_context.windows.add(NAME, this);
    connect(&m_context.connection, &ConnectionMonitor::changed, this, &InfoBar::showConnection);
    // Fills the connection row at once from the current state, with 0 retry seconds.
    showConnection(m_context.connection.state(), 0);
}

InfoBar::~InfoBar() {
    m_context.windows.remove(NAME, this);
}

void InfoBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutBarList(*this, *m_frame, *m_list);
}

// Finds a row by key; a missing key gets a new row at `position`, clamped to the row count, so a
// position past the end appends.
QTreeWidgetItem* InfoBar::row(const QString& key, int position) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(0) == key) {
            return m_list->topLevelItem(i);
        }
    }
    auto* item = new QTreeWidgetItem();
    item->setText(0, key);
    m_list->insertTopLevelItem(std::min(position, m_list->topLevelItemCount()), item);
    return item;
}

void InfoBar::showConnection(ConnectionMonitor::State state, int retrySeconds) {
    const QString text = ConnectionMonitor::text(state, retrySeconds);
    QTreeWidgetItem* line = row(CONNECTION_KEY, 0);
    // Unchanged text returns early, so the same status is not announced twice.
    if (line->text(1) == text) {
        return;
    }
    line->setText(1, text);
    line->setForeground(1, colourOf(state));
    ui::announce(this, text);
}

void InfoBar::onEraReply(const ByteSet& data) {
    FieldList fields(separators::BAR_SEPARATOR);
    // Only a reply of exactly two fields is shown; fields 1 and 2 fill "第…纪元 … 年".
    if (fields.parse(data) != 2) {
        return;
    }
    QTreeWidgetItem* era = row(ERA_KEY, m_list->topLevelItemCount());
    era->setText(1, QStringLiteral("第") + fromGbk(fields.text(1)) + QStringLiteral("纪元 ") + fromGbk(fields.text(2)) +
                        QStringLiteral(" 年"));
    AttributePanel::requestRefresh(m_context);
}

} // namespace qp
