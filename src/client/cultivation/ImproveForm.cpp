/*
 * A shared improvement window: a picture, name, progress bar and one action button whose caption
 * the info reply chooses, plus four hidden panels (cultivate, breakthrough, meditation progress,
 * notice) laid over the whole window. Subclasses supply subjectId, refresh, infoRefused and
 * afterBreakthrough, and call finishLayout in their constructor. Every request sends the session
 * token and the subject id with a code from the Wording. To cultivate, the window asks how much
 * can be poured, then sends the slider amount. To break through, it fetches an offer into the
 * shared MeditationOffer, asks counts for the chosen insight and runs the meditation, and it sends
 * the breakthrough only when the outcome is "Y".
 */
#include "cultivation/ImproveForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "character/AttributePanel.h"
#include "cultivation/Meditation.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/CountChoice.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Progress.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace qp {
namespace {

const QString ASK_ERROR = QStringLiteral("请求出错！");

// Bold caption for the top of each panel.
QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The stretches on both sides keep the buttons centred whatever the panel width.
QHBoxLayout* centred(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    row->addStretch(1);
    return row;
}

} // namespace

// m_offer is a reference to an offer the caller owns, so offers written here are seen by anyone
// holding the same object.
ImproveForm::ImproveForm(ClientContext& context, QWidget* parent, Wording wording, MeditationOffer& offer)
    : QWidget(parent, Qt::Dialog), m_context(context), m_picture(ui::named<QLabel>("picture", this)),
      m_name(ui::named<QLabel>("nameLabel", this)), m_bar(ui::named<QProgressBar>("mainBar", this)),
      m_value(ui::named<QLabel>("valueLabel", this)), m_action(ui::named<QPushButton>("actionButton", this)),
      m_wording(std::move(wording)), m_offer(offer) {
    setObjectName(m_wording.title);
    setWindowTitle(m_wording.title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    m_picture->setFixedSize(80, 80);
    m_picture->setFrameShape(QFrame::Box);
    ui::describe(m_picture, m_wording.title + QStringLiteral("的图片"));
    ui::describe(m_bar, QStringLiteral("当前进度"));
    m_bar->setTextVisible(false);
    // The action button stays hidden until the first shown info reply gives it a caption.
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, &ImproveForm::actionPressed);

    // The cultivate panel.
    m_cultivatePanel = panel("cultivatePanel");
    m_copyBar = ui::named<QProgressBar>("copyBar", m_cultivatePanel);
    m_copyBar->setTextVisible(false);
    m_copyBar->setEnabled(false);
    m_copyValue = ui::named<QLabel>("copyValueLabel", m_cultivatePanel);
    m_slider = ui::named<QSlider>("amountSlider", Qt::Horizontal, m_cultivatePanel);
    // The range stays 0..0 until a pour reply sets its maximum.
    m_slider->setRange(0, 0);
    m_amount = ui::named<QLabel>("amountLabel", QStringLiteral("0"), m_cultivatePanel);
    m_amount->setMinimumWidth(60);
    // cultivatePressed() reads this label, not the slider, so the two must stay in step.
    connect(m_slider, &QSlider::valueChanged, m_amount,
            [this](int value) { m_amount->setText(QString::number(value)); });
    auto* cultivate = ui::named<QPushButton>("cultivateButton", QStringLiteral("修炼"), m_cultivatePanel);
    auto* cultivateBack = ui::named<QPushButton>("cultivateBackButton", QStringLiteral("返回"), m_cultivatePanel);
    connect(cultivate, &QPushButton::clicked, this, &ImproveForm::cultivatePressed);
    connect(cultivateBack, &QPushButton::clicked, m_cultivatePanel, &QWidget::hide);
    auto* cultivateGrid = new QGridLayout(m_cultivatePanel);
    cultivateGrid->addWidget(title(QStringLiteral("功法修炼："), m_cultivatePanel), 0, 0, 1, 3);
    QLabel* copyCaption = ui::captionFor(QStringLiteral("当前："), m_copyBar, m_cultivatePanel);
    QLabel* amountCaption = ui::captionFor(QStringLiteral("融入修为："), m_slider, m_cultivatePanel);
    m_slider->setAccessibleDescription(QStringLiteral("左右方向键调整融入的修为数量"));
    cultivateGrid->addWidget(copyCaption, 2, 0);
    cultivateGrid->addWidget(m_copyBar, 2, 1);
    cultivateGrid->addWidget(m_copyValue, 2, 2);
    cultivateGrid->addWidget(amountCaption, 3, 0);
    cultivateGrid->addWidget(m_slider, 3, 1);
    cultivateGrid->addWidget(m_amount, 3, 2);
    cultivateGrid->addLayout(centred({cultivate, cultivateBack}), 5, 0, 1, 3);
    cultivateGrid->setRowStretch(1, 1);
    cultivateGrid->setRowStretch(4, 1);
    cultivateGrid->setColumnStretch(1, 1);

    // The breakthrough panel.
    m_breakthroughPanel = panel("breakthroughPanel");
    m_insights = ui::named<QComboBox>("insightChoice", m_breakthroughPanel);
    m_counts = ui::named<QComboBox>("countChoice", m_breakthroughPanel);
    m_hint = ui::named<QLabel>("hintLabel", QStringLiteral("最多可容纳：0 条感悟。"), m_breakthroughPanel);
    m_hint->setWordWrap(true);
    // Index -1 arrives when the list is cleared or reset, and no request is made for it. The
    // insight id is appended to the built bytes instead of being added as a field.
    connect(m_insights, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) {
            return;
        }
        FieldList fields(separators::FIELD_SEPARATOR);
        fields.add(m_context.session.sessionTokenText());
        ByteSet data = fields.build();
        data += decimal(m_insights->itemData(index).toInt());
        requestInBackground(m_context, this, m_wording.countsCode, std::move(data));
    });
    auto* breakthrough = ui::named<QPushButton>("breakthroughButton", QStringLiteral("突破"), m_breakthroughPanel);
    auto* breakthroughBack =
        ui::named<QPushButton>("breakthroughBackButton", QStringLiteral("返回"), m_breakthroughPanel);
    connect(breakthrough, &QPushButton::clicked, this, &ImproveForm::breakthroughPressed);
    connect(breakthroughBack, &QPushButton::clicked, m_breakthroughPanel, &QWidget::hide);
    auto* breakthroughGrid = new QGridLayout(m_breakthroughPanel);
    breakthroughGrid->addWidget(title(m_wording.breakthroughTitle, m_breakthroughPanel), 0, 0, 1, 2);
    auto* insightCaption = new QLabel(QStringLiteral("融入感悟："), m_breakthroughPanel);
    auto* countCaption = new QLabel(QStringLiteral("融入数量："), m_breakthroughPanel);
    ui::labelFor(insightCaption, m_insights);
    ui::labelFor(countCaption, m_counts);
    breakthroughGrid->addWidget(insightCaption, 1, 0);
    breakthroughGrid->addWidget(m_insights, 1, 1);
    breakthroughGrid->addWidget(countCaption, 2, 0);
    breakthroughGrid->addWidget(m_counts, 2, 1);
    breakthroughGrid->addWidget(m_hint, 3, 0, 1, 2);
    breakthroughGrid->addLayout(centred({breakthrough, breakthroughBack}), 4, 0, 1, 2);
    breakthroughGrid->setColumnStretch(1, 1);

    // The progress panel of a breakthrough meditation.
    m_progressPanel = panel("progressPanel");
    m_progressBar = ui::named<QProgressBar>("meditationBar", m_progressPanel);
    ui::describe(m_progressBar, QStringLiteral("闭关进度"));
    // The meditation drives m_progressBar and reports completion to meditationCompleted().
    m_meditation = new Meditation(m_progressBar, this);
    connect(m_meditation, &Meditation::completed, this, &ImproveForm::meditationCompleted);
    auto* cancel = ui::named<QPushButton>("meditationCancelButton", QStringLiteral("取消"), m_progressPanel);
    connect(cancel, &QPushButton::clicked, this, &ImproveForm::cancelMeditation);
    auto* progressLayout = new QVBoxLayout(m_progressPanel);
    progressLayout->addWidget(title(QStringLiteral("功法升级："), m_progressPanel));
    progressLayout->addStretch(1);
    progressLayout->addWidget(new QLabel(QStringLiteral("正在闭关..."), m_progressPanel), 0, Qt::AlignCenter);
    progressLayout->addWidget(m_progressBar);
    progressLayout->addStretch(1);
    progressLayout->addLayout(centred({cancel}));

    // The notice panel.
    m_noticePanel = panel("noticePanel");
    m_noticeText = ui::named<QLabel>("noticeText", m_noticePanel);
    m_noticeText->setWordWrap(true);
    m_noticeText->setAlignment(Qt::AlignCenter);
    auto* noticeOk = ui::named<QPushButton>("noticeOkButton", QStringLiteral("确定"), m_noticePanel);
    m_noticeOk = noticeOk;
    // The mode set by showNotice decides whether OK closes the whole window or only the notice.
    connect(noticeOk, &QPushButton::clicked, this, [this] {
        if (m_noticeMode == CloseWindow) {
            close();
        } else {
            m_noticePanel->hide();
        }
    });
    auto* noticeLayout = new QVBoxLayout(m_noticePanel);
    noticeLayout->addWidget(m_noticeText, 1);
    noticeLayout->addLayout(centred({noticeOk}));

    // Escape answers the topmost panel as its own button would (the notice's "确定", the
    // meditation's "取消", the others' "返回"), or else closes the window.
    m_escapePanels = {
        {m_progressPanel, cancel}, {m_breakthroughPanel, breakthroughBack}, {m_cultivatePanel, cultivateBack}};
    ui::onEscape(*this, [this] {
        if (m_noticePanel->isVisible()) {
            m_noticeOk->click();
            return;
        }
        for (const auto& [frame, answer] : m_escapePanels) {
            if (frame->isVisible()) {
                answer->click();
                return;
            }
        }
        close();
    });
}

