#include "world/MapWindow.h"

#include "app/ClientContext.h"
#include "items/ItemPanel.h"
#include "ui/ConsentDialog.h"
#include "ui/GamePanel.h"
#include "world/EmptyPanelCaption.h"

namespace qp {

MapWindow::MapWindow(ClientContext& context, QWidget* mainWindow) : QWidget(mainWindow), m_context(context) {
    ui::prepareGamePanel(*this, NAME);
    addEmptyPanelCaption(*this, NAME);
    m_context.windows.add(NAME, this);
}

MapWindow::~MapWindow() {
    m_context.windows.remove(NAME, this);
}

void MapWindow::runMapAction(int kind) {
    if (kind == OpenConsentDialog) {
        ui::ConsentDialog dialog(m_context, this);
        dialog.exec();
    }
}

void MapWindow::openItemDetail(int) {
    (new ItemPanel(m_context, this))->show();
}

} // namespace qp
