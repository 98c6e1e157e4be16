/*
 * Specialises the shared ImproveForm for techniques. techniqueWording supplies the request codes,
 * captions and result messages, and the breakthrough data comes from the technique cache. The
 * constructor adds a "销毁" button and a hidden confirmation panel, registers the window and calls
 * refresh. refresh copies the selected technique slot into improveSlot, shows its picture and
 * name, and asks for its information. upgrade sends "40" with the token and that slot.
 * destroyPressed raises the panel, and confirmPressed sends "41" about the same slot. A successful
 * destruction reloads the owning list and closes the window.
 */
#include "cultivation/TechniqueImproveForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "cultivation/TechniquesForm.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {
namespace {

// The fields are positional, so each entry must keep the order ImproveForm::Wording declares; the
// result table pairs codes -1 to -3 with messages behind a fallback text.
ImproveForm::Wording techniqueWording() {
    return {TechniqueImproveForm::NAME,
            "32",
            "33",
            "34",
            "35",
            "36",
            "37",
            QStringLiteral("功法突破："),
            QStringLiteral("当前功法等级最高可融入："),
            QStringLiteral("恭喜！功法突破成功！"),
            {QStringLiteral("修炼失败！"),
             {{-1, QStringLiteral("修炼失败！")},
              {-2, QStringLiteral("您的修为不足！")},
              {-3, QStringLiteral("请勿篡改游戏数据！爱护游戏环境！")}}},
            true};
}

} // namespace

TechniqueImproveForm::TechniqueImproveForm(ClientContext& context, TechniquesForm* techniques)
    : ImproveForm(context, techniques, techniqueWording(), context.session.techniqueCache.breakthrough),
      m_techniques(techniques), m_confirmPanel(ui::named<QFrame>("confirmPanel", this)),
      m_confirmText(ui::named<QLabel>("confirmText", m_confirmPanel)) {
    auto* destroy = ui::named<QPushButton>("destroyButton", QStringLiteral("销毁"), this);
    connect(destroy, &QPushButton::clicked, this, &TechniqueImproveForm::destroyPressed);

    m_confirmPanel->setFrameShape(QFrame::StyledPanel);
    m_confirmPanel->setAutoFillBackground(true);
    // The panel stays hidden until destroyPressed sizes it over the form and raises it.
    m_confirmPanel->hide();
    m_confirmText->setWordWrap(true);
    m_confirmText->setAlignment(Qt::AlignCenter);
    auto* yes = ui::named<QPushButton>("confirmOkButton", QStringLiteral("确定"), m_confirmPanel);
    auto* no = ui::named<QPushButton>("confirmCancelButton", QStringLiteral("取消"), m_confirmPanel);
    connect(yes, &QPushButton::clicked, this, &TechniqueImproveForm::confirmPressed);
    // "取消" only hides the panel; nothing is sent and m_pendingConfirm keeps its value.
    connect(no, &QPushButton::clicked, m_confirmPanel, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch(1);
    auto* confirmLayout = new QVBoxLayout(m_confirmPanel);
    confirmLayout->addWidget(m_confirmText, 1);
    confirmLayout->addLayout(buttons);
    answerEscape(m_confirmPanel, no);

    finishLayout(destroy);
    m_context.windows.add(NAME, this);
    ui::centreOver(this, techniques);
    // Runs after registration, so the information request leaves with the window already known
    // under NAME.
    refresh();
}

TechniqueImproveForm::~TechniqueImproveForm() {
    m_context.windows.remove(NAME, this);
}

void TechniqueImproveForm::refresh() {
    TechniqueCache& cache = m_context.session.techniqueCache;
    // improveSlot is fixed here from the slot last pressed in the techniques form, and subjectId
    // reads it. A later press on another slot does not change what this window's requests name
    // until refresh runs again.
    cache.improveSlot = cache.selectedTechniqueSlot;
    const int slot = cultivation::valueOf(cache.improveSlot);
    // techniquePicture returns a null pixmap for a slot outside 1..10, so such a slot clears the
    // picture.
    const QPixmap picture = m_techniques->techniquePicture(slot);
    if (picture.isNull()) {
        m_picture->clear();
    } else {
        m_picture->setPixmap(picture);
    }
    m_name->setText(cache.nameOf(slot));
    requestInfo();
}

ByteSet TechniqueImproveForm::subjectId() const {
    return toGbk(m_context.session.techniqueCache.improveSlot);
}

// Every refusal of the information request, empty or not, ends with the prompt and the window
// closing.
void TechniqueImproveForm::infoRefused(bool) {
    ui::Dialogs::current().prompt(QStringLiteral("请求出错！"));
    close();
}

void TechniqueImproveForm::upgrade() {
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(subjectId());
    // The reply is handled in onUpgradeReply.
    requestInBackground(m_context, this, "40", fields.build());
}

void TechniqueImproveForm::onUpgradeReply(const ByteSet& data) {
    static const cultivation::ResultTable RESULTS{std::nullopt,
                                                  {{-1, QStringLiteral("请求出错！")},
                                                   {-2, QStringLiteral("已升至最高级！")},
                                                   {-3, QStringLiteral("升级失败！")},
                                                   {1, QStringLiteral("升级成功！")}}};
    if (const auto message = cultivation::messageFor(RESULTS, data)) {
        showNotice(*message);
        // Only result 1 asks for the information again, so the new level shows; refusals keep the
        // current display.
        if (cultivation::valueOf(untilNul(data)) == 1) {
            requestInfo();
        }
    }
}

void TechniqueImproveForm::destroyPressed() {
    m_confirmText->setText(QStringLiteral("您真的要销毁【") + m_name->text() +
                           QStringLiteral("】吗？\n销毁后无法恢复哦！"));
    // 1 marks destruction as the panel's pending action; confirmPressed acts on no other value.
    m_pendingConfirm = 1;
    // The panel covers the whole form, so the form's own buttons sit under it while the question
    // stands.
    m_confirmPanel->setGeometry(-1, -1, width(), height());
    m_confirmPanel->raise();
    m_confirmPanel->show();
    // The keyboard goes to the answer, which carries the question for screen readers.
    auto* yes = m_confirmPanel->findChild<QPushButton*>(QStringLiteral("confirmOkButton"));
    yes->setAccessibleDescription(m_confirmText->text());
    yes->setFocus();
}

void TechniqueImproveForm::confirmPressed() {
    if (m_pendingConfirm != 1) {
        return;
    }
    requestAboutSubject("41");
    // The panel is hidden once the request is sent; the outcome arrives as a notice through
    // onDestroyReply.
    m_confirmPanel->hide();
}

void TechniqueImproveForm::onDestroyReply(const ByteSet& data) {
    static const cultivation::ResultTable RESULTS{std::nullopt,
                                                  {{-1, QStringLiteral("请求出错！")},
                                                   {-2, QStringLiteral("该功法已不存在！")},
                                                   {-3, QStringLiteral("销毁失败！")},
                                                   {1, QStringLiteral("销毁成功！")}}};
    const auto message = cultivation::messageFor(RESULTS, data);
    if (!message) {
        return;
    }
    if (cultivation::valueOf(untilNul(data)) == 1) {
        // reloadList empties the ten slots and asks for the list again, so the destroyed technique
        // leaves the owning form before this window closes.
        m_techniques->reloadList();
        showNotice(*message, CloseWindow);
        return;
    }
    showNotice(*message);
}

} // namespace qp
