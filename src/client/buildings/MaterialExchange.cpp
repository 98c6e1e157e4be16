/*
 * Drives the materials group shared by the building forms. offer fills the choice box with names,
 * keeping stack ids as item data. Activating a choice sends the owned-count request, and showOwned
 * then bounds the quantity box by the count. sendAdd sends the chosen stack and quantity, and
 * onAddReply merges the result into the list row keyed by material id while lowering the shown
 * owned count. The list's text cells are the only record of what was taken in: total, rows and
 * removeRow all read them back.
 */
#include "buildings/MaterialExchange.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "items/ItemDetailRequest.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qp {
namespace {

using ui::prompt;

// The constant the owned-count request carries after the stack.
constexpr ByteView OWNED_QUERY = "3";
const QString WITHDRAW_CAPTION = QStringLiteral("撤回");

// A shown text read by the number rule (an empty cell reads 0).
int numberOf(const QString& text) {
    // Goes through GBK so shown text is read by the same number rule as server bytes.
    return toInt(toGbk(text));
}

} // namespace

MaterialExchange::MaterialExchange(ClientContext& context, const Setup& setup, QWidget* parent)
    : QGroupBox(parent), m_context(context), m_setup(setup), m_list(ui::named<QTreeWidget>("materialList", this)),
      m_choices(ui::named<QComboBox>("materialChoice", this)), m_quantity(ui::named<QSpinBox>("quantityBox", this)),
      m_owned(ui::named<QLabel>("ownedLabel", this)),
      m_add(ui::named<QPushButton>("addButton", QStringLiteral("添加"), this)),
      m_withdraw(ui::named<QPushButton>("withdrawButton", WITHDRAW_CAPTION, this)) {
    setObjectName(QStringLiteral("materialsGroup"));

    m_list->setColumnCount(4);
    m_list->setHeaderLabels(
        {QStringLiteral("材料ID"), setup.nameColumn, QStringLiteral("数量"), QStringLiteral("背包ID")});
    // The id columns stay hidden but still hold text, because rows, removeRow and the detail
    // request read them.
    m_list->setColumnHidden(MaterialId, true);
    m_list->setColumnHidden(StackId, true);
    m_list->setColumnWidth(Name, setup.nameWidth);
    m_list->setColumnWidth(Quantity, setup.quantityWidth);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    if (setup.detailsOnRightClick) {
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The click position is dropped; the detail comes from the current selection.
        connect(m_list, &QTreeWidget::customContextMenuRequested, this, &MaterialExchange::showSelectedDetail);
        ui::menuOnShiftF10(*m_list);
    }
    ui::describe(m_list, QStringLiteral("已加入的材料"),
                 setup.detailsOnRightClick ? QStringLiteral("选中材料后按“撤回”取回；菜单键或 Shift+F10 查看详情")
                                           : QStringLiteral("选中材料后按“撤回”取回"));

    m_choices->setMinimumContentsLength(8);
    connect(m_choices, &QComboBox::activated, this, &MaterialExchange::choose);
    // A 0..0 range keeps the quantity at 0 until an owned count arrives.
    m_quantity->setRange(0, 0);
    m_owned->setMinimumWidth(40);

    auto* controls = new QGridLayout;
    controls->addWidget(ui::captionFor(setup.materialCaption, m_choices, this), 0, 0);
    controls->addWidget(m_choices, 0, 1, 1, 3);
    controls->addWidget(m_add, 0, 4);
    controls->addWidget(ui::captionFor(QStringLiteral("数量："), m_quantity, this), 1, 0);
    controls->addWidget(m_quantity, 1, 1);
    controls->addWidget(ui::captionFor(setup.ownedCaption, m_owned, this), 1, 2);
    controls->addWidget(m_owned, 1, 3);
    controls->addWidget(m_withdraw, 1, 4);
    controls->setColumnStretch(1, 1);
    controls->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(controls);
}

QList<QWidget*> MaterialExchange::tabChain() const {
    return {m_list, m_choices, m_quantity, m_add, m_withdraw};
}

void MaterialExchange::offer(const std::vector<MaterialChoice>& choices) {
    // Blocks the box's signals while it is cleared and refilled.
    const QSignalBlocker quiet(m_choices);
    m_choices->clear();
    for (const MaterialChoice& choice : choices) {
        m_choices->addItem(choice.name, choice.stackId);
    }
    // Index -1 leaves nothing chosen, so chosenStack gives nothing and sendAdd returns early until
    // the player picks a material.
    m_choices->setCurrentIndex(-1);
}

std::optional<int32_t> MaterialExchange::chosenStack() const {
    if (m_choices->currentIndex() < 0) {
        return std::nullopt;
    }
    return m_choices->currentData().toInt();
}

int MaterialExchange::quantity() const {
    return m_quantity->value();
}

int MaterialExchange::total() const {
    int sum = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        sum += numberOf(m_list->topLevelItem(i)->text(Quantity));
    }
    return sum;
}

// Example: a label reading "12/50" with a total of 30 becomes "30/50" and returns 50. A label
// reading "50" or "1/2/3" does not split into two parts, so it gives -1.
int MaterialExchange::showTotal(QLabel* cap) const {
    const QStringList parts = cap->text().split(QLatin1Char('/'));
    if (parts.size() != 2) {
        return -1;
    }
    cap->setText(QString::number(total()) + QLatin1Char('/') + parts[1]);
    return toInt(toGbk(parts[1]));
}

int MaterialExchange::rowCount() const {
    return m_list->topLevelItemCount();
}

