/*
 * Builds the character creation window as a tool window over the main window: an avatar column, an
 * identity grid, seven attribute rows with −, + and ? buttons, a race bonus box and a start
 * button, plus two hidden overlay frames for help text and for the avatar link. Talent points live
 * only in label texts; the pool label and the seven point labels are parsed back whenever read, so
 * each + or − moves one point between them. On opening it sends "05", and onPoolReply fills the
 * pool. startGame checks the entries and sends "06", and onCreateReply acts on the server's
 * answer. Avatar downloads carry a counter so that only the latest one is shown, and moveEvent
 * keeps the form inside the main window.
 */
#include "character/CharacterCreationForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "character/AvatarLinks.h"
#include "character/CreationTexts.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/GamePanel.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Placement.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qp {
namespace {

// The form's fixed size; both overlay panels take their geometry from it.
constexpr QSize FORM_SIZE(600, 440);
constexpr int AVATAR_SIDE = 176;

const QString TITLE_HINT = QStringLiteral("提示：");
const QString TITLE_WARNING = QStringLiteral("警告！");

// Help texts may use CRLF line ends; they are turned into plain newlines before display. The
// parameter is taken by value, so replace works on the copy.
QString shownText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A glyph button ("+", "−", "?") with the name screen readers say for it.
QPushButton* smallButton(const QString& glyph, const QString& name, const QString& spoken, QWidget* parent) {
    auto* button = new QPushButton(glyph, parent);
    button->setObjectName(name);
    // A fixed 30 by 24 box with no padding, so that all the glyph buttons line up in the attribute
    // grid.
    button->setFixedSize(30, 24);
    button->setStyleSheet(QStringLiteral("padding: 0px;"));
    ui::describe(button, spoken);
    return button;
}

// Screen readers hear the new points of an attribute and what is left of the pool.
void announceTalentPoints(QLabel* points, const QString& attribute, int pool) {
    // The spoken text reads like "体质：3，剩余天赋点：2", the attribute with its new points, then the pool
    // left.
    ui::announce(points, attribute + QStringLiteral("：") + points->text() + QStringLiteral("，剩余天赋点：") +
                             QString::number(pool));
}

} // namespace

const std::array<QString, 7> CharacterCreationForm::ATTRIBUTES{
    QStringLiteral("体质"), QStringLiteral("悟性"), QStringLiteral("心境"), QStringLiteral("神识"),
    QStringLiteral("灵魂"), QStringLiteral("气运"), QStringLiteral("身法")};

const std::array<QString, 4> CharacterCreationForm::RACES{QStringLiteral("人族"), QStringLiteral("妖族"),
                                                          QStringLiteral("魔族"), QStringLiteral("古族")};

