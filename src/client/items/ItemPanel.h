#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace qp {

class ClientContext;
class ItemDetail;

// "物品面板": one item as the server describes it (reply "13"): picture, name, type, grade and
// creator when given, its attributes split into positive (left) and negative (right) values,
// and its description. Clicking an attribute asks for its explanation ("14"), shown in an
// overlay. A pop-up: it closes when the player clicks anywhere else or presses Esc.
class ItemPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("物品面板");

    // Opens at the mouse position, owned by `owner` (the map), and shows the detail text waiting
    // in SessionState::pendingItemDetail once (it takes it). Registers itself under NAME.
    ItemPanel(ClientContext& context, QWidget* owner);
    ~ItemPanel() override;

    // Reply "14": the explanation of the attribute clicked.
    void onExplanationReply(const ByteSet& data);

    // The attribute row chosen in either list: asks for its explanation.
    void explainAttribute(QTreeWidgetItem* row);

private:
    QTreeWidget* attributeList(int valueWidth);
    void showDetail(const ItemDetail& detail);

    ClientContext& m_context;
    QLabel* m_picture;
    QLabel* m_name;
    QLabel* m_type;
    QLabel* m_gradeCaption;
    QLabel* m_grade;
    QLabel* m_creatorCaption;
    QLabel* m_creator;
    QTreeWidget* m_positive;
    QTreeWidget* m_negative;
    QPlainTextEdit* m_description;
    QFrame* m_overlay;
    QPlainTextEdit* m_explanation;
};

} // namespace qp
