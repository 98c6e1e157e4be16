#include "buildings/ExpansionForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/ImageLinkPanel.h"
#include "buildings/MaterialExchange.h"
#include "buildings/MaterialReply.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Named.h"
#include "ui/Placement.h"
#include "world/MapPictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

constexpr int FORM_WIDTH = 580;
constexpr int FORM_HEIGHT = 360;
constexpr QSize PICTURE_SIZE(192, 120);
constexpr int LEFT_COLUMN_WIDTH = 210;

} // namespace

ExpansionForm::ExpansionForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_picture(ui::named<QLabel>("picture", this)),
      m_cap(ui::named<QLabel>("capLabel", this)),
      m_exchange(new MaterialExchange(
          context,
          {QStringLiteral("建材名称"), 200, 60, QStringLiteral("建材："), QStringLiteral("数量："), "24", "25", false},
          this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_picture->setFixedSize(PICTURE_SIZE);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(MapPictures::emptyLand(PICTURE_SIZE)); // until the place's picture arrives
    auto* name = ui::named<QLineEdit>("annexNameEdit", this);
    name->setMaxLength(16);

    // No request exists yet for what these do: they are shown and do nothing.
    auto* imageButton = ui::named<QPushButton>("imageButton", QStringLiteral("设置形象"), this);
    auto* createButton = ui::named<QPushButton>("createButton", QStringLiteral("创建"), this);
    auto* describeButton = ui::named<QPushButton>("describeButton", QStringLiteral("背景描述"), this);
    new ImageLinkPanel(QStringLiteral("外景形象图链："), QStringLiteral("内景形象图链："), this);
    connect(m_exchange->addButton(), &QPushButton::clicked, this, &ExpansionForm::add);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("材料上限："), this), 0, 0);
    fields->addWidget(m_cap, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("附属名称："), this), 1, 0);
    fields->addWidget(name, 1, 1);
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
    leftColumn->setFixedWidth(LEFT_COLUMN_WIDTH);
    leftColumn->setLayout(left);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(leftColumn);
    layout->addWidget(m_exchange, 1);
    setFixedSize(FORM_WIDTH, FORM_HEIGHT);

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    if (QWidget* typeForm = m_context.windows.window(ExpansionTypeForm::NAME)) {
        typeForm->close();
    }
    m_context.windows.add(NAME, this);

    FieldList request(separators::FIELD_SEPARATOR);
    request.add(m_context.session.sessionTokenText());
    request.add(m_context.session.currentPlace.get());
    request.add(m_context.session.expansionType.load());
    requestInBackground(m_context, this, "23", request.build(), [] { ui::promptNetworkFailure(); });
}

ExpansionForm::~ExpansionForm() {
    m_context.windows.remove(NAME, this);
}

// One field is a refusal that closes the form; three are the picture, the cap and the player's
// building materials.
void ExpansionForm::onPlaceReply(const ByteSet& data) {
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
    const std::optional<PlaceMaterials> place = MaterialReply::place(data);
    if (!place) {
        return;
    }
    ui::ImageLink::fetchAsync(this, fromGbk(place->pictureLink), [this](const QByteArray& bytes) {
        if (!bytes.isEmpty()) {
            ui::ImageLink::show(m_picture, bytes); // a failed download keeps the empty land
        }
    });
    m_cap->setText(QStringLiteral("0/") + place->cap);
    if (place->choices) {
        m_exchange->offer(*place->choices);
    }
}

void ExpansionForm::onOwnedReply(const ByteSet& data) {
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
    if (!m_exchange->onAddReply(data)) {
        return;
    }
    m_exchange->showTotal(m_cap);
}

} // namespace qp
