#include "items/ItemTypeTable.h"

#include <array>

namespace qp {
namespace {

struct Row {
    const char* code;
    const char* name;
};

constexpr std::array<Row, 12> ROWS{{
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

QString ItemTypeTable::nameOf(const QString& code) {
    // The names as strings once, shared by every copy handed out (lists name every row).
    static const std::array<QString, ROWS.size()> NAMES = [] {
        std::array<QString, ROWS.size()> names;
        for (std::size_t i = 0; i < ROWS.size(); ++i) {
            names[i] = QString::fromUtf8(ROWS[i].name);
        }
        return names;
    }();
    for (std::size_t i = 0; i < ROWS.size(); ++i) {
        if (code == QLatin1String(ROWS[i].code)) {
            return NAMES[i];
        }
    }
    return QStringLiteral("其他");
}

QString ItemTypeTable::codeOf(const QString& name) {
    for (const Row& row : ROWS) {
        if (name == QString::fromUtf8(row.name)) {
            return QString::fromLatin1(row.code);
        }
    }
    return QStringLiteral("0");
}

} // namespace qp