std::vector<FoundationMaterial> MaterialExchange::rows() const {
    std::vector<FoundationMaterial> shown;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        shown.push_back({row->text(MaterialId), row->text(Quantity)});
    }
    return shown;
}

QTreeWidgetItem* MaterialExchange::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Removes only the first match; takeIn merges additions by id, so there is at most one row per id.
bool MaterialExchange::removeRow(const QString& materialId) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(MaterialId) == materialId) {
            // takeTopLevelItem detaches the row from the list, and delete frees it.
            delete m_list->takeTopLevelItem(i);
            return true;
        }
    }
    return false;
}

void MaterialExchange::clearOwned() {
    m_owned->setText(QStringLiteral("0"));
    m_quantity->setRange(0, 0);
}

void MaterialExchange::showOwned(const QString& owned) {
    // A negative or unreadable count clamps the maximum to 0, while the label still shows the raw
    // text.
    m_quantity->setRange(0, std::max(0, numberOf(owned)));
    m_owned->setText(owned);
}

void MaterialExchange::resetQuantity() {
    m_quantity->setValue(0);
}

// A negative index is ignored. Otherwise the request sends the session token, the activated
// entry's stack id and OWNED_QUERY, and a failed send prompts a network failure.
void MaterialExchange::choose(int index) {
    if (index < 0) {
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(static_cast<int32_t>(m_choices->itemData(index).toInt()));
    fields.add(OWNED_QUERY);
    requestInBackground(m_context, this, m_setup.ownedCode, fields.build(), [] { ui::promptNetworkFailure(); });
}

// Nothing is sent without a chosen material; a quantity of 0 is still sent as it stands.
void MaterialExchange::sendAdd() {
    const std::optional<int32_t> stack = chosenStack();
    if (!stack) {
        return;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    fields.add(m_context.session.sessionTokenText());
    fields.add(*stack);
    fields.add(static_cast<int32_t>(m_quantity->value()));
    requestInBackground(m_context, this, m_setup.addCode, fields.build(), [] { ui::promptNetworkFailure(); });
}

std::optional<AddedMaterial> MaterialExchange::onAddReply(const ByteSet& data) {
    // Cases -1, -2 and -3 are refusals and return before parsing. Any other code falls through to
    // added, which gives nothing unless the payload has exactly four fields.
    switch (MaterialReply::code(data)) {
    case -1:
        return std::nullopt;
    case -2:
        prompt(QStringLiteral("背包内好像少了该物品~！"));
        return std::nullopt;
    case -3:
        prompt(QStringLiteral("提交的数据出错！//请文明游戏不要使用科技或卡BUG哦~！//否则可能导致永久封号呢！"));
        return std::nullopt;
    default:
        break;
    }
    std::optional<AddedMaterial> added = MaterialReply::added(data);
    if (added) {
        takeIn(*added);
    }
    return added;
}

void MaterialExchange::takeIn(const AddedMaterial& added) {
    QTreeWidgetItem* row = nullptr;
    // Looks for an existing row with the same material id and stops at the first match.
    for (int i = 0; i < m_list->topLevelItemCount() && row == nullptr; ++i) {
        if (m_list->topLevelItem(i)->text(MaterialId) == added.materialId) {
            row = m_list->topLevelItem(i);
        }
    }
    if (row == nullptr) {
        row = new QTreeWidgetItem(m_list);
    }
    row->setText(MaterialId, added.materialId);
    row->setText(Name, added.name);
    // Example: a row showing "3" that gains 2 shows "5". A new row's empty cell reads 0, so it
    // shows just the added quantity.
    row->setText(Quantity, QString::number(numberOf(row->text(Quantity)) + added.quantity));
    row->setText(StackId, added.stackId);

    // Example: an owned label of "10" with 4 added becomes "6". A label of "3" with 5 added shows
    // "-2", while the maximum clamps to 0.
    const int remainder = numberOf(m_owned->text()) - added.quantity;
    m_owned->setText(QString::number(remainder));
    m_quantity->setValue(0);
    m_quantity->setMaximum(std::max(0, remainder));
}

void MaterialExchange::showSelectedDetail() {
    if (QTreeWidgetItem* row = selectedRow()) {
        ItemDetailRequest::send(m_context, this, toGbk(row->text(MaterialId)), row->text(Name),
                                ItemDetailRequest::Source::Backpack);
    }
}

void MaterialExchange::sendWithdraw(ByteView code, ByteSet data) {
    m_withdraw->setText(QStringLiteral("撤回中"));
    // Disabled so a second withdrawal cannot be sent while one is pending.
    m_withdraw->setEnabled(false);
    // Only a failed send restores the button here; after an answer, onWithdrawReply restores it.
    requestInBackground(m_context, this, code, std::move(data), [this] {
        restoreWithdraw();
        ui::promptNetworkFailure();
    });
}

void MaterialExchange::restoreWithdraw() {
    m_withdraw->setText(WITHDRAW_CAPTION);
    m_withdraw->setEnabled(true);
}

bool MaterialExchange::onWithdrawReply(const ByteSet& data) {
    // Restored before the code is read, so every answer brings the button back, refusals included.
    restoreWithdraw();
    switch (MaterialReply::code(data)) {
    case -1:
        return false;
    case -2:
        ui::prompt(QStringLiteral("背包空间不足！"));
        return false;
    default:
        break;
    }
    const std::optional<QString> withdrawn = MaterialReply::withdrawn(data);
    // True only when the reply parses and a row with that material id existed.
    return withdrawn && removeRow(*withdrawn);
}

} // namespace qp
