// Draws the pictures the game server's picture host serves: two avatars (176 x 176) and two
// body images (352 x 487), a cultivator in ink wash on rice paper, in the style of the client's
// background; and one landscape (320 x 200) for each place of the world file, in the same ink.
// Built and run by the build (src/server/CMakeLists.txt); needs only zlib.
//   qp-draw-pictures FOLDER    writes FOLDER/avatars/{male,female}.png, FOLDER/bodies/{male,female}.png
//                              and FOLDER/places/KEY.png, and the item pictures FOLDER/items/*.png
//                              (100 x 100)
#include "../common/InkNoise.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using ink::fbm;
using ink::hash;
using ink::noise;
using ink::smooth;

// ---- shapes as signed distances (negative inside), in figure coordinates -------------------

struct P {
    // Figure coordinates. In the body picture one unit is one pixel; other canvases map them to
    // pixels through their own scale and offset.
    double x, y;
};
using Shape = std::function<double(P)>;

// An exact signed distance: the distance to the centre minus the radius. For c = (0, 0), r = 10
// and p = (3, 4) it gives 5 - 10 = -5, so p lies inside.
Shape circle(P c, double r) {
    return [=](P p) { return std::hypot(p.x - c.x, p.y - c.y) - r; };
}

Shape ellipse(P c, double rx, double ry) {
    return [=](P p) {
        const double dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
        // Only the sign is exact. The radial distance, normalised so the rim is 1, is scaled by
        // the smaller radius. For ellipse({176, 118}, 22, 28), a point 42 below the centre gives
        // (1.5 - 1) * 22 = 11, while its true distance is 14. Soft and rough edges therefore come
        // out thinner along the longer axis.
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    };
}

Shape segment(P a, P b, double width) {
    return [=](P p) {
        const double bx = b.x - a.x, by = b.y - a.y;
        // Projects p onto the segment and clamps the parameter to [0, 1], so the shape is a
        // capsule with round ends. For a = (0, 0), b = (10, 0), width 2 and p = (15, 0), t is 1.5,
        // clamped to 1. The distance is 5, minus half the width, giving 4.
        const double t = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / (bx * bx + by * by), 0.0, 1.0);
        return std::hypot(p.x - a.x - bx * t, p.y - a.y - by * t) - width / 2;
    };
}

// The polygon may be convex or not. Its unsigned distance is the nearest edge, and its sign comes
// from an even-odd crossing test, so self-crossing outlines count overlapping parts as outside.
Shape polygon(std::vector<P> v) {
    return [v = std::move(v)](P p) {
        double d = 1e18;
        bool inside = false;
        // j starts at the last vertex, so the first pass handles the closing edge from the last
        // vertex back to the first.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            const double wx = p.x - v[i].x, wy = p.y - v[i].y;
            const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
            // Counts the edges that straddle the horizontal line through p and cross it to the
            // right of p. The straddle test is checked first, so ey is never zero when the
            // division runs.
            if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < ex * (p.y - v[i].y) / ey + v[i].x) {
                inside = !inside;
            }
        }
        return inside ? -d : d;
    };
}

// A brush stroke along a quadratic curve.
Shape curve(P a, P control, P b, double width) {
    // Samples the quadratic Bezier at t = 0, 1/16, ..., 1 and takes the minimum over 16 capsules,
    // which is their union. Each capsule's width is set from its end parameter, so the stroke
    // tapers from almost the full width near a to half the width at b, like a lifting brush.
    return [=](P p) {
        double d = 1e18;
        P prev = a;
        for (int i = 1; i <= 16; ++i) {
            const double t = i / 16.0, u = 1 - t;
            const P next{u * u * a.x + 2 * u * t * control.x + t * t * b.x,
                         u * u * a.y + 2 * u * t * control.y + t * t * b.y};
            d = std::min(d, segment(prev, next, width * (1.0 - 0.5 * t))(p));
            prev = next;
        }
        return d;
    };
}

// Intersection with the half-plane p.y < y: the max of the two distances is inside only where both
// are. The hair uses ellipse({176, 108}, 24, 22) cut at 106, which keeps only the cap above the
// eyes.
Shape below(Shape a, double y) { // the part of a above the line y (smaller y)
    return [=](P p) { return std::max(a(p), p.y - y); };
}

// ---- canvas --------------------------------------------------------------------------------

struct Rgb {
    // Channels are doubles and are left unclamped while painting, so they may stray outside
    // 0..255. They are rounded and clamped only when the PNG is written.
    double r, g, b;
};

// The paper tone is also the target colour of mist() and of the pale strokes in seals and collars.
constexpr Rgb PAPER{238, 229, 206};
constexpr Rgb INK{28, 30, 34};
constexpr Rgb SKIN{232, 214, 188};
constexpr Rgb VERMILION{178, 48, 36};
constexpr Rgb JADE{92, 138, 120};

// A row-major buffer of pixels, painted in call order: each ink pass blends over what is already
// there. The buffer starts all zero, so paper() must run first; savePng() comes last.
class Canvas {
public:
    // Figure coordinates: canvas pixel = offset + figure point * scale.
    Canvas(int width, int height, double scale, P offset)
        : m_w(width), m_h(height), m_scale(scale), m_offset(offset), m_px(static_cast<std::size_t>(width * height)) {}

    // Overwrites every pixel. Thin streaks (x / 3, y / 40) are mixed with broad blotches (x / 60,
    // y / 60), plus per-pixel grain. The fibre term spans about ±8 and the grain about ±2.5, and
    // blue gets 1.1 times the shade.
    void paper(int seed) {
        for (int y = 0; y < m_h; ++y) {
            for (int x = 0; x < m_w; ++x) {
                const double fibre = fbm(x / 3.0, y / 40.0, seed, 3) * 0.6 + fbm(x / 60.0, y / 60.0, seed + 5, 3) * 0.4;
                const double shade = (fibre - 0.5) * 16 + (hash(x, y, seed) - 0.5) * 5;
                m_px[idx(x, y)] = {PAPER.r + shade, PAPER.g + shade, PAPER.b + shade * 1.1};
            }
        }
    }

