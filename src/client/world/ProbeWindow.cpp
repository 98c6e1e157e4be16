/*
 * Window showing the record of the character a probe reached. The constructor copies the session's
 * probe target into m_target, lays out the record list, body picture and equipment grid, and asks
 * a worker for record "62" of that target. onRecordReply fills the list and the picture from the
 * reply. The window is registered under NAME while it exists and deletes itself on close.
 */
#include "world/ProbeWindow.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "character/BodyPicture.h"
#include "character/CharacterRecord.h"
#include "platform/Gbk.h"
#include "ui/Crisp.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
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
    CharacterRecord::prepareRecordList(m_list);

    CharacterRecord::prepareBodyPicture(m_picture);

    auto* equipment = CharacterRecord::newEquipmentGrid(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_list);
    layout->addWidget(m_picture);
    layout->addWidget(equipment);
    adjustSize();
    // Fixes the window at the size the layout gave it, so it cannot be resized.
    setFixedSize(width(), height());

    ui::closeOnEscape(*this);
    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
    // Sent last, once the list and picture that the reply fills exist.
    requestInBackground(m_context, this, "62", m_target);
}

ProbeWindow::~ProbeWindow() {
    m_context.windows.remove(NAME, this);
}

void ProbeWindow::onRecordReply(const ByteSet& data) {
    const std::optional<FieldList> record = CharacterRecord::parse(data);
    // A reply that does not parse, such as -1, leaves the window as it was.
    if (!record) {
        return;
    }
    CharacterRecord::fillRows(m_list, *record, fromGbk(m_target));
    if (CharacterRecord::hasNoBodyImage(*record)) {
        // Clearing the link makes any download still running for an earlier reply's image fail the
        // check below, so that download cannot replace the sex-based picture.
        m_bodyImageLink.clear();
        m_picture->setPixmap(
            BodyPicture::forSex(fromGbk(record->text(CharacterRecord::SEX_FIELD)), ui::ratioOf(m_picture)));
        return;
    }
    m_bodyImageLink = fromGbk(record->text(CharacterRecord::BODY_IMAGE_FIELD));
    // The lambda keeps the link it was started for and shows the bytes only if that link is still
    // current. If a second reply changes the link before the first download ends, the first
    // download is discarded.
    ui::ImageLink::fetchAsync(this, m_bodyImageLink, [this, shown = m_bodyImageLink](const QByteArray& bytes) {
        if (shown == m_bodyImageLink) {
            ui::ImageLink::show(m_picture, bytes);
        }
    });
}

} // namespace qp
