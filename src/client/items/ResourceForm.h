#pragma once

#include "app/PanelLayout.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QFrame;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qp {

class ClientContext;

// "资源查看": the resources lying at the player's place ("12") and their timed gathering. "获取"
// asks for the per-tick saving ("56"), the bar then fills one step per tick of (1000 - saving) ms
// and only the full bar asks for the result ("16"); Esc closes the form and abandons a gathering
// without sending anything. A success is boasted in the nearby chat.
class ResourceForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = PanelLayout::RESOURCES;

    // The list's columns; the record fields in reply "12" come in another order.
    enum Column {
        ResourceId = 0,
        Type = 1,
        Name = 2,
        Quantity = 3,
        Ticks = 4,
        Yield = 5,
        AllocationId = 6,
        GatherType = 7,
        AllocationType = 8,
    };

    // A tick of the gathering for the saving `savingMs` the server answered: 1000 - saving ms,
    // at least 1; a negative saving counts as none.
    static int tickInterval(int savingMs);
    // The nearby-chat boast for gathering `name` with `savingMs` saved in total (GBK, marked up).
    static ByteSet boastText(const QString& name, long long savingMs);

    // Non-modal, owned by `owner` (the map), docked over the map; registered under NAME. Asks for
    // the list unless it was last asked for at the same place.
    ResourceForm(ClientContext& context, QWidget* owner);
    ~ResourceForm() override;

    // Sends "12" from the background; a failed send closes the form.
    void requestList();

    // Reply "12": the records; an empty or record-less reply closes the form.
    void onListReply(const ByteSet& data);
    // Reply "56": the per-tick saving; starts the gathering of the selected row.
    void onSavingReply(const ByteSet& data);
    // Reply "16": the result of the gathering.
    void onGatherReply(const ByteSet& data);

    // The buttons and the right click, as the player triggers them.
    void refresh();
    void gatherSelected();
    void showSelectedDetail();

    // One tick of the gathering timer: the bar moves one step.
    void tick();

    bool gathering() const { return m_gathering; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTreeWidgetItem* selectedRow() const;
    void startGathering(int savingMs);
    void barMoved(int position);
    void finishGathering();
    // The result arrived or could not be asked for: "刷新" is usable again once its cooldown is over.
    void endGathering();
    void tickRefreshCooldown();
    void dock();

    ClientContext& m_context;
    QTreeWidget* m_list;
    QPushButton* m_gather;
    QFrame* m_refreshFrame;
    QPushButton* m_refresh;
    QFrame* m_backFrame;
    QPushButton* m_back;
    QProgressBar* m_bar;
    QLabel* m_caption;
    QTimer* m_gatherTimer;
    QTimer* m_refreshCooldown;
    bool m_gathering = false;
    int m_gatherTicks = 0;
    QString m_gatherResourceId;
    // The six fields of "16": token, resource id, count, allocation id, gathering type and
    // allocation type.
    ByteSet m_gatherJob;
};

} // namespace qp