    // Lays colour over `shape`: soft, noisy edges like ink on paper, uneven density inside.
    void ink(const Shape& shape, Rgb color, double density, double soft, double rough, int seed) {
        // Every pixel of the canvas is tested, so the cost grows with canvas area times the number
        // of strokes.
        for (int y = 0; y < m_h; ++y) {
            for (int x = 0; x < m_w; ++x) {
                // Inverts pixel = offset + figure * scale. Shapes and noise are evaluated in
                // figure coordinates, so an enlarged avatar keeps the same brush texture as the
                // body picture.
                const P f{(x - m_offset.x) / m_scale, (y - m_offset.y) / m_scale};
                double d = shape(f);
                // A cheap early out. The noise below shifts d by at most rough / 2, and no ink
                // lands where d >= soft, so pixels beyond soft + rough can never be touched.
                if (d > soft + rough) {
                    continue;
                }
                // Moves the edge by up to ±rough / 2, which makes the ragged rim of ink soaking
                // into paper.
                d += (fbm(f.x / 9.0, f.y / 9.0, seed) - 0.5) * rough;
                // A ramp from 0 at d = soft (outside) to 1 at d = -soft (inside). For soft = 2, a
                // point on the exact edge gets 0.5, and smooth(0.5) is still 0.5.
                const double edge = std::clamp((soft - d) / (2 * soft), 0.0, 1.0);
                if (edge <= 0) {
                    continue;
                }
                // Uneven density inside the shape, between 0.7 and 1.3. Together with the clamp
                // below, this lets dense strokes saturate in some places and thin out in others.
                const double body = 0.7 + 0.6 * fbm(f.x / 40.0, f.y / 40.0, seed + 31);
                // For the male robe (density 0.62), a pixel well inside with body 1.0 gets a =
                // 0.62: the colour moves 62 % of the way from the current pixel toward the robe
                // colour.
                const double a = std::clamp(density * smooth(edge) * body, 0.0, 1.0);
                Rgb& px = m_px[idx(x, y)];
                px = {px.r + (color.r - px.r) * a, px.g + (color.g - px.g) * a, px.b + (color.b - px.b) * a};
            }
        }
    }

    // A ring of ink along the edge of `shape`.
    void outline(const Shape& shape, double width, double density, int seed) {
        // |distance| - width / 2 is a band width wide, centred on the shape's zero line. It is
        // only as even as the shape's distance, so ellipse outlines are thinner at the ends of the
        // long axis.
        ink([&](P p) { return std::abs(shape(p)) - width / 2; }, INK, density, 0.8, 1.2, seed);
    }

    // Mist at the foot of the picture, fading to paper.
    void mist(double fromY, double toY) {
        for (int y = 0; y < m_h; ++y) {
            // Works in canvas rows, not figure coordinates. The factor is 0 above fromY and rises
            // to 0.55 at toY and below. mist(420, 487) at row 453.5 gives 0.5 * 0.55 = 0.275. Mist
            // blends toward the plain paper tone without grain, and it never covers more than 55
            // %.
            const double a = std::clamp((y - fromY) / (toY - fromY), 0.0, 1.0) * 0.55;
            for (int x = 0; x < m_w; ++x) {
                Rgb& px = m_px[idx(x, y)];
                px = {px.r + (PAPER.r - px.r) * a, px.g + (PAPER.g - px.g) * a, px.b + (PAPER.b - px.b) * a};
            }
        }
    }

    // Writes an uncompressed-filter PNG by hand with zlib: raw scanlines, deflate, then the
    // signature and the IHDR, IDAT and IEND chunks. It returns false if compression fails (no file
    // is written then) or if opening or writing the file fails.
    bool savePng(const std::filesystem::path& file) const {
        std::vector<unsigned char> raw;
        raw.reserve(static_cast<std::size_t>(m_h * (m_w * 3 + 1)));
        for (int y = 0; y < m_h; ++y) {
            // Every scanline must start with its filter type byte; 0 leaves the bytes as they are.
            raw.push_back(0); // no filter
            for (int x = 0; x < m_w; ++x) {
                const Rgb& px = m_px[idx(x, y)];
                for (const double c : {px.r, px.g, px.b}) {
                    // Rounds to the nearest value and clamps to 0..255. This is where a tint
                    // pushed above 255 by darker() is cut back.
                    raw.push_back(static_cast<unsigned char>(std::clamp(std::lround(c), 0L, 255L)));
                }
            }
        }
        // compressBound gives the worst-case output size, so a single compress2 call always has
        // room. compress2 then overwrites size with the real length, which the resize keeps.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        std::vector<unsigned char> packed(size);
        if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
            return false;
        }
        packed.resize(size);
        // The length is given explicitly, so the literal is copied byte for byte rather than read
        // as a C string.
        std::string png("\x89PNG\r\n\x1a\n", 8);
        auto chunk = [&png](const char* type, const std::string& data) {
            const auto be32 = [](uint32_t v) {
                // Most significant byte first, as PNG lengths, sizes and CRCs are stored. The
                // width 352 becomes the bytes 0, 0, 1, 0x60.
                return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
            };
            // The CRC covers the four type bytes and the data but not the length, so type and data
            // are joined first.
            const std::string body = std::string(type, 4) + data;
            png += be32(static_cast<uint32_t>(data.size())) + body;
            png += be32(static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
        };
        const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
        // Width and height, then five fixed header bytes. Their length is given explicitly because
        // the literal holds NUL bytes, which would end a plain C-string copy early.
        chunk("IHDR", be32(static_cast<uint32_t>(m_w)) + be32(static_cast<uint32_t>(m_h)) +
                          std::string("\x08\x02\x00\x00\x00", 5));
        chunk("IDAT", std::string(packed.begin(), packed.end()));
        // An empty chunk: a zero length, the type and the CRC of the type alone.
        chunk("IEND", "");
        std::ofstream out(file, std::ios::binary);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        // The stream's state reports both a file that could not be opened and a failed write.
        return static_cast<bool>(out);
    }

private:
    // Row-major with no bounds check; every caller loops strictly inside 0..m_w and 0..m_h.
    std::size_t idx(int x, int y) const { return static_cast<std::size_t>(y * m_w + x); }

    int m_w, m_h;
    // Scale and offset are used only by ink(); paper() and mist() work directly in pixels.
    double m_scale;
    P m_offset;
    std::vector<Rgb> m_px;
};

// ---- the cultivator, in figure coordinates of the 352 x 487 body picture -------------------

void distantMountains(Canvas& c, int seed) {
    // Not a distance: top - p.y is the vertical gap to the ridge line. It is negative everywhere
    // below the line, so ink fills from the ridge down to the bottom of the picture. Since fbm
    // lies in [0, 1], the ridge lies between base - amp and base; ridge(400, 150, ...) stays
    // between rows 250 and 400.
    const auto ridge = [seed](double base, double amp, double scale, int s) {
        return [=](P p) {
            const double top = base - amp * fbm(p.x / scale, 0.5, seed + s, 5);
            return top - p.y;
        };
    };
    // The far, paler ridge is drawn first and the nearer, denser one over it. Mist then fades
    // their lower parts, and the sun comes after the mist so it stays unmisted.
    c.ink(ridge(400, 150, 120, 1), INK, 0.16, 6, 10, seed + 1);
    c.ink(ridge(470, 120, 90, 2), INK, 0.26, 5, 10, seed + 2);
    c.mist(420, 487);
    c.ink(circle({270, 70}, 30), VERMILION, 0.32, 3, 3, seed + 3); // a pale sun
}