// As a Qt::Tool window with the main window as parent, the form stays over that window.
CharacterCreationForm::CharacterCreationForm(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), m_context(context), m_mainWindow(mainWindow), m_name(new QLineEdit(this)),
      m_sex(new QComboBox(this)), m_race(new QComboBox(this)), m_pool(new QLabel(QStringLiteral("0"), this)),
      m_avatar(new QLabel(this)), m_start(new QPushButton(QStringLiteral("开始游戏"), this)),
      m_helpPanel(new QFrame(this)), m_helpText(new QTextEdit(m_helpPanel)), m_avatarPanel(new QFrame(this)),
      m_avatarEdit(new QLineEdit(m_avatarPanel)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // close() in onCreateReply therefore destroys the form, and the destructor unregisters it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    // This must come before buildHelpPanel and buildAvatarPanel, which size and place the overlays
    // from width() and height().
    setFixedSize(FORM_SIZE);

    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_sex->setObjectName(QStringLiteral("sexBox"));
    m_race->setObjectName(QStringLiteral("raceBox"));
    m_pool->setObjectName(QStringLiteral("poolLabel"));
    m_avatar->setObjectName(QStringLiteral("avatarPicture"));
    m_start->setObjectName(QStringLiteral("startButton"));
    // "男性" is item 0 and so the starting choice; it decides the default avatar loaded at the end
    // of the constructor.
    m_sex->addItems({QStringLiteral("男性"), QStringLiteral("女性")});
    for (const QString& race : RACES) {
        m_race->addItem(race);
    }
    m_avatar->setFixedSize(AVATAR_SIDE, AVATAR_SIDE);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFrameShape(QFrame::StyledPanel);
    ui::describe(m_avatar, QStringLiteral("头像"), QStringLiteral("人物头像图片"));

    // Left: the avatar and its button.
    auto* changeAvatar = new QPushButton(QStringLiteral("修改头像"), this);
    changeAvatar->setObjectName(QStringLiteral("changeAvatarButton"));
    auto* left = new QVBoxLayout;
    left->addWidget(m_avatar);
    left->addWidget(changeAvatar, 0, Qt::AlignHCenter);
    left->addStretch();

    // Right: name, sex, race, pool and the seven attributes.
    auto* raceHelp =
        smallButton(QStringLiteral("?"), QStringLiteral("raceHelpButton"), QStringLiteral("种族说明"), this);
    auto* identity = new QGridLayout;
    identity->addWidget(ui::captionFor(QStringLiteral("姓名："), m_name, this), 0, 0);
    identity->addWidget(m_name, 0, 1, 1, 2);
    identity->addWidget(ui::captionFor(QStringLiteral("性别："), m_sex, this), 1, 0);
    identity->addWidget(m_sex, 1, 1, 1, 2);
    identity->addWidget(ui::captionFor(QStringLiteral("种族："), m_race, this), 2, 0);
    identity->addWidget(m_race, 2, 1);
    identity->addWidget(raceHelp, 2, 2);
    identity->setColumnStretch(1, 1);

    auto* poolRow = new QHBoxLayout;
    poolRow->addWidget(new QLabel(QStringLiteral("剩余天赋点："), this));
    poolRow->addWidget(m_pool);
    poolRow->addStretch();

    auto* attributes = new QGridLayout;
    attributes->setHorizontalSpacing(6);
    QList<QWidget*> attributeButtons;
    // attributeHelp() is indexed by the same i as ATTRIBUTES, so it must hold at least seven
    // entries in that order. The index also suffixes the object names, e.g. "plusButton3".
    for (int i = 0; i < 7; ++i) {
        const QString index = QString::number(i);
        auto* minus = smallButton(QStringLiteral("−"), QStringLiteral("minusButton") + index,
                                  ATTRIBUTES[i] + QStringLiteral("减一点"), this);
        auto* plus = smallButton(QStringLiteral("+"), QStringLiteral("plusButton") + index,
                                 ATTRIBUTES[i] + QStringLiteral("加一点"), this);
        auto* help = smallButton(QStringLiteral("?"), QStringLiteral("helpButton") + index,
                                 ATTRIBUTES[i] + QStringLiteral("说明"), this);
        m_points[i] = new QLabel(QStringLiteral("0"), this);
        m_points[i]->setObjectName(QStringLiteral("pointsLabel") + index);
        m_points[i]->setAlignment(Qt::AlignCenter);
        m_points[i]->setMinimumWidth(36);
        attributes->addWidget(new QLabel(ATTRIBUTES[i], this), i, 0);
        attributes->addWidget(minus, i, 1);
        attributes->addWidget(m_points[i], i, 2);
        attributes->addWidget(plus, i, 3);
        attributes->addWidget(help, i, 4);
        connect(minus, &QPushButton::clicked, this, [this, i] { removePoint(i); });
        connect(plus, &QPushButton::clicked, this, [this, i] { addPoint(i); });
        connect(help, &QPushButton::clicked, this, [this, i] { showHelp(creation::attributeHelp()[i]); });
        // Collected so that the tab order below visits every attribute's −, + and ? in row order.
        attributeButtons << minus << plus << help;
    }
    attributes->setColumnStretch(5, 1);

    auto* right = new QVBoxLayout;
    right->addLayout(identity);
    right->addLayout(poolRow);
    right->addLayout(attributes);
    right->addStretch();

    // Below: the innate bonuses of the chosen race.
    auto* bonusBox = new QGroupBox(QStringLiteral("先天加成"), this);
    bonusBox->setObjectName(QStringLiteral("bonusBox"));
    auto* bonuses = new QGridLayout(bonusBox);
    for (int i = 0; i < 7; ++i) {
        m_bonuses[i] = new QLabel(QStringLiteral("0"), bonusBox);
        m_bonuses[i]->setObjectName(QStringLiteral("bonusLabel") + QString::number(i));
        // Four attributes per row, each taking a caption column and a value column; for example, i
        // = 5 gives row 1, columns 2 and 3.
        bonuses->addWidget(new QLabel(ATTRIBUTES[i] + QStringLiteral("："), bonusBox), i / 4, (i % 4) * 2);
        bonuses->addWidget(m_bonuses[i], i / 4, (i % 4) * 2 + 1);
    }

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(16);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(columns);
    layout->addWidget(bonusBox);
    layout->addWidget(m_start, 0, Qt::AlignHCenter);

    buildHelpPanel();
    buildAvatarPanel();

    // These connections are made after the race box was filled, so the race box's initial item
    // raises no signal here; showBonuses is called by hand at the end of the constructor.
    connect(m_race, &QComboBox::currentTextChanged, this, &CharacterCreationForm::showBonuses);
    connect(m_sex, &QComboBox::currentTextChanged, this, &CharacterCreationForm::sexChanged);
    connect(raceHelp, &QPushButton::clicked, this, &CharacterCreationForm::showRaceHelp);
    connect(changeAvatar, &QPushButton::clicked, this, [this] {
        m_avatarPanel->show();
        m_avatarPanel->raise();
        m_avatarEdit->setFocus();
    });
    connect(m_start, &QPushButton::clicked, this, &CharacterCreationForm::startGame);
    // Tab reads the form as it is laid out: the avatar, who the character is, the talents, start.
    ui::tabOrder(QList<QWidget*>{changeAvatar, m_name, m_sex, m_race, raceHelp} + attributeButtons +
                 QList<QWidget*>{m_start});
    // Enter in the name starts the game; Escape closes the open help or avatar panel.
    ui::enterClicks({m_name}, *m_start);
    // Clicking the panel's own button runs the same hide, clear and focus steps as a mouse click
    // would. Both panels are checked in turn.
    ui::onEscape(*this, [this] {
        const std::pair<QFrame*, const char*> panels[] = {{m_helpPanel, "understoodButton"},
                                                          {m_avatarPanel, "avatarCancelButton"}};
        for (const auto& [panel, answer] : panels) {
            if (panel->isVisible()) {
                // The names must match those set in buildHelpPanel and buildAvatarPanel, since
                // findChild looks the buttons up by name.
                panel->findChild<QPushButton*>(QString::fromLatin1(answer))->click();
            }
        }
    });

    ui::centreOver(this, m_mainWindow);
    // Registered under NAME; the destructor removes the same entry.
    m_context.windows.add(NAME, this);

    // A QPointer is captured instead of this, because the form deletes itself when closed and a
    // QPointer tracks that deletion.
    QPointer<CharacterCreationForm> self(this);
    requestInBackground(m_context, this, "05", "1", [self] {
        self->tell(QStringLiteral("请求服务器失败或网络繁忙！请稍候重试！"), TITLE_WARNING, true);
    });
    // The sex box starts on "男性", so the first avatar is the default male one.
    m_avatarLink = defaultAvatarLink(m_context.session.server, m_sex->currentText());
    loadAvatar(m_avatarLink);
    showBonuses();
    // makeTranslucent runs last, after every child widget exists.
    ui::makeTranslucent(*this);
}

