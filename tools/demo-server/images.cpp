/*
 * Draws pictures from a seed, encodes them as JPEG and keeps the results in a byte-bounded cache.
 * ImageCache::obtain calls drawJpeg on a miss, which runs render to paint a scene or a profile and
 * then lay text on top. Text first goes through letters, which leaves one byte per character, so
 * the wrapping and centring code can measure by counting bytes. One Dice is passed by reference
 * through the painting, so the order of rolls is part of the result. The cache mutex guards the
 * map, order, byte total and counters, but is released while drawing.
 */
#include "images.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace vexto::demo {
namespace {

// ---- lettering ---------------------------------------------------------------

// 5x7 capitals, digits and a little punctuation, one row per text, '#' lit.
struct Glyph {
    char c;
    // Each row must hold five characters, because drawLetters reads columns 0 to 4 without
    // checking the length.
    const char *rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
};

// Linear search of the table. A null result is normal, not an error: space has no entry, and both
// callers handle null.
const Glyph *glyphOf(char c)
{
    for (const Glyph &g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

// UTF-8 text as the lettering's characters: capitals, accents dropped, unknown ones blank.
std::string letters(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and break the
        // comparisons below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const char up = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
            // Space has no glyph, so it is let through by name; other characters without a glyph
            // become a space and keep their position.
            out += (up == ' ' || glyphOf(up)) ? up : ' ';
            continue;
        }
        char base = ' ';
        if (c == 0xC3 && i + 1 < text.size()) {
            // Clearing bit 0x20 folds the lower-case half of this block onto the upper-case half,
            // so one set of ranges serves both. For example, é is C3 A9, and A9 & DF gives 89,
            // which falls in the range for E.
            const unsigned char d = static_cast<unsigned char>(text[i + 1]) & 0xDF;
            if (d >= 0x80 && d <= 0x85)
                base = 'A';
            else if (d == 0x87)
                base = 'C';
            else if (d >= 0x88 && d <= 0x8B)
                base = 'E';
            else if (d >= 0x8C && d <= 0x8F)
                base = 'I';
            else if (d == 0x91)
                base = 'N';
            else if (d >= 0x92 && d <= 0x96)
                base = 'O';
            else if (d >= 0x99 && d <= 0x9C)
                base = 'U';
        }
        out += base;
        // Skips the remaining bytes of the sequence (those of the form 10xxxxxx), so a multi-byte
        // character yields one output character, whether it was recognised or left blank.
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
            ++i;
    }
    return out;
}

// Words into lines of at most `width` characters; a word too long is cut.
std::vector<std::string> wrap(const std::string &text, size_t width, size_t maxLines)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end;
        // Trailing spaces leave an empty word with `at` at the end of the text, so the loop then
        // finishes without adding a line.
        if (word.empty())
            continue;
        // The unfinished line is flushed first to keep the words in order. With width 4, "AB
        // CDEFGHIJK" gives "AB", "CDEF", "GHIJ" and "K"; the remainder "K" can still be joined by
        // the next word.
        while (word.size() > width) {
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (line.empty())
            line = word;
        else if (line.size() + 1 + word.size() <= width)
            line += " " + word;
        else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // Text beyond the limit is dropped without any mark; the size check keeps resize from padding
    // a short result with empty lines.
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    return lines;
}

void drawLetters(QPainter &p, const std::string &line, int x, int y, int scale, const QColor &color)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const Glyph *g = glyphOf(line[i]);
        if (!g)
            continue;
        // A character cell is six units wide, five for the glyph and one for the gap. The position
        // comes from the index, so a skipped space still takes up its cell.
        const int gx = x + int(i) * 6 * scale;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row][col] == '#')
                    p.fillRect(gx + col * scale, y + row * scale, scale, scale, color);
    }
}

