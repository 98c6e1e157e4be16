#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

namespace qp {

class ClientContext;
class TechniquesForm;

// "装备功法：": picks one of the techniques the server says can be equipped ("29") and puts it
// into the equip slot whose "加入" was pressed ("31").
class TechniqueEquipForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("装备功法：");

    // Modal over `techniques`, centred over it; asks for the equippable techniques.
    TechniqueEquipForm(ClientContext& context, TechniquesForm* techniques);
    ~TechniqueEquipForm() override;

    // Replies "29" and "31".
    void onEquippableReply(const ByteSet& data);
    void onEquipReply(const ByteSet& data);

    // "确定".
    void confirm();

private:
    void selectionChanged(int index);

    ClientContext& m_context;
    TechniquesForm* m_techniques;
    QLabel* m_picture;
    QComboBox* m_choice;
};

} // namespace qp
