#pragma once

#include "cultivation/ImproveForm.h"

namespace qp {

class GreatDaoForm;

// "大道提升": the shared improvement window working on the great dao of the grid row chosen
// when it opened; it cultivates and breaks through, and has no destroy button.
class GreatDaoImproveForm : public ImproveForm {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("大道提升");

    // Modal over `greatDaos`, centred over it; closes at once when no row is chosen.
    GreatDaoImproveForm(ClientContext& context, GreatDaoForm* greatDaos);
    ~GreatDaoImproveForm() override;

protected:
    void refresh() override;
    ByteSet subjectId() const override;
    void infoRefused(bool empty) override;
    void afterBreakthrough() override;

private:
    GreatDaoForm* m_greatDaos;
};

} // namespace qp
