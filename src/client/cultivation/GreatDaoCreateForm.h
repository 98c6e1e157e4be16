#pragma once

#include "cultivation/CreationParts.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace qp {

class ClientContext;

// "创建大道": a new great dao fused from one insight. The server fixes the meditation's total,
// step and outcome in advance ("44"); only a meditation that is to succeed ("Y") asks for the
// great dao at its end ("45").
class GreatDaoCreateForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("创建大道");

    // Modal over `greatDaos`, centred over the main window; asks for the parameters.
    GreatDaoCreateForm(ClientContext& context, QWidget* greatDaos);
    ~GreatDaoCreateForm() override;

    // Replies "44" and "45".
    void onOfferReply(const ByteSet& data);
    void onCreateReply(const ByteSet& data);

    // "创建": checks the inputs and starts (or resumes) the meditation.
    void create();

private:
    void meditationCompleted();

    ClientContext& m_context;
    CreationParts m_parts;
    QLabel* m_cultivationCost;
    QLabel* m_insightCost;
};

} // namespace qp
