/*
 * Builds the item pop-up. The constructor lays out the widgets, places the panel at the mouse
 * clamped to the screen, registers it under NAME and shows the waiting detail text once through
 * showDetail. A click, or Enter, on an attribute row goes to explainAttribute, which sends "14"
 * with the row's hidden id. onExplanationReply puts the answer into an overlay that covers both
 * attribute lists. The destructor unregisters the panel.
 */
#include "items/ItemPanel.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "items/ItemDetail.h"
#include "platform/Gbk.h"
#include "ui/Accessible.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Named.h"

#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qp {
namespace {

// The width and height serve both setFixedSize and the screen clamp, so the panel's size and the
// room kept at the screen edge stay the same.
constexpr int PANEL_WIDTH = 330;
constexpr int ITEM_PANEL_HEIGHT = 456;
constexpr int PICTURE_SIDE = 100;

// The small clickable "×" in a top right corner.
QToolButton* closeMark(const char* name, QWidget* parent) {
    auto* mark = ui::named<QToolButton>(name, parent);
    mark->setText(QStringLiteral("×"));
    mark->setAutoRaise(true);
    mark->setCursor(Qt::PointingHandCursor);
    return mark;
}

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    return ui::named<QLabel>(name, text, parent);
}

// Only appends. The caller clears first. Column 0 holds the id, which attributeList hides and
// explainAttribute reads back.
void fill(QTreeWidget* list, const std::vector<ItemAttribute>& attributes) {
    for (const ItemAttribute& attribute : attributes) {
        new QTreeWidgetItem(list, QStringList{attribute.id, attribute.name, QString::number(attribute.value)});
    }
}

} // namespace

// m_explanation is parented to m_overlay in this list. That works only because m_overlay is
// declared, and therefore built, before it.
ItemPanel::ItemPanel(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_context(context),
      m_picture(label(QString(), "picture", this)), m_name(label(QStringLiteral("物品名称"), "nameLabel", this)),
      m_type(label(QString(), "typeLabel", this)),
      m_gradeCaption(label(QStringLiteral("品级："), "gradeCaption", this)),
      m_grade(label(QStringLiteral("无"), "gradeLabel", this)),
      m_creatorCaption(label(QStringLiteral("创造者："), "creatorCaption", this)),
      m_creator(label(QStringLiteral("无"), "creatorLabel", this)), m_positive(attributeList(60)),
      m_negative(attributeList(50)), m_description(new QPlainTextEdit(this)), m_overlay(new QFrame(this)),
      m_explanation(new QPlainTextEdit(m_overlay)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // Every way of closing (Esc, the ×, or a click outside the pop-up) deletes the panel, which
    // runs the destructor and removes it from the window registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    // A pop-up has no window frame: a thin ink border keeps it apart from what lies beneath.
    setProperty("itemPanel", true);
    // A plain QWidget subclass draws no style-sheet border or background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("[itemPanel=\"true\"] { border: 1px solid #8c8171; }"));
    setFixedSize(PANEL_WIDTH, ITEM_PANEL_HEIGHT);

    m_picture->setFixedSize(PICTURE_SIDE, PICTURE_SIDE);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    QFont large = m_name->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    m_name->setFont(large);
    m_positive->setObjectName(QStringLiteral("positiveList"));
    m_negative->setObjectName(QStringLiteral("negativeList"));
    m_description->setObjectName(QStringLiteral("descriptionBox"));
    m_description->setReadOnly(true);
    ui::describe(m_picture, QStringLiteral("物品图片"));
    ui::describe(m_positive, QStringLiteral("物品属性（增益）"), QStringLiteral("选中属性后按回车查看说明"));
    ui::describe(m_negative, QStringLiteral("物品属性（减益）"), QStringLiteral("选中属性后按回车查看说明"));
    ui::describe(m_description, QStringLiteral("物品描述"));
    // Grade and creator stay hidden unless showDetail receives both of them.
    for (QLabel* hidden : {m_gradeCaption, m_grade, m_creatorCaption, m_creator}) {
        hidden->hide();
    }

    auto* facts = new QGridLayout;
    facts->addWidget(m_name, 0, 0, 1, 2);
    facts->addWidget(new QLabel(QStringLiteral("类型："), this), 1, 0);
    facts->addWidget(m_type, 1, 1);
    facts->addWidget(m_gradeCaption, 2, 0);
    facts->addWidget(m_grade, 2, 1);
    facts->addWidget(m_creatorCaption, 3, 0);
    facts->addWidget(m_creator, 3, 1);
    facts->setColumnStretch(1, 1);
    // The empty row 4 takes the spare height, keeping the facts at the top next to the picture.
    facts->setRowStretch(4, 1);
    // Esc closes it wherever the keyboard focus is inside.
    ui::closeOnEscape(*this);
    auto* close = closeMark("closeMark", this);
    ui::describe(close, QStringLiteral("关闭物品详情"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    auto* top = new QHBoxLayout;
    top->addWidget(m_picture, 0, Qt::AlignTop);
    top->addLayout(facts, 1);
    top->addWidget(close, 0, Qt::AlignTop);

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_positive);
    lists->addWidget(m_negative);
    auto* hint = label(QStringLiteral("(Esc)关闭 "), "escHint", this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->addLayout(top);
    layout->addLayout(lists, 3);
    layout->addWidget(m_description, 2);
    layout->addWidget(hint, 0, Qt::AlignRight);

    // The explanation overlay, laid over the attribute lists.
    m_overlay->setObjectName(QStringLiteral("explanationOverlay"));
    m_overlay->setFrameShape(QFrame::StyledPanel);
    m_overlay->setAutoFillBackground(true);
    m_explanation->setObjectName(QStringLiteral("explanationBox"));
    m_explanation->setReadOnly(true);
    auto* overlayClose = closeMark("overlayCloseMark", m_overlay);
    ui::describe(overlayClose, QStringLiteral("关闭属性说明"));
    ui::describe(m_explanation, QStringLiteral("属性说明"));
    connect(overlayClose, &QToolButton::clicked, m_overlay, &QFrame::hide);
    auto* overlayLayout = new QHBoxLayout(m_overlay);
    overlayLayout->setContentsMargins(4, 4, 4, 4);
    overlayLayout->addWidget(m_explanation, 1);
    overlayLayout->addWidget(overlayClose, 0, Qt::AlignTop);
    m_overlay->hide();
    // Forces the layout to compute geometry now. Without it the lists would still have their
    // default geometry and the overlay would land in the wrong place. The overlay is outside the
    // layout and the panel's size is fixed, so this one placement stays valid.
    layout->activate();
    m_overlay->setGeometry(m_positive->geometry().united(m_negative->geometry()));

    // At the mouse; moved back inside the screen when it would reach past its edge.
    QPoint at = QCursor::pos();
    // With no screen under the cursor, the panel opens at the raw cursor position.
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // For example, with a screen 1920 wide starting at 0 and the cursor at x 1800, min(1800,
        // 1920 − 330) gives 1590, so the right edge meets the screen's edge.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - PANEL_WIDTH)));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - ITEM_PANEL_HEIGHT)));
    }
    move(at);
    m_context.windows.add(NAME, this);

    // Shown once: a single blank means there is nothing to show.
    if (m_context.session.pendingItemDetail.get() != " ") {
        // When the text does not parse, the placeholder labels stay as they are.
        if (std::optional<ItemDetail> detail = ItemDetail::parse(m_context.session.pendingItemDetail.take())) {
            showDetail(*detail);
        }
    }
}

ItemPanel::~ItemPanel() {
    m_context.windows.remove(NAME, this);
}

QTreeWidget* ItemPanel::attributeList(int valueWidth) {
    auto* list = new QTreeWidget(this);
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("属性ID"), QStringLiteral("属性名称"), QStringLiteral("属性值")});
    list->setColumnHidden(0, true);
    list->setColumnWidth(1, 80);
    list->setColumnWidth(2, valueWidth);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list, &QTreeWidget::itemClicked, this, &ItemPanel::explainAttribute);
    ui::activateOnEnter(*list, [this, list](const QModelIndex&) { explainAttribute(list->currentItem()); });
    return list;
}