// Drawn back to front in figure coordinates of the body picture: hair behind, robe, folds, collar,
// sash, shoes, shawl, then neck, face and hair on top. Every stroke adds its own offset to seed,
// so no two strokes share a noise pattern.
void figure(Canvas& c, bool male, int seed) {
    // Drawn first so the robe covers its lower part, leaving hair only beside the neck and
    // shoulders.
    if (!male) { // long hair falling behind the shoulders
        c.ink(polygon({{150, 110}, {202, 110}, {210, 200}, {176, 208}, {142, 200}}), INK, 0.85, 2, 6, seed + 12);
    }

    const Rgb robe = male ? Rgb{44, 54, 66} : Rgb{60, 66, 76};
    // The outline is symmetric about x = 176: each pair of x values sums to 352 (160 and 192, 236
    // and 116, 292 and 60, ...).
    const Shape robeShape = polygon({{160, 150},
                                     {192, 150},
                                     {236, 172},
                                     {262, 215},
                                     {292, 322},
                                     {262, 338},
                                     {242, 300},
                                     {240, 330},
                                     {256, 442},
                                     {96, 442},
                                     {112, 330},
                                     {110, 300},
                                     {90, 338},
                                     {60, 322},
                                     {90, 215},
                                     {116, 172}});
    c.ink(robeShape, robe, male ? 0.62 : 0.6, 2, 7, seed + 20);
    // The ink outline goes after the fill so the edge stays dark over the noisy wash.
    c.outline(robeShape, 2.2, 0.8, seed + 21);
    // folds of the sleeves and the skirt
    c.ink(curve({104, 230}, {96, 290}, {80, 326}, 2), INK, 0.55, 0.8, 1.5, seed + 22);
    c.ink(curve({248, 230}, {256, 290}, {272, 326}, 2), INK, 0.55, 0.8, 1.5, seed + 23);
    c.ink(curve({150, 280}, {140, 360}, {132, 438}, 1.6), INK, 0.4, 0.8, 1.5, seed + 24);
    c.ink(curve({202, 280}, {212, 360}, {220, 438}, 1.6), INK, 0.4, 0.8, 1.5, seed + 25);
    // the crossed collar, light against the robe
    c.ink(polygon({{160, 150}, {192, 150}, {176, 210}}), SKIN, 0.9, 1, 1, seed + 26);
    c.ink(segment({192, 150}, {164, 214}, 5), PAPER, 0.85, 1, 1, seed + 27);
    c.ink(segment({160, 150}, {178, 196}, 4), PAPER, 0.8, 1, 1, seed + 28);
    // the sash and its ribbons
    c.ink(segment({122, 255}, {230, 255}, 11), male ? INK : JADE, 0.75, 1.2, 2, seed + 29);
    c.ink(curve({190, 260}, {200, 300}, {188, 340}, 4), male ? INK : JADE, 0.65, 1, 2, seed + 30);
    c.ink(curve({198, 260}, {214, 296}, {208, 332}, 3.5), male ? INK : JADE, 0.6, 1, 2, seed + 31);
    // shoes below the hem
    c.ink(ellipse({150, 446}, 12, 5), INK, 0.85, 1, 1, seed + 32);
    c.ink(ellipse({202, 446}, 12, 5), INK, 0.85, 1, 1, seed + 33);

    if (!male) { // a jade shawl drifting from arm to arm
        // Drawn after the sash and before the head, so it lies over the robe but under the face.
        c.ink(curve({68, 320}, {176, 175}, {286, 322}, 7), JADE, 0.5, 1.5, 3, seed + 34);
        c.ink(curve({64, 322}, {46, 380}, {70, 430}, 5), JADE, 0.45, 1.5, 3, seed + 35);
        c.ink(curve({290, 324}, {310, 380}, {286, 430}, 5), JADE, 0.45, 1.5, 3, seed + 36);
    }

    // head and face
    const Shape face = ellipse({176, 118}, 22, 28);
    // The neck comes before the face so the face covers its top end.
    c.ink(segment({176, 136}, {176, 154}, 14), SKIN, 0.95, 1, 1, seed + 40); // neck
    c.ink(face, SKIN, 0.97, 1.2, 2, seed + 41);
    c.outline(face, 1.6, 0.7, seed + 42);
    // Eyes at rows 118 to 119 and the mouth at 134 sit inside the face ellipse (rows 90 to 146).
    c.ink(segment({166, 119}, {171, 118}, 1.8), INK, 0.85, 0.6, 0.5, seed + 43);
    c.ink(segment({181, 118}, {186, 119}, 1.8), INK, 0.85, 0.6, 0.5, seed + 44);
    c.ink(segment({174, 134}, {178, 134}, 1.4), VERMILION, 0.6, 0.6, 0.4, seed + 45);
    if (male) {
        // Cut at row 106, so the hair stops above the eyes at 118.
        c.ink(below(ellipse({176, 108}, 24, 22), 106), INK, 0.92, 1.2, 3, seed + 46);        // hair
        c.ink(circle({176, 80}, 11), INK, 0.92, 1.2, 3, seed + 47);                          // topknot
        c.ink(segment({156, 83}, {198, 76}, 3), Rgb{196, 168, 98}, 0.9, 0.8, 1, seed + 48);  // hairpin
        c.ink(curve({160, 142}, {168, 160}, {176, 164}, 1.4), INK, 0.35, 0.6, 1, seed + 49); // a short beard
    } else {
        c.ink(below(ellipse({176, 110}, 26, 25), 104), INK, 0.92, 1.2, 3, seed + 46);
        c.ink(ellipse({176, 80}, 18, 11), INK, 0.92, 1.2, 3, seed + 47);                         // a high bun
        c.ink(segment({150, 74}, {202, 86}, 2.5), Rgb{196, 168, 98}, 0.9, 0.8, 1, seed + 48);    // hairpin
        c.ink(curve({142, 92}, {128, 120}, {136, 150}, 2.5), VERMILION, 0.7, 0.8, 1, seed + 49); // ribbons
        c.ink(curve({210, 92}, {224, 120}, {216, 150}, 2.5), VERMILION, 0.7, 0.8, 1, seed + 50);
        c.ink(circle({176, 90}, 3.5), JADE, 0.9, 0.6, 0.5, seed + 51); // a jade ornament
    }
}

// A small vermilion seal with a pale cross-hatched face.
void seal(Canvas& c, P at, double size, int seed) {
    // The seal is a square of vermilion. Its frame and strokes are laid in paper colour over it,
    // like uninked parts of a stamp.
    const Shape box = polygon({{at.x, at.y}, {at.x + size, at.y}, {at.x + size, at.y + size}, {at.x, at.y + size}});
    c.ink(box, VERMILION, 0.85, 1, 1.5, seed);
    // a frame and two strokes: a seal script too small to read
    const double m = size / 7, w = size / 12;
    const Shape inner = polygon({{at.x + m, at.y + m},
                                 {at.x + size - m, at.y + m},
                                 {at.x + size - m, at.y + size - m},
                                 {at.x + m, at.y + size - m}});
    // The lambda holds inner by reference. This works because ink() evaluates it right away,
    // within this call.
    c.ink([&](P p) { return std::abs(inner(p)) - w / 2; }, PAPER, 0.7, 0.5, 0.6, seed + 1);
    // Two strokes at 38 % and 62 % of the height; the lower one stops at the middle.
    c.ink(segment({at.x + 2.2 * m, at.y + size * 0.38}, {at.x + size - 2.2 * m, at.y + size * 0.38}, w), PAPER, 0.7,
          0.5, 0.6, seed + 2);
    c.ink(segment({at.x + 2.2 * m, at.y + size * 0.62}, {at.x + size * 0.5, at.y + size * 0.62}, w), PAPER, 0.7, 0.5,
          0.6, seed + 3);
}

