#pragma once

#include "protocol/FieldList.h"
#include "text/ByteSet.h"

#include <QString>
#include <optional>

class QLabel;
class QTableWidget;
class QTreeWidget;
class QWidget;

namespace qp::CharacterRecord {

// A character's full record as replies "60" and "62" carry it: 24 fields joined by "|&|", the
// sex in field 11 and the body-image link in field 24.
constexpr int FIELDS = 24;
constexpr int SEX_FIELD = 11;
constexpr int BODY_IMAGE_FIELD = 24;

// The record, or nothing for -1 and for any other field count.
std::optional<FieldList> parse(const ByteSet& data);

// Refills a list whose columns are (hidden field number, "名称", "当前值") with the record's 24
// rows in display order: "ID" shows `id`, "年龄" field 9 before "寿元" field 8.
void fillRows(QTreeWidget* list, const FieldList& record, const QString& id);

// The controls of a window that shows a record (personal information, a probe's result): the
// list with its columns (hidden field number, "名称" 126 px, "当前值" 200 px), the body-image
// picture and the empty equipment grid ("法宝", "品阶").
void prepareRecordList(QTreeWidget* list);
void prepareBodyPicture(QLabel* picture);
QTableWidget* newEquipmentGrid(QWidget* parent);

// True when the record names no body image ("" or "0"): the built-in picture for its sex shows.
bool hasNoBodyImage(const FieldList& record);

} // namespace qp::CharacterRecord
