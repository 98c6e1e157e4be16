// Paints the client's background picture, an ink-wash mountain landscape on rice paper.
// Not part of the build; the result is committed as src/client/resources/pictures/background.jpg.
//   g++ -std=c++20 -O2 -fPIC generate.cpp $(pkg-config --cflags --libs Qt6Gui) -o generate
//   QT_QPA_PLATFORM=offscreen ./generate background.jpg
#include "../common/InkNoise.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int W = 1920;
constexpr int H = 1080;

using ink::fbm;
using ink::hash;
using ink::noise;
using ink::smooth;

struct Layer {
    double base;     // ridge baseline, fraction of H
    double amp;      // ridge height variation, fraction of H
    double scale;    // horizontal feature size in pixels
    double density;  // ink strength at the ridge
    double fade;     // how far below the ridge the ink fades into mist, fraction of H
    int seed;
    double peakX = -1, peakWidth = 0, peakHeight = 0; // an optional tall peak
};

double ridge(const Layer& l, double x) {
    double y = l.base * H - l.amp * H * (fbm(x / l.scale, 0.5, l.seed, 6) - 0.35) * 2.2;
    if (l.peakX >= 0) {
        const double d = (x - l.peakX * W) / (l.peakWidth * W);
        y -= l.peakHeight * H * std::exp(-d * d) * (0.8 + 0.4 * fbm(x / 60.0, 3.1, l.seed + 5, 4));
    }
    return y;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "background.jpg";
    QImage image(W, H, QImage::Format_RGB32);

    const Layer layers[] = {
        {0.50, 0.08, 520, 0.15, 0.16, 11},
        {0.57, 0.10, 380, 0.27, 0.17, 23, 0.63, 0.10, 0.14},
        {0.75, 0.05, 300, 0.50, 0.15, 37, 0.12, 0.12, 0.46},
        {0.77, 0.05, 260, 0.55, 0.14, 41, 0.90, 0.09, 0.40},
        {1.06, 0.03, 200, 0.80, 0.10, 53, 0.00, 0.16, 0.30},
    };
    const double ink[3] = {38, 42, 46};

    for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // Rice paper: warm, lighter towards the top, with fibres and grain.
            const double t = double(y) / H;
            double r = 238 - 10 * t, g = 232 - 12 * t, b = 216 - 14 * t;
            const double grain = (hash(x, y, 3) - 0.5) * 6 + (fbm(x / 3.0, y / 40.0, 7, 2) - 0.5) * 5;
            r += grain;
            g += grain;
            b += grain;
            // Water in the lower third: faint horizontal ripples.
            if (y > 0.80 * H) {
                const double ripple = fbm(x / 240.0, y / 3.0, 61, 3);
                const double k = std::clamp((y - 0.80 * H) / (0.2 * H), 0.0, 1.0) * 0.08 * ripple;
                r -= 90 * k;
                g -= 80 * k;
                b -= 70 * k;
            }
            for (const Layer& l : layers) {
                const double top = ridge(l, x);
                if (y < top) {
                    continue;
                }
                const double depth = (y - top) / (l.fade * H);
                // Darkest at the ridge, dissolving into mist below; vertical brush texture.
                double d = l.density * std::exp(-depth * 2.2);
                const double strokes = fbm(x / 9.0, y / 70.0, l.seed + 101, 4);
                const double blot = fbm(x / 90.0, y / 90.0, l.seed + 202, 4);
                d *= 0.7 + 0.55 * strokes * (0.4 + blot);
                d += l.density * 0.25 * std::exp(-(y - top) / 3.0); // the brush line of the ridge
                d = std::clamp(d, 0.0, 0.92);
                r = r * (1 - d) + ink[0] * d;
                g = g * (1 - d) + ink[1] * d;
                b = b * (1 - d) + ink[2] * d;
            }
            row[x] = qRgb(std::clamp(int(r), 0, 255), std::clamp(int(g), 0, 255), std::clamp(int(b), 0, 255));
        }
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A pale setting sun behind the mist.
    QRadialGradient sun(QPointF(0.76 * W, 0.24 * H), 70);
    sun.setColorAt(0.0, QColor(200, 96, 76, 105));
    sun.setColorAt(0.85, QColor(200, 96, 76, 80));
    sun.setColorAt(1.0, QColor(200, 96, 76, 0));
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0.76 * W, 0.24 * H), 70, 70);

    // A few birds far away.
    p.setPen(QPen(QColor(50, 50, 55, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF birds[] = {{0.55, 0.20}, {0.58, 0.23}, {0.53, 0.25}, {0.61, 0.19}};
    for (const QPointF& bird : birds) {
        const QPointF c(bird.x() * W, bird.y() * H);
        QPainterPath path(c + QPointF(-11, -3));
        path.quadTo(c + QPointF(-5, -7), c);
        path.quadTo(c + QPointF(5, -8), c + QPointF(12, -4));
        p.drawPath(path);
    }

    // A small boat on the water.
    QPainterPath boat;
    const QPointF at(0.47 * W, 0.88 * H);
    boat.moveTo(at + QPointF(-46, 0));
    boat.quadTo(at + QPointF(0, 12), at + QPointF(50, -2));
    boat.lineTo(at + QPointF(-46, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 42, 46, 220));
    p.drawPath(boat);
    p.setPen(QPen(QColor(40, 42, 46, 220), 2.5));
    p.drawLine(at + QPointF(8, 2), at + QPointF(14, -26));
    p.setPen(QPen(QColor(40, 42, 46, 80), 1.5));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(at + QPointF(-60 + i * 10, 10 + i * 5), at + QPointF(60 - i * 8, 10 + i * 5));
    }

    // The painter's red seal.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF seal(W - 150, H - 190, 64, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(178, 34, 34, 215));
    p.drawRoundedRect(seal, 6, 6);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(245, 230, 220));
    p.drawText(QRectF(seal.x(), seal.y() + 2, 64, 30), Qt::AlignCenter, QStringLiteral("青萍"));
    p.drawText(QRectF(seal.x(), seal.y() + 32, 64, 30), Qt::AlignCenter, QStringLiteral("问道"));
    p.end();

    return image.save(QString::fromLocal8Bit(out), "JPEG", 90) ? 0 : 1;
}