// Scale 1 and no offset, so figure coordinates are pixels. The seeds 101 and 202 are also used by
// drawAvatar for the figure, so both pictures show the same brush texture.
bool drawBody(const std::filesystem::path& file, bool male) {
    Canvas c(352, 487, 1.0, {0, 0});
    const int seed = male ? 101 : 202;
    c.paper(seed);
    distantMountains(c, seed);
    figure(c, male, seed);
    // Occupies 306..332 by 432..458, inside the 352 x 487 canvas at the lower right.
    seal(c, {306, 432}, 26, seed + 90);
    return c.savePng(file);
}

bool drawAvatar(const std::filesystem::path& file, bool male) {
    // Head and shoulders: the figure enlarged, inside an ink-wash ring.
    const double scale = 1.25;
    // Maps the figure point (176, 140) to the canvas point (88, 92): 88 - 176 * 1.25 + 176 * 1.25
    // = 88. The 176 pixels cover 140.8 figure units, so x runs from about 105.6 to 246.4 and y
    // from 66.4 to 207.2: head and shoulders.
    Canvas c(176, 176, scale, {88 - 176 * scale, 92 - 140 * scale});
    const int seed = male ? 303 : 404;
    c.paper(seed);
    // A pale disc behind the figure; the figure is drawn after it and covers it.
    c.ink(circle({176, 134}, 66), male ? Rgb{120, 140, 150} : Rgb{150, 160, 140}, 0.22, 6, 8, seed + 1);
    figure(c, male, male ? 101 : 202);
    // An exact ring of radius 68, 3.2 wide, drawn after the figure so it frames it. Its centre
    // matches the disc at (176, 134).
    c.ink([](P p) { return std::abs(std::hypot(p.x - 176, p.y - 134) - 68) - 1.6; }, INK, 0.75, 1, 4, seed + 2);
    // In figure units. It lands at canvas (148, 149.5), 15 pixels wide, still inside the 176 x 176
    // picture.
    seal(c, {224, 186}, 12, seed + 90);
    return c.savePng(file);
}

// ---- item pictures (100 x 100): one motif per kind of thing, tinted per item ---------------

enum class Motif { Bamboo, Log, Stone, Clay, Ore, Herb, Root, Flower, Hide, Scroll, DaoOrb, SpiritOrb, JadeSlips };

// One row of the item table: the file name without .png, the motif that sets the shapes, and the
// colour they are tinted with.
struct ItemPicture {
    const char* file;
    Motif motif;
    Rgb tint;
};

// The pictures the world file's items name ("/items/FILE").
constexpr ItemPicture ITEM_PICTURES[] = {
    {"qingzhu", Motif::Bamboo, {70, 130, 80}},      {"songmu", Motif::Log, {130, 92, 58}},
    {"qingshi", Motif::Stone, {92, 110, 112}},      {"niantu", Motif::Clay, {176, 134, 74}},
    {"lingmu", Motif::Log, {96, 130, 96}},          {"baiyushi", Motif::Stone, {214, 212, 200}},
    {"tiekuang", Motif::Ore, {112, 80, 64}},        {"tongkuang", Motif::Ore, {80, 140, 120}},
    {"hantie", Motif::Ore, {50, 62, 84}},           {"jinsha", Motif::Ore, {206, 168, 72}},
    {"xuanjing", Motif::Ore, {74, 60, 120}},        {"liuhuang", Motif::Ore, {210, 190, 70}},
    {"lingcao", Motif::Herb, {90, 160, 110}},       {"qingyecao", Motif::Herb, {70, 130, 70}},
    {"xueshen", Motif::Root, {168, 52, 44}},        {"zizhi", Motif::Flower, {120, 70, 130}},
    {"huangjing", Motif::Root, {196, 160, 80}},     {"shedanhua", Motif::Flower, {60, 120, 70}},
    {"huanhuncao", Motif::Herb, {110, 150, 170}},   {"yetupi", Motif::Hide, {150, 140, 128}},
    {"langpi", Motif::Hide, {110, 112, 116}},       {"xiongpi", Motif::Hide, {56, 46, 40}},
    {"shetui", Motif::Hide, {180, 186, 150}},       {"lupi", Motif::Hide, {176, 120, 70}},
    {"jianyi", Motif::Scroll, {60, 80, 110}},       {"quanyi", Motif::Scroll, {140, 60, 50}},
    {"tuna", Motif::Scroll, {80, 120, 100}},        {"shuidao", Motif::DaoOrb, {60, 110, 170}},
    {"huodao", Motif::DaoOrb, {200, 80, 50}},       {"mudao", Motif::DaoOrb, {80, 150, 80}},
    {"shenshi", Motif::SpiritOrb, {120, 120, 190}}, {"menglingguang", Motif::SpiritOrb, {200, 170, 90}},
    // an engraved technique (the scroll item), a technique's own icon, a great dao's image and a
    // building's entry token
    {"gongfayujian", Motif::JadeSlips, {96, 168, 140}}, {"gongfa", Motif::Scroll, {70, 100, 150}},
    {"dadao", Motif::DaoOrb, {190, 150, 70}},           {"lingpai", Motif::JadeSlips, {176, 120, 64}},
};

// Scales each channel. A factor below 1 darkens and one above 1 lightens, and the result may pass
// 255: 206 * 1.5 = 309, which savePng clamps to 255.
Rgb darker(Rgb c, double f) {
    return {c.r * f, c.g * f, c.b * f};
}