// Lines centred horizontally, the last one ending `bottom` pixels above the bottom edge.
void drawCaption(QPainter &p, const std::vector<std::string> &lines, int width, int bottomY, int scale)
{
    // Seven glyph rows plus two rows of spacing.
    const int lineHeight = 9 * scale;
    // Here bottomY is a y coordinate counted from the top. Adding 2 * scale takes back the spacing
    // below the last line, so its lowest row ends at bottomY. With scale 6, two lines and bottomY
    // 697, the lines start at 601 and 655, and 655 + 42 is 697.
    int y = bottomY - int(lines.size()) * lineHeight + 2 * scale;
    const int shadow = std::max(1, scale / 2);
    for (const std::string &line : lines) {
        // The gap after the last character is taken off, or the line would sit slightly left of
        // centre.
        const int w = int(line.size()) * 6 * scale - scale;
        const int x = (width - w) / 2;
        // The shadow goes first so that the light letters cover it where the two overlap.
        drawLetters(p, line, x + shadow, y + shadow, scale, QColor(0, 0, 0, 200));
        drawLetters(p, line, x, y, scale, QColor(250, 246, 238));
        y += lineHeight;
    }
}

// ---- shapes ------------------------------------------------------------------

struct Dice {
    std::uint64_t state;
    // Steps the state by a fixed odd constant, then scrambles a copy of it. The odd step means the
    // state passes through all 64-bit values before repeating, so no starting value gets stuck,
    // zero included. The unsigned overflow is intended and well defined.
    std::uint64_t next()
    {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into the range
    // from 0 up to but not including 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero.
    int below(int n) { return int(next() % std::uint64_t(n)); }
};

// Paints the whole background and then one of four scenes. Adding, removing or moving a roll
// changes the picture that existing seeds produce, because later rolls take their values from the
// same sequence.
void paintScene(QPainter &p, int w, int h, Dice &d)
{
    const int hue = d.below(360);
    // The second hue lies 30 to 179 degrees further round the colour wheel, so the two ends of the
    // sky differ. Hue 300 with a roll of 100 gives 430, which wraps to 70.
    const int hue2 = (hue + 30 + d.below(150)) % 360;
    QLinearGradient sky(0, 0, w * d.unit() * 0.5, h);
    sky.setColorAt(0, QColor::fromHsv(hue, 150 + d.below(80), 190 + d.below(60)));
    sky.setColorAt(1, QColor::fromHsv(hue2, 180 + d.below(70), 35 + d.below(40)));
    p.fillRect(0, 0, w, h, sky);

    // Shapes are sized by the shorter side, so they keep their proportions in both upright and
    // wide pictures.
    const double unit = std::min(w, h);
    switch (d.below(4)) {
    case 0: {  // a sun over layered hills
        const QPointF sun(w * (0.25 + 0.5 * d.unit()), h * (0.2 + 0.25 * d.unit()));
        const double r = unit * (0.12 + 0.12 * d.unit());
        QRadialGradient glow(sun, r * 2.2);
        glow.setColorAt(0, QColor::fromHsv((hue + 40) % 360, 60, 255, 230));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(glow);
        p.setPen(Qt::NoPen);
        p.drawEllipse(sun, r * 2.2, r * 2.2);
        p.setBrush(QColor::fromHsv((hue + 40) % 360, 40, 255));
        p.drawEllipse(sun, r, r);
        // Layers go from back to front: each has a lower base line and a darker colour, and covers
        // part of the one before.
        for (int layer = 0; layer < 3; ++layer) {
            QPolygonF hill;
            const double base = h * (0.55 + 0.12 * layer);
            hill << QPointF(0, h);
            const int peaks = 3 + d.below(3);
            // The points run from the left edge to the right edge inclusive, so the polygon,
            // closed through the two bottom corners, leaves no gap at the sides.
            for (int i = 0; i <= peaks; ++i)
                hill << QPointF(w * i / double(peaks), base - h * 0.18 * d.unit());
            hill << QPointF(w, h);
            p.setBrush(QColor::fromHsv(hue2, 120 + 30 * layer, 110 - 30 * layer, 235));
            p.drawPolygon(hill);
        }
        break;
    }
    case 1: {  // rings
        const QPointF c(w * d.unit(), h * (0.3 + 0.4 * d.unit()));
        p.setBrush(Qt::NoBrush);
        const int rings = 4 + d.below(4);
        for (int i = rings; i > 0; --i) {
            QPen pen(QColor::fromHsv((hue + i * 25) % 360, 120, 240, 150));
            pen.setWidthF(unit * 0.035);
            p.setPen(pen);
            // Radii grow by 0.11 of the short side while the pen is 0.035 wide, which leaves
            // background visible between neighbouring rings.
            const double r = unit * 0.11 * i;
            p.drawEllipse(c, r, r);
        }
        break;
    }
    case 2: {  // diagonal bands and a disc
        p.setPen(Qt::NoPen);
        // Confines the rotation to the bands, so the disc after restore is placed in plain picture
        // coordinates. The pen was switched off before the save and therefore stays off for the
        // disc.
        p.save();
        p.translate(w / 2.0, h / 2.0);
        p.rotate(-20 - 50 * d.unit());
        // The bands run from -span to span around the centre, with span the picture's diagonal, so
        // their ends stay outside the picture at any angle.
        const double span = std::hypot(w, h);
        const int bands = 3 + d.below(3);
        for (int i = 0; i < bands; ++i) {
            p.setBrush(QColor::fromHsv((hue2 + i * 20) % 360, 160, 230, 90 + d.below(80)));
            p.drawRect(QRectF(-span, -span / 2 + span * i / bands, 2 * span, span * 0.09 * (1 + d.unit())));
        }
        p.restore();
        p.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 250, 220));
        const double r = unit * (0.1 + 0.1 * d.unit());
        p.drawEllipse(QPointF(w * (0.2 + 0.6 * d.unit()), h * (0.2 + 0.3 * d.unit())), r, r);
        break;
    }
    default: {  // a skyline under a moon
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(245, 240, 225, 230));
        const double r = unit * 0.09;
        p.drawEllipse(QPointF(w * (0.15 + 0.7 * d.unit()), h * 0.18), r, r);
        double x = 0;
        // Each building is at least 0.06 of the width, so the loop ends after 17 at most; the last
        // one may run past the right edge.
        while (x < w) {
            const double bw = w * (0.06 + 0.1 * d.unit());
            const double bh = h * (0.15 + 0.4 * d.unit());
            p.setBrush(QColor::fromHsv(hue2, 90, 35 + d.below(40)));
            // The extra pixel of width keeps a sliver of sky from showing between antialiased
            // neighbours; the next building paints over it.
            p.drawRect(QRectF(x, h - bh, bw + 1, bh));
            p.setBrush(QColor(255, 220, 140, 160));
            // The margins and the step scale with the building's width. Each window position is
            // lit with a chance of one in three.
            for (double wy = h - bh + bw * 0.3; wy < h - bw * 0.3; wy += bw * 0.45)
                if (d.below(3) == 0)
                    p.drawRect(QRectF(x + bw * 0.3, wy, bw * 0.2, bw * 0.18));
            x += bw;
        }
        break;
    }
    }
}

