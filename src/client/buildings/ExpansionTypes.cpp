/*
 * Holds the fixed list of annex kinds shown to the player and turns a chosen entry back into its
 * numeric code.
 */
#include "buildings/ExpansionTypes.h"

#include "platform/Gbk.h"
#include "text/Number.h"

namespace qp {

const QStringList& ExpansionTypes::entries() {
    // A function-local static is built once, on the first call, and every caller gets a reference
    // to the same list.
    static const QStringList list{
        QStringLiteral("1、买卖"),     QStringLiteral("2、拍卖"),    QStringLiteral("3、石像"),
        QStringLiteral("4、遗迹关卡"), QStringLiteral("5、榜单"),    QStringLiteral("6、石壁"),
        QStringLiteral("7、藏经阁"),   QStringLiteral("8、神兵阁"),  QStringLiteral("9、万宝楼"),
        QStringLiteral("10、势力"),    QStringLiteral("11、家族"),   QStringLiteral("12、帝国"),
        QStringLiteral("13、记录"),    QStringLiteral("14、炼丹房"), QStringLiteral("15、炼器台"),
        QStringLiteral("16、房屋"),    QStringLiteral("17、药田"),   QStringLiteral("18、木林"),
        QStringLiteral("19、矿洞"),    QStringLiteral("20、阵台"),
    };
    return list;
}

int32_t ExpansionTypes::codeOf(const QString& entry) {
    // The entry is converted to GBK and its leading number is parsed; "7、藏经阁" gives 7.
    return toInt(toGbk(entry));
}

} // namespace qp