// Item coordinates run from 0 to 100, one unit per pixel. The tint colours the main shapes; ink,
// paper, jade and vermilion add details that stay the same for every item.
void drawMotif(Canvas& c, const ItemPicture& item, int seed) {
    const Rgb tint = item.tint;
    switch (item.motif) {
    case Motif::Bamboo:
        for (int i = 0; i < 3; ++i) {
            // Three stalks at x 34, 50 and 66; the middle one starts lower (22 instead of 14).
            const double x = 34 + i * 16, top = 14 + (i % 2) * 8;
            c.ink(segment({x, top}, {x + 2, 88}, 8), tint, 0.75, 1, 2, seed + i);
            // Nodes every 18 units down to row 86: four on the outer stalks (30, 48, 66, 84) and
            // three on the middle one (38, 56, 74).
            for (double y = top + 16; y < 86; y += 18) {
                c.ink(segment({x - 4, y}, {x + 6, y}, 1.6), INK, 0.7, 0.5, 0.6, seed + 10 + i);
            }
        }
        c.ink(curve({68, 30}, {82, 24}, {90, 30}, 4), tint, 0.6, 1, 1.5, seed + 20);
        break;
    case Motif::Log: {
        const Shape body = polygon({{18, 42}, {70, 30}, {78, 62}, {26, 74}});
        c.ink(body, tint, 0.7, 1.5, 3, seed);
        c.outline(body, 1.6, 0.6, seed + 1);
        // The cut end of the log, a lighter ellipse on its right side.
        c.ink(ellipse({74, 46}, 10, 16), darker(tint, 1.25), 0.9, 1, 1.5, seed + 2);
        for (const double r : {4.0, 8.0, 12.0}) {
            // x is scaled by 1.6, so each ring is narrower than it is tall (radius 12 spans 7.5
            // across) to fit the 10 by 16 end ellipse.
            c.ink([r](P p) { return std::abs(std::hypot((p.x - 74) * 1.6, p.y - 46) - r) - 0.7; }, INK, 0.45, 0.5, 0.6,
                  seed + 3);
        }
        break;
    }
    case Motif::Stone: {
        const Shape rock = polygon({{22, 70}, {28, 40}, {50, 26}, {74, 34}, {82, 62}, {66, 78}, {36, 80}});
        c.ink(rock, tint, 0.8, 1.5, 4, seed);
        c.outline(rock, 1.8, 0.65, seed + 1);
        c.ink(curve({40, 42}, {52, 52}, {48, 68}, 1.5), INK, 0.4, 0.6, 1, seed + 2);
        break;
    }
    case Motif::Clay:
        c.ink(ellipse({50, 66}, 32, 18), tint, 0.8, 2, 5, seed);
        c.ink(ellipse({50, 58}, 20, 12), darker(tint, 1.15), 0.6, 2, 4, seed + 1);
        // The same ellipse as the first fill, so the outline follows the base of the lump.
        c.outline(ellipse({50, 66}, 32, 18), 1.4, 0.45, seed + 2);
        break;
    case Motif::Ore: {
        const Shape chunk = polygon({{24, 64}, {34, 32}, {58, 22}, {78, 40}, {74, 70}, {46, 80}});
        c.ink(chunk, tint, 0.85, 1.2, 3, seed);
        c.outline(chunk, 1.8, 0.7, seed + 1);
        // A factor of 1.5 lightens the tint into a highlight.
        c.ink(polygon({{40, 40}, {56, 32}, {54, 50}}), darker(tint, 1.5), 0.7, 0.6, 1, seed + 2); // a glint
        c.ink(circle({64, 56}, 3), PAPER, 0.6, 0.6, 0.6, seed + 3);
        break;
    }
    // Herb and Flower share the stem and leaves; Flower adds petals and a heart after them.
    case Motif::Herb:
    case Motif::Flower:
        c.ink(curve({50, 88}, {46, 60}, {52, 30}, 2.4), darker(tint, 0.7), 0.8, 0.8, 1, seed);
        for (int i = 0; i < 4; ++i) {
            // Leaves alternate sides, starting on the left at row 74 and climbing 12 each time.
            // Their widths shrink from 5 to 3.2.
            const double y = 74 - i * 12, side = i % 2 ? 1 : -1;
            c.ink(curve({50, y}, {50 + side * 14, y - 12}, {50 + side * 26, y - 6}, 5 - i * 0.6), tint, 0.75, 1, 1.5,
                  seed + 1 + i);
        }
        if (item.motif == Motif::Flower) {
            for (int i = 0; i < 5; ++i) {
                // 6.2832 is about a full turn, so the five petals are 72 degrees apart on a circle
                // of radius 9 around (52, 24).
                const double a = i * 6.2832 / 5;
                c.ink(ellipse({52 + 9 * std::cos(a), 24 + 9 * std::sin(a)}, 6, 6), darker(tint, 1.6), 0.8, 1, 1.5,
                      seed + 10 + i);
            }
            c.ink(circle({52, 24}, 4), VERMILION, 0.8, 0.6, 0.6, seed + 16);
        }
        break;
    case Motif::Root:
        c.ink(ellipse({50, 58}, 12, 22), tint, 0.8, 1.5, 3, seed);
        c.outline(ellipse({50, 58}, 12, 22), 1.4, 0.55, seed + 1);
        // Four rootlets from x 42 to 57, fanning wider as i grows, below the body, which ends at
        // row 80.
        for (int i = 0; i < 4; ++i) {
            const double x = 42 + i * 5;
            c.ink(curve({x, 76}, {x - 8 + i * 4, 84}, {x - 12 + i * 8, 94}, 1.4), darker(tint, 0.7), 0.6, 0.5, 1,
                  seed + 2 + i);
        }
        // Two jade leaves sprout from the top of the root at (50, 36).
        c.ink(curve({50, 36}, {40, 20}, {30, 16}, 3), JADE, 0.7, 1, 1, seed + 8);
        c.ink(curve({50, 36}, {60, 18}, {72, 14}, 3), JADE, 0.7, 1, 1, seed + 9);
        break;
    case Motif::Hide: {
        // The outline is symmetric about x = 50, like an opened pelt with four legs.
        const Shape hide = polygon({{30, 20},
                                    {50, 28},
                                    {70, 20},
                                    {78, 40},
                                    {72, 60},
                                    {80, 82},
                                    {58, 76},
                                    {50, 86},
                                    {42, 76},
                                    {20, 82},
                                    {28, 60},
                                    {22, 40}});
        c.ink(hide, tint, 0.75, 1.5, 4, seed);
        c.outline(hide, 1.5, 0.5, seed + 1);
        c.ink(ellipse({50, 52}, 10, 20), darker(tint, 1.2), 0.35, 2, 4, seed + 2);
        break;
    }
    case Motif::Scroll: {
        const Shape sheet = polygon({{24, 30}, {76, 30}, {76, 70}, {24, 70}});
        // The sheet keeps one fixed pale colour; only the rollers at both sides take the item's
        // tint.
        c.ink(sheet, Rgb{246, 238, 214}, 0.9, 1, 1.5, seed);
        c.outline(sheet, 1.2, 0.5, seed + 1);
        c.ink(segment({20, 28}, {20, 72}, 7), tint, 0.85, 1, 1, seed + 2);
        c.ink(segment({80, 28}, {80, 72}, 7), tint, 0.85, 1, 1, seed + 3);
        for (int i = 0; i < 4; ++i) {
            // Four columns of writing at x 34, 44, 54 and 64; every second one is shorter (ending
            // at 54 instead of 62).
            c.ink(segment({34 + i * 10.0, 38}, {34 + i * 10.0, 62.0 - (i % 2) * 8}, 2), INK, 0.65, 0.5, 1,
                  seed + 4 + i);
        }
        break;
    }
    case Motif::DaoOrb:
        c.ink(circle({50, 50}, 30), tint, 0.3, 6, 8, seed);
        // An exact ring of radius 26, drawn over the soft disc of radius 30.
        c.ink([](P p) { return std::abs(std::hypot(p.x - 50, p.y - 50) - 26) - 1.5; }, INK, 0.7, 1, 3, seed + 1);
        c.ink(curve({50, 24}, {30, 50}, {50, 76}, 3), tint, 0.85, 1, 2, seed + 2);
        c.ink(circle({50, 38}, 4), INK, 0.7, 0.6, 0.6, seed + 3);
        c.ink(circle({50, 62}, 4), darker(tint, 1.3), 0.8, 0.6, 0.6, seed + 4);
        break;
    case Motif::SpiritOrb:
        // Three nested discs: a wide faint halo, a denser core, and a pale centre.
        c.ink(circle({50, 50}, 34), tint, 0.2, 8, 10, seed);
        c.ink(circle({50, 50}, 18), tint, 0.5, 4, 6, seed + 1);
        c.ink(circle({50, 50}, 7), PAPER, 0.9, 2, 2, seed + 2);
        for (int i = 0; i < 8; ++i) {
            const double a = i * 6.2832 / 8;
            // Eight rays, 45 degrees apart, from radius 22 to 32.
            c.ink(segment({50 + 22 * std::cos(a), 50 + 22 * std::sin(a)},
                          {50 + 32 * std::cos(a), 50 + 32 * std::sin(a)}, 1.4),
                  INK, 0.45, 0.5, 1, seed + 3 + i);
        }
        break;
    case Motif::JadeSlips: {
        // jade slips side by side, bound by two cords, the last one lifted
        for (int i = 0; i < 6; ++i) {
            // Slips are 10 apart and 8 wide. The sixth is lifted 6 units, so it stands out of the
            // bundle.
            const double x = 24 + i * 10, lift = i == 5 ? -6 : 0;
            const Shape slip = polygon({{x, 22 + lift}, {x + 8, 22 + lift}, {x + 8, 80 + lift}, {x, 80 + lift}});
            c.ink(slip, i % 2 ? darker(tint, 1.15) : tint, 0.8, 0.8, 1.5, seed + i);
            c.outline(slip, 1, 0.45, seed + 10 + i);
            // The engraved line ends at row 70, 64 or 58 depending on i % 3, so the slips don't
            // look identical.
            c.ink(segment({x + 4, 30 + lift}, {x + 4, 70.0 - (i % 3) * 6 + lift}, 1.2), INK, 0.5, 0.4, 0.8,
                  seed + 20 + i);
        }
        // The cords sit at fixed rows and are drawn after all slips, so they cross the lifted slip
        // as well.
        c.ink(segment({20, 36}, {84, 36}, 1.6), VERMILION, 0.7, 0.5, 1, seed + 30);
        c.ink(segment({20, 66}, {84, 66}, 1.6), VERMILION, 0.7, 0.5, 1, seed + 31);
        break;
    }
    }
}

