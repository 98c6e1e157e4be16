/*
 * Maps the twelve item type codes to their display names and back by a linear search of one
 * constant table. nameOf accepts either a QString or raw wire bytes, and names() converts the
 * UTF-8 names to QString only once.
 */
#include "items/ItemTypeTable.h"

#include <array>

namespace qp {
namespace {

struct ItemTypeRow {
    const char* code;
    const char* name;
};

// The name of row i is names()[i], so this order is what ties the cached names to their codes.
constexpr std::array<ItemTypeRow, 12> ITEM_TYPE_ROWS{{
    {"1", "建材"},
    {"2", "矿物"},
    {"3", "药材"},
    {"4", "固阵"},
    {"5", "皮质"},
    {"6", "功悟"},
    {"7", "阵法"},
    {"8", "道悟"},
    {"9", "神悟"},
    {"10", "血脉"},
    {"11", "功法"},
    {"12", "大道"},
}};

} // namespace

namespace {

// The names as strings once, shared by every copy handed out.
const std::array<QString, ITEM_TYPE_ROWS.size()>& names() {
    // The lambda runs only on first use, and C++ makes the initialisation of this local static
    // thread-safe.
    static const std::array<QString, ITEM_TYPE_ROWS.size()> NAMES = [] {
        std::array<QString, ITEM_TYPE_ROWS.size()> all;
        for (std::size_t i = 0; i < ITEM_TYPE_ROWS.size(); ++i) {
            all[i] = QString::fromUtf8(ITEM_TYPE_ROWS[i].name);
        }
        return all;
    }();
    return NAMES;
}

} // namespace

QString ItemTypeTable::nameOf(const QString& code) {
    // Codes are ASCII: a character Latin-1 cannot hold becomes '?', which matches no row.
    const QByteArray latin = code.toLatin1();
    return nameOf(ByteView(latin.constData(), static_cast<std::size_t>(latin.size())));
}

QString ItemTypeTable::nameOf(ByteView code) {
    for (std::size_t i = 0; i < ITEM_TYPE_ROWS.size(); ++i) {
        if (code == ITEM_TYPE_ROWS[i].code) {
            return names()[i];
        }
    }
    return QStringLiteral("其他");
}

QString ItemTypeTable::codeOf(const QString& name) {
    for (const ItemTypeRow& row : ITEM_TYPE_ROWS) {
        // Each row's name is converted anew on every call and compared exactly, and the first
        // match wins.
        if (name == QString::fromUtf8(row.name)) {
            return QString::fromLatin1(row.code);
        }
    }
    return QStringLiteral("0");
}

} // namespace qp
