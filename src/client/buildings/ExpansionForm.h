#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qp {

class ClientContext;
class MaterialExchange;

// "建筑扩建": an annex of the kind the server accepted, at the player's building. It shows the
// place's picture and material cap ("23") and takes building materials in ("24", "25"), with the
// same exchange as a foundation. Creating the annex, taking materials back, its pictures and its
// description have no requests yet: their buttons do nothing.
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

    // "添加", as the player presses it.
    void add();

private:
    ClientContext& m_context;
    QLabel* m_picture;
    QLabel* m_cap;
    MaterialExchange* m_exchange;
};

} // namespace qp