CharacterCreationForm::~CharacterCreationForm() {
    // This removes the registration made in the constructor, so a closed form is no longer found
    // under NAME.
    m_context.windows.remove(NAME, this);
}

void CharacterCreationForm::buildHelpPanel() {
    m_helpPanel->setObjectName(QStringLiteral("helpPanel"));
    m_helpPanel->setFrameShape(QFrame::StyledPanel);
    m_helpPanel->setAutoFillBackground(true);
    m_helpText->setObjectName(QStringLiteral("helpText"));
    m_helpText->setReadOnly(true);
    ui::describe(m_helpText, QStringLiteral("说明"));
    auto* understood = new QPushButton(QStringLiteral("明白了！"), m_helpPanel);
    understood->setObjectName(QStringLiteral("understoodButton"));
    auto* layout = new QVBoxLayout(m_helpPanel);
    layout->addWidget(m_helpText);
    layout->addWidget(understood, 0, Qt::AlignHCenter);
    // Two thirds of the form, centred: for 600 by 440 that is 400 by 293 at (100, 73).
    const QSize size(width() * 2 / 3, height() * 2 / 3);
    m_helpPanel->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    m_helpPanel->hide();
    // Closing the help panel empties its text and puts focus on the start button.
    connect(understood, &QPushButton::clicked, this, [this] {
        m_helpPanel->hide();
        m_helpText->clear();
        m_start->setFocus();
    });
}

