/*
 * Builds the techniques window: a column of equip slots and a five-row grid of technique slots.
 * Each slot is a SlotView whose first button's caption decides what a press does. Slot arrays are
 * indexed by slot number, so index 0 stays unused. reloadList resets the technique slots and sends
 * "28". onListReply fills the cache and the slots, fetches icons and then calls reloadEquipped,
 * which resets the equip slots and sends "30"; on load, the equipped list is therefore asked for
 * only once the names are cached. Each press first records its slot in the shared TechniqueCache,
 * which the child forms read.
 */
#include "cultivation/TechniquesForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "cultivation/CultivationReplies.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniqueImproveForm.h"
#include "items/ItemDetailRequest.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "ui/Dialogs.h"
#include "ui/ImageLink.h"
#include "ui/Keys.h"
#include "ui/Placement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {
namespace {

using ui::prompt;

// The captions double as state: the press handlers compare a slot's first button text against
// CREATE, JOIN and VIEW to choose an action.
const QString EMPTY_TECHNIQUE = QStringLiteral("空位");
const QString EMPTY_EQUIP = QStringLiteral("待装配");
const QString CREATE = QStringLiteral("创建");
const QString JOIN = QStringLiteral("加入");
const QString VIEW = QStringLiteral("查看");

// Maps slot numbers to array indices unchanged, so slot 1 is index 1.
std::size_t at(int slot) {
    return static_cast<std::size_t>(slot);
}

// token "|" slot "|"
ByteSet tokenAndSlot(ClientContext& context, const QString& slot) {
    FieldList fields(separators::BAR_SEPARATOR);
    fields.add(context.session.sessionTokenText());
    fields.add(toGbk(slot));
    return fields.build();
}

} // namespace

TechniquesForm::TechniquesForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setFixedSize(808, 525);

    auto* equipBox = new QGroupBox(QStringLiteral("已装备"), this);
    auto* equipColumn = new QVBoxLayout(equipBox);
    equipColumn->setContentsMargins(4, 4, 4, 4);
    equipColumn->setSpacing(4);
    for (int k = 1; k <= TechniqueCache::EQUIP_SLOTS; ++k) {
        SlotView& view = m_equipSlots[at(k)];
        view = SlotView::make(equipBox, QStringLiteral("equip"), k, {JOIN, QStringLiteral("卸下")});
        // The "卸下" button starts hidden, so a new equip slot offers only "加入".
        view.second->hide();
        equipColumn->addWidget(view.frame);
        // Each lambda captures its own k, so every button reports the slot it belongs to.
        connect(view.first, &QPushButton::clicked, this, [this, k] { equipFirstPressed(k); });
        connect(view.second, &QPushButton::clicked, this, [this, k] { unequipPressed(k); });
    }

    auto* techniqueBox = new QGroupBox(QStringLiteral("功法槽"), this);
    auto* grid = new QGridLayout(techniqueBox);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    for (int n = 1; n <= TechniqueCache::SLOTS; ++n) {
        SlotView& view = m_techniqueSlots[at(n)];
        view = SlotView::make(techniqueBox, QStringLiteral("technique"), n,
                              {CREATE, QStringLiteral("刻印"), QStringLiteral("更多")});
        // Rows are (n-1)%5 and columns (n-1)/5, so slots 1–5 fill the first column downwards; slot
        // 7 lands in row 1, column 1.
        grid->addWidget(view.frame, (n - 1) % 5, (n - 1) / 5);
        connect(view.first, &QPushButton::clicked, this, [this, n] { techniqueFirstPressed(n); });
        connect(view.second, &QPushButton::clicked, this, [this, n] { engravePressed(n); });
        connect(view.third, &QPushButton::clicked, this, [this, n] { morePressed(n); });
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(equipBox);
    layout->addWidget(techniqueBox, 1);

    ui::closeOnEscape(*this);
    m_context.windows.add(NAME, this);
    // The window is centred over the main window even though `owner` owns it.
    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    reloadList();
}

TechniquesForm::~TechniquesForm() {
    m_context.windows.remove(NAME, this);
}

TechniqueCache& TechniquesForm::cache() const {
    return m_context.session.techniqueCache;
}

