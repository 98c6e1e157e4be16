/*
 * Implements the expansion form, where the player names an annex of a building, pours in building
 * materials, sets picture links and a story, and creates the annex. On opening, it centres over
 * the main window, closes the type form, registers itself and sends "23" for the place's picture,
 * cap and material choices. Adding and withdrawing go through MaterialExchange, and their replies
 * come back to the on…Reply handlers. create() checks the draft locally, then sends "70". A
 * successful answer makes the new annex the current place, asks an open map to show it and closes
 * the form.
 */
#include "buildings/ExpansionForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "buildings/AnnexRequest.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/ImageLinkPanel.h"
#include "buildings/MaterialExchange.h"
#include "buildings/MaterialReply.h"
#include "buildings/PanelEscape.h"
#include "buildings/StoryPanel.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Accessible.h"
#include "ui/Crisp.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"
#include "world/MapPictures.h"
#include "world/MapWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

constexpr int EXPANSION_FORM_WIDTH = 580;
constexpr int EXPANSION_FORM_HEIGHT = 360;
constexpr QSize EXPANSION_PICTURE_SIZE(192, 120);
constexpr int EXPANSION_LEFT_COLUMN_WIDTH = 210;
constexpr QSize EXPANSION_LINK_PANEL_SIZE(440, 130);

} // namespace

ExpansionForm::ExpansionForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_picture(ui::named<QLabel>("picture", this)),
      m_cap(ui::named<QLabel>("capLabel", this)), m_name(ui::named<QLineEdit>("annexNameEdit", this)),
      m_exchange(new MaterialExchange(
          context,
          {QStringLiteral("建材名称"), 200, 60, QStringLiteral("建材："), QStringLiteral("数量："), "24", "25", false},
          this)),
      m_links(new ImageLinkPanel(QStringLiteral("外景形象图链："), QStringLiteral("内景形象图链："), this)),
      m_story(new StoryPanel(this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Closing destroys the form, so a reply arriving afterwards finds no registered window,
    // because the destructor removes the registration.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_picture->setFixedSize(EXPANSION_PICTURE_SIZE);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    // Until the place's picture arrives.
    m_picture->setPixmap(MapPictures::emptyLand(EXPANSION_PICTURE_SIZE, ui::ratioOf(m_picture)));
    ui::describe(m_picture, QStringLiteral("建筑所在地的图片"));
    // This is the same 16-character limit that the server's -1 answer gives as its name rule.
    m_name->setMaxLength(16);

    auto* imageButton = ui::named<QPushButton>("imageButton", QStringLiteral("设置形象"), this);
    auto* createButton = ui::named<QPushButton>("createButton", QStringLiteral("创建"), this);
    auto* describeButton = ui::named<QPushButton>("describeButton", QStringLiteral("背景描述"), this);
    // The link panel and the story panel are children laid over the form. raise() keeps the panel
    // above the form's own widgets when it shows.
    connect(imageButton, &QPushButton::clicked, this, [this] {
        m_links->show();
        m_links->raise();
        m_links->outsideLink()->setFocus();
    });
    connect(describeButton, &QPushButton::clicked, this, [this] {
        m_story->show();
        m_story->raise();
        m_story->story()->setFocus();
    });
    connect(createButton, &QPushButton::clicked, this, &ExpansionForm::create);
    connect(m_exchange->addButton(), &QPushButton::clicked, this, &ExpansionForm::add);
    connect(m_exchange->withdrawButton(), &QPushButton::clicked, this, &ExpansionForm::withdraw);
    // As the foundation's: "取消" forgets both links, "确定" keeps them for the creation.
    connect(m_links->cancelButton(), &QPushButton::clicked, this, [this] {
        m_links->outsideLink()->setText(QStringLiteral("0"));
        m_links->insideLink()->setText(QStringLiteral("0"));
        m_links->hide();
    });
    connect(m_links->confirmButton(), &QPushButton::clicked, m_links, &QWidget::hide);

    auto* fields = new QGridLayout;
    fields->addWidget(ui::captionFor(QStringLiteral("材料上限："), m_cap, this), 0, 0);
    fields->addWidget(m_cap, 0, 1);
    fields->addWidget(ui::captionFor(QStringLiteral("附属名称："), m_name, this), 1, 0);
    fields->addWidget(m_name, 1, 1);
    fields->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(createButton);
    bottom->addWidget(describeButton);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_picture, 0, Qt::AlignHCenter);
    left->addWidget(imageButton);
    left->addSpacing(8);
    left->addLayout(fields);
    left->addStretch(1);
    left->addLayout(bottom);
    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(EXPANSION_LEFT_COLUMN_WIDTH);
    leftColumn->setLayout(left);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(leftColumn);
    layout->addWidget(m_exchange, 1);
    // The link panel is centred in the fixed form at (70, 115), from (580-440)/2 and (360-130)/2.
    // The story panel covers the whole form.
    setFixedSize(EXPANSION_FORM_WIDTH, EXPANSION_FORM_HEIGHT);
    m_links->setGeometry((EXPANSION_FORM_WIDTH - EXPANSION_LINK_PANEL_SIZE.width()) / 2,
                         (EXPANSION_FORM_HEIGHT - EXPANSION_LINK_PANEL_SIZE.height()) / 2,
                         EXPANSION_LINK_PANEL_SIZE.width(), EXPANSION_LINK_PANEL_SIZE.height());
    m_story->setGeometry(0, 0, EXPANSION_FORM_WIDTH, EXPANSION_FORM_HEIGHT);
    ui::tabOrder(QList<QWidget*>{imageButton, m_name, createButton, describeButton} + m_exchange->tabChain());
    imageButton->setFocus(); // the keyboard starts where the form is read from, at the top left
    // Escape closes whichever of the link and story panels is open. The form itself closes only
    // when answerOpenPanel reports that neither panel took the key.
    ui::onEscape(*this, [this] {
        if (!answerOpenPanel(*m_links, *m_story)) {
            close();
        }
    });

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    // Opening this form closes the type form if it is still open.
    if (QWidget* typeForm = m_context.windows.window(ExpansionTypeForm::NAME)) {
        typeForm->close();
    }
    // The form is registered before "23" goes out, so the reply can find it by NAME in the window
    // registry.
    m_context.windows.add(NAME, this);
    refresh();
}