void ImproveForm::answerEscape(QFrame* panel, QPushButton* answer) {
    m_escapePanels.prepend({panel, answer});
}

// Each panel starts hidden and paints its own background, so when shown it hides the window
// beneath it.
QFrame* ImproveForm::panel(const char* name) {
    auto* frame = ui::named<QFrame>(name, this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->hide();
    return frame;
}

void ImproveForm::finishLayout(QPushButton* extraButton) {
    // finishLayout must run after every panel exists: it sizes all direct child frames whose
    // object name ends in "Panel", including panels a subclass added.
    setFixedSize(370, 230);
    auto* back = ui::named<QPushButton>("backButton", QStringLiteral("返回"), this);
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_picture, 0, 0, 2, 1);
    layout->addWidget(m_name, 0, 1, 1, 2);
    layout->addWidget(m_bar, 1, 1);
    layout->addWidget(m_value, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    if (extraButton != nullptr) {
        buttons->addWidget(extraButton);
    }
    buttons->addWidget(back);
    layout->addLayout(buttons, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // Every panel covers the whole window.
    for (QFrame* frame : findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (frame->objectName().endsWith(QStringLiteral("Panel"))) {
            frame->setGeometry(-1, -1, width(), height());
        }
    }
}

// The geometry is set again so a panel fits the current size. A visible notice is raised back on
// top, so a panel shown after a notice never covers it.
void ImproveForm::showPanel(QFrame* frame) {
    frame->setGeometry(-1, -1, width(), height());
    frame->raise();
    frame->show();
    ui::focusFirstControl(*frame);
    if (frame != m_noticePanel && m_noticePanel->isVisible()) {
        m_noticePanel->raise();
    }
}

void ImproveForm::showNotice(const QString& text, int mode) {
    // Server texts may use "\r\n"; only "\n" is kept.
    m_noticeText->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The OK button carries the notice text as its description, so a reader focused on the button
    // also hears the notice.
    m_noticeOk->setAccessibleDescription(m_noticeText->text());
    m_noticeMode = mode;
    showPanel(m_noticePanel);
}

void ImproveForm::requestAboutSubject(ByteView code) {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(subjectId());
    requestInBackground(m_context, this, code, fields.build());
}

void ImproveForm::requestInfo() {
    requestAboutSubject(m_wording.infoCode);
}

void ImproveForm::onInfoReply(const ByteSet& data) {
    using Kind = cultivation::ImproveInfo::Kind;
    const cultivation::ImproveInfo info = cultivation::parseImproveInfo(data);
    // Empty and Refused go to the subclass; any other kind except Shown is ignored.
    if (info.kind == Kind::Empty || info.kind == Kind::Refused) {
        infoRefused(info.kind == Kind::Empty);
        return;
    }
    if (info.kind != Kind::Shown) {
        return;
    }
    m_value->setText(info.current + QStringLiteral("/") + info.total);
    ui::showProgress(*m_bar, cultivation::valueOf(info.current), cultivation::valueOf(info.total));
    static const QString CAPTIONS[] = {QStringLiteral("升级"), QStringLiteral("突破"), QStringLiteral("修炼")};
    // Modes 1 to 3 pick the caption, for example mode 3 gives "修炼". Any other mode keeps the old
    // caption but still shows the button.
    if (info.mode >= 1 && info.mode <= 3) {
        m_action->setText(CAPTIONS[info.mode - 1]);
    }
    m_action->show();
}

// The action is chosen by comparing the caption, so these texts must match CAPTIONS exactly.
void ImproveForm::actionPressed() {
    const QString caption = m_action->text();
    if (caption == QStringLiteral("修炼")) {
        // The cultivate panel gets a copy of the current progress before the pour request goes
        // out.
        m_copyBar->setRange(0, m_bar->maximum());
        m_copyBar->setValue(m_bar->value());
        m_copyValue->setText(m_value->text());
        requestAboutSubject(m_wording.pourCode);
    } else if (caption == QStringLiteral("突破")) {
        requestAboutSubject(m_wording.offerCode);
    } else if (caption == QStringLiteral("升级")) {
        upgrade();
    }
}

void ImproveForm::onPourReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // An empty reply or -1 is an error. Otherwise the value is the most that can be poured; for
    // example, "500" gives a slider of 0..500, reset to 0.
    if (text.empty() || cultivation::valueOf(text) == -1) {
        showNotice(ASK_ERROR);
        m_cultivatePanel->hide();
        return;
    }
    m_slider->setRange(0, cultivation::valueOf(text));
    m_slider->setValue(0);
    m_amount->setText(QStringLiteral("0"));
    showPanel(m_cultivatePanel);
}

void ImproveForm::cultivatePressed() {
    // 0 asks for an amount. A negative value, which the 0-based slider cannot produce, shows a
    // notice; neither case sends anything.
    const int amount = cultivation::valueOf(m_amount->text());
    if (amount == 0) {
        ui::Dialogs::current().prompt(QStringLiteral("请注入修为！"));
        return;
    }
    if (amount < 0) {
        showNotice(QStringLiteral("请勿篡改游戏数据，文明游戏！"));
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(subjectId());
    fields.add(toGbk(m_amount->text()));
    requestInBackground(m_context, this, m_wording.cultivateCode, fields.build());
}

void ImproveForm::onCultivateReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // Code 1 reloads the info, closes the panel and refreshes the attributes, with no notice
    // shown.
    if (!text.empty() && cultivation::valueOf(text) == 1) {
        requestInfo();
        m_cultivatePanel->hide();
        AttributePanel::requestRefresh(m_context);
        return;
    }
    const std::optional<QString> message = cultivation::messageFor(m_wording.cultivateResults, data);
    if (!message) {
        return;
    }
    showNotice(*message);
    // The panel stays open only when the wording allows it and the code is -3; every other failure
    // hides it.
    if (!(m_wording.tamperingKeepsPanel && !text.empty() && cultivation::valueOf(text) == -3)) {
        m_cultivatePanel->hide();
    }
}

void ImproveForm::onOfferReply(const ByteSet& data) {
    using Kind = cultivation::BreakthroughOffer::Kind;
    const cultivation::BreakthroughOffer offer = cultivation::parseBreakthroughOffer(data);
    // A single-value reply shows a notice only for -1 and -2; other values are ignored.
    if (offer.kind == Kind::Single) {
        if (offer.value == -1) {
            showNotice(ASK_ERROR);
        } else if (offer.value == -2) {
            showNotice(QStringLiteral("您的背包内没有任何突破所需的感悟！"));
        }
        return;
    }
    if (offer.kind != Kind::Offered) {
        return;
    }
    // Signals are blocked while the list is refilled, so clear() and addItem() make no counts
    // requests. With the index left at -1, the player's first choice is what asks for counts.
    m_insights->blockSignals(true);
    m_insights->clear();
    for (const cultivation::Insight& insight : offer.insights) {
        m_insights->addItem(insight.name, insight.id);
    }
    m_insights->setCurrentIndex(-1);
    m_insights->blockSignals(false);
    // The count choice stays empty until a counts reply fills it for the chosen insight.
    m_counts->clear();
    m_hint->setText(m_wording.hintPrefix + offer.most + QStringLiteral(" 条同类型感悟！"));
    // This writes through the reference, so the offer lands in the object the subclass passed in.
    m_offer = {offer.total, offer.step, offer.outcome};
    showPanel(m_breakthroughPanel);
}

void ImproveForm::onCountsReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    if (text.empty()) {
        return;
    }
    // -1 is ignored and -2 shows a notice; any other value sets how many counts the choice offers.
    const int count = cultivation::valueOf(text);
    if (count == -1) {
        return;
    }
    if (count == -2) {
        showNotice(QStringLiteral("背包内缺少该感悟！"));
        return;
    }
    ui::fillCountChoice(*m_counts, count);
}

