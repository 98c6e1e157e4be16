#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class QPushButton;

namespace qp {

// The two picture links of a building or an annex, the outside and the inside, with "确定" and
// "取消"; the form that holds the panel decides what its buttons do.
class ImageLinkPanel : public QFrame {
    Q_OBJECT
public:
    ImageLinkPanel(const QString& outsideCaption, const QString& insideCaption, QWidget* parent);

    QLineEdit* outsideLink() const { return m_outside; }
    QLineEdit* insideLink() const { return m_inside; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLineEdit* m_outside;
    QLineEdit* m_inside;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace qp
