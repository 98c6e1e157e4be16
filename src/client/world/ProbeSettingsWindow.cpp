/*
 * Modal dialog over the three probe preferences: the constructor reads them once from the
 * configuration into three check boxes, and save writes the boxes' states back. It adds itself to
 * the context's window list under NAME and removes itself in the destructor. WA_DeleteOnClose
 * makes closing delete it, so closing also takes it off that list.
 */
#include "world/ProbeSettingsWindow.h"

#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "ui/Placement.h"
#include "world/ProbeRules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp {

ProbeSettingsWindow::ProbeSettingsWindow(ClientContext& context, QWidget* owner)
    : QDialog(owner), m_context(context),
      m_refuseLower(new QCheckBox(QStringLiteral("自动拒绝神识低于自己的探查(不弹窗提示)"), this)),
      m_refuseEqual(new QCheckBox(QStringLiteral("自动拒绝神识与自己相当的探查(不弹窗提示)"), this)),
      m_acceptAll(new QCheckBox(QStringLiteral("自动接受所有神识探查(不弹窗提示)"), this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    m_refuseLower->setObjectName(QStringLiteral("refuseLowerBox"));
    m_refuseEqual->setObjectName(QStringLiteral("refuseEqualBox"));
    m_acceptAll->setObjectName(QStringLiteral("acceptAllBox"));
    // Read once here; a change made to the configuration elsewhere while the window is open is not
    // shown in the boxes.
    const ProbeSettings settings = ProbeSettings::read(m_context.config());
    m_refuseLower->setChecked(settings.refuseLower);
    m_refuseEqual->setChecked(settings.refuseEqual);
    m_acceptAll->setChecked(settings.acceptAll);

    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true); // Enter saves; the window stays open
    connect(saveButton, &QPushButton::clicked, this, &ProbeSettingsWindow::save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(new QLabel(QStringLiteral("神识："), this));
    layout->addWidget(m_refuseLower);
    layout->addWidget(m_refuseEqual);
    layout->addWidget(m_acceptAll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    // Gives the dialog the size its layout asks for before it is placed over the main window.
    adjustSize();

    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
}

ProbeSettingsWindow::~ProbeSettingsWindow() {
    m_context.windows.remove(NAME, this);
}

void ProbeSettingsWindow::save() {
    // The boxes are independent: all three states are written as they stand on every save, changed
    // or not. With accept-all checked the refusals have no effect, because respondToProbe consults
    // it first.
    ProbeSettings settings;
    settings.refuseLower = m_refuseLower->isChecked();
    settings.refuseEqual = m_refuseEqual->isChecked();
    settings.acceptAll = m_acceptAll->isChecked();
    settings.write(m_context.config());
}

} // namespace qp
