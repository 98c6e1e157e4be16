/*
 * A top-level window that shows the player's record and body image, and lets the player replace
 * the image with a picture link. The constructor builds the widgets, registers the window in the
 * context's window list and requests "60" with the session token in the background. onInfoReply
 * fills the list, then shows either the built-in picture for the character's sex or the image
 * downloaded from the record's link. confirmBodyImage first downloads the typed link, keeps the
 * bytes in m_pendingBodyImage and sends "61". onBodyImageReply shows those kept bytes only when
 * the server answers 1. m_bodyImageLink lets only the download of the current link reach the
 * picture.
 */
#include "character/PersonalInfoWindow.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "character/BodyPicture.h"
#include "character/CharacterRecord.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Crisp.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Placement.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qp {

PersonalInfoWindow::PersonalInfoWindow(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_list(new QTreeWidget(this)), m_picture(new QLabel(this)),
      m_bodyPanel(new QFrame(this)), m_link(new QLineEdit(m_bodyPanel)),
      m_confirm(new QPushButton(QStringLiteral("确定"), m_bodyPanel)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Closing the window deletes it, and the destructor then removes it from the window list.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_list->setObjectName(QStringLiteral("infoList"));
    CharacterRecord::prepareRecordList(m_list);

    CharacterRecord::prepareBodyPicture(m_picture);

    auto* equipment = CharacterRecord::newEquipmentGrid(this);

    // These three buttons only show the fixed message paired with their object name; none of them
    // sends a request.
    const std::pair<const char*, QString> equipmentButtons[] = {
        {"wearButton", QStringLiteral("您当前没有任何可佩带的法宝哦！")},
        {"removeButton", QStringLiteral("请从右侧装备栏选择要卸下的法宝！")},
        {"viewButton", QStringLiteral("请从右侧装备栏选择要查看的法宝！")},
    };
    const QString captions[] = {QStringLiteral("佩带"), QStringLiteral("卸下"), QStringLiteral("查看")};
    auto* equipmentRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QString::fromLatin1(equipmentButtons[i].first));
        // Each lambda captures its own copy of the message, so the loop variable is not referenced
        // after the loop ends.
        connect(button, &QPushButton::clicked, this, [this, text = equipmentButtons[i].second] { prompt(text); });
        equipmentRow->addWidget(button);
    }
    auto* togglePanel = new QPushButton(QStringLiteral("更换形象"), this);
    togglePanel->setObjectName(QStringLiteral("bodyPanelButton"));
    connect(togglePanel, &QPushButton::clicked, this, [this] {
        // Toggles the panel, and moves focus into the link box only when the panel has just been
        // shown.
        m_bodyPanel->setVisible(!m_bodyPanel->isVisible());
        if (m_bodyPanel->isVisible()) {
            m_link->setFocus();
        }
    });

    // The body-image panel, hidden at first.
    m_bodyPanel->setObjectName(QStringLiteral("bodyPanel"));
    m_bodyPanel->setFrameShape(QFrame::StyledPanel);
    m_link->setObjectName(QStringLiteral("bodyLinkEdit"));
    m_confirm->setObjectName(QStringLiteral("bodyConfirmButton"));
    auto* closePanel = new QPushButton(QStringLiteral("关闭"), m_bodyPanel);
    closePanel->setObjectName(QStringLiteral("bodyCloseButton"));
    auto* panelLayout = new QHBoxLayout(m_bodyPanel);
    auto* linkCaption = new QLabel(QStringLiteral("身体形象图链："), m_bodyPanel);
    ui::labelFor(linkCaption, m_link);
    ui::describe(m_confirm, QStringLiteral("确定更换形象"));
    ui::describe(closePanel, QStringLiteral("关闭形象面板"));
    panelLayout->addWidget(linkCaption);
    panelLayout->addWidget(m_link, 1);
    panelLayout->addWidget(m_confirm);
    panelLayout->addWidget(closePanel);
    m_bodyPanel->hide();
    connect(m_confirm, &QPushButton::clicked, this, &PersonalInfoWindow::confirmBodyImage);
    // Hides the panel but keeps whatever text is typed in the link box.
    connect(closePanel, &QPushButton::clicked, m_bodyPanel, &QFrame::hide);
    // Pressing Enter in the link box clicks the confirm button.
    ui::enterClicks({m_link}, *m_confirm);
    ui::tabOrder({togglePanel, m_link, m_confirm, closePanel});
    ui::closeOnEscape(*this);

    auto* right = new QVBoxLayout;
    right->addWidget(equipment, 1);
    right->addLayout(equipmentRow);
    right->addWidget(togglePanel);
    auto* columns = new QHBoxLayout;
    columns->addWidget(m_list);
    columns->addWidget(m_picture);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(columns);
    layout->addWidget(m_bodyPanel);
    adjustSize();
    // The size is fixed at the size laid out while the body panel is still hidden.
    setFixedSize(width(), height());

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
    // Sends the token as the whole request; the answer arrives through onInfoReply.
    requestInBackground(m_context, this, "60", m_context.session.sessionTokenText());
}

