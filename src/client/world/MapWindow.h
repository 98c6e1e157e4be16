#pragma once

#include "app/MapActionTarget.h"
#include "protocol/ItemDetailOpener.h"
#include "text/ByteSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QTreeWidget;

namespace qp {

class ClientContext;

// "地图": the place the player stands at, its actions, its areas and its information. The server
// keeps the real position; the window asks to look at a place and shows the answer. It also
// owns the windows other parts open over the map and carries out their map actions on the
// user-interface thread.
class MapWindow : public QWidget, public MapActionTarget, public ItemDetailOpener {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("地图");
    static inline const QString POSITION_PREFIX = QStringLiteral("当前位置：");

    // The numbered requests other windows may ask for (no kind): the request each one sends.
    enum Request : int { ShowPlace = 1, ListAreas = 2, ListFlights = 3, AskFlight = 4, ReadInformation = 5 };

    // Translucent, registered under NAME.
    MapWindow(ClientContext& context, QWidget* mainWindow);
    ~MapWindow() override;

    // "09": asks where the player is; the answer shows that place.
    void requestRefresh();
    // Sends request n from a worker: 1 "10", 2 "11", 3 "58", 4 "57", 5 "59"; others nothing.
    void sendNumbered(int n);

    // 1 the item panel, 2 "nobody has built here", 3 the area grid, 4 the nearby players,
    // 5 the consent dialog (modal), 6 the trade window.
    void runMapAction(int kind) override;
    // Reply "13" left an item's details in the session: the item panel opens over the map.
    void openItemDetail(int kind) override;

    // Replies.
    void onLocationReply(const ByteSet& data);    // "09"
    void onPlaceReply(const ByteSet& data);       // "10"
    void onAreaListReply(const ByteSet& data);    // "11", "58"
    void onFlightReply(const ByteSet& data);      // "57"
    void onInformationReply(const ByteSet& data); // "59"

    // A left click on the action row with this text.
    void runPlaceAction(const QString& action);
    // The grid's row event: the area of that row becomes the place shown.
    void chooseArea(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPlace(const ByteSet& key);
    void buildAreaGrid();
    void resetAreaRow(int row);
    void showPlacePicture(const QString& link);
    void openResourceView();
    void layOut();

    ClientContext& m_context;
    QFrame* m_frame;
    QLabel* m_position;
    QLabel* m_picture;
    QListWidget* m_actions;
    QTableWidget* m_grid;
    QTreeWidget* m_goods;
    QFrame* m_infoPanel;
    QTextEdit* m_infoText;
    QPushButton* m_infoClose;
    QStringList m_areaPictureLinks; // the links of the grid's rows, in row order
    int m_gridBuild = 0;            // which build the grid's pending downloads belong to
    bool m_showsLandscape = true;   // the built-in picture, drawn again at each size, until a place's arrives
    QByteArray m_placePicture;      // the place's picture as it came, fitted again at each size
};

} // namespace qp
