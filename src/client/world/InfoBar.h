#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QFrame;
class QTreeWidget;

namespace qp {

class ClientContext;

// "信息栏", the game panel under the attribute panel: rows of world information; the row with
// the key "1" reads the era and year that the keep-alive reply brings.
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ClientContext& m_context;
    QFrame* m_frame;
    QTreeWidget* m_list;
};

} // namespace qp
