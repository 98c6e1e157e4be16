/*
 * Paints the built-in body picture in three layers on one pixmap: rice paper with two washed hill
 * bands, the robed figure, and a red seal in the lower right corner. BodyPicture::forSex turns the
 * sex text into a flag, and draw runs paper, figure and seal in that order on one antialiased
 * painter, so each later layer covers the earlier ones. The helpers share only the file's colours,
 * CX, and BodyPicture's WIDTH and HEIGHT; figure's coordinates are fixed pixels in that 352 by 487
 * space.
 */
#include "character/BodyPicture.h"

#include "ui/Crisp.h"
#include "ui/Ink.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace qp {
namespace {

using ui::ink::INK;
using ui::ink::JADE;
using ui::ink::PAPER;
const QColor PAPER_DARK(0xe2, 0xd8, 0xc2);
const QColor SEAL(0xb0, 0x3a, 0x2e);
const QColor SKIN(0xf1, 0xe6, 0xd0);

// The horizontal centre, 176; every part of the figure is placed as an offset from it, so left and
// right halves mirror each other.
constexpr double CX = BodyPicture::WIDTH / 2.0;

void paper(QPainter& p) {
    // Centred at (176, about 204.5) with a radius of about 365, so the paper darkens toward the
    // corners.
    QRadialGradient glow(CX, BodyPicture::HEIGHT * 0.42, BodyPicture::HEIGHT * 0.75);
    glow.setColorAt(0, PAPER);
    glow.setColorAt(1, PAPER_DARK);
    p.fillRect(0, 0, BodyPicture::WIDTH, BodyPicture::HEIGHT, glow);
    // Faint distant peaks washed in behind the figure.
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hills;
        // The band's middle height: about 302 for layer 0 and about 360 for layer 1, so the second
        // band lies lower and is drawn over the first.
        const double base = BodyPicture::HEIGHT * (0.62 + layer * 0.12);
        // Starting and ending at the bottom corners lets the closed path fill everything below the
        // ridge line.
        hills.moveTo(0, BodyPicture::HEIGHT);
        for (int x = 0; x <= BodyPicture::WIDTH; x += 4) {
            // Two multiplied sines give uneven ridges up to 40 pixels either side of base; the
            // exponential adds a 30-pixel peak around x = 60 (layer 0) or x = 290 (layer 1).
            // Example, layer 0 at x = 60: the sines give about 0.84 × 0.51 × 40 ≈ 17, the peak
            // term is 30, so y ≈ 302 − 17 − 30 ≈ 255.
            const double y = base - 40 * std::sin(x / (60.0 + layer * 25) + layer * 2.1) * std::sin(x / 23.0 + layer) -
                             30 * std::exp(-std::pow((x - (layer ? 290 : 60)) / 45.0, 2));
            hills.lineTo(x, y);
        }
        hills.lineTo(BodyPicture::WIDTH, BodyPicture::HEIGHT);
        hills.closeSubpath();
        // The wash runs from 70 above base to 90 below and fades to alpha 0, so each band
        // dissolves downward; the lower band starts at alpha 70, the upper at 45.
        QLinearGradient wash(0, base - 70, 0, base + 90);
        wash.setColorAt(0, QColor(0x4a, 0x47, 0x40, layer ? 70 : 45));
        wash.setColorAt(1, QColor(0x4a, 0x47, 0x40, 0));
        p.fillPath(hills, wash);
    }
}