void ItemPanel::showDetail(const ItemDetail& detail) {
    // Given only one of the two, both stay hidden and neither value is shown.
    if (detail.creator && detail.grade) {
        for (QLabel* shown : {m_gradeCaption, m_grade, m_creatorCaption, m_creator}) {
            shown->show();
        }
        m_creator->setText(*detail.creator);
        m_grade->setText(*detail.grade);
    }
    m_name->setText(detail.name);
    m_type->setText(detail.typeName);
    QString description = detail.description;
    // Turns each CRLF into a single newline before the text goes into the box.
    m_description->setPlainText(description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // With an empty attribute field the lists are left as they are. At construction they are
    // empty.
    if (detail.hasAttributes) {
        m_positive->clear();
        m_negative->clear();
        fill(m_positive, detail.positive);
        fill(m_negative, detail.negative);
    }
    // With no link the picture stays an empty framed square. The fetched bytes are drawn into
    // m_picture when they arrive.
    if (!detail.pictureLink.isEmpty()) {
        ui::ImageLink::fetchAsync(this, detail.pictureLink,
                                  [this](const QByteArray& bytes) { ui::ImageLink::show(m_picture, bytes); });
    }
}

void ItemPanel::explainAttribute(QTreeWidgetItem* row) {
    // Enter with no current row passes a null row here, so nothing is sent.
    if (row != nullptr) {
        requestInBackground(m_context, this, "14", toGbk(row->text(0)));
    }
}

void ItemPanel::onExplanationReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // An empty reply, or one that starts with a NUL, leaves the overlay hidden or showing its
    // previous text.
    if (text.empty()) {
        return;
    }
    m_explanation->setPlainText(fromGbk(text));
    m_overlay->show();
    // Raising the overlay keeps it stacked above its sibling widgets. Moving focus into the text
    // lets the keyboard read and scroll the explanation.
    m_overlay->raise();
    m_explanation->setFocus();
}

} // namespace qp