void ImproveForm::breakthroughPressed() {
    if (m_insights->currentIndex() < 0) {
        showNotice(QStringLiteral("请选择要融入的感悟！"));
        return;
    }
    if (m_counts->currentIndex() < 0) {
        showNotice(QStringLiteral("请选择感悟数量！"));
        return;
    }
    // A step of 0 or below would never fill the meditation, so the breakthrough panel is closed
    // instead.
    if (cultivation::valueOf(m_offer.step) <= 0) {
        showNotice(QStringLiteral("你的悟性太低了！"));
        m_breakthroughPanel->hide();
        return;
    }
    m_meditation->prepare(cultivation::valueOf(m_offer.total), cultivation::valueOf(m_offer.step));
    showPanel(m_progressPanel);
    m_meditation->run();
}

void ImproveForm::hideBreakthrough() {
    m_breakthroughPanel->hide();
    m_progressPanel->hide();
}

void ImproveForm::meditationCompleted() {
    if (m_offer.outcome != QStringLiteral("Y")) {
        showNotice(QStringLiteral("你盘膝而坐许久……\r\n但却始终无法抓住灵感……\r\n功法突破失败了！"));
        hideBreakthrough();
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(subjectId());
    // The request sends the token, subject id, chosen insight id and chosen count, in that order.
    fields.add(decimal(m_insights->currentData().toInt()));
    fields.add(toGbk(m_counts->currentText()));
    requestInBackground(m_context, this, m_wording.breakthroughCode, fields.build());
}

void ImproveForm::cancelMeditation() {
    refresh();
    m_meditation->stop();
    m_progressPanel->hide();
}

void ImproveForm::onBreakthroughReply(const ByteSet& data) {
    // Built on each call rather than kept static, because entry 1 uses this window's own success
    // text.
    const cultivation::ResultTable results{std::nullopt,
                                           {{-1, ASK_ERROR},
                                            {-2, QStringLiteral("不符合突破条件！")},
                                            {-3, QStringLiteral("融入的感悟数超出最大限制！")},
                                            {-4, QStringLiteral("背包内没有该感悟！")},
                                            {-5, QStringLiteral("背包内感悟数不足！")},
                                            {1, m_wording.breakthroughDone}}};
    const std::optional<QString> message = cultivation::messageFor(results, data);
    if (!message) {
        return;
    }
    showNotice(*message);
    hideBreakthrough();
    // Only code 1 reloads the info and lets the subclass react; every case with a message has
    // already shown it.
    if (cultivation::valueOf(untilNul(data)) == 1) {
        requestInfo();
        afterBreakthrough();
    }
}

} // namespace qp