void TechniquesForm::reloadList() {
    for (int n = 1; n <= TechniqueCache::SLOTS; ++n) {
        // Bumping the counter makes any icon still on its way for this slot be dropped when it
        // arrives.
        ++m_iconRequests[at(n)];
        m_techniqueSlots[at(n)].showEmpty(EMPTY_TECHNIQUE, CREATE);
    }
    requestInBackground(m_context, this, "28", m_context.session.sessionTokenText());
}

void TechniquesForm::reloadEquipped() {
    for (int k = 1; k <= TechniqueCache::EQUIP_SLOTS; ++k) {
        m_equipSlots[at(k)].showEmpty(EMPTY_EQUIP, JOIN);
    }
    requestInBackground(m_context, this, "30", m_context.session.sessionTokenText());
}

QPixmap TechniquesForm::techniquePicture(int slot) const {
    // Keeps out-of-range slots, including 0, away from the arrays; callers get a null pixmap.
    if (slot < 1 || slot > TechniqueCache::SLOTS) {
        return {};
    }
    return m_techniqueSlots[at(slot)].picture->pixmap();
}

void TechniquesForm::showEquipped(int equipSlot, const QString& techniqueSlot) {
    if (equipSlot < 1 || equipSlot > TechniqueCache::EQUIP_SLOTS) {
        return;
    }
    // The cache entry is what "查看", "卸下" and a late icon read to find this equip slot's technique.
    cache().equipped[at(equipSlot)] = {QString::number(equipSlot), techniqueSlot};
    const int n = cultivation::valueOf(techniqueSlot);
    const SlotView& view = m_equipSlots[at(equipSlot)];
    showEquippedPicture(equipSlot, n);
    // Without a cached entry for n, the shown name is whatever nameOf gives.
    view.showFilled(cache().nameOf(n));
}

void TechniquesForm::showEquippedPicture(int equipSlot, int techniqueSlot) {
    QLabel* picture = m_equipSlots[at(equipSlot)].picture;
    const QPixmap copy = techniquePicture(techniqueSlot);
    if (copy.isNull()) {
        picture->clear();
    } else {
        picture->setPixmap(copy);
    }
}

void TechniquesForm::fetchIcon(int slot, const QString& link) {
    // Both an empty link and "0" mean the slot has no icon, so no fetch starts.
    if (link.isEmpty() || link == QStringLiteral("0")) {
        return; // no link, no picture
    }
    // The counter's value now is captured. If a reset bumps it from 3 to 4 before the bytes
    // arrive, the callback sees 4 != 3 and drops them.
    const int request = m_iconRequests[at(slot)];
    ui::ImageLink::fetchAsync(this, link, [this, slot, request](const QByteArray& bytes) {
        if (m_iconRequests[at(slot)] != request) {
            return;
        }
        ui::ImageLink::show(m_techniqueSlots[at(slot)].picture, bytes);
        // The equipped list usually comes back before the icons: an equip slot that shows this
        // technique takes its icon now.
        for (int k = 1; k <= TechniqueCache::EQUIP_SLOTS; ++k) {
            // Only slots whose first button reads VIEW count. reloadEquipped does not clear
            // cache().equipped, so an emptied slot may still name this technique.
            if (m_equipSlots[at(k)].first->text() == VIEW &&
                cultivation::valueOf(cache().equipped[at(k)].techniqueSlot) == slot) {
                showEquippedPicture(k, slot);
            }
        }
    });
}

void TechniquesForm::onListReply(const ByteSet& data) {
    const auto entries = cultivation::parseTechniqueList(data);
    if (!entries) {
        return;
    }
    TechniqueCache& techniques = cache();
    // Filling with empty entries first drops techniques the new list no longer holds.
    techniques.techniques.fill(TechniqueEntry{});
    techniques.hasList = true;
    for (const auto& [n, entry] : *entries) {
        techniques.techniques[at(n)] = entry;
        techniques.iconLinks[at(n)] = entry.iconLink;
        // Bumped again just before the fetch, so a fetch started by an earlier list for this slot
        // is ignored.
        ++m_iconRequests[at(n)];
        m_techniqueSlots[at(n)].picture->clear();
        m_techniqueSlots[at(n)].showFilled(entry.name);
        fetchIcon(n, entry.iconLink);
    }
    // Asked for after the technique names are cached, so showEquipped can name each equipped
    // technique.
    reloadEquipped();
}

