#pragma once

#include <QHash>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

namespace qp {

// Where the game panels go over the main window, in screen coordinates: three columns
// (attributes over information, map over chat, nearby players over functions) filling the
// main window, and the resource view over the map.
class PanelLayout {
public:
    static inline const QString ATTRIBUTES = QStringLiteral("属性面板");
    static inline const QString MAP = QStringLiteral("地图");
    static inline const QString NEARBY = QStringLiteral("附近道友");
    static inline const QString CHAT = QStringLiteral("聊天");
    static inline const QString FUNCTIONS = QStringLiteral("功能栏");
    static inline const QString INFORMATION = QStringLiteral("信息栏");
    static inline const QString RESOURCES = QStringLiteral("资源查看");

    // The six game panels in the order they open.
    static QStringList gamePanels();

    // `main` is the main window's left, top, width and height; `resourceView` the resource
    // view's own size, which stays. Only the open panels get a rectangle. Fractions are cut
    // toward zero.
    static QHash<QString, QRect> compute(const QRect& main, const QSet<QString>& open, const QSize& resourceView = {});
};

} // namespace qp
