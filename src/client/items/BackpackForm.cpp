/*
 * Shows the backpack as a flat list of stacks and lets the player view, use and destroy them.
 * refresh sends "15", and onListReply rebuilds every row from the reply. Each row carries hidden
 * stack and item ids that the use, detail and destroy requests read back. "使用" appears only for
 * rows whose type code is "11"; pressing it starts a five-tick countdown and sends "39", and
 * success reloads the backpack and any open techniques window. Destruction goes through an overlay
 * panel that holds the pending action and request data until "确定" sends "63"; notices reuse the
 * same panel.
 */
#include "items/BackpackForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "cultivation/TechniquesForm.h"
#include "items/ItemDetailRequest.h"
#include "items/ItemTypeTable.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

constexpr int BACKPACK_FORM_WIDTH = 443;
constexpr int BACKPACK_FORM_HEIGHT = 581;
// Five ticks of COOLDOWN_TICK_MS keep "使用" disabled for about five seconds after each press.
constexpr int USE_COOLDOWN_TICKS = 5;
constexpr int COOLDOWN_TICK_MS = 1000;
constexpr int PANEL_MARGIN = 24;
// The panel's height is capped here; placePanel shrinks it further for a shorter list.
constexpr int BACKPACK_PANEL_HEIGHT = 170;

// Also the caption tickUseCooldown restores once the countdown's numbers end.
const QString USE_CAPTION = QStringLiteral("使用");

} // namespace

BackpackForm::BackpackForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context), m_list(new QTreeWidget(this)), m_fill(new QLabel(this)),
      m_stones(new QLabel(this)), m_useFrame(new QFrame(this)),
      m_use(ui::named<QPushButton>("useButton", USE_CAPTION, m_useFrame)), m_panel(new QFrame(this)),
      m_panelText(new QLabel(m_panel)),
      m_panelConfirm(ui::named<QPushButton>("panelConfirmButton", QStringLiteral("确定"), m_panel)),
      m_panelCancel(ui::named<QPushButton>("panelCancelButton", QStringLiteral("取消"), m_panel)),
      m_useCooldown(new QTimer(this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    m_list->setObjectName(QStringLiteral("stackList"));
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QStringLiteral("背包ID"), QStringLiteral("名称"), QStringLiteral("数量"),
                             QStringLiteral("类型"), QStringLiteral("物品ID")});
    // The ids stay hidden but still sit in the row's text, which the requests read by column.
    m_list->setColumnHidden(StackId, true);
    m_list->setColumnHidden(ItemId, true);
    m_list->setColumnWidth(Name, 150);
    m_list->setColumnWidth(Quantity, 80);
    m_list->setColumnWidth(Type, 80);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A right click emits customContextMenuRequested, which here requests the selected row's
    // details instead of showing a menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter follows the list's resizes and moves so the overlay panel stays placed over it.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemClicked, this, &BackpackForm::rowClicked);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &BackpackForm::showSelectedDetail);
    // Choosing a row from the keyboard acts as clicking it; the Menu key or Shift+F10 asks for
    // its details as a right click does.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Mouse clicks already reach rowClicked through itemClicked; this only treats a change as
        // a choice while the list has the focus.
        if (current != nullptr && m_list->hasFocus()) {
            rowClicked(current);
        }
    });
    ui::menuOnShiftF10(*m_list);
    ui::describe(m_list, QStringLiteral("背包物品"), QStringLiteral("选中物品后按菜单键或 Shift+F10 查看详情"));

    m_fill->setObjectName(QStringLiteral("fillLabel"));
    m_stones->setObjectName(QStringLiteral("stonesLabel"));
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("空间："), this));
    counts->addWidget(m_fill, 1);
    counts->addWidget(new QLabel(QStringLiteral("灵石："), this));
    counts->addWidget(m_stones, 1);

    // "使用" sits in its own frame, shown only while a 功法 row is chosen.
    m_useFrame->setObjectName(QStringLiteral("useFrame"));
    auto* useLayout = new QHBoxLayout(m_useFrame);
    useLayout->setContentsMargins(0, 0, 0, 0);
    useLayout->addWidget(m_use);
    // Hidden until rowClicked sees a 功法 row.
    m_useFrame->hide();
    auto* destroy = ui::named<QPushButton>("destroyButton", QStringLiteral("摧毁"), this);
    auto* refreshButton = ui::named<QPushButton>("refreshButton", QStringLiteral("刷新"), this);
    auto* back = ui::named<QPushButton>("backButton", QStringLiteral("返回"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_useFrame);
    buttons->addWidget(destroy);
    buttons->addWidget(refreshButton);
    buttons->addWidget(back);
    connect(m_use, &QPushButton::clicked, this, &BackpackForm::useSelected);
    connect(destroy, &QPushButton::clicked, this, &BackpackForm::destroySelected);
    connect(refreshButton, &QPushButton::clicked, this, &BackpackForm::refresh);
    connect(back, &QPushButton::clicked, this, &QWidget::close);

    m_useCooldown->setObjectName(QStringLiteral("useCooldown"));
    connect(m_useCooldown, &QTimer::timeout, this, &BackpackForm::tickUseCooldown);

    // The confirmation panel, laid over the list.
    m_panel->setObjectName(QStringLiteral("confirmPanel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setAutoFillBackground(true);
    m_panelText->setObjectName(QStringLiteral("panelText"));
    m_panelText->setWordWrap(true);
    m_panelText->setAlignment(Qt::AlignCenter);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    panelButtons->addWidget(m_panelConfirm);
    panelButtons->addWidget(m_panelCancel);
    panelButtons->addStretch(1);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->addWidget(m_panelText, 1);
    panelLayout->addLayout(panelButtons);
    m_panel->hide();
    connect(m_panelConfirm, &QPushButton::clicked, this, &BackpackForm::confirmPanel);
    // Cancelling returns the focus to the list, since the focused answer button is being hidden.
    connect(m_panelCancel, &QPushButton::clicked, m_panel, [this] {
        m_panel->hide();
        m_list->setFocus();
    });
    // Escape answers the panel as its cancel button would, or else closes the backpack.
    ui::onEscape(*this, [this] {
        if (m_panel->isVisible()) {
            m_panelCancel->click();
        } else {
            close();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_list, 1);
    layout->addLayout(counts);
    layout->addLayout(buttons);
    setFixedSize(BACKPACK_FORM_WIDTH, BACKPACK_FORM_HEIGHT);

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
    // The first list is asked for only after the window is registered and placed.
    refresh();
}

BackpackForm::~BackpackForm() {
    m_context.windows.remove(NAME, this);
}

void BackpackForm::refresh() {
    // Only a network failure prompts here; the reply itself goes to onListReply.
    requestInBackground(m_context, this, "15", m_context.session.sessionTokenText(),
                        [] { ui::promptNetworkFailure(); });
}

void BackpackForm::onListReply(const ByteSet& data) {
    std::optional<BackpackReply> reply = BackpackReply::parse(data);
    if (!reply) {
        return;
    }
    // An empty backpack clears the list too: the player must not see stacks that are gone.
    showStacks(reply->stacks, reply->capacity);
}

void BackpackForm::showStacks(const std::vector<BackpackStack>& stacks, const QString& capacity) {
    // Updates are off while the rows are rebuilt, then added in one batch, so the list repaints
    // once.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(stacks.size()));
    for (const BackpackStack& stack : stacks) {
        rows.append(
            new QTreeWidgetItem(QStringList{stack.stackId, stack.name, stack.quantity, stack.typeName, stack.itemId}));
    }
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    // The fill count is the number of rows, not the reply's quantities.
    updateFill(capacity);
}

// Changes only the first row whose stack id matches and returns false when none does; the fill
// count stays as it was.
bool BackpackForm::setStackQuantity(const QString& stackId, const QString& quantity) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->text(StackId) == stackId) {
            row->setText(Quantity, quantity);
            return true;
        }
    }
    return false;
}

void BackpackForm::updateFill(const QString& capacity) {
    // With 12 rows and capacity "40" the label reads "12/40".
    m_fill->setText(QString::number(m_list->topLevelItemCount()) + QLatin1Char('/') + capacity);
}

QTreeWidgetItem* BackpackForm::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The list allows single selection, so the first selected item is the only one.
    return selected.isEmpty() ? nullptr : selected.first();
}

