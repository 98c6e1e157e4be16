#pragma once

#include "cultivation/CreationParts.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qp {

class ClientContext;

// "创建功法": a new technique in the empty slot whose "创建" was pressed, fused from one insight.
// The server fixes the meditation's total, step and outcome in advance ("26"); only a
// meditation that is to succeed asks for the technique at its end ("27").
class TechniqueCreateForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("创建功法");

    // Modal over `techniques`, centred over it; asks for the parameters.
    TechniqueCreateForm(ClientContext& context, QWidget* techniques);
    ~TechniqueCreateForm() override;

    // Replies "26" and "27".
    void onOfferReply(const ByteSet& data);
    void onCreateReply(const ByteSet& data);

    // "创建": checks the inputs and starts the meditation.
    void create();

private:
    void meditationCompleted();
    void closeWith(const QString& message);

    ClientContext& m_context;
    CreationParts m_parts;
    QLabel* m_cost;
    QLabel* m_needed;
};

} // namespace qp
