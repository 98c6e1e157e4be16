#pragma once

#include "cultivation/ImproveForm.h"

class QFrame;
class QLabel;

namespace qp {

class TechniquesForm;

// "功法提升": the shared improvement window working on the technique slot whose "更多" was
// pressed, with the upgrade ("40") and the destruction after a confirmation ("41") on top.
class TechniqueImproveForm : public ImproveForm {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("功法提升");

    // Modal over `techniques`, centred over it; asks for the technique's information.
    TechniqueImproveForm(ClientContext& context, TechniquesForm* techniques);
    ~TechniqueImproveForm() override;

    // Replies "40" and "41".
    void onUpgradeReply(const ByteSet& data);
    void onDestroyReply(const ByteSet& data);

    // "销毁" and the confirm panel's "确定".
    void destroyPressed();
    void confirmPressed();

protected:
    void refresh() override;
    ByteSet subjectId() const override;
    void infoRefused(bool empty) override;
    void upgrade() override;

private:
    TechniquesForm* m_techniques;
    QFrame* m_confirmPanel;
    QLabel* m_confirmText;
    int m_pendingConfirm = 0; // 1 = destroy
};

} // namespace qp
