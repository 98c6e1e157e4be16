#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qp {

class ClientContext;
class ImageLinkPanel;
class MaterialExchange;
class StoryPanel;

// "建筑扩建": an annex of the kind the server accepted, at the player's building. It shows the
// place's picture and material cap ("23") and takes building materials in ("24", "25"), with the
// same exchange as a foundation; "撤回" takes a row back ("71", then "23" refreshes the choices),
// "设置形象" and "背景描述" open the picture links and the story, and "创建" makes the annex
// ("70"): the player then stands in it. "70" and "71" are this game's own requests.
class ExpansionForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("建筑扩建");

    // Non-modal, owned by `owner` (the map), centred over the main window; closes the
    // expansion-type form, registers itself under NAME and asks for the place's materials for
    // the accepted kind.
    ExpansionForm(ClientContext& context, QWidget* owner);
    ~ExpansionForm() override;

    // Replies "23", "24", "25".
    void onPlaceReply(const ByteSet& data);
    void onOwnedReply(const ByteSet& data);
    void onAddReply(const ByteSet& data);

    // Replies "70" and "71".
    void onCreateReply(const ByteSet& data);
    void onWithdrawReply(const ByteSet& data);

    // The buttons, as the player presses them.
    void add();
    void withdraw();
    void create();

private:
    void refresh();

    ClientContext& m_context;
    QLabel* m_picture;
    QLabel* m_cap;
    QLineEdit* m_name;
    MaterialExchange* m_exchange;
    ImageLinkPanel* m_links;
    StoryPanel* m_story;
};

} // namespace qp