// This sends the token, the current place and the accepted annex kind. It runs on opening and
// again after each successful withdrawal, so the choices and the cap follow the server.
void ExpansionForm::refresh() {
    FieldList request(separators::FIELD_SEPARATOR);
    request.add(m_context.session.sessionTokenText());
    request.add(m_context.session.currentPlace.get());
    request.add(m_context.session.expansionType.load());
    requestInBackground(m_context, this, "23", request.build(), [] { ui::promptNetworkFailure(); });
}

// Passing `this` removes the entry only while NAME still means this form.
ExpansionForm::~ExpansionForm() {
    m_context.windows.remove(NAME, this);
}

// One field is a refusal that closes the form; three are the picture, the cap and the player's
// building materials.
void ExpansionForm::onPlaceReply(const ByteSet& data) {
    // Codes -1 and -2 prompt and close the form; any other single-field code is ignored.
    if (MaterialReply::fieldCount(data) == 1) {
        switch (MaterialReply::code(data)) {
        case -1:
            prompt(QStringLiteral("请求失败！"));
            close();
            break;
        case -2:
            prompt(QStringLiteral("该区域建筑已达上限！请扩展区域！"));
            close();
            break;
        default:
            break;
        }
        return;
    }
    // An answer that does not parse as a place leaves the form as it is.
    const std::optional<PlaceMaterials> place = MaterialReply::place(data);
    if (!place) {
        return;
    }
    // The download is tied to this form as its context. An empty result means the download failed,
    // and the empty-land picture set in the constructor stays.
    ui::ImageLink::fetchAsync(this, fromGbk(place->pictureLink), [this](const QByteArray& bytes) {
        if (!bytes.isEmpty()) {
            ui::ImageLink::show(m_picture, bytes); // a failed download keeps the empty land
        }
    });
    // What the server holds so far (0 when the form opens; the rows left after a withdrawal).
    m_cap->setText(QString::number(m_exchange->total()) + QLatin1Char('/') + place->cap);
    // Without a choice list in the reply, the choices already offered stay as they were.
    if (place->choices) {
        m_exchange->offer(*place->choices);
    }
}

