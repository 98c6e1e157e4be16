#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;
class QTreeWidget;

namespace qp {

class ClientContext;

// "属性面板", the first game panel: avatar, name, life and cultivation bars and the realm.
class AttributePanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("属性面板");
    // The server's cultivation grows while the player is online: the panel asks again this
    // often (ms), so that what it shows is never longer behind.
    static constexpr int REFRESH_INTERVAL = 60000;

    // Translucent; asks for the attributes ("07") now and every REFRESH_INTERVAL. Registers
    // itself under NAME.
    AttributePanel(ClientContext& context, QWidget* mainWindow);
    ~AttributePanel() override;

    // The one way to ask for fresh attributes: request "07" from a worker.
    static void requestRefresh(ClientContext& context);

    // Reply "07": name|&|avatar link|&|max life|&|life|&|max cultivation|&|cultivation|&|realm|&|,
    // or one error code.
    void onAttributesReply(const ByteSet& data);

private:
    void warn(const QString& text);

    ClientContext& m_context;
    QLabel* m_avatar;
    QLabel* m_name;
    QProgressBar* m_lifeBar;
    QLabel* m_life;
    QProgressBar* m_cultivationBar;
    QLabel* m_cultivation;
    QTreeWidget* m_list;
    QTimer* m_refresh;
    QString m_avatarLink;
};

} // namespace qp