bool drawItem(const std::filesystem::path& file, const ItemPicture& item, int seed) {
    Canvas c(100, 100, 1.0, {0, 0});
    c.paper(seed);
    drawMotif(c, item, seed + 1);
    // The seal covers 84..94, leaving a small margin at the lower right.
    seal(c, {84, 84}, 10, seed + 90);
    return c.savePng(file);
}

bool drawItems(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    int seed = 500;
    for (const ItemPicture& item : ITEM_PICTURES) {
        // seed += 7 runs before the call, so the items get 507, 514, 521 and so on. Seeds follow
        // table order, so inserting an item changes the pictures of all items after it. The first
        // failure stops the loop, and later items are not written.
        if (!drawItem(folder / (std::string(item.file) + ".png"), item, seed += 7)) {
            return false;
        }
    }
    return true;
}

// ---- places: small ink landscapes, 320 x 200 ------------------------------------------------

constexpr int PLACE_W = 320;
// Places are drawn at one unit per pixel, so every coordinate in drawPlace is a pixel of the 320 x
// 200 picture.
constexpr int PLACE_H = 200;
constexpr Rgb SNOW{246, 246, 242};
constexpr Rgb WATER{96, 126, 140};
constexpr Rgb MAPLE{176, 70, 44};
constexpr Rgb MOSS{84, 110, 70};
constexpr Rgb GOLD{196, 168, 98};

// What a place's picture shows; each flag adds one element, drawn back to front.
enum Feature : unsigned {
    // Each feature is a separate bit, so a scene combines any of them with |. The drawing order is
    // fixed by drawPlace, not by the bit order.
    PEAKS = 1u << 0,     // tall, steep mountains behind
    HILLS = 1u << 1,     // low rolling hills behind
    WATER_ = 1u << 2,    // a river or the sea across the foot
    TREES = 1u << 3,     // pines on the left
    MAPLES = 1u << 4,    // red-leaved woods across the picture
    HOUSES = 1u << 5,    // roofs of a town
    HALL = 1u << 6,      // one great hall with a double roof
    GATE = 1u << 7,      // a gateway of two pillars and a beam
    STEPS = 1u << 8,     // a stair climbing to the right
    SNOWY = 1u << 9,     // snow on the peaks and the ground
    CAVE = 1u << 10,     // a dark arch in a cliff
    STALLS = 1u << 11,   // awnings of market stalls
    ISLAND = 1u << 12,   // an island rising out of the water
    MIST = 1u << 13,     // thick mist in the middle
    MOON = 1u << 14,     // a moon instead of the sun
    TOWER = 1u << 15,    // a tall pagoda
    CLIFF = 1u << 16,    // a cliff on the right, over water
    REEDS = 1u << 17,    // reeds and pools in a marsh
    FURNACE = 1u << 18,  // a cauldron with smoke
    TREE_OLD = 1u << 19, // one great old tree
};

// The seed is multiplied by 97 in drawPlace, so scene 11 draws with 1067.
struct Scene {
    const char* key;
    unsigned features;
    int seed;
};

