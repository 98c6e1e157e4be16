#pragma once

#include <QString>
#include <QWidget>

namespace qp {

class ClientContext;

// "聊天": The chat, the fourth game panel. Its contents arrive with the world's windows; for now it
// holds its place in the layout.
class ChatWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("聊天");

    // Translucent, registered under NAME.
    ChatWindow(ClientContext& context, QWidget* mainWindow);
    ~ChatWindow() override;

private:
    ClientContext& m_context;
};

} // namespace qp
