#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qp {

class ClientContext;
class ImageLinkPanel;
class MaterialExchange;
class StoryPanel;

// "创建地基": a new building at the player's place. The player pours building materials in one
// request at a time ("17" to "20"; the server holds them), names the building, chooses who may
// enter, gives it pictures and a story and creates it ("21"); the player then stands in it.
// Closing with materials in the list asks first.
class FoundationForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("创建地基");

    // The replies of the material exchange, in the order of their codes "17" to "20".
    enum MaterialReplyKind { PlaceReply = 1, OwnedReply = 2, AddReply = 3, WithdrawReply = 4 };

    // The form of the map's "建造": the open one is brought to the front, otherwise a new one
    // opens, owned by `owner` (the map).
    static FoundationForm* open(ClientContext& context, QWidget* owner);

    // Non-modal, centred over the main window; registers itself under NAME and asks for the
    // place's materials.
    FoundationForm(ClientContext& context, QWidget* owner);
    ~FoundationForm() override;

    // Sends "17" from the background.
    void refresh();

    // Replies "17" to "20" (kind 1 to 4) and "21".
    void onMaterialReply(int kind, const ByteSet& data);
    void onCreateReply(const ByteSet& data);

    // The buttons, as the player presses them.
    void add();
    void withdraw();
    void create();

    // Closes without asking (the client's own closes).
    void closeNow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onPlaceReply(const ByteSet& data);
    void onOwnedReply(const ByteSet& data);
    void onAddReply(const ByteSet& data);
    void onWithdrawReply(const ByteSet& data);
    void showPicture(const ByteSet& link);
    void buildLeavePrompt();

    ClientContext& m_context;
    QLabel* m_picture;
    QLineEdit* m_name;
    QComboBox* m_restriction;
    QLabel* m_cap;
    MaterialExchange* m_exchange;
    ImageLinkPanel* m_links;
    StoryPanel* m_story;
    QFrame* m_leave;
    bool m_closeNow = false;
};

} // namespace qp