// The places of src/server/data/world.toml.
const Scene SCENES[] = {
    {"qingping_town", HILLS | WATER_ | HOUSES | TREES | TREE_OLD, 11},
    {"town_market", HILLS | HOUSES | STALLS, 12},
    {"town_inn", HILLS | HOUSES | TREES | MOON, 13},
    {"town_academy", HILLS | HALL | TREES, 14},
    {"town_gate", HILLS | GATE | TREE_OLD, 15},
    {"green_brook", HILLS | WATER_ | REEDS | TREES, 16},
    {"sunset_forest", HILLS | MAPLES, 17},
    {"misty_marsh", HILLS | REEDS | MIST | WATER_, 18},
    {"cangyun_foot", PEAKS | TREES | WATER_, 19},
    {"cangyun_steps", PEAKS | STEPS | MIST, 20},
    {"cangyun_gate", PEAKS | GATE | MIST, 21},
    {"cangyun_hall", PEAKS | HALL | MIST, 22},
    {"cangyun_library", PEAKS | TOWER | TREES, 23},
    {"cangyun_alchemy", PEAKS | FURNACE | HOUSES, 24},
    {"frost_peak", PEAKS | SNOWY | MIST, 25},
    {"penglai_isle", WATER_ | ISLAND | MIST | TOWER, 26},
    {"tide_cliff", WATER_ | CLIFF, 27},
    {"sea_market", WATER_ | STALLS | MOON, 28},
    {"north_snowfield", PEAKS | SNOWY | HILLS, 29},
    {"ice_cave", SNOWY | CLIFF | CAVE, 30},
    {"building", HILLS | HALL | TREES, 31}, // a building that names no picture of its own
};

