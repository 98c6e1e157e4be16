/*
 * Founds a new building at the player's current place. The constructor lays out a fixed-width left
 * column (picture, name, entry restriction, material cap) beside the material exchange. The link
 * panel, the story panel and the leave prompt are children laid over the form and hidden until
 * needed. The form registers itself under NAME and sends "17". onMaterialReply routes the exchange
 * replies by kind. The place reply sets the picture, the "total/cap" label and the choices; add
 * reads the cap back from that label; a successful withdrawal ("20") triggers "17" again. create
 * checks the draft and sends "21"; on a positive key the player moves into the new building. Any
 * close other than closeNow asks first while the list has rows.
 */
#include "buildings/FoundationForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "buildings/FoundationRequest.h"
#include "buildings/ImageLinkPanel.h"
#include "buildings/MaterialExchange.h"
#include "buildings/MaterialReply.h"
#include "buildings/PanelEscape.h"
#include "buildings/StoryPanel.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Crisp.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"
#include "world/MapPictures.h"
#include "world/MapWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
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

constexpr int FOUNDATION_FORM_WIDTH = 608;
constexpr int FOUNDATION_FORM_HEIGHT = 437;
// The picture's size is also the size used for the empty-land placeholder, so both always match.
constexpr QSize FOUNDATION_PICTURE_SIZE(176, 120);
constexpr int FOUNDATION_LEFT_COLUMN_WIDTH = 236;
constexpr QSize FOUNDATION_LINK_PANEL_SIZE(440, 130);
// The leave prompt is centred over the form in buildLeavePrompt.
constexpr QSize LEAVE_PROMPT_SIZE(360, 150);

// Shown as the prompt's text and also set as the accessible description of both answers.
const QString LEAVE_TEXT = QStringLiteral("当前退出，您添加入的材料将不会返还哦！\r\n\r\n是否还要抛弃材料退出？");

// The caption of a control and the control, as one row of a grid.
void addRow(QGridLayout* grid, const QString& caption, QWidget* control) {
    // Each call appends a new row after the last row the grid reports, with the caption in column
    // 0 and the control in column 1.
    const int row = grid->rowCount();
    // The caption gets the control's own parent, so captions in the hidden rows are hidden
    // together with their controls.
    grid->addWidget(ui::captionFor(caption, control, control->parentWidget()), row, 0);
    grid->addWidget(control, row, 1);
}

QComboBox* dropDown(const char* name, const QStringList& entries, QWidget* parent) {
    auto* list = ui::named<QComboBox>(name, parent);
    list->addItems(entries);
    return list;
}

} // namespace

FoundationForm* FoundationForm::open(ClientContext& context, QWidget* owner) {
    // The same reuse rule as the expansion-type form: an existing FoundationForm registered under
    // NAME is raised instead of opening a second one.
    if (auto* shown = qobject_cast<FoundationForm*>(context.windows.window(NAME))) {
        shown->raise();
        shown->activateWindow();
        return shown;
    }
    auto* form = new FoundationForm(context, owner);
    form->show();
    return form;
}