void CharacterCreationForm::buildAvatarPanel() {
    m_avatarPanel->setObjectName(QStringLiteral("avatarPanel"));
    m_avatarPanel->setFrameShape(QFrame::StyledPanel);
    m_avatarPanel->setAutoFillBackground(true);
    m_avatarEdit->setObjectName(QStringLiteral("avatarLinkEdit"));
    auto* confirm = new QPushButton(QStringLiteral("确定"), m_avatarPanel);
    confirm->setObjectName(QStringLiteral("avatarConfirmButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), m_avatarPanel);
    cancel->setObjectName(QStringLiteral("avatarCancelButton"));
    auto* tutorial = new QPushButton(QStringLiteral("头像设置教程"), m_avatarPanel);
    tutorial->setObjectName(QStringLiteral("avatarTutorialButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tutorial);
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(m_avatarPanel);
    layout->addWidget(ui::captionFor(QStringLiteral("请输入头像链接："), m_avatarEdit, m_avatarPanel));
    layout->addWidget(m_avatarEdit);
    layout->addLayout(buttons);
    // 40 pixels from each side and 120 high, around the vertical middle: at the fixed size, 520
    // wide at y = 160.
    m_avatarPanel->setGeometry(40, height() / 2 - 60, width() - 80, 120);
    m_avatarPanel->hide();
    connect(confirm, &QPushButton::clicked, this, &CharacterCreationForm::confirmAvatarLink);
    // Cancel only hides the panel; the typed text stays in the edit, and sexChanged then keeps the
    // current avatar.
    connect(cancel, &QPushButton::clicked, m_avatarPanel, &QFrame::hide);
    ui::enterClicks({m_avatarEdit}, *confirm);
}

int CharacterCreationForm::pool() const {
    // The pool is not stored as a number; it is read back from the label text each time.
    return toInt(toGbk(m_pool->text()));
}

void CharacterCreationForm::setPool(int value) {
    m_pool->setText(QString::number(value));
}

// Example: with a pool of 3 and 体质 at 0, one + makes 体质 1 and the pool 2; with a pool of 0,
// nothing changes and a hint is shown.
void CharacterCreationForm::addPoint(int attribute) {
    const int remaining = pool();
    if (remaining <= 0) {
        tell(QStringLiteral("剩余天赋点不足！"), TITLE_HINT, false);
        return;
    }
    m_points[attribute]->setText(QString::number(toInt(toGbk(m_points[attribute]->text())) + 1));
    setPool(remaining - 1);
    // The new pool, remaining − 1, is passed directly rather than read back from the label.
    announceTalentPoints(m_points[attribute], ATTRIBUTES[attribute], remaining - 1);
}

// The reverse of addPoint: one point goes back to the pool, and nothing drops below 0.
void CharacterCreationForm::removePoint(int attribute) {
    const int value = toInt(toGbk(m_points[attribute]->text()));
    if (value <= 0) {
        tell(QStringLiteral("已减到最低值！"), TITLE_HINT, false);
        return;
    }
    m_points[attribute]->setText(QString::number(value - 1));
    setPool(pool() + 1);
    announceTalentPoints(m_points[attribute], ATTRIBUTES[attribute], pool());
}

void CharacterCreationForm::showHelp(const QString& text) {
    m_helpText->setPlainText(shownText(text));
    m_helpPanel->show();
    m_helpPanel->raise();
    m_helpText->setFocus();
}

void CharacterCreationForm::showRaceHelp() {
    // The race is found by its name; if no entry matches, no help is shown.
    for (const creation::Race& race : creation::races()) {
        if (race.name == m_race->currentText()) {
            showHelp(race.help);
            return;
        }
    }
}

// The same name lookup as showRaceHelp; if no race matches, the labels keep their previous values.
void CharacterCreationForm::showBonuses() {
    for (const creation::Race& race : creation::races()) {
        if (race.name == m_race->currentText()) {
            for (int i = 0; i < 7; ++i) {
                m_bonuses[i]->setText(QString::number(race.bonuses[i]));
            }
            return;
        }
    }
}

// The default avatar follows the sex only while the link edit is empty; any text in it, confirmed
// or not, keeps the current avatar.
void CharacterCreationForm::sexChanged() {
    if (!m_avatarEdit->text().isEmpty()) {
        return;
    }
    m_avatarLink = defaultAvatarLink(m_context.session.server, m_sex->currentText());
    loadAvatar(m_avatarLink);
}

void CharacterCreationForm::confirmAvatarLink() {
    // Whatever the edit holds, an empty text included, becomes the link that "06" sends.
    m_avatarLink = m_avatarEdit->text();
    loadAvatar(m_avatarLink);
    m_avatarPanel->hide();
}

// Off the user-interface thread; a later request wins over an earlier one that arrives late.
void CharacterCreationForm::loadAvatar(const QString& link) {
    // Each call takes a new number. Example: two sex changes start requests 1 and 2; if 1's bytes
    // arrive after 2, then 1 ≠ 2 and they are dropped. Clearing the picture first removes the old
    // one while the new one loads.
    const int request = ++m_avatarRequest;
    m_avatar->clear();
    ui::ImageLink::fetchAsync(this, link, [this, request](const QByteArray& bytes) {
        if (request == m_avatarRequest) {
            ui::ImageLink::show(m_avatar, bytes);
        }
    });
}

void CharacterCreationForm::startGame() {
    // The checks run in this order, and the first one that fails stops the rest: pool spent, name
    // not empty, no plain space (U+0020), and the name fits GBK.
    if (pool() != 0) {
        tell(QStringLiteral("请先分配完成天赋点！"), TITLE_HINT, false);
        return;
    }
    const QString name = m_name->text();
    if (name.isEmpty()) {
        tell(QStringLiteral("姓名不能为空！"), TITLE_HINT, false);
        m_name->setFocus();
        return;
    }
    if (name.contains(QLatin1Char(' '))) {
        tell(QStringLiteral("姓名不能使用空格类字符！"), QStringLiteral("提示"), false);
        m_name->setFocus();
        return;
    }
    if (!fitsGbk(name)) {
        // Such characters would all reach the server as the same "?": "云😀" and "云🙂" alike.
        tell(notGbkMessage(QStringLiteral("姓名")), TITLE_HINT, false);
        m_name->setFocus();
        return;
    }

    // Eleven fields in this order: session token, name, sex, race, the seven points in ATTRIBUTES
    // order as their label texts, then the avatar link.
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(name));
    fields.add(toGbk(m_sex->currentText()));
    fields.add(toGbk(m_race->currentText()));
    for (const QLabel* points : m_points) {
        fields.add(toGbk(points->text()));
    }
    fields.add(toGbk(m_avatarLink));
    QPointer<CharacterCreationForm> self(this);
    requestInBackground(m_context, this, "06", fields.build(),
                        [self] { self->tell(ui::NETWORK_FAILURE, TITLE_WARNING, true); });
}

void CharacterCreationForm::onPoolReply(const ByteSet& data) {
    // Only the bytes before the first NUL count; if that part is empty, the reply is treated as a
    // data error.
    const ByteView text = untilNul(data);
    if (text.empty()) {
        tell(QStringLiteral("数据出错！"), TITLE_WARNING, true);
        return;
    }
    // The pool text is shown as it arrives; pool() parses it when a point is moved or the game is
    // started.
    m_pool->setText(fromGbk(text));
}

void CharacterCreationForm::onCreateReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    if (text.empty()) {
        tell(QStringLiteral("数据出错！"), TITLE_WARNING, true);
        return;
    }
    // 2 means the character was created, 3 that the name is taken, 1 that the ID is unknown, 0 a
    // data error, −1 tampering; any other code is ignored.
    switch (toInt(text)) {
    case 2:
        // If the main window is missing or is not a CommandTarget, EnterGame is not posted, but
        // the form still closes.
        if (auto* main = dynamic_cast<CommandTarget*>(m_context.windows.window(CommandTarget::MAIN_WINDOW))) {
            main->post(EnterGame);
        }
        close();
        break;
    case 3:
        tell(QStringLiteral("您输入的姓名已被其他道友占用！"), TITLE_HINT, false);
        m_name->setFocus();
        break;
    case 1:
        tell(QStringLiteral("ID号不存在！"), TITLE_WARNING, true);
        break;
    case 0:
        tell(QStringLiteral("数据出错！"), TITLE_WARNING, true);
        break;
    case -1:
        // The same warning is shown three times, one box after another.
        for (int i = 0; i < 3; ++i) {
            tell(QStringLiteral("数据非法篡改！请文明游戏！"), QStringLiteral("警告："), true);
        }
        break;
    default:
        break;
    }
}

void CharacterCreationForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Every move, whether by the user or by code, runs the boundary check after the base handling.
    keepInsideMainWindow();
}

// After a move: a left (top) edge at or beyond the main window's goes 5 pixels inside it; then a
// right (bottom) edge at or beyond the main window's goes flush with it.
void CharacterCreationForm::keepInsideMainWindow() {
    // m_keepingInside stops the move() below from re-entering through moveEvent. Hidden forms,
    // such as during construction, are left where they are.
    if (m_mainWindow == nullptr || m_keepingInside || !isVisible()) {
        return;
    }
    const QRect main = m_mainWindow->frameGeometry();
    const QRect own = frameGeometry();
    int left = own.x();
    int top = own.y();
    // Example: main window at (100, 100), 800 by 600; the form at (90, 300), 600 by 440. The left
    // edge becomes 105; the bottom, 740, reaches 700, so top becomes 260, and the form moves to
    // (105, 260).
    if (left <= main.x()) {
        left = main.x() + 5;
    }
    if (top <= main.y()) {
        top = main.y() + 5;
    }
    if (left + own.width() >= main.x() + main.width()) {
        left = main.x() + main.width() - own.width();
    }
    if (top + own.height() >= main.y() + main.height()) {
        top = main.y() + main.height() - own.height();
    }
    // move() runs only when a coordinate changed, so a form already inside causes no extra move
    // event.
    if (left != own.x() || top != own.y()) {
        m_keepingInside = true;
        move(left, top);
        m_keepingInside = false;
    }
}

void CharacterCreationForm::tell(const QString& text, const QString& title, bool warning) {
    // A warning uses the warning icon and anything else the information icon; the box comes from
    // whatever dialog provider is current.
    ui::Dialogs::current().messageBox(this, text, title, warning ? ui::Icon::Warning : ui::Icon::Information);
}

} // namespace qp