// An axis-aligned box from (x0, y0) to (x1, y1), as a four-corner polygon.
Shape rect(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void roof(Canvas& c, double x, double y, double w, double h, int seed) {
    // The wall is inset 12 % on each side and hangs h below y. The roof comes after it, overhangs
    // 8 % on each side and rises 0.55 h above y.
    c.ink(rect(x + w * 0.12, y, x + w * 0.88, y + h), Rgb{150, 140, 120}, 0.5, 1, 2, seed);
    c.ink(polygon(
              {{x - w * 0.08, y + 2}, {x + w * 0.2, y - h * 0.55}, {x + w * 0.8, y - h * 0.55}, {x + w * 1.08, y + 2}}),
          INK, 0.8, 1, 2, seed + 1);
}

void pine(Canvas& c, double x, double y, double h, int seed) {
    // y is the foot of the tree; the trunk rises h above it.
    c.ink(segment({x, y}, {x, y - h}, 2.2), INK, 0.8, 0.8, 1, seed);
    for (int i = 0; i < 3; ++i) {
        // Three tiers from 0.45 h to 0.85 h up, each narrower. For h = 80 they sit 36, 52 and 68
        // above the foot, with half-widths 33.6, 25.6 and 17.6.
        const double ty = y - h * (0.45 + 0.2 * i), span = h * (0.42 - 0.1 * i);
        c.ink(polygon({{x - span, ty + 6}, {x, ty - h * 0.22}, {x + span, ty + 6}}), MOSS, 0.75, 1, 3, seed + 1 + i);
    }
}

// The layers are painted in the order of the if chain below, back to front. A later flag's element
// covers earlier ones, whatever bits a scene combines.
bool drawPlace(const std::filesystem::path& file, const Scene& scene) {
    Canvas c(PLACE_W, PLACE_H, 1.0, {0, 0});
    const unsigned f = scene.features;
    const int seed = scene.seed * 97;
    c.paper(seed);
    // The same vertical-gap ridge as in distantMountains: ink fills everything below the ridge
    // line.
    const auto ridge = [seed](double base, double amp, double scale, int s) {
        return [=](P p) { return base - amp * fbm(p.x / scale, 0.5, seed + s, 5) - p.y; };
    };
    if (f & MOON) {
        c.ink(circle({250, 40}, 16), SNOW, 0.9, 2, 2, seed + 1);
        c.outline(circle({250, 40}, 16), 1.2, 0.3, seed + 2);
    } else {
        // Without MOON, a faint vermilion sun sits at nearly the same spot.
        c.ink(circle({250, 42}, 18), VERMILION, 0.3, 3, 3, seed + 1);
    }
    if (f & PEAKS) {
        c.ink(ridge(150, 130, 40, 3), INK, 0.2, 5, 8, seed + 3);
        c.ink(ridge(175, 100, 30, 4), INK, 0.32, 4, 8, seed + 4);
        if (f & SNOWY) {
            // The same ridge with the same arguments, so the same noise, clipped to rows above 70.
            // Snow therefore covers only the parts of the far range that rise above row 70; the
            // far ridge lies between rows 20 and 150.
            c.ink([&](P p) { return std::max(ridge(150, 130, 40, 3)(p), p.y - 70.0); }, SNOW, 0.8, 3, 6, seed + 5);
        }
    }
    if (f & HILLS) {
        c.ink(ridge(150, 50, 70, 6), INK, 0.14, 6, 10, seed + 6);
        c.ink(ridge(175, 35, 50, 7), MOSS, 0.22, 5, 8, seed + 7);
    }
    if (f & MIST) {
        // Mist goes after the mountains and hills but before the foreground, so only the
        // background fades. MIST starts the fade at row 60 and reaches full strength (0.55) at
        // 140.
        c.mist(60, 140);
    } else {
        c.mist(120, 200);
    }
    if (f & WATER_) {
        // The box reaches 10 pixels past three edges, so its soft, noisy border shows only along
        // row 160.
        c.ink(rect(-10, 160, PLACE_W + 10, PLACE_H + 10), WATER, 0.35, 3, 6, seed + 8);
        for (int i = 0; i < 6; ++i) {
            // Ripple positions come from hash, so they are the same on every run: x in 20..240,
            // lengths of 40 to 70, rows 168 to 195.5.
            const double y = 168 + i * 5.5, x = 20 + hash(i, 1, seed) * 220;
            c.ink(segment({x, y}, {x + 40 + 30 * hash(i, 2, seed), y}, 1), INK, 0.3, 0.6, 1, seed + 9 + i);
        }
    }
    if (f & ISLAND) {
        // Drawn after the water so the island rises out of it.
        c.ink(ellipse({150, 160}, 90, 40), INK, 0.35, 4, 10, seed + 16);
        c.ink(ellipse({150, 150}, 60, 25), MOSS, 0.4, 3, 8, seed + 17);
    }
    if (f & CLIFF) {
        // The polygon runs past the right and bottom edges, so only its left face and top show
        // inside the picture.
        const Shape cliff = polygon({{200, 210}, {215, 60}, {250, 40}, {330, 30}, {330, 210}});
        // With SNOWY the cliff is pale blue-grey ice instead of ink.
        c.ink(cliff, f & SNOWY ? Rgb{150, 170, 185} : INK, 0.55, 3, 10, seed + 18);
        c.outline(cliff, 1.5, 0.5, seed + 19);
    }
    if (f & CAVE) {
        // An arch centred at row 170 that runs to the bottom of the picture.
        c.ink(below(ellipse({265, 170}, 30, 50), 200), INK, 0.9, 2, 4, seed + 20);
    }
    if (f & SNOWY) {
        // The snowy ground comes after the cliff and cave, so it covers their feet.
        c.ink(rect(-10, 175, PLACE_W + 10, PLACE_H + 10), SNOW, 0.7, 4, 10, seed + 21);
    }
    if (f & REEDS) {
        for (int i = 0; i < 16; ++i) {
            // Sixteen stems 19 apart, each jittered right by up to 8. Their tips lean right by up
            // to 6 and end between rows 150 and 160.
            const double x = 10 + i * 19 + hash(i, 3, seed) * 8;
            c.ink(curve({x, 192}, {x + 2, 175}, {x + 6 * hash(i, 4, seed), 160 - 10 * hash(i, 5, seed)}, 1.2), MOSS,
                  0.7, 0.6, 1, seed + 22 + i);
        }
    }
    if (f & MAPLES) {
        for (int i = 0; i < 9; ++i) {
            // Nine trees 36 apart, from x 20 to 308. Each trunk top lies between rows 120 and 150,
            // and the trunk runs 60 below it.
            const double x = 20 + i * 36, y = 120 + 30 * hash(i, 6, seed);
            c.ink(segment({x, y + 60}, {x, y}, 3), INK, 0.75, 0.8, 1, seed + 40 + i);
            // The crown, with radius 18 to 24, is centred 6 above the trunk top.
            c.ink(circle({x, y - 6}, 18 + 6 * hash(i, 7, seed)), MAPLE, 0.55, 3, 8, seed + 50 + i);
        }
    }
    if (f & TREES) {
        // Two pines on the left with feet at rows 190 and 195; each pine() call uses four seeds.
        pine(c, 30, 190, 80, seed + 60);
        pine(c, 58, 195, 60, seed + 64);
    }
    if (f & TREE_OLD) {
        c.ink(curve({290, 200}, {280, 150}, {292, 110}, 9), INK, 0.85, 1, 3, seed + 70);
        c.ink(ellipse({280, 95}, 42, 28), MOSS, 0.6, 4, 10, seed + 71);
    }
    if (f & HOUSES) {
        for (int i = 0; i < 4; ++i) {
            // Four roofs at x 80, 128, 176 and 224, each 40 wide, with eaves between rows 150 and
            // 158.
            roof(c, 80 + i * 48, 150 + 8 * hash(i, 8, seed), 40, 22, seed + 80 + 2 * i);
        }
    }
    if (f & STALLS) {
        for (int i = 0; i < 5; ++i) {
            // Five stalls at x 30 to 262, each with an awning, two posts and a counter.
            const double x = 30 + i * 58;
            c.ink(polygon({{x, 160}, {x + 44, 160}, {x + 40, 148}, {x + 4, 148}}), i % 2 ? VERMILION : JADE, 0.6, 1, 2,
                  seed + 90 + i);
            c.ink(segment({x + 4, 160}, {x + 4, 185}, 1.5), INK, 0.7, 0.6, 1, seed + 95 + i);
            c.ink(segment({x + 40, 160}, {x + 40, 185}, 1.5), INK, 0.7, 0.6, 1, seed + 100 + i);
            c.ink(rect(x + 2, 180, x + 42, 186), Rgb{120, 100, 80}, 0.6, 1, 1, seed + 105 + i);
        }
    }
    if (f & HALL) {
        // Red walls, a lower and an upper roof, then a pale terrace along the base.
        c.ink(rect(110, 110, 210, 175), Rgb{150, 60, 50}, 0.55, 1, 2, seed + 110);
        c.ink(polygon({{92, 114}, {120, 92}, {200, 92}, {228, 114}}), INK, 0.85, 1, 2, seed + 111);
        c.ink(polygon({{108, 92}, {130, 74}, {190, 74}, {212, 92}}), INK, 0.85, 1, 2, seed + 112);
        c.ink(rect(100, 175, 220, 182), Rgb{170, 160, 140}, 0.7, 1, 1, seed + 113);
    }
    if (f & TOWER) {
        for (int i = 0; i < 5; ++i) {
            // Five storeys, each 22 higher and 4 narrower than the one below, from 34 wide at row
            // 180 to 18 wide at row 92.
            const double y = 180 - i * 22, w = 34 - i * 4;
            c.ink(rect(160 - w / 2 + 4, y - 16, 160 + w / 2 - 4, y), Rgb{150, 140, 120}, 0.55, 1, 1, seed + 120 + i);
            c.ink(polygon({{160 - w / 2 - 6, y - 14}, {160, y - 24}, {160 + w / 2 + 6, y - 14}}), INK, 0.85, 1, 1.5,
                  seed + 125 + i);
        }
    }
    if (f & GATE) {
        c.ink(segment({120, 190}, {120, 105}, 7), Rgb{150, 60, 50}, 0.8, 1, 2, seed + 130);
        c.ink(segment({200, 190}, {200, 105}, 7), Rgb{150, 60, 50}, 0.8, 1, 2, seed + 131);
        c.ink(polygon({{100, 104}, {220, 104}, {226, 94}, {94, 94}}), INK, 0.85, 1, 2, seed + 132);
        // A gold plaque hangs below the beam, between the pillars.
        c.ink(rect(140, 108, 180, 122), GOLD, 0.8, 1, 1, seed + 133);
    }
    if (f & STEPS) {
        for (int i = 0; i < 12; ++i) {
            // Twelve treads, 18 right and 11 up each, from (60, 195) to (258, 74).
            const double x = 60 + i * 18, y = 195 - i * 11;
            c.ink(segment({x, y}, {x + 26, y}, 2), INK, 0.7, 0.6, 1, seed + 140 + i);
        }
    }
    if (f & FURNACE) {
        c.ink(ellipse({250, 170}, 26, 18), Rgb{120, 90, 50}, 0.8, 1.5, 3, seed + 160);
        c.ink(segment({236, 184}, {232, 196}, 3), INK, 0.8, 0.6, 1, seed + 161);
        c.ink(segment({264, 184}, {268, 196}, 3), INK, 0.8, 0.6, 1, seed + 162);
        // A pale, wide, soft stroke rises from the cauldron's mouth as smoke.
        c.ink(curve({250, 150}, {236, 110}, {258, 70}, 9), Rgb{170, 170, 165}, 0.35, 4, 8, seed + 163);
    }
    // The seal spans 292..310 by 172..190, inside the picture.
    seal(c, {292, 172}, 18, seed + 190);
    return c.savePng(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        // Exit code 2 means wrong usage; 1 means a picture could not be written.
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder / "avatars");
    std::filesystem::create_directories(folder / "bodies");
    // && stops at the first failure: the remaining avatars, bodies and items are skipped. The
    // places below are still drawn even if this chain fails.
    const bool ok = drawAvatar(folder / "avatars" / "male.png", true) &&
                    drawAvatar(folder / "avatars" / "female.png", false) &&
                    drawBody(folder / "bodies" / "male.png", true) &&
                    drawBody(folder / "bodies" / "female.png", false) && drawItems(folder / "items");
    std::filesystem::create_directories(folder / "places");
    bool places = true;
    for (const Scene& scene : SCENES) {
        // This also short-circuits: after one place fails, the later places are not drawn, and the
        // loop only runs on.
        places = places && drawPlace(folder / "places" / (std::string(scene.key) + ".png"), scene);
    }
    if (!ok || !places) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
