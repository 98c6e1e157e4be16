#pragma once

#include "app/MapActionTarget.h"
#include "protocol/ItemDetailOpener.h"
#include <QString>
#include <QWidget>

namespace qp {

class ClientContext;

// "地图": The map of the current place, the second game panel. Its contents arrive with the world's windows; for now it
// holds its place in the layout.
class MapWindow : public QWidget, public MapActionTarget, public ItemDetailOpener {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("地图");

    // Translucent, registered under NAME.
    MapWindow(ClientContext& context, QWidget* mainWindow);
    ~MapWindow() override;

    // Kind 5 opens the consent dialog, modal, owned by this window; the other kinds arrive
    // with the windows they open.
    void runMapAction(int kind) override;

    // Reply "13": opens a new item panel, owned by this window, with the detail text waiting in
    // the session.
    void openItemDetail(int kind) override;

private:
    ClientContext& m_context;
};

} // namespace qp
