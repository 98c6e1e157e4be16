#include "world/NearbyPanel.h"

#include "app/ClientContext.h"
#include "ui/GamePanel.h"
#include "world/EmptyPanelCaption.h"

namespace qp {

NearbyPanel::NearbyPanel(ClientContext& context, QWidget* mainWindow) : QWidget(mainWindow), m_context(context) {
    ui::prepareGamePanel(*this, NAME);
    addEmptyPanelCaption(*this, NAME);
    m_context.windows.add(NAME, this);
}

NearbyPanel::~NearbyPanel() {
    m_context.windows.remove(NAME, this);
}

} // namespace qp