// The ink pen for every outline, with round caps and joins; alpha below 255 lets the paper show
// through thin strokes.
QPen brush(double width, int alpha = 255) {
    QColor ink = INK;
    ink.setAlpha(alpha);
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void figure(QPainter& p, bool male) {
    // Half-widths measured from CX: the man has broader shoulders (62) and a narrower hem (92)
    // than the woman (50 and 108).
    const double shoulder = male ? 62 : 50;
    const double hem = male ? 92 : 108;
    const double top = 138;
    const double bottom = 448;

    // Shadow at the feet.
    QRadialGradient shadow(CX, bottom + 4, 110);
    // The shadow is painted first with no pen, an ellipse 240 wide and 32 high just below the hem.
    shadow.setColorAt(0, QColor(0x23, 0x21, 0x1d, 90));
    shadow.setColorAt(1, QColor(0x23, 0x21, 0x1d, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(CX, bottom + 4), 120, 16);

    // Long hair falls behind the shoulders.
    if (!male) {
        // The woman's hair is filled before the robe so that the robe covers its lower part.
        QPainterPath hair;
        hair.moveTo(CX - 30, 88);
        hair.cubicTo(CX - 52, 150, CX - 60, 220, CX - 44, 276);
        hair.lineTo(CX + 44, 276);
        hair.cubicTo(CX + 60, 220, CX + 52, 150, CX + 30, 88);
        hair.closeSubpath();
        p.fillPath(hair, QColor(0x2a, 0x27, 0x22, 230));
    }

    // The robe: dark ink at the shoulders washing out toward the hem.
    QPainterPath robe;
    // Five cubic segments: down the left side to the hem, a hem line that bows 10 pixels below
    // bottom, up the right side, and back to the neck; each pair of sides uses mirrored offsets.
    robe.moveTo(CX - 14, top - 8);
    robe.cubicTo(CX - shoulder, top - 2, CX - shoulder - 8, top + 20, CX - shoulder - 4, top + 60);
    robe.cubicTo(CX - hem + 10, 300, CX - hem - 6, 400, CX - hem, bottom);
    robe.cubicTo(CX - 30, bottom + 10, CX + 30, bottom + 10, CX + hem, bottom);
    robe.cubicTo(CX + hem + 6, 400, CX + hem - 10, 300, CX + shoulder + 4, top + 60);
    robe.cubicTo(CX + shoulder + 8, top + 20, CX + shoulder, top - 2, CX + 14, top - 8);
    robe.closeSubpath();
    QLinearGradient cloth(0, top, 0, bottom);
    cloth.setColorAt(0, male ? QColor(0x3c, 0x3b, 0x37) : QColor(0x4f, 0x74, 0x63));
    cloth.setColorAt(0.55, male ? QColor(0x74, 0x72, 0x6a, 220) : QColor(0x86, 0xa6, 0x96, 210));
    cloth.setColorAt(1, male ? QColor(0xb4, 0xae, 0x9f, 150) : QColor(0xc3, 0xd2, 0xc6, 140));
    p.fillPath(robe, cloth);
    p.strokePath(robe, brush(2.4, 220));

    // Crossed collar over a pale inner robe.
    QPainterPath collar;
    // Two crossing strokes, each drawn twice: first a 7-pixel paper-coloured pen, then a 1.6-pixel
    // ink line over the same path, which gives a pale band edged by a line.
    collar.moveTo(CX - 16, top - 6);
    collar.lineTo(CX + 22, top + 64);
    collar.moveTo(CX + 16, top - 6);
    collar.lineTo(CX - 8, top + 44);
    p.strokePath(collar, QPen(PAPER, 7, Qt::SolidLine, Qt::RoundCap));
    p.strokePath(collar, brush(1.6, 200));

    // Sash.
    const double sashY = male ? 262 : 236;
    QPainterPath sash;
    // The sash spans both shoulders plus 2 pixels each side; for the man that is 128 pixels wide
    // from x = 112, at y = 262.
    sash.addRoundedRect(QRectF(CX - shoulder - 2, sashY, 2 * shoulder + 4, 16), 6, 6);
    p.fillPath(sash, male ? JADE : SEAL.lighter(115));
    p.strokePath(sash, brush(1.4, 200));
    QPainterPath tassel;
    tassel.moveTo(CX + 10, sashY + 16);
    tassel.cubicTo(CX + 16, sashY + 60, CX + 4, sashY + 90, CX + 14, sashY + 120);
    p.strokePath(tassel, QPen(male ? JADE : SEAL, 3, Qt::SolidLine, Qt::RoundCap));

    // Wide sleeves with the hands folded in front.
    for (const int side : {-1, 1}) {
        // The loop runs once per side (−1 for left, +1 for right) and mirrors one outline; the
        // sleeves are drawn after the sash, so they overlap its ends.
        QPainterPath sleeve;
        sleeve.moveTo(CX + side * (shoulder - 4), top + 8);
        sleeve.cubicTo(CX + side * (shoulder + 34), top + 60, CX + side * (shoulder + 40), top + 150,
                       CX + side * (shoulder + 22), top + 176);
        sleeve.cubicTo(CX + side * 40, top + 170, CX + side * 18, top + 150, CX + side * 8, top + 118);
        sleeve.cubicTo(CX + side * 30, top + 90, CX + side * (shoulder - 10), top + 50, CX + side * (shoulder - 4),
                       top + 8);
        QLinearGradient wash(0, top, 0, top + 180);
        wash.setColorAt(0, QColor(0x2b, 0x29, 0x24, 200));
        wash.setColorAt(1, QColor(0x5a, 0x56, 0x4c, 120));
        p.fillPath(sleeve, wash);
        p.strokePath(sleeve, brush(2.2, 220));
    }
    // The hands ellipse at (176, 258) is drawn after both sleeves so that it sits on top of them.
    p.setPen(brush(1.4));
    p.setBrush(SKIN);
    p.drawEllipse(QPointF(CX, top + 120), 14, 9);

    // Neck and head.
    p.setBrush(SKIN);
    // The neck is drawn before the head, so the head's ellipse, spanning y 63 to 121, covers the
    // neck's top end.
    p.drawRect(QRectF(CX - 8, 112, 16, 22));
    p.setPen(brush(2));
    p.drawEllipse(QPointF(CX, 92), 24, 29);

    // Hair: a cap of ink and a bun; the man wears a jade pin, the woman a flower of red.
    QPainterPath cap;
    // The second curve returns inside the first, leaving a crescent of ink across the top of the
    // head.
    cap.moveTo(CX - 25, 92);
    cap.cubicTo(CX - 28, 54, CX + 28, 54, CX + 25, 92);
    cap.cubicTo(CX + 16, 74, CX - 16, 74, CX - 25, 92);
    p.fillPath(cap, INK);
    // With no pen, the bun and the woman's petals fill without an outline; the man's pin sets its
    // own jade pen.
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawEllipse(QPointF(CX, male ? 56 : 58), male ? 11 : 16, male ? 10 : 12);
    if (male) {
        p.setPen(QPen(JADE, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(CX - 22, 54), QPointF(CX + 22, 58));
    } else {
        p.setBrush(SEAL);
        for (int petal = 0; petal < 5; ++petal) {
            // Five dots 72 degrees apart on a ring of radius 5 around (192, 54); petal 0 lands at
            // (197, 54).
            const double a = petal * 2 * M_PI / 5;
            p.drawEllipse(QPointF(CX + 16 + 5 * std::cos(a), 54 + 5 * std::sin(a)), 3.5, 3.5);
        }
    }

    // A quiet face: two strokes for the eyes, one for the mouth.
    p.setPen(brush(1.6));
    p.drawLine(QPointF(CX - 12, 94), QPointF(CX - 5, 95));
    p.drawLine(QPointF(CX + 5, 95), QPointF(CX + 12, 94));
    p.setPen(brush(1.2, 160));
    p.drawLine(QPointF(CX - 4, 108), QPointF(CX + 4, 108));
}

void seal(QPainter& p, bool male) {
    // A 34-pixel square whose corner is at (302, 433), that is 16 pixels from the right edge and
    // 20 from the bottom.
    const QRectF box(BodyPicture::WIDTH - 50, BodyPicture::HEIGHT - 54, 34, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(SEAL);
    p.drawRoundedRect(box, 3, 3);
    p.setPen(PAPER);
    // The painter's font is copied, resized to 22 pixels and made bold, then set back so the text
    // fits the 34-pixel box.
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, male ? QStringLiteral("乾") : QStringLiteral("坤"));
}

} // namespace

QPixmap BodyPicture::forSex(const QString& sex, qreal ratio) {
    // Only the exact text "男性" draws the man; every other text, an empty one included, draws the
    // woman.
    return draw(sex == QStringLiteral("男性"), ratio);
}

QPixmap BodyPicture::draw(bool male, qreal ratio) {
    // The canvas from ui::canvas is WIDTH by HEIGHT and takes the ratio, so the helpers can paint
    // in the fixed 352 by 487 coordinates.
    QPixmap picture = ui::canvas(QSize(WIDTH, HEIGHT), ratio);
    QPainter p(&picture);
    // Antialiasing is set once before any layer, so all curves and strokes in the three helpers
    // are smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    paper(p);
    figure(p, male);
    seal(p, male);
    return picture;
}

} // namespace qp