void TechniquesForm::onEquippedReply(const ByteSet& data) {
    // showEquipped ignores equip slots outside 1..EQUIP_SLOTS.
    for (const auto& [k, n] : cultivation::parseEquippedList(data)) {
        showEquipped(k, n);
    }
}

void TechniquesForm::onEngraveReply(const ByteSet& data) {
    static const cultivation::ResultTable RESULTS{QStringLiteral("请求错误！"),
                                                  {{-1, QStringLiteral("请求错误！")},
                                                   {-2, QStringLiteral("功法缺失！刻印失败！")},
                                                   {-3, QStringLiteral("该功法非您自创！//您无法进行刻印！")},
                                                   {-4, QStringLiteral("刻印失败了！")},
                                                   {-5, QStringLiteral("您的修为不足以消耗本次刻印！")},
                                                   {1, QStringLiteral("恭喜！功法已刻印成功！")}}};
    if (const auto message = cultivation::messageFor(RESULTS, data)) {
        prompt(*message);
    }
}

void TechniquesForm::onUnequipReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    // An empty reply shows nothing; codes other than -1, -2 and 1 are ignored too.
    if (text.empty()) {
        return;
    }
    switch (cultivation::valueOf(text)) {
    case -1:
        prompt(QStringLiteral("请求错误！"));
        break;
    case -2:
        prompt(QStringLiteral("卸下失败！"));
        break;
    case 1:
        // Only success reloads the equip column; the slot keeps its caption until the new list
        // arrives.
        reloadEquipped();
        prompt(QStringLiteral("已将功法卸下成功！"));
        break;
    default:
        break;
    }
}

void TechniquesForm::equipFirstPressed(int equipSlot) {
    // TechniqueEquipForm::confirm sends this text as the target equip slot.
    cache().selectedEquipSlot = QString::number(equipSlot);
    const SlotView& view = m_equipSlots[at(equipSlot)];
    if (view.first->text() == JOIN) {
        (new TechniqueEquipForm(m_context, this))->show();
    } else if (view.first->text() == VIEW) {
        // The detail request names the technique slot cached for this equip slot, not the equip
        // slot.
        const QString slot = cache().equipped[at(equipSlot)].techniqueSlot;
        requestInBackground(m_context, this, "13",
                            ItemDetailRequest::forOwned(m_context.session.sessionTokenText(), toGbk(slot),
                                                        ItemDetailRequest::Source::Technique));
    }
}

void TechniquesForm::unequipPressed(int equipSlot) {
    cache().selectedEquipSlot = QString::number(equipSlot);
    // The unequip request also names the technique slot held in the cache rather than the equip
    // slot.
    requestInBackground(m_context, this, "42", tokenAndSlot(m_context, cache().equipped[at(equipSlot)].techniqueSlot));
}

void TechniquesForm::techniqueFirstPressed(int slot) {
    // TechniqueImproveForm::refresh copies this value into improveSlot, so it must be set before
    // either child form is built.
    cache().selectedTechniqueSlot = QString::number(slot);
    const SlotView& view = m_techniqueSlots[at(slot)];
    if (view.first->text() == CREATE) {
        (new TechniqueCreateForm(m_context, this))->show();
    } else if (view.first->text() == VIEW) {
        requestInBackground(m_context, this, "13",
                            ItemDetailRequest::forOwned(m_context.session.sessionTokenText(),
                                                        toGbk(QString::number(slot)),
                                                        ItemDetailRequest::Source::Technique));
    }
}

void TechniquesForm::engravePressed(int slot) {
    cache().selectedTechniqueSlot = QString::number(slot);
    // The engraving result comes back through onEngraveReply as a prompt; the list is not
    // reloaded.
    requestInBackground(m_context, this, "38", tokenAndSlot(m_context, QString::number(slot)));
}

void TechniquesForm::morePressed(int slot) {
    // The improvement window is built straight away, its constructor reading the slot just stored.
    cache().selectedTechniqueSlot = QString::number(slot);
    (new TechniqueImproveForm(m_context, this))->show();
}

} // namespace qp
