#pragma once

#include "cultivation/SlotView.h"
#include "text/ByteSet.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>

namespace qp {

class ClientContext;
struct TechniqueCache;

// "功法": the five equip slots and the ten technique slots. From here the player looks at a
// technique ("13"), engraves it ("38"), opens its improvement or the creation of an empty
// slot, equips a technique through "装备功法：" and takes one off ("42").
class TechniquesForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("功法");

    // Non-modal, owned by `owner` (the map), centred over the main window; registered under
    // NAME; loads the list.
    TechniquesForm(ClientContext& context, QWidget* owner);
    ~TechniquesForm() override;

    // Empties the ten technique slots and asks for the list ("28").
    void reloadList();
    // Empties the five equip slots and asks for the equipped list ("30").
    void reloadEquipped();
    // Equip slot k shows technique slot n (a text, as received): its picture and name.
    void showEquipped(int equipSlot, const QString& techniqueSlot);

    // The picture technique slot n shows now (none outside 1..10).
    QPixmap techniquePicture(int slot) const;

    // Replies "28", "30", "38" and "42".
    void onListReply(const ByteSet& data);
    void onEquippedReply(const ByteSet& data);
    void onEngraveReply(const ByteSet& data);
    void onUnequipReply(const ByteSet& data);

private:
    TechniqueCache& cache() const;
    void equipFirstPressed(int equipSlot);
    void unequipPressed(int equipSlot);
    void techniqueFirstPressed(int slot);
    void engravePressed(int slot);
    void morePressed(int slot);
    void fetchIcon(int slot, const QString& link);
    // Equip slot k shows a copy of the picture technique slot n shows now.
    void showEquippedPicture(int equipSlot, int techniqueSlot);

    ClientContext& m_context;
    std::array<SlotView, 6> m_equipSlots;
    std::array<SlotView, 11> m_techniqueSlots;
    // Bumped on every reset of a technique slot, so that an icon asked for earlier is dropped.
    std::array<int, 11> m_iconRequests{};
};

} // namespace qp
