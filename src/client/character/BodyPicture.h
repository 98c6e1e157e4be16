#pragma once

#include <QPixmap>
#include <QString>

namespace qp {

// The two built-in body pictures shown while a character has no body-image link: a robed
// cultivator in ink wash on rice paper, one for "男性" and one for every other text. Drawn by
// code at the size of the personal-information picture, for `ratio` device pixels per pixel
// (ui::ratioOf the label that shows it).
class BodyPicture {
public:
    static constexpr int WIDTH = 352;
    static constexpr int HEIGHT = 487;

    BodyPicture() = delete;

    static QPixmap forSex(const QString& sex, qreal ratio = 1);
    static QPixmap draw(bool male, qreal ratio = 1);
};

} // namespace qp