void paintProfile(QPainter &p, int w, int h, Dice &d)
{
    const int hue = d.below(360);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor::fromHsv(hue, 40, 200));
    bg.setColorAt(1, QColor::fromHsv(hue, 60, 110));
    p.fillRect(0, 0, w, h, bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 30, 70 + d.below(60)));
    p.drawEllipse(QPointF(w / 2.0, h * 0.38), w * 0.22, w * 0.26);
    // The shoulders are an ellipse centred just below the bottom edge, so only its top arc shows.
    p.drawEllipse(QPointF(w / 2.0, h * 1.02), w * 0.48, h * 0.38);
}

// Produces the finished picture: background and shapes first, then the text that the shape calls
// for.
QImage render(const Drawing &drawing)
{
    const int w = std::clamp(drawing.width, 16, 2000);
    const int h = std::clamp(drawing.height(), 16, 3000);
    // A new QImage has uninitialised pixels, so both painting functions must begin by filling the
    // full area, as they do.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Dice d{drawing.seed * 0x2545F4914F6CDD1DULL + 99};
    if (drawing.shape == ImageShape::Profile) {
        // Returns before the text steps, so a caption or label on a profile is ignored.
        paintProfile(p, w, h, d);
        return img;
    }
    paintScene(p, w, h, d);
    if (drawing.shape == ImageShape::Poster && !drawing.caption.empty()) {
        QLinearGradient shade(0, h * 0.55, 0, h);
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 190));
        // The height is the remainder after the rounded start, so the shade reaches the last pixel
        // row exactly.
        p.fillRect(0, int(h * 0.55), w, h - int(h * 0.55), shade);
        // At width 500 the scale is 6 and the side margins are 35 each, leaving 430 pixels. At 36
        // per character that gives 11 characters a line.
        const int scale = std::max(1, w / 75);
        const size_t perLine = size_t(std::max(4, (w - 2 * (w / 14)) / (6 * scale)));
        drawCaption(p, wrap(letters(drawing.caption), perLine, 4), w, h - h / 14, scale);
    }
    if (!drawing.label.empty()) {
        const std::string text = letters(drawing.label);
        const int scale = std::max(1, w / 160);
        const int pad = 3 * scale;
        // The box allows equal padding on both sides of the text. At width 500 the scale is 3 and
        // the padding 9, so "T1 E2" gets a box of 105 by 39 pixels.
        p.fillRect(pad, pad, int(text.size()) * 6 * scale + 2 * pad - scale, 7 * scale + 2 * pad,
                   QColor(0, 0, 0, 150));
        drawLetters(p, text, 2 * pad, 2 * pad, scale, QColor(250, 246, 238));
    }
    return img;
}

} // namespace