void ExpansionForm::onOwnedReply(const ByteSet& data) {
    // Each refusal only prompts, and the form stays open.
    if (MaterialReply::fieldCount(data) == 1) {
        switch (MaterialReply::code(data)) {
        case -1:
            prompt(QStringLiteral("数据出错！"));
            break;
        case -2:
            prompt(QStringLiteral("背包内无该物品！"));
            break;
        case -3:
            prompt(QStringLiteral("提交数据异常！请文明游戏！切勿使用非正常手段！//否则将可能导致封号处理！"));
            break;
        default:
            break;
        }
        return;
    }
    if (const std::optional<OwnedMaterial> owned = MaterialReply::owned(data)) {
        m_exchange->showOwned(owned->owned);
    }
}

// No cap check here: the server holds the annex to its cap.
void ExpansionForm::add() {
    // Both checks run before anything is sent: a stack must be chosen, and the quantity must be at
    // least 1.
    if (!m_exchange->chosenStack()) {
        prompt(QStringLiteral("请选择要加入的材料！"));
        return;
    }
    if (m_exchange->quantity() <= 0) {
        prompt(QStringLiteral("加入的材料数量不能小于 1 个！"));
        return;
    }
    m_exchange->sendAdd();
}

// The cap label follows the materials taken in, as the foundation's does.
void ExpansionForm::onAddReply(const ByteSet& data) {
    // A reply that the exchange rejects leaves the cap label unchanged.
    if (!m_exchange->onAddReply(data)) {
        return;
    }
    m_exchange->showTotal(m_cap);
}

void ExpansionForm::withdraw() {
    // The withdrawal sends the selected row's material id and quantity columns exactly as the list
    // shows them.
    const QTreeWidgetItem* row = m_exchange->selectedRow();
    if (row == nullptr) {
        prompt(QStringLiteral("请在列表中选择要撤回的材料！"));
        return;
    }
    const ByteSet request =
        AnnexRequest::withdraw(m_context.session.sessionTokenText(), row->text(MaterialExchange::MaterialId),
                               row->text(MaterialExchange::Quantity));
    m_exchange->sendWithdraw("71", request);
}

// As the foundation's withdrawal: the row goes and "23" brings the choices and the cap up to date.
void ExpansionForm::onWithdrawReply(const ByteSet& data) {
    // Only a withdrawal that the exchange accepts triggers refresh() and its "23" request.
    if (m_exchange->onWithdrawReply(data)) {
        refresh();
    }
}

void ExpansionForm::create() {
    // The draft is taken at click time from the session (token, current place, accepted kind) and
    // from the widgets, in AnnexDraft's field order.
    const AnnexDraft draft{m_context.session.sessionTokenText(),   m_context.session.currentPlace.get(),
                           m_context.session.expansionType.load(), m_name->text(),
                           m_story->story()->toPlainText(),        m_links->outsideLink()->text(),
                           m_links->insideLink()->text()};
    // The material count tested against the minimum is the total the exchange has taken in so far.
    const QString refusal = AnnexRequest::refusal(draft, m_exchange->total());
    if (!refusal.isEmpty()) {
        prompt(refusal);
        // Focus moves only for a missing name; every other refusal just prompts.
        if (draft.name.trimmed().isEmpty()) {
            m_name->setFocus();
        }
        return;
    }
    requestInBackground(m_context, this, "70", AnnexRequest::create(draft), [] { ui::promptNetworkFailure(); });
}

// The key of the new annex, where the player now stands: the map shows it and the form closes.
void ExpansionForm::onCreateReply(const ByteSet& data) {
    // An empty key means a refusal. Its message is shown, and focus returns to the name only when
    // the name is taken.
    const AnnexRequest::Answer answer = AnnexRequest::answer(data);
    if (answer.key.empty()) {
        prompt(answer.message);
        if (answer.nameTaken) {
            m_name->setFocus();
        }
        return;
    }
    // The new annex key replaces currentPlace, the same field that refresh() and create() send as
    // the building key.
    m_context.session.currentPlace.set(answer.key);
    // qobject_cast gives null when no window is registered under the map's name, and in that case
    // the form simply closes.
    if (auto* map = qobject_cast<MapWindow*>(m_context.windows.window(MapWindow::NAME))) {
        map->sendNumbered(MapWindow::ShowPlace);
    }
    close();
}

} // namespace qp
