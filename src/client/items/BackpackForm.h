#pragma once

#include "items/BackpackReply.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qp {

class ClientContext;

// "背包": the stacks the character carries ("15"), how full the backpack is, using a technique
// scroll ("39"), destroying a whole stack after a confirmation ("63") and the details of an
// item (right click, "13").
class BackpackForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("背包");

    // The list's columns.
    enum Column { StackId = 0, Name = 1, Quantity = 2, Type = 3, ItemId = 4 };
    // What the confirm button of the panel does.
    enum class PanelAction { None = 0, Destroy = 1 };
    enum class PanelMode { Confirm, Notice };

    // Non-modal, owned by `owner` (the map), centred over the main window; asks for the list.
    // Registers itself under NAME.
    BackpackForm(ClientContext& context, QWidget* owner);
    ~BackpackForm() override;

    // Sends "15" from the background.
    void refresh();

    // Reply "15": the list and the fill label. A malformed reply changes nothing; a backpack
    // the server reports empty clears the list.
    void onListReply(const ByteSet& data);
    // Reply "39": the result of using a technique scroll.
    void onUseReply(const ByteSet& data);
    // Reply "63": the result of destroying a stack, shown in the panel.
    void onDestroyReply(const ByteSet& data);

    // Replaces the rows by `stacks` and sets the fill label to their count and `capacity`.
    void showStacks(const std::vector<BackpackStack>& stacks, const QString& capacity);
    // Sets the quantity of the row of `stackId`; false when no row has it (the caller reloads).
    bool setStackQuantity(const QString& stackId, const QString& quantity);

    // The buttons and the right click, as the player triggers them.
    void useSelected();
    void destroySelected();
    void showSelectedDetail();

    // Puts `text` into the panel and shows it with one button (notice) or two (confirm); the
    // confirm button then carries out `action` with `requestData`.
    void showPanel(const QString& text, PanelMode mode, PanelAction action, const ByteSet& requestData);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* selectedRow() const;
    void rowClicked(QTreeWidgetItem* row);
    void tickUseCooldown();
    void confirmPanel();
    void placePanel();
    void updateFill(const QString& capacity);

    ClientContext& m_context;
    QTreeWidget* m_list;
    QLabel* m_fill;
    QLabel* m_stones;
    QFrame* m_useFrame;
    QPushButton* m_use;
    QFrame* m_panel;
    QLabel* m_panelText;
    QPushButton* m_panelConfirm;
    QPushButton* m_panelCancel;
    QTimer* m_useCooldown;
    PanelAction m_pendingAction = PanelAction::None;
    ByteSet m_pendingData;
};

} // namespace qp
