#include "world/FunctionBar.h"

#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "app/PanelLayout.h"
#include "character/PersonalInfoWindow.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/TechniquesForm.h"
#include "items/BackpackForm.h"
#include "ui/Accessible.h"
#include "ui/GamePanel.h"
#include "ui/Keys.h"
#include "world/BarFrame.h"
#include "world/ProbeSettingsWindow.h"

#include <QFrame>
#include <QListWidget>

namespace qp {
namespace {

// The owner of the windows the bar opens: the map window, or the main window while no map is
// open.
QWidget* ownerWindow(const ClientContext& context) {
    if (QWidget* map = context.windows.window(PanelLayout::MAP)) {
        return map;
    }
    return context.windows.window(CommandTarget::MAIN_WINDOW);
}

// Brings the open window of that name forward, or opens a new one owned by the map.
template <typename Window> void openOnce(ClientContext& context) {
    if (QWidget* open = context.windows.window(Window::NAME)) {
        open->raise();
        open->activateWindow();
        return;
    }
    (new Window(context, ownerWindow(context)))->show();
}

} // namespace

const QStringList FunctionBar::ITEMS{QStringLiteral("背包"), QStringLiteral("装备"), QStringLiteral("功法"),
                                     QStringLiteral("神通"), QStringLiteral("血脉"), QStringLiteral("大道"),
                                     QStringLiteral("器灵"), QStringLiteral("领域"), QStringLiteral("设置")};

FunctionBar::FunctionBar(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)), m_list(new QListWidget(m_frame)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_list->setObjectName(QStringLiteral("functionList"));
    m_list->addItems(ITEMS);
    connect(m_list, &QListWidget::itemClicked, this, &FunctionBar::openSelected);
    ui::activateOnEnter(*m_list, [this](const QModelIndex& row) { open(row.data().toString()); });
    ui::describe(m_list, NAME, QStringLiteral("选中一项后按回车打开：背包、装备、功法、大道、设置"));
    m_context.windows.add(NAME, this);
}

FunctionBar::~FunctionBar() {
    m_context.windows.remove(NAME, this);
}

void FunctionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutBarList(*this, *m_frame, *m_list);
}

void FunctionBar::openSelected() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        open(selected.first()->text());
    }
}

// One row per entry that has a window; the others ("神通", "血脉", "器灵", "领域") join this
// table when their windows exist.
void FunctionBar::open(const QString& item) {
    if (item == QStringLiteral("背包")) {
        openOnce<BackpackForm>(m_context);
    } else if (item == QStringLiteral("装备")) {
        openOnce<PersonalInfoWindow>(m_context);
    } else if (item == QStringLiteral("功法")) {
        openOnce<TechniquesForm>(m_context);
    } else if (item == QStringLiteral("大道")) {
        openOnce<GreatDaoForm>(m_context);
    } else if (item == QStringLiteral("设置")) {
        openOnce<ProbeSettingsWindow>(m_context); // modal over the game, without holding the caller
    }
}

} // namespace qp
