#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QComboBox;

namespace qp {

class ClientContext;

// "扩建初始化": which kind of annex to build here. The server checks the place and what the
// player carries ("22"); when it agrees, the expansion form opens and closes this one.
class ExpansionTypeForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("扩建初始化");

    // The form of the map's "扩建": the open one is brought to the front, otherwise a new one
    // opens, owned by `owner` (the map).
    static ExpansionTypeForm* open(ClientContext& context, QWidget* owner);

    // Non-modal, centred over the main window; registers itself under NAME.
    ExpansionTypeForm(ClientContext& context, QWidget* owner);
    ~ExpansionTypeForm() override;

    // "确定": sends "22" with the chosen kind's code.
    void confirm();
    // Reply "22".
    void onCheckReply(const ByteSet& data);

private:
    ClientContext& m_context;
    QComboBox* m_types;
};

} // namespace qp
