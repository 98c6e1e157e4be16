#include "world/ProbeWindow.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "character/BodyPicture.h"
#include "character/CharacterRecord.h"
#include "platform/Gbk.h"
#include "ui/ImageLink.h"
#include "ui/Placement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

namespace qp {

ProbeWindow::ProbeWindow(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_target(context.session.probeTarget.get()),
      m_list(new QTreeWidget(this)), m_picture(new QLabel(this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_list->setObjectName(QStringLiteral("recordList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QString(), QStringLiteral("名称"), QStringLiteral("当前值")});
    m_list->setColumnHidden(0, true);
    m_list->setColumnWidth(1, 126);
    m_list->setColumnWidth(2, 200);
    m_list->setRootIsDecorated(false);
    m_list->setFixedWidth(126 + 200 + 24);

    m_picture->setObjectName(QStringLiteral("bodyPicture"));
    m_picture->setFixedSize(BodyPicture::WIDTH, BodyPicture::HEIGHT);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);

    auto* equipment = new QTableWidget(6, 2, this);
    equipment->setObjectName(QStringLiteral("equipmentGrid"));
    equipment->setHorizontalHeaderLabels({QStringLiteral("法宝"), QStringLiteral("品阶")});
    equipment->verticalHeader()->hide();
    equipment->setEditTriggers(QAbstractItemView::NoEditTriggers);
    equipment->setFixedWidth(220);
    equipment->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_list);
    layout->addWidget(m_picture);
    layout->addWidget(equipment);
    adjustSize();
    setFixedSize(width(), height());

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
    requestInBackground(m_context, this, "62", m_target);
}

ProbeWindow::~ProbeWindow() {
    m_context.windows.remove(NAME, this);
}

void ProbeWindow::onRecordReply(const ByteSet& data) {
    const std::optional<FieldList> record = CharacterRecord::parse(data);
    if (!record) {
        return;
    }
    CharacterRecord::fillRows(m_list, *record, fromGbk(m_target));
    if (CharacterRecord::hasNoBodyImage(*record)) {
        m_bodyImageLink.clear();
        m_picture->setPixmap(BodyPicture::forSex(fromGbk(record->text(CharacterRecord::SEX_FIELD))));
        return;
    }
    m_bodyImageLink = fromGbk(record->text(CharacterRecord::BODY_IMAGE_FIELD));
    ui::ImageLink::fetchAsync(this, m_bodyImageLink, [this, shown = m_bodyImageLink](const QByteArray& bytes) {
        if (shown == m_bodyImageLink) {
            ui::ImageLink::show(m_picture, bytes);
        }
    });
}

} // namespace qp
