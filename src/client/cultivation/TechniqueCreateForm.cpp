/*
 * Provides the technique-creation dialog. Opening it registers the window and sends request "26"
 * with the session token. The offer reply either closes the window with a reason, or fills the
 * insights, the cost and the needed count and stores total, step and outcome in the session's
 * technique cache. Pressing create checks the name, the description and an insight, then runs a
 * timed meditation from the cached numbers. When it completes, outcome "N" ends in a failure
 * notice; any other outcome sends request "27" with the form's fields, and the reply shows its
 * message and closes the window.
 */
#include "cultivation/TechniqueCreateForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "character/AttributePanel.h"
#include "cultivation/Meditation.h"
#include "cultivation/TechniquesForm.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

const QString REQUEST_ERROR = QStringLiteral("请求错误！");

} // namespace

// The form is a dialog child of the techniques window, and window modality blocks that window
// while the form is open.
TechniqueCreateForm::TechniqueCreateForm(ClientContext& context, QWidget* techniques)
    : QWidget(techniques, Qt::Dialog), m_context(context),
      m_parts(this, {10, 500, 1000}, QStringLiteral("图链地址："), QStringLiteral("正在全身心创建领悟功法中..."),
              false),
      m_cost(ui::named<QLabel>("costLabel", this)), m_needed(ui::named<QLabel>("neededLabel", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Every close() path, closeWith included, destroys the form, and the destructor then removes
    // it from the window registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(581, 433);

    m_parts.picture->setFixedSize(80, 80);
    m_parts.changeLink->setText(QStringLiteral("修改图标"));
    auto* top = new QGridLayout;
    top->addWidget(m_parts.picture, 0, 0, 2, 1);
    top->addWidget(ui::captionFor(QStringLiteral("功法名称："), m_parts.name, this), 0, 1);
    top->addWidget(m_parts.name, 0, 2);
    top->addWidget(m_parts.changeLink, 0, 3);
    top->addWidget(m_parts.linkPanel, 1, 1, 1, 3);
    top->setColumnStretch(2, 1);

    auto* area = new QGroupBox(this);
    auto* areaLayout = new QGridLayout(area);
    areaLayout->addWidget(ui::captionFor(QStringLiteral("功法说明："), m_parts.description, area), 0, 0, 1, 4);
    areaLayout->addWidget(m_parts.description, 1, 0, 1, 4);
    areaLayout->addWidget(ui::captionFor(QStringLiteral("融合感悟："), m_parts.insights, area), 2, 0);
    areaLayout->addWidget(m_parts.insights, 2, 1, 1, 3);
    areaLayout->addWidget(new QLabel(QStringLiteral("需功法感悟数："), area), 3, 0);
    areaLayout->addWidget(m_needed, 3, 1);
    areaLayout->addWidget(new QLabel(QStringLiteral("本轮消耗修为："), area), 3, 2);
    areaLayout->addWidget(m_cost, 3, 3);
    areaLayout->setColumnStretch(1, 1);
    areaLayout->setColumnStretch(3, 1);

    auto* createButton = ui::named<QPushButton>("createButton", QStringLiteral("创建"), this);
    auto* back = ui::named<QPushButton>("backButton", QStringLiteral("返回"), this);
    connect(createButton, &QPushButton::clicked, this, &TechniqueCreateForm::create);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    // Escape is first offered to the parts' escape(); only when that returns false does the whole
    // window close.
    ui::onEscape(*this, [this] {
        if (!m_parts.escape()) {
            close();
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(createButton);
    buttons->addWidget(back);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);

    connect(m_parts.meditation, &Meditation::completed, this, &TechniqueCreateForm::meditationCompleted);

    // The form is registered under NAME so it can be looked up by that name; the destructor
    // removes this same pointer.
    m_context.windows.add(NAME, this);
    ui::centreOver(this, techniques);
    // Asks for the creation offer, with only the session token as the payload.
    requestInBackground(m_context, this, "26", m_context.session.sessionTokenText());
}

TechniqueCreateForm::~TechniqueCreateForm() {
    m_context.windows.remove(NAME, this);
}

// close() deletes the form, so every caller returns right after this.
void TechniqueCreateForm::closeWith(const QString& message) {
    prompt(message);
    close();
}

void TechniqueCreateForm::onOfferReply(const ByteSet& data) {
    using Kind = cultivation::TechniqueOffer::Kind;
    const cultivation::TechniqueOffer offer = cultivation::parseTechniqueOffer(data);
    switch (offer.kind) {
    case Kind::Error:
        closeWith(REQUEST_ERROR);
        return;
    case Kind::RealmTooLow:
        closeWith(QStringLiteral("必须达到：") + offer.realm +
                  QStringLiteral(" 才允许自创功法！//道友还是等修为高些再尝试吧！"));
        return;
    case Kind::NoInsight:
        closeWith(
            QStringLiteral("您没有任何感悟可以融入功法！//温馨提示：//游历到处看看或许能有不错的机会获得感悟哦！"));
        return;
    // An ignored reply leaves the widgets and the cache as they were.
    case Kind::Ignored:
        return;
    case Kind::Ready:
        break;
    }
    m_parts.fillInsights(offer.insights);
    m_cost->setText(offer.cultivationCost);
    m_needed->setText(offer.insightsNeeded);
    // The numbers go into the session cache rather than members, because create() and
    // meditationCompleted read them back from there.
    TechniqueCache& cache = m_context.session.techniqueCache;
    cache.create = {offer.total, offer.step, offer.outcome};
    // The widgets and the cache are filled before this check, so a step of 0 or less is still
    // stored. Because a meditation at such a step cannot advance its position, the window closes
    // instead.
    if (cultivation::valueOf(offer.step) <= 0) {
        closeWith(QStringLiteral("您的悟性太低了！"));
    }
}

void TechniqueCreateForm::create() {
    if (m_parts.name->text().isEmpty()) {
        prompt(QStringLiteral("功法名称不能为空！"));
        m_parts.name->setFocus();
        return;
    }
    if (m_parts.description->toPlainText().isEmpty()) {
        prompt(QStringLiteral("道友还是写点功法说明吧~！"));
        m_parts.description->setFocus();
        return;
    }
    if (!m_parts.hasInsight()) {
        prompt(QStringLiteral("必须加入感悟才能创建功法哦！"));
        return;
    }
    const TechniqueCache& cache = m_context.session.techniqueCache;
    // This uses the numbers of the last offer; for example, total 30 at step 7 completes on the
    // fifth one-second tick.
    m_parts.meditation->prepare(cultivation::valueOf(cache.create.total), cultivation::valueOf(cache.create.step));
    m_parts.meditation->run();
    // The overlay stays up until meditationCompleted hides it.
    m_parts.showOverlay(this);
}

void TechniqueCreateForm::meditationCompleted() {
    m_parts.overlay->hide();
    const TechniqueCache& cache = m_context.session.techniqueCache;
    // Only the exact text "N" means failure; any other outcome, including an empty one, goes on to
    // send the creation.
    if (cache.create.outcome == QStringLiteral("N")) {
        closeWith(QStringLiteral("您闭关许久后...//虽略一丝玄奥，却始终抓不住那一丝感觉！//"
                                 "最终识海中灵感散去，你不得不退出状态！//功法创建失败了..."));
        return;
    }
    // The field order is token, name, link, description, insight id and slot. Texts typed into the
    // form and the slot are converted to GBK, while the token and the insight id are added as they
    // are.
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(m_parts.name->text()));
    fields.add(toGbk(m_parts.link->text()));
    fields.add(toGbk(m_parts.description->toPlainText()));
    fields.add(m_parts.insightId());
    // The slot is the technique slot whose button was pressed last, not one chosen in this form.
    fields.add(toGbk(cache.selectedTechniqueSlot));
    requestInBackground(m_context, this, "27", fields.build());
}

void TechniqueCreateForm::onCreateReply(const ByteSet& data) {
    static const cultivation::ResultTable RESULTS{
        REQUEST_ERROR,
        {{0, REQUEST_ERROR},
         {-1, REQUEST_ERROR},
         {-2, QStringLiteral("已达创建功法数量上限！//温馨提示：//请文明健康游戏！切勿非正常手段破坏游戏平衡！//"
                             "否则可能导致永久封号！")},
         {-3, QStringLiteral("对不起！您的修为不足！本次创建功法失败！")},
         {-4, QStringLiteral("您选择的感悟数量不足！")},
         {-5, QStringLiteral("数据出错！")},
         {-6, QStringLiteral("您没有该感悟！")},
         {1, QStringLiteral("恭喜！创建功法完成！快看看您的新功法吧！")}}};
    // When no message results, the reply is dropped and the window stays open.
    const std::optional<QString> message = cultivation::messageFor(RESULTS, data);
    if (!message) {
        return;
    }
    prompt(*message);
    // Only a reply whose text before the first NUL is non-empty and has the value 1 counts as
    // success.
    if (cultivation::valueOf(untilNul(data)) == 1 && !untilNul(data).empty()) {
        // The list is reloaded only when the techniques window is open; the attribute refresh is
        // requested either way.
        if (auto* techniques = qobject_cast<TechniquesForm*>(m_context.windows.window(TechniquesForm::NAME))) {
            techniques->reloadList();
        }
        AttributePanel::requestRefresh(m_context);
    }
    // Every shown message, whether success or failure, ends by closing the dialog.
    close();
}

} // namespace qp