void BackpackForm::rowClicked(QTreeWidgetItem* row) {
    // Hiding first means moving from a 功法 row to any other row removes "使用".
    m_useFrame->hide();
    if (row != nullptr && ItemTypeTable::codeOf(row->text(Type)) == QStringLiteral("11")) {
        m_useFrame->show();
    }
}

void BackpackForm::showSelectedDetail() {
    if (QTreeWidgetItem* row = selectedRow()) {
        ItemDetailRequest::send(m_context, this, toGbk(row->text(ItemId)), row->text(Type),
                                ItemDetailRequest::Source::Backpack);
    }
}

void BackpackForm::useSelected() {
    QTreeWidgetItem* row = selectedRow();
    if (row == nullptr) {
        // "使用" stays up when a reload took the chosen row away.
        showPanel(QStringLiteral("请选择要使用的物品！"), PanelMode::Notice, PanelAction::None, {});
        return;
    }
    // The cooldown runs its five ticks whatever the server answers.
    m_useCooldown->start(COOLDOWN_TICK_MS);
    m_use->setEnabled(false);
    // The button text doubles as the countdown that tickUseCooldown reads.
    m_use->setText(QString::number(USE_COOLDOWN_TICKS));

    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(row->text(ItemId)));
    fields.add(toGbk(row->text(StackId)));
    fields.add(toGbk(ItemTypeTable::codeOf(row->text(Type))));
    requestInBackground(m_context, this, "39", fields.build(), [] { ui::promptNetworkFailure(); });
}

void BackpackForm::tickUseCooldown() {
    // The remaining count is read back from the button text. "5" becomes 4, and so on; at "1" the
    // result is 0, so the fifth tick stops the timer and restores "使用".
    const int left = toInt(m_use->text().toStdString()) - 1;
    if (left > 0) {
        m_use->setText(QString::number(left));
        return;
    }
    m_useCooldown->stop();
    m_use->setText(USE_CAPTION);
    m_use->setEnabled(true);
}

