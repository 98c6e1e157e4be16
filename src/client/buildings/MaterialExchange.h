#pragma once

#include "buildings/FoundationRequest.h"
#include "buildings/MaterialReply.h"
#include "text/ByteSet.h"

#include <QGroupBox>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qp {

class ClientContext;

// The materials group that foundations and annexes share: the materials the server holds for
// them, the player's building materials to choose from, how many of the chosen one the player
// owns, and the quantity to pour in. The forms decide when "添加" may send and what the place
// reply means; the group sends the owned-count and add requests and keeps the rows.
class MaterialExchange : public QGroupBox {
    Q_OBJECT
public:
    enum Column { MaterialId = 0, Name = 1, Quantity = 2, StackId = 3 };

    // What differs between the forms: captions, column widths, the request codes of the owned
    // count and of an addition, and whether a right click on a row shows the item's details.
    struct Setup {
        QString nameColumn;
        int nameWidth = 0;
        int quantityWidth = 0;
        QString materialCaption;
        QString ownedCaption;
        ByteView ownedCode;
        ByteView addCode;
        bool detailsOnRightClick = false;
    };

    MaterialExchange(ClientContext& context, const Setup& setup, QWidget* parent);

    // Replaces the offered materials; none is chosen afterwards.
    void offer(const std::vector<MaterialChoice>& choices);
    // The stack of the chosen material, or nothing.
    std::optional<int32_t> chosenStack() const;

    // The quantity box read as a number, and the sum of the "数量" column.
    int quantity() const;
    int total() const;
    // Sets the cap label `cap` ("held/cap") to the total taken in; the cap, or -1 when the
    // label holds none (then it is left as it is).
    int showTotal(QLabel* cap) const;
    int rowCount() const;
    std::vector<FoundationMaterial> rows() const;
    QTreeWidgetItem* selectedRow() const;
    // Deletes the row of that material; false when there is none.
    bool removeRow(const QString& materialId);

    // The owned count: "0" with the range 0..0; or the count with the range 0..count.
    void clearOwned();
    void showOwned(const QString& owned);
    void resetQuantity();

    // Sends the chosen stack and the quantity box text with the add code.
    void sendAdd();

    // The add reply both forms share: -1 nothing, -2 and -3 a message; four fields are taken
    // in (the row gains the quantity, the owned count loses it, the box goes back to 0) and
    // returned. Anything else changes nothing.
    std::optional<AddedMaterial> onAddReply(const ByteSet& data);

    // The withdrawal both forms share: "撤回" reads "撤回中" and waits until the answer (or a
    // failed send, which tells the player); `data` is the form's own request for `code`.
    void sendWithdraw(ByteView code, ByteSet data);
    // The answer: the button comes back; -1 changes nothing, -2 says the backpack is full. True
    // when a row went, and the form then asks again for its choices and cap.
    bool onWithdrawReply(const ByteSet& data);

    // Its controls in the order Tab visits them: the list, the material, the quantity, "添加"
    // and the withdrawal.
    QList<QWidget*> tabChain() const;
    QPushButton* addButton() const { return m_add; }
    QPushButton* withdrawButton() const { return m_withdraw; }

private:
    void choose(int index);
    void restoreWithdraw();
    void takeIn(const AddedMaterial& added);
    void showSelectedDetail();

    ClientContext& m_context;
    Setup m_setup;
    QTreeWidget* m_list;
    QComboBox* m_choices;
    QSpinBox* m_quantity;
    QLabel* m_owned;
    QPushButton* m_add;
    QPushButton* m_withdraw;
};

} // namespace qp
