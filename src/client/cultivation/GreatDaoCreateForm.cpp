/*
 * A modal dialog for creating a great dao. As soon as it is built it sends request "44" for an
 * offer. The reply fills the insight choice and the two cost labels, and it stores total, step and
 * outcome in the session's great-dao cache. Pressing create checks the inputs and runs the
 * meditation under an overlay. When the meditation completes, the cached outcome decides the
 * result: the dialog either gives up and closes, or sends request "45" with the GBK-encoded texts
 * and the insight id. The creation reply becomes a message; on success the grid reloads, the
 * attributes refresh and the dialog closes.
 */
#include "cultivation/GreatDaoCreateForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "character/AttributePanel.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/Meditation.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

// The offer reply and create() both refuse with this same text when the step is not above 0.
const QString TOO_DULL = QStringLiteral("您的悟性太低了！");

} // namespace

// m_parts supplies the picture, name, link, description, insight choice, meditation and overlay
// used below. The members are initialised in declaration order, which the initialiser list
// follows.
GreatDaoCreateForm::GreatDaoCreateForm(ClientContext& context, QWidget* greatDaos)
    : QWidget(greatDaos, Qt::Dialog), m_context(context),
      m_parts(this, {10, 1000, 1000}, QStringLiteral("大道图链："), QStringLiteral("正在全身心闭关中......"), true),
      m_cultivationCost(ui::named<QLabel>("cultivationCostLabel", this)),
      m_insightCost(ui::named<QLabel>("insightCostLabel", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Every way out (cancel, Escape, a failed meditation, a successful reply) ends in close(), and
    // close() deletes the form, so the destructor's unregistering always runs.
    setAttribute(Qt::WA_DeleteOnClose);
    // WindowModal blocks the great-dao grid that is the parent while this dialog is open, not the
    // whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(593, 394);

    m_parts.picture->setFixedSize(136, 88);
    m_parts.changeLink->setText(QStringLiteral("修改图片"));
    auto* top = new QGridLayout;
    top->addWidget(m_parts.picture, 0, 0, 2, 1);
    top->addWidget(ui::captionFor(QStringLiteral("大道名称："), m_parts.name, this), 0, 1);
    top->addWidget(m_parts.name, 0, 2);
    top->addWidget(m_parts.changeLink, 0, 3);
    top->addWidget(m_parts.linkPanel, 1, 1, 1, 3);
    top->setColumnStretch(2, 1);

    auto* costs = new QGridLayout;
    costs->addWidget(ui::captionFor(QStringLiteral("融入大道感悟："), m_parts.insights, this), 0, 0);
    costs->addWidget(m_parts.insights, 0, 1, 1, 3);
    costs->addWidget(new QLabel(QStringLiteral("创建消耗感悟："), this), 1, 0);
    costs->addWidget(m_insightCost, 1, 1);
    costs->addWidget(new QLabel(QStringLiteral("创建消耗修为："), this), 1, 2);
    costs->addWidget(m_cultivationCost, 1, 3);
    costs->setColumnStretch(1, 1);
    costs->setColumnStretch(3, 1);

    auto* createButton = ui::named<QPushButton>("createButton", QStringLiteral("创建"), this);
    auto* cancel = ui::named<QPushButton>("cancelButton", QStringLiteral("取消"), this);
    connect(createButton, &QPushButton::clicked, this, &GreatDaoCreateForm::create);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Escape is offered to the parts first; the window closes only when they report they did not
    // handle it.
    ui::onEscape(*this, [this] {
        if (!m_parts.escape()) {
            close();
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(createButton);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ui::captionFor(QStringLiteral("大道说明："), m_parts.description, this));
    layout->addWidget(m_parts.description, 1);
    layout->addLayout(costs);
    layout->addLayout(buttons);

    // The outcome is never asked for here; it was fixed by the offer and is read from the cache in
    // meditationCompleted().
    connect(m_parts.meditation, &Meditation::completed, this, &GreatDaoCreateForm::meditationCompleted);

    // Registered under NAME so the rest of the client can find it; the destructor removes the same
    // entry.
    m_context.windows.add(NAME, this);
    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_parts.overlay->setGeometry(0, 0, 586, 365);
    // The offer request carries only the session token, and its reply arrives later in
    // onOfferReply().
    requestInBackground(m_context, this, "44", m_context.session.sessionTokenText());
}

GreatDaoCreateForm::~GreatDaoCreateForm() {
    m_context.windows.remove(NAME, this);
}

// A reply that fails to parse is ignored: the costs stay blank and the meditation stays
// unprepared.
void GreatDaoCreateForm::onOfferReply(const ByteSet& data) {
    const std::optional<cultivation::GreatDaoOffer> offer = cultivation::parseGreatDaoOffer(data);
    if (!offer) {
        return;
    }
    m_parts.fillInsights(offer->insights);
    m_cultivationCost->setText(offer->cultivationCost);
    m_insightCost->setText(offer->insightCost);
    // The session cache, not the form, keeps total, step and outcome, and create() and
    // meditationCompleted() read them from there.
    m_context.session.greatDaoCache.create = {offer->total, offer->step, offer->outcome};
    // A step of 0 or below would never fill the meditation. For example, step "0" shows TOO_DULL
    // and leaves the meditation unprepared.
    if (cultivation::valueOf(offer->step) > 0) {
        m_parts.meditation->prepare(cultivation::valueOf(offer->total), cultivation::valueOf(offer->step));
    } else {
        prompt(TOO_DULL);
    }
}

// The checks run in order (name, description, insight, step) and stop at the first failure. Only
// the two text checks move the focus.
void GreatDaoCreateForm::create() {
    if (m_parts.name->text().isEmpty()) {
        prompt(QStringLiteral("请输入大道名称！"));
        m_parts.name->setFocus();
        return;
    }
    if (m_parts.description->toPlainText().isEmpty()) {
        prompt(QStringLiteral("请给大道写入说明！"));
        m_parts.description->setFocus();
        return;
    }
    if (!m_parts.hasInsight()) {
        prompt(QStringLiteral("请选择要融入的大道感悟！"));
        return;
    }
    // Without a step above 0 the meditation would never end: refuse as the offer did.
    if (cultivation::valueOf(m_context.session.greatDaoCache.create.step) <= 0) {
        prompt(TOO_DULL);
        return;
    }
    // The overlay is raised above the other children so it covers the form while the meditation
    // runs; meditationCompleted() hides it again.
    m_parts.meditation->run();
    m_parts.overlay->raise();
    m_parts.overlay->show();
}

void GreatDaoCreateForm::meditationCompleted() {
    m_parts.overlay->hide();
    // The server decided the outcome in advance. Anything but "Y" ends the creation here, and
    // nothing is sent.
    if (m_context.session.greatDaoCache.create.outcome != QStringLiteral("Y")) {
        prompt(QStringLiteral("您努力打坐感悟许久...//但却始终没能抓住灵感！//创建大道失败了！"));
        close();
        return;
    }
    // The fields are, in order: token, name, link, description, insight id. The three texts are
    // converted to GBK before they are added.
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(m_parts.name->text()));
    fields.add(toGbk(m_parts.link->text()));
    fields.add(toGbk(m_parts.description->toPlainText()));
    fields.add(m_parts.insightId());
    requestInBackground(m_context, this, "45", fields.build());
    // The attributes are refreshed right after the request is sent, without waiting for its reply.
    AttributePanel::requestRefresh(m_context);
}

void GreatDaoCreateForm::onCreateReply(const ByteSet& data) {
    // The table pairs each reply code with the message shown for it. When messageFor yields
    // nothing, the reply is ignored.
    static const cultivation::ResultTable RESULTS{QStringLiteral("请求错误！"),
                                                  {{-1, QStringLiteral("请求错误！")},
                                                   {-2, QStringLiteral("背包没有相关物品！")},
                                                   {-3, QStringLiteral("您的修为不足！//等有足够修为再来创建大道吧！")},
                                                   {1, QStringLiteral("天道酬勤！//创建大道成功了！")}}};
    const auto message = cultivation::messageFor(RESULTS, data);
    if (!message) {
        return;
    }
    // Success is decided separately from the message. The empty check keeps valueOf from reading
    // an empty reply; only code 1 counts.
    const bool created = !untilNul(data).empty() && cultivation::valueOf(untilNul(data)) == 1;
    if (created) {
        // qobject_cast yields null when no window is registered under the grid's NAME, and then
        // the reload is skipped.
        if (auto* greatDaos = qobject_cast<GreatDaoForm*>(m_context.windows.window(GreatDaoForm::NAME))) {
            greatDaos->reloadList();
        }
    }
    // The message is shown before the success-only refresh and close, so a failure leaves the
    // dialog open for another try.
    prompt(*message);
    if (created) {
        AttributePanel::requestRefresh(m_context);
        close();
    }
}

} // namespace qp
