#pragma once

#include "app/ConnectionMonitor.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

namespace qp {

class ClientContext;

// "信息栏", the game panel under the attribute panel: rows of world information; the row with
// the key "1" reads the era and year that the keep-alive reply brings, the row with the key "0"
// the state of the line to the server (also told to screen readers when it changes).
class InfoBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("信息栏");

    // Translucent, registered under NAME.
    InfoBar(ClientContext& context, QWidget* mainWindow);
    ~InfoBar() override;

    // Reply "08": era|year. Exactly two fields set the row "第<era>纪元 <year> 年" and ask the
    // attribute panel to refresh; anything else changes nothing.
    void onEraReply(const ByteSet& data);

    // The row of the line to the server.
    void showConnection(ConnectionMonitor::State state, int retrySeconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The row with `key`, made at `position` when there is none.
    QTreeWidgetItem* row(const QString& key, int position);

    ClientContext& m_context;
    QFrame* m_frame;
    QTreeWidget* m_list;
};

} // namespace qp