FoundationForm::FoundationForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_picture(ui::named<QLabel>("picture", this)),
      m_name(ui::named<QLineEdit>("nameEdit", this)),
      m_restriction(dropDown("restrictionList",
                             {QStringLiteral("1、允许任何势力"), QStringLiteral("2、仅允许自己"),
                              QStringLiteral("3、仅允许同势力"), QStringLiteral("4、仅允许至亲"),
                              QStringLiteral("5、令牌(遗迹不生效)")},
                             this)),
      m_cap(ui::named<QLabel>("capLabel", this)),
      m_exchange(new MaterialExchange(
          context,
          {QStringLiteral("材料名称"), 150, 55, QStringLiteral("材料："), QStringLiteral("拥有："), "18", "19", true},
          this)),
      m_links(new ImageLinkPanel(QStringLiteral("外部形象图链："), QStringLiteral("内部形象图链："), this)),
      m_story(new StoryPanel(this)), m_leave(ui::named<QFrame>("leavePrompt", this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_picture->setFixedSize(FOUNDATION_PICTURE_SIZE);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    // Until the place's picture arrives.
    m_picture->setPixmap(MapPictures::emptyLand(FOUNDATION_PICTURE_SIZE, ui::ratioOf(m_picture)));
    ui::describe(m_picture, QStringLiteral("建筑所在地的图片"));
    // The default restriction is the last entry, "5、令牌(遗迹不生效)".
    m_restriction->setCurrentIndex(m_restriction->count() - 1);
    // The name is limited to 16 characters in the editor.
    m_name->setMaxLength(16);

    // Who may enter and what happens to others: fixed values travel in their place, so they stay
    // hidden with their captions.
    auto* hiddenRows = ui::named<QWidget>("hiddenLimits", this);
    auto* hiddenGrid = new QGridLayout(hiddenRows);
    hiddenGrid->setContentsMargins(0, 0, 0, 0);
    addRow(hiddenGrid, QStringLiteral("允许进入："),
           dropDown("entryList",
                    {QStringLiteral("无限制"), QStringLiteral("人族"), QStringLiteral("妖族"), QStringLiteral("魔族"),
                     QStringLiteral("古族")},
                    hiddenRows));
    addRow(hiddenGrid, QStringLiteral("限制级别："),
           dropDown("levelList",
                    {QStringLiteral("1、绝对禁止"), QStringLiteral("2、仅作提醒"), QStringLiteral("3、直接攻击"),
                     QStringLiteral("4、进出自如")},
                    hiddenRows));
    hiddenRows->hide();

    auto* imageButton = ui::named<QPushButton>("imageButton", QStringLiteral("设置建筑形象"), this);
    auto* createButton = ui::named<QPushButton>("createButton", QStringLiteral("创 建"), this);
    auto* storyButton = ui::named<QPushButton>("storyButton", QStringLiteral("背景故事"), this);
    // Shows the link overlay above the other children and puts the cursor in the outside link.
    connect(imageButton, &QPushButton::clicked, this, [this] {
        m_links->show();
        m_links->raise();
        m_links->outsideLink()->setFocus();
    });
    connect(createButton, &QPushButton::clicked, this, &FoundationForm::create);
    connect(storyButton, &QPushButton::clicked, this, [this] {
        m_story->show();
        m_story->raise();
        m_story->story()->setFocus();
    });
    connect(m_exchange->addButton(), &QPushButton::clicked, this, &FoundationForm::add);
    connect(m_exchange->withdrawButton(), &QPushButton::clicked, this, &FoundationForm::withdraw);

    // "取消" forgets both links; "确定" keeps them for the creation and puts the panel away.
    connect(m_links->cancelButton(), &QPushButton::clicked, this, [this] {
        m_links->outsideLink()->setText(QStringLiteral("0"));
        m_links->insideLink()->setText(QStringLiteral("0"));
        m_links->hide();
    });
    // "确定" only hides the panel; the typed links stay in place for create to read.
    connect(m_links->confirmButton(), &QPushButton::clicked, m_links, &QWidget::hide);

    auto* fields = new QGridLayout;
    addRow(fields, QStringLiteral("建筑名称："), m_name);
    addRow(fields, QStringLiteral("准入限制："), m_restriction);
    addRow(fields, QStringLiteral("材料上限："), m_cap);
    fields->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(createButton);
    bottom->addWidget(storyButton);
    auto* left = new QVBoxLayout;
    left->addWidget(m_picture, 0, Qt::AlignHCenter);
    left->addWidget(imageButton);
    left->addSpacing(8);
    left->addLayout(fields);
    left->addWidget(hiddenRows);
    left->addStretch(1);
    left->addLayout(bottom);
    auto* leftColumn = new QWidget(this);
    leftColumn->setFixedWidth(FOUNDATION_LEFT_COLUMN_WIDTH);
    leftColumn->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(leftColumn);
    layout->addWidget(m_exchange, 1);
    setFixedSize(FOUNDATION_FORM_WIDTH, FOUNDATION_FORM_HEIGHT);

    // Centres the link panel: (608 − 440) / 2 = 84 across and (437 − 130) / 2 = 153 down.
    m_links->setGeometry((FOUNDATION_FORM_WIDTH - FOUNDATION_LINK_PANEL_SIZE.width()) / 2,
                         (FOUNDATION_FORM_HEIGHT - FOUNDATION_LINK_PANEL_SIZE.height()) / 2,
                         FOUNDATION_LINK_PANEL_SIZE.width(), FOUNDATION_LINK_PANEL_SIZE.height());
    // The story panel covers the whole form while it is shown.
    m_story->setGeometry(0, 0, FOUNDATION_FORM_WIDTH, FOUNDATION_FORM_HEIGHT);
    buildLeavePrompt();
    // Tab moves through the left column top to bottom, then through the exchange's own chain.
    ui::tabOrder(QList<QWidget*>{imageButton, m_name, m_restriction, createButton, storyButton} +
                 m_exchange->tabChain());
    // Escape answers the open question or panel, or else closes (which asks when materials are in).
    ui::onEscape(*this, [this] {
        if (m_leave->isVisible()) {
            // Escape with the prompt showing counts as "否": the prompt hides and the form stays.
            m_leave->findChild<QPushButton*>(QStringLiteral("leaveNoButton"))->click();
        } else if (!answerOpenPanel(*m_links, *m_story)) {
            close();
        }
    });

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
    // The first "17" goes out only after the layout is complete and the form is registered.
    refresh();
}

// Because of WA_DeleteOnClose this runs on every accepted close, so the name is freed for the next
// open.
FoundationForm::~FoundationForm() {
    m_context.windows.remove(NAME, this);
}

void FoundationForm::buildLeavePrompt() {
    m_leave->setFrameShape(QFrame::StyledPanel);
    m_leave->setAutoFillBackground(true);
    auto* text = ui::named<QLabel>("leaveText", LEAVE_TEXT, m_leave);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* yes = ui::named<QPushButton>("leaveYesButton", QStringLiteral("是"), m_leave);
    auto* no = ui::named<QPushButton>("leaveNoButton", QStringLiteral("否"), m_leave);
    // "是" goes through closeNow, so closeEvent lets this close pass instead of showing the prompt
    // again.
    connect(yes, &QPushButton::clicked, this, &FoundationForm::closeNow);
    connect(no, &QPushButton::clicked, m_leave, &QWidget::hide);
    // The question is read with its answers.
    yes->setAccessibleDescription(LEAVE_TEXT);
    no->setAccessibleDescription(LEAVE_TEXT);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(m_leave);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    // Centres the prompt: (608 − 360) / 2 = 124 across and (437 − 150) / 2 = 143 down.
    m_leave->setGeometry((FOUNDATION_FORM_WIDTH - LEAVE_PROMPT_SIZE.width()) / 2,
                         (FOUNDATION_FORM_HEIGHT - LEAVE_PROMPT_SIZE.height()) / 2, LEAVE_PROMPT_SIZE.width(),
                         LEAVE_PROMPT_SIZE.height());
    m_leave->hide();
}

void FoundationForm::refresh() {
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(m_context.session.currentPlace.get());
    // The request sends the session token and the current place; the answer returns as kind
    // PlaceReply.
    requestInBackground(m_context, this, "17", fields.build(), [] { ui::promptNetworkFailure(); });
}

// Kinds follow MaterialReplyKind (1 to 4); any other kind is ignored.
void FoundationForm::onMaterialReply(int kind, const ByteSet& data) {
    switch (kind) {
    case PlaceReply:
        onPlaceReply(data);
        break;
    case OwnedReply:
        onOwnedReply(data);
        break;
    case AddReply:
        onAddReply(data);
        break;
    case WithdrawReply:
        onWithdrawReply(data);
        break;
    default:
        break;
    }
}

// One field is a refusal (-2: the place has all the buildings it can take); three fields are
// the picture, the cap and the player's building materials.
void FoundationForm::onPlaceReply(const ByteSet& data) {
    const int count = MaterialReply::fieldCount(data);
    // A one-field reply other than -2 is dropped silently. The -2 refusal uses closeNow, so it
    // closes without asking even if rows are in the list.
    if (count == 1) {
        if (MaterialReply::code(data) == -2) {
            prompt(QStringLiteral("该地区的建筑已达上限！//道友还是找个空旷的地区吧~！"));
            closeNow();
        }
        return;
    }
    const std::optional<PlaceMaterials> place = MaterialReply::place(data);
    // If the reply cannot be parsed, the picture, cap and choices keep their last values.
    if (!place) {
        return;
    }
    showPicture(place->pictureLink);
    // The materials the server holds so far, not the number of rows: the label always reads
    // what the cap is measured against.
    m_cap->setText(QString::number(m_exchange->total()) + QLatin1Char('/') + place->cap);
    if (place->choices) {
        m_exchange->offer(*place->choices);
    }
}

void FoundationForm::showPicture(const ByteSet& link) {
    // The link is kept in the session only while the download runs; the callback clears it whether
    // or not bytes arrived.
    m_context.session.foundationPictureLink.set(link);
    ui::ImageLink::fetchAsync(this, fromGbk(link), [this](const QByteArray& bytes) {
        if (!bytes.isEmpty()) {
            ui::ImageLink::show(m_picture, bytes); // a failed download keeps the empty land
        }
        m_context.session.foundationPictureLink.set({});
    });
}

void FoundationForm::onOwnedReply(const ByteSet& data) {
    // Owned quantities are cleared first, so a refusal code from -3 to -1 leaves nothing stale on
    // show.
    m_exchange->clearOwned();
    const int32_t code = MaterialReply::code(data);
    if (code >= -3 && code <= -1) {
        return;
    }
    if (const std::optional<OwnedMaterial> owned = MaterialReply::owned(data)) {
        m_exchange->showOwned(owned->owned);
        m_exchange->resetQuantity();
    }
}

void FoundationForm::add() {
    if (!m_exchange->chosenStack()) {
        prompt(QStringLiteral("请选择要加入的建材！"));
        return;
    }
    // Before any place reply the label is empty, and splitting it gives one part, so the add is
    // refused with "添加出错！".
    const QStringList cap = m_cap->text().split(QLatin1Char('/'));
    if (cap.size() != 2) {
        prompt(QStringLiteral("添加出错！"));
        return;
    }
    // The cap check comes before the quantity check. For example, 28 held + 5 chosen against a cap
    // of 30 is refused.
    if (m_exchange->total() + m_exchange->quantity() > toInt(toGbk(cap[1]))) {
        prompt(QStringLiteral("以超过材料上限！"));
        return;
    }
    // A zero or negative quantity is refused only after it has passed the cap check.
    if (m_exchange->quantity() <= 0) {
        prompt(QStringLiteral("添加的材料数量不能为：0 "));
        return;
    }
    m_exchange->sendAdd();
}

void FoundationForm::onAddReply(const ByteSet& data) {
    if (!m_exchange->onAddReply(data)) {
        return;
    }
    // A negative cap from showTotal skips the "limit reached" notice.
    const int cap = m_exchange->showTotal(m_cap);
    if (cap >= 0 && m_exchange->total() >= cap) {
        prompt(QStringLiteral("建筑材料数量已达上限了哦~！"));
    }
}

void FoundationForm::withdraw() {
    // The selected row's whole quantity is sent back, identified by its material id column.
    const QTreeWidgetItem* row = m_exchange->selectedRow();
    if (row == nullptr) {
        prompt(QStringLiteral("请在列表中选择要撤回的材料！"));
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(row->text(MaterialExchange::MaterialId)));
    fields.add(toGbk(row->text(MaterialExchange::Quantity)));
    m_exchange->sendWithdraw("20", fields.build());
}

// The materials go back to the backpack; the place reply that follows brings the choices and
// the cap up to date.
void FoundationForm::onWithdrawReply(const ByteSet& data) {
    // Only an accepted withdrawal triggers "17", which brings the cap label and the choices up to
    // date.
    if (m_exchange->onWithdrawReply(data)) {
        refresh();
    }
}

void FoundationForm::create() {
    // An empty outside link becomes "0", the same value "取消" writes. This happens even when the
    // material check below refuses.
    if (m_links->outsideLink()->text().isEmpty()) {
        m_links->outsideLink()->setText(QStringLiteral("0"));
    }
    // The material count is the total the server holds, not the number of rows in the list.
    if (m_exchange->total() < FoundationRequest::MINIMUM_MATERIALS) {
        prompt(QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行建造！"));
        return;
    }
    // The placeholder story is written into the editor itself, so it stays there after a refused
    // attempt.
    if (m_story->story()->toPlainText().isEmpty()) {
        m_story->story()->setPlainText(QStringLiteral("暂无背景故事..."));
    }
    const FoundationDraft draft{m_name->text(),
                                m_links->outsideLink()->text(),
                                m_links->insideLink()->text(),
                                m_exchange->rows(),
                                m_story->story()->toPlainText(),
                                m_restriction->currentText(),
                                m_context.session.currentPlace.get(),
                                m_context.session.sessionTokenText()};
    // Any refusal from the draft check is shown, and nothing is sent.
    const QString refusal = FoundationRequest::refusal(draft);
    if (!refusal.isEmpty()) {
        prompt(refusal);
        return;
    }
    requestInBackground(m_context, this, "21", FoundationRequest::build(draft), [] { ui::promptNetworkFailure(); });
}

// A positive number is the key of the new building, where the player now stands; negative
// numbers are refusals, and the form stays open with its materials.
void FoundationForm::onCreateReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    const int32_t value = toInt(text);
    // Empty text, 0 and -1 give a general failure message; the form stays open with its materials.
    if (text.empty() || value == 0 || value == -1) {
        prompt(QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？"));
        return;
    }
    switch (value) {
    case -2:
        prompt(QStringLiteral("哎呀~！创建失败了~！//道友要不稍后试试？"));
        return;
    case -3:
        prompt(QStringLiteral("您输入的建筑名称好像已经被其他道友急促先登了！//要不咱换一个名称试试？"));
        // A taken name puts the cursor back in the name field so the player can change it.
        m_name->setFocus();
        return;
    case -4:
        prompt(QStringLiteral("建筑必须要填入核心建材才可以进行建造哦！//必须有增加建筑年限的建材才行！"));
        return;
    case -5:
        prompt(QStringLiteral("道友止步！您没该建筑的准入令牌！"));
        return;
    default:
        break;
    }
    if (value < 0) {
        return; // a refusal this client does not know: no place has a negative key
    }
    // The new key becomes the player's current place as decimal text; for example 1234 becomes
    // "1234".
    m_context.session.currentPlace.set(decimal(value));
    // The map is asked to show the place only if it is open.
    if (auto* map = qobject_cast<MapWindow*>(m_context.windows.window(MapWindow::NAME))) {
        map->sendNumbered(MapWindow::ShowPlace);
    }
    // Closes without the leave prompt, even though rows remain in the list.
    closeNow();
}

void FoundationForm::closeNow() {
    // The flag is never reset, so once it is set every later close passes straight through.
    m_closeNow = true;
    close();
}

void FoundationForm::closeEvent(QCloseEvent* event) {
    // While rows are listed and the close was not the form's own, the close is cancelled and the
    // prompt appears with "否" focused. Enter on it therefore keeps the form open.
    if (!m_closeNow && m_exchange->rowCount() > 0) {
        event->ignore();
        m_leave->show();
        m_leave->raise();
        m_leave->findChild<QPushButton*>(QStringLiteral("leaveNoButton"))->setFocus();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace qp