void BackpackForm::onUseReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    if (text.empty()) {
        return;
    }
    static const std::pair<int, QString> REFUSALS[] = {
        {-2, QStringLiteral("请求数据错误！")},           {-3, QStringLiteral("背包物品不足！")},
        {-4, QStringLiteral("复刻功法已损坏！")},         {-5, QStringLiteral("您的功法槽位已满！")},
        {-6, QStringLiteral("您的功法槽没有空位可用！")}, {-7, QStringLiteral("复刻失败！")},
    };
    // Codes not in the table, -1 among them, are ignored without a prompt.
    const int result = toInt(text);
    if (result == 1) {
        // A scroll was learnt: an open techniques form shows the new technique.
        refresh();
        // qobject_cast gives null when no window is registered under that name, so nothing is
        // reloaded then.
        if (auto* techniques = qobject_cast<TechniquesForm*>(m_context.windows.window(TechniquesForm::NAME))) {
            techniques->reloadList();
        }
        return;
    }
    for (const auto& [code, message] : REFUSALS) {
        if (code == result) {
            prompt(message);
            return;
        }
    }
}

void BackpackForm::destroySelected() {
    QTreeWidgetItem* row = selectedRow();
    if (row == nullptr) {
        showPanel(QStringLiteral("请选择要销毁的物品组！"), PanelMode::Notice, PanelAction::None, {});
        return;
    }
    // The request is built now from the row chosen now, so changing the selection while the panel
    // is up does not change what gets destroyed.
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(toGbk(row->text(StackId)));
    showPanel(QStringLiteral("您确定要摧毁【") + row->text(Name) +
                  QStringLiteral("】吗？\r\n注意！该操作不可逆！\r\n一旦确定后，将销毁一整组物品！"),
              PanelMode::Confirm, PanelAction::Destroy, fields.build());
}

void BackpackForm::showPanel(const QString& text, PanelMode mode, PanelAction action, const ByteSet& requestData) {
    m_panelText->setText(text);
    // In Confirm mode both buttons show. A notice hides "确定" and relabels the cancel button "确定",
    // so a single button dismisses it.
    if (mode == PanelMode::Confirm) {
        m_panelConfirm->setText(QStringLiteral("确定"));
        m_panelConfirm->show();
        m_panelCancel->setText(QStringLiteral("取消"));
    } else {
        m_panelConfirm->hide();
        m_panelCancel->setText(QStringLiteral("确定"));
    }
    // Notices pass PanelAction::None, which makes confirmPanel ignore the panel and keeps a
    // finished destroy from being sent again.
    m_pendingAction = action;
    m_pendingData = requestData;
    // Placed before it is shown, so the first appearance already matches the list's current
    // geometry.
    placePanel();
    m_panel->show();
    m_panel->raise();
    // The keyboard and screen readers go to the panel's answer, which carries its text.
    QPushButton* answer = mode == PanelMode::Confirm ? m_panelConfirm : m_panelCancel;
    answer->setAccessibleDescription(text);
    answer->setFocus();
}

void BackpackForm::confirmPanel() {
    // Only a pending destruction sends anything; every other panel is closed by its cancel button.
    if (m_pendingAction != PanelAction::Destroy) {
        return;
    }
    // The panel stays up until the result replaces it; a second click sends again and the
    // server decides.
    QPointer<BackpackForm> self(this);
    requestInBackground(m_context, this, "63", m_pendingData,
                        [self] { self->showPanel(ui::NETWORK_FAILURE, PanelMode::Notice, PanelAction::None, {}); });
}

void BackpackForm::onDestroyReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // An empty reply counts as -1 and shows the error notice; unknown codes leave the panel
    // unchanged.
    const int result = text.empty() ? -1 : toInt(text);
    switch (result) {
    case -1:
        showPanel(QStringLiteral("销毁物品出错！"), PanelMode::Notice, PanelAction::None, {});
        break;
    case -2:
        showPanel(QStringLiteral("销毁物品失败！"), PanelMode::Notice, PanelAction::None, {});
        break;
    case 1:
        showPanel(QStringLiteral("物品销毁成功！"), PanelMode::Notice, PanelAction::None, {});
        // The success notice replaces the confirmation, and the list reloads so the destroyed
        // stack disappears.
        refresh();
        break;
    default:
        break;
    }
}

bool BackpackForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is handled here and still passed on, so the list keeps processing its own resizes
    // and moves.
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

void BackpackForm::placePanel() {
    const QRect list = m_list->geometry();
    // For a list 300 high at y 10, the panel is 170 high at y 10+(300−170)/2 = 75, with 24 pixels
    // of margin each side and its width clamped at 0.
    const int height = std::min(BACKPACK_PANEL_HEIGHT, list.height());
    m_panel->setGeometry(list.x() + PANEL_MARGIN, list.y() + (list.height() - height) / 2,
                         std::max(0, list.width() - 2 * PANEL_MARGIN), height);
}

} // namespace qp
