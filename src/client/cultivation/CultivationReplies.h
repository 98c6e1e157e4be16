#pragma once

#include "cultivation/TechniqueCache.h"
#include "text/ByteSet.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// The replies of the technique and great-dao windows, read apart from the widgets. Every parser
// takes the reply's data text (GBK) and returns what the window shows; malformed entries are
// left out, as the windows skip them without a message.
namespace qp::cultivation {

// An insight the player may fuse: its identifier (the list's item data) and name.
struct Insight {
    int id = 0;
    QString name;
};

// Entries "id|￥|name" separated by "|*|"; an entry of another number of pieces is skipped.
std::vector<Insight> parseInsights(ByteView list);

// "28": the filled technique slots in order (slot number 1..10 and its entry), or nothing when
// the body is empty or says the player has no technique (-1, -2): then the slots stay empty
// and the equipped list is not asked for.
std::optional<std::vector<std::pair<int, TechniqueEntry>>> parseTechniqueList(ByteView body);

// "30": the equipped techniques as (equip slot 1..5, technique slot text).
std::vector<std::pair<int, QString>> parseEquippedList(ByteView body);

// "29": the technique slots that can be equipped, or nothing for the single value -1.
std::optional<std::vector<int>> parseEquippable(ByteView body);

// "31": technique n put into equip slot k, or the refusal.
struct EquipResult {
    enum class Kind { Equipped, Occupied, Failed };
    Kind kind = Kind::Failed;
    int techniqueSlot = 0;
    int equipSlot = 0;
};
EquipResult parseEquipResult(ByteView body);

// "26": the creation parameters of a technique.
struct TechniqueOffer {
    enum class Kind {
        Error,       // empty, -1, or status 1 without exactly seven fields: "请求错误！", close
        RealmTooLow, // -2: field 2 names the realm required
        NoInsight,   // -3
        Ignored,     // any other status: the window stays open and empty
        Ready,       // status 1 with seven fields
    };
    Kind kind = Kind::Error;
    QString realm;
    std::vector<Insight> insights;
    QString cultivationCost; // field 3
    QString insightsNeeded;  // field 4
    QString total;           // field 5
    QString outcome;         // field 6
    QString step;            // field 7
};
TechniqueOffer parseTechniqueOffer(ByteView body);

// "32" and "49": what the improvement window shows.
struct ImproveInfo {
    enum class Kind { Empty, Refused, Shown, Ignored };
    Kind kind = Kind::Ignored;
    int mode = 0;
    QString total;
    QString current;
};
ImproveInfo parseImproveInfo(ByteView body);

// "35" and "52": the breakthrough offer, five fields, or a single integer.
struct BreakthroughOffer {
    enum class Kind {
        Single,  // one field: `value` (an empty body reads as -1)
        Offered, // five fields with at least one insight entry
        Ignored, // five fields whose insight field is empty, or another shape
    };
    Kind kind = Kind::Ignored;
    int value = 0;
    std::vector<Insight> insights;
    QString most;
    QString total;
    QString step;
    QString outcome;
};
BreakthroughOffer parseBreakthroughOffer(ByteView body);

// "43": the great-dao grid. Rows of another number of pieces than four stay blank (nullopt).
struct GreatDaoRow {
    QString link;
    QString name;
    QString level;
    QString id;
};
struct GreatDaoList {
    bool ok = false; // false: "请求错误！" and the grid stays as it was
    QString count;
    std::vector<std::optional<GreatDaoRow>> rows;
};
GreatDaoList parseGreatDaoList(ByteView body);

// "44": the creation parameters of a great dao; nothing for an empty body, -1 or another
// number of fields than six.
struct GreatDaoOffer {
    std::vector<Insight> insights;
    QString cultivationCost;
    QString insightCost;
    QString outcome;
    QString total;
    QString step;
};
std::optional<GreatDaoOffer> parseGreatDaoOffer(ByteView body);

// A result table: the text for each listed value; `empty` is the text for an empty body (none:
// an empty body shows nothing). Values the table does not list show nothing.
struct ResultTable {
    std::optional<QString> empty;
    std::vector<std::pair<int, QString>> values;
};
std::optional<QString> messageFor(const ResultTable& table, ByteView body);

// The integer value of a reply or text, by the number rule.
int valueOf(ByteView body);
int valueOf(const QString& text);

} // namespace qp::cultivation
