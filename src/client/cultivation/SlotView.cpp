/*
 * Builds and updates one slot frame of the techniques form. make creates the picture, the caption
 * and up to three buttons, with object names ending in the slot number. showEmpty and showFilled
 * switch the captions and whether the extra buttons are visible. make, showEmpty and showFilled
 * all end by calling describe, so the screen-reader texts always follow the current caption.
 */
#include "cultivation/SlotView.h"

#include "ui/Accessible.h"
#include "ui/Named.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace qp {

SlotView SlotView::make(QWidget* parent, const QString& kind, int number, const QStringList& captions) {
    SlotView view;
    const QString suffix = QString::number(number);
    view.frame = new QFrame(parent);
    view.frame->setObjectName(kind + QStringLiteral("Slot") + suffix);
    view.frame->setFrameShape(QFrame::StyledPanel);
    view.frame->setFixedSize(256, 92);
    // Ten slots carry the same buttons: readers hear which slot a button belongs to.
    view.frame->setAccessibleName(
        (kind == QStringLiteral("equip") ? QStringLiteral("装备位 ") : QStringLiteral("功法槽 ")) + suffix);
    view.picture = new QLabel(view.frame);
    view.picture->setObjectName(kind + QStringLiteral("Picture") + suffix);
    view.picture->setFixedSize(80, 80);
    view.picture->setFrameShape(QFrame::Box);
    view.picture->setAlignment(Qt::AlignCenter);
    view.caption = new QLabel(QStringLiteral("空位"), view.frame);
    view.caption->setObjectName(kind + QStringLiteral("Name") + suffix);
    // Pointers to the view's button fields let one loop create first, second and third in order,
    // writing each new button straight into its field.
    QPushButton** buttons[] = {&view.first, &view.second, &view.third};
    const QStringList names{QStringLiteral("Button"), QStringLiteral("SecondButton"), QStringLiteral("ThirdButton")};
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    // At most three buttons are made even when more captions are passed. With fewer captions, the
    // later buttons stay null, so a two-caption equip slot has no third button, and the show and
    // describe methods skip the null ones.
    for (int i = 0; i < captions.size() && i < 3; ++i) {
        *buttons[i] = new QPushButton(captions[i], view.frame);
        (*buttons[i])->setObjectName(kind + names[i] + suffix);
        (*buttons[i])->setMinimumWidth(40);
        // Three buttons share what the picture leaves of the slot: a narrow padding keeps each
        // caption whole (the theme's wide one would cut "刻印" in half).
        (*buttons[i])->setStyleSheet(QStringLiteral("padding-left: 4px; padding-right: 4px;"));
        (*buttons[i])->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        row->addWidget(*buttons[i]);
    }
    // The stretch keeps the buttons packed at the left of the row.
    row->addStretch(1);
    // This runs as soon as the buttons exist, so the picture and buttons carry the slot name and
    // the "空位" caption from the start.
    view.describe();
    auto* text = new QVBoxLayout;
    text->addWidget(view.caption);
    text->addLayout(row);
    auto* layout = new QHBoxLayout(view.frame);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(view.picture);
    layout->addLayout(text, 1);
    return view;
}

void SlotView::showEmpty(const QString& captionText, const QString& firstCaption) const {
    picture->clear();
    caption->setText(captionText);
    // first is used without a null check, so make must have been given at least one caption.
    first->setText(firstCaption);
    for (QPushButton* other : {second, third}) {
        if (other != nullptr) {
            other->hide();
        }
    }
    describe();
}

void SlotView::showFilled(const QString& name) const {
    caption->setText(name);
    first->setText(QStringLiteral("查看"));
    for (QPushButton* other : {second, third}) {
        if (other != nullptr) {
            other->show();
        }
    }
    describe();
}

void SlotView::describe() const {
    // Example: equip slot 2 showing "空位" gives "装备位 2：空位" as the description of every button it
    // has.
    const QString slot = frame->accessibleName() + QStringLiteral("：") + caption->text();
    ui::describe(picture, frame->accessibleName() + QStringLiteral("的图片"), slot);
    for (QPushButton* button : {first, second, third}) {
        if (button != nullptr) {
            button->setAccessibleDescription(slot);
        }
    }
}

} // namespace qp