PersonalInfoWindow::~PersonalInfoWindow() {
    // Removes this window under the same NAME it was added with.
    m_context.windows.remove(NAME, this);
}

void PersonalInfoWindow::onInfoReply(const ByteSet& data) {
    const std::optional<FieldList> record = CharacterRecord::parse(data);
    if (!record) {
        return;
    }
    // The session token text fills the "ID" row.
    CharacterRecord::fillRows(m_list, *record, fromGbk(m_context.session.sessionTokenText()));
    if (CharacterRecord::hasNoBodyImage(*record)) {
        // Clearing the link makes any download still pending from an earlier reply fail the
        // comparison at its landing, so it cannot cover the built-in picture.
        m_bodyImageLink.clear();
        m_picture->setPixmap(
            BodyPicture::forSex(fromGbk(record->text(CharacterRecord::SEX_FIELD)), ui::ratioOf(m_picture)));
        return;
    }
    const ByteSet link = record->text(CharacterRecord::BODY_IMAGE_FIELD);
    m_bodyImageLink = fromGbk(link);
    // The lambda captures the link it is fetching. If a later reply or a confirmed change alters
    // m_bodyImageLink before the bytes arrive, this download is dropped.
    ui::ImageLink::fetchAsync(this, m_bodyImageLink, [this, shown = m_bodyImageLink](const QByteArray& bytes) {
        if (shown == m_bodyImageLink) {
            showBodyImageBytes(bytes);
        }
    });
}

void PersonalInfoWindow::confirmBodyImage() {
    const QString link = m_link->text();
    // Disabled so the link cannot be sent twice. It is re-enabled by an empty download, a network
    // failure or reply 1.
    m_confirm->setEnabled(false);
    ui::ImageLink::fetchAsync(this, link, [this, link](const QByteArray& bytes) {
        // Empty bytes mean the link gave no image, so nothing is sent.
        if (bytes.isEmpty()) {
            m_confirm->setEnabled(true);
            prompt(QStringLiteral("您输入的是无效图链！"));
            return;
        }
        // Kept until reply "61" arrives, because the picture changes only when the server accepts
        // the new link.
        m_pendingBodyImage = bytes;
        FieldList fields(separators::FIELD_SEPARATOR);
        // The request carries two fields: the session token, then the link encoded in GBK.
        fields.add(m_context.session.sessionTokenText());
        fields.add(toGbk(link));
        // The network-failure callback reaches the window through this QPointer to re-enable
        // confirm and show the failure prompt.
        QPointer<PersonalInfoWindow> self(this);
        requestInBackground(m_context, this, "61", fields.build(), [self] {
            self->m_confirm->setEnabled(true);
            ui::promptNetworkFailure();
        });
    });
}

void PersonalInfoWindow::onBodyImageReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // An empty reply gets its own message, separate from the numeric codes.
    if (text.empty()) {
        prompt(QStringLiteral("更换出错！"));
        return;
    }
    switch (toInt(text)) {
    case 1:
        m_confirm->setEnabled(true);
        // Cleared so that a download still pending from onInfoReply is dropped rather than
        // replacing the newly accepted image.
        m_bodyImageLink.clear();
        showBodyImageBytes(m_pendingBodyImage);
        prompt(QStringLiteral("更换形象完成！"));
        m_bodyPanel->hide();
        break;
    case -3:
        prompt(QStringLiteral("更换失败！"));
        break;
    case 0:
    case -1:
    case -2:
        prompt(QStringLiteral("请求出错！"));
        break;
    // Any other value shows nothing and leaves the confirm button as it is.
    default:
        break;
    }
}

void PersonalInfoWindow::showBodyImageBytes(const QByteArray& bytes) {
    ui::ImageLink::show(m_picture, bytes);
}

void PersonalInfoWindow::prompt(const QString& text) {
    // Every message goes through the current Dialogs instance, not a dialog owned by this window.
    ui::Dialogs::current().prompt(text);
}

} // namespace qp