// Multiplies before dividing to lose less to integer rounding: a width of 500 gives 281 at 16:9,
// where dividing first would give 279. The result is not clamped here; render does that.
int Drawing::height() const
{
    switch (shape) {
    case ImageShape::Poster:
    case ImageShape::Profile:
        return width * 3 / 2;
    case ImageShape::Backdrop:
    case ImageShape::Still:
        return width * 9 / 16;
    }
    return width;
}

// Encodes into memory through a QBuffer. An empty string is the failure signal that obtain and
// answerImage test for.
std::string drawJpeg(const Drawing &drawing, int quality)
{
    const QImage img = render(drawing);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(img))
        return {};
    // The size is passed explicitly because JPEG data contains zero bytes, which would end a C
    // string early.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

ImageCache::ImageCache(size_t maxBytes) : m_maxBytes(maxBytes) {}

// Looks up under the lock, draws without it, then locks again to store. The key alone decides a
// hit, so it must reflect everything that affects the picture; a different `drawing` under a known
// key is ignored.
std::shared_ptr<const std::string> ImageCache::obtain(const std::string &key, const Drawing &drawing)
{
    {
        std::lock_guard lock(m_mutex);
        // Counted before the lookup, so hits, misses and failed drawings all add one.
        ++m_served;
        auto it = m_images.find(key);
        if (it != m_images.end())
            return it->second;
    }
    auto jpeg = std::make_shared<const std::string>(drawJpeg(drawing));
    // A failure is neither stored nor counted as drawn, so the next request for the key tries
    // again.
    if (jpeg->empty())
        return jpeg;
    std::lock_guard lock(m_mutex);
    ++m_drawn;
    auto [it, inserted] = m_images.emplace(key, jpeg);
    if (!inserted)
        return it->second;  // drawn twice at once; keep the first
    // Reached only for a newly inserted key, so each key is queued once and its size added once.
    // The eviction below relies on that when it uses the lookup result unchecked.
    m_order.push_back(key);
    m_bytes += jpeg->size();
    // Evicts in insertion order; a hit does not renew an entry. With a budget of 100, storing 50
    // after 60 evicts the 60. The newest image stays even if it exceeds the budget alone. Callers
    // still holding an evicted image keep it alive through their shared_ptr.
    while (m_bytes > m_maxBytes && m_order.size() > 1) {
        auto old = m_images.find(m_order.front());
        m_bytes -= old->second->size();
        m_images.erase(old);
        m_order.pop_front();
    }
    return jpeg;
}

int ImageCache::drawn() const
{
    std::lock_guard lock(m_mutex);
    return m_drawn;
}

int ImageCache::served() const
{
    std::lock_guard lock(m_mutex);
    return m_served;
}

// Clears only the counters; cached images stay, so later requests for them raise m_served but not
// m_drawn.
void ImageCache::resetCounts()
{
    std::lock_guard lock(m_mutex);
    m_drawn = 0;
    m_served = 0;
}

void answerImage(httplib::Response &res, const std::shared_ptr<const std::string> &jpeg)
{
    // Failure leaves before the cache header is set, so the error answer does not carry the
    // one-year lifetime.
    if (!jpeg || jpeg->empty()) {
        res.status = 500;
        res.set_content("image could not be drawn", "text/plain");
        return;
    }
    res.status = 200;
    res.set_header("Cache-Control", "public, max-age=31536000");
    res.set_content(*jpeg, "image/jpeg");
}

} // namespace vexto::demo
