#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace qp {

// One slot frame of the techniques form (256 × 92): an 80 × 80 picture, a caption and up to
// three buttons. Object names end in the slot number, e.g. "techniqueButton3".
struct SlotView {
    QFrame* frame = nullptr;
    QLabel* picture = nullptr;
    QLabel* caption = nullptr;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* third = nullptr; // technique slots only

    // `kind` prefixes the object names ("technique" or "equip"); `captions` are the buttons'
    // starting captions (two or three of them).
    static SlotView make(QWidget* parent, const QString& kind, int number, const QStringList& captions);

    // The empty appearance: no picture, `caption`, first button `firstCaption`, the others hidden.
    void showEmpty(const QString& captionText, const QString& firstCaption) const;
    // The filled appearance: `name`, first button "查看", the others shown.
    void showFilled(const QString& name) const;
    // Tells screen readers the slot and its caption with each of its buttons and its picture.
    void describe() const;
};

} // namespace qp
