/*
 * Reads a character record reply into a field list and prepares the widgets that show it: a
 * three-column list, the body-image label and an empty equipment grid. parse refuses a reply whose
 * text before the first NUL reads as -1, or that does not split into exactly FIELDS fields.
 * fillRows walks RECORD_ROWS so that each row shows the reply field it names. hasNoBodyImage tells
 * the caller to show the built-in picture instead of downloading one. The prepare functions only
 * configure widgets and do not depend on any reply.
 */
#include "character/CharacterRecord.h"

#include "platform/Gbk.h"
#include "protocol/Separators.h"
#include "text/Number.h"

#include "character/BodyPicture.h"
#include "ui/Accessible.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

namespace qp::CharacterRecord {
namespace {

// The rows in display order with the reply field each shows; 0 is the player id, which the
// reply does not carry. Age (9) is shown before lifespan (8).
struct RecordRow {
    // The row's caption, stored as UTF-8 and converted with QString::fromUtf8 in fillRows.
    const char* name;
    int field;
};
// Twenty-four rows covering fields 0 to 23, so the body-image link in field 24 never appears as a
// row.
constexpr RecordRow RECORD_ROWS[] = {
    {"ID", 0},       {"名称", 1},     {"境界", 2},  {"身份", 3},  {"称号", 4},  {"势力", 5},
    {"势力职位", 6}, {"轮回次数", 7}, {"年龄", 9},  {"寿元", 8},  {"种族", 10}, {"性别", 11},
    {"父亲", 12},    {"母亲", 13},    {"师尊", 14}, {"道侣", 15}, {"体质", 16}, {"悟性", 17},
    {"心境", 18},    {"神识", 19},    {"身法", 20}, {"灵魂", 21}, {"气运", 22}, {"罪恶值", 23},
};

} // namespace

std::optional<FieldList> parse(const ByteSet& data) {
    // Checked before splitting, so a reply of "-1" returns nothing even though it is a single
    // field.
    if (toInt(untilNul(data)) == -1) {
        return std::nullopt;
    }
    FieldList fields(separators::FIELD_SEPARATOR);
    // Any count other than 24 is refused, so the fields 1 to 24 that fillRows and hasNoBodyImage
    // read come from a complete record.
    if (fields.parse(data) != FIELDS) {
        return std::nullopt;
    }
    return fields;
}

void fillRows(QTreeWidget* list, const FieldList& record, const QString& id) {
    // Clears first, so a second reply replaces the rows instead of adding 24 more.
    list->clear();
    for (const RecordRow& row : RECORD_ROWS) {
        auto* item = new QTreeWidgetItem(list);
        // The hidden column 0 keeps the field number, not the row's position; "年龄" therefore
        // carries 9 in the ninth row.
        item->setText(0, QString::number(row.field));
        item->setText(1, QString::fromUtf8(row.name));
        // Field 0 is not in the reply, so the caller's id fills the "ID" row; every other value is
        // decoded from GBK.
        item->setText(2, row.field == 0 ? id : fromGbk(record.text(row.field)));
    }
}

bool hasNoBodyImage(const FieldList& record) {
    const ByteSet link = record.text(BODY_IMAGE_FIELD);
    return link.empty() || link == "0";
}

void prepareRecordList(QTreeWidget* list) {
    list->setColumnCount(3);
    list->setHeaderLabels({QString(), QStringLiteral("名称"), QStringLiteral("当前值")});
    list->setColumnHidden(0, true);
    list->setColumnWidth(1, 126);
    list->setColumnWidth(2, 200);
    list->setRootIsDecorated(false);
    // 126 + 200 + 24 = 350 px: the two visible columns plus 24 px of margin.
    list->setFixedWidth(126 + 200 + 24);
    ui::describe(list, QStringLiteral("人物信息"), QStringLiteral("每行一项：名称与当前值"));
}

void prepareBodyPicture(QLabel* picture) {
    picture->setObjectName(QStringLiteral("bodyPicture"));
    picture->setFixedSize(BodyPicture::WIDTH, BodyPicture::HEIGHT);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFrameShape(QFrame::StyledPanel);
    ui::describe(picture, QStringLiteral("身体形象"), QStringLiteral("人物的身体形象图"));
}

QTableWidget* newEquipmentGrid(QWidget* parent) {
    // Six rows by two columns, left empty; nothing in this file fills them.
    auto* equipment = new QTableWidget(6, 2, parent);
    equipment->setObjectName(QStringLiteral("equipmentGrid"));
    equipment->setHorizontalHeaderLabels({QStringLiteral("法宝"), QStringLiteral("品阶")});
    equipment->verticalHeader()->hide();
    equipment->setEditTriggers(QAbstractItemView::NoEditTriggers);
    equipment->setFixedWidth(220);
    equipment->horizontalHeader()->setStretchLastSection(true);
    ui::describe(equipment, QStringLiteral("装备栏"), QStringLiteral("佩带的法宝及其品阶"));
    return equipment;
}

} // namespace qp::CharacterRecord
