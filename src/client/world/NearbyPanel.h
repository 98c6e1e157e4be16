#pragma once

#include <QString>
#include <QWidget>

namespace qp {

class ClientContext;

// "附近道友": The players nearby, the third game panel. Its contents arrive with the world's windows; for now it
// holds its place in the layout.
class NearbyPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("附近道友");

    // Translucent, registered under NAME.
    NearbyPanel(ClientContext& context, QWidget* mainWindow);
    ~NearbyPanel() override;

private:
    ClientContext& m_context;
};

} // namespace qp
