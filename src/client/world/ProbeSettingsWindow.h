#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;

namespace qp {

class ClientContext;

// "萍仙相关设置": the three probe preferences. Each box shows its key as read now; saving writes
// all three and leaves the window open. The next probe reads them again.
class ProbeSettingsWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("萍仙相关设置");

    // Modal, centred over the main window.
    ProbeSettingsWindow(ClientContext& context, QWidget* owner);
    ~ProbeSettingsWindow() override;

    void save();

private:
    ClientContext& m_context;
    QCheckBox* m_refuseLower;
    QCheckBox* m_refuseEqual;
    QCheckBox* m_acceptAll;
};

} // namespace qp
