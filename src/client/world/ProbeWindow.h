#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;

namespace qp {

class ClientContext;

// "神识探查": the full record of the character a probe reached (reply "62"), laid out like the
// personal information, with the probed character's id in the "ID" row.
class ProbeWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("神识探查");

    // Centred over the main window; asks for the record of the session's probe target ("62")
    // from a worker. Registers itself under NAME.
    ProbeWindow(ClientContext& context, QWidget* owner);
    ~ProbeWindow() override;

    // Reply "62": -1, or the 24 fields of the record.
    void onRecordReply(const ByteSet& data);

    const ByteSet& target() const { return m_target; }

private:
    ClientContext& m_context;
    ByteSet m_target;
    QTreeWidget* m_list;
    QLabel* m_picture;
    QString m_bodyImageLink; // the link the picture shows, so that only its download lands
};

} // namespace qp
