#pragma once

#include "text/ByteSet.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qp {

class ClientContext;

// "个人信息": the character's full record (reply "60"), its body image and the change of the
// body image to a picture link (request "61").
class PersonalInfoWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("个人信息");

    // Centred over the main window; asks for the record ("60") from a worker. Registers itself
    // under NAME.
    PersonalInfoWindow(ClientContext& context, QWidget* owner);
    ~PersonalInfoWindow() override;

    // Reply "60": -1, or the 24 fields of the record (the last one the body-image link).
    void onInfoReply(const ByteSet& data);
    // Reply "61": the result of the body-image change.
    void onBodyImageReply(const ByteSet& data);

    // The body-image panel's confirm button: the link is downloaded off the user-interface
    // thread; a link that gives nothing is refused, any other is sent with "61".
    void confirmBodyImage();

private:
    void showBodyImageBytes(const QByteArray& bytes);
    void prompt(const QString& text);

    ClientContext& m_context;
    QTreeWidget* m_list;
    QLabel* m_picture;
    QFrame* m_bodyPanel;
    QLineEdit* m_link;
    QPushButton* m_confirm;
    QByteArray m_pendingBodyImage;
    QString m_bodyImageLink; // the link the picture shows, so that only its download lands
};

} // namespace qp
