// A minimal TrueType writer (head, hhea, maxp, OS/2, hmtx, cmap, loca, glyf, name, post) and the
// splat outlines it carries: a lumpy blob with droplets and streaks thrown out from it.
#include "SplatFont.h"

#include "Canvas.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace gen {
namespace {

// Font units per em; all outlines are laid out in these units with y pointing up.
constexpr int kEm = 1024;
constexpr float kPi = 3.14159265358979f;

// TrueType is big-endian, so each writer emits the high byte first.
struct Bytes {
    std::vector<uint8_t> data;
    void U8(uint32_t v) { data.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    // Negative values are stored as their 16-bit two's complement.
    void I16(int v) { U16(uint32_t(uint16_t(int16_t(v)))); }
    void Pad() {
        while (data.size() % 4)
            U8(0);
    }
};

struct Contour {
    // Off-curve points are the quadratic control points between on-curve ones.
    std::vector<std::pair<Point, bool>> points; // (point, on the curve)
};

// A closed curve round (cx, cy) through radii `radius(angle)`, clockwise with y up, as TrueType
// wants its outer contours.
template <class Radius> Contour Loop(float cx, float cy, int corners, Radius radius) {
    Contour c;
    for (int i = 0; i < corners; ++i) {
        // Negative angles step clockwise when y points up; m lies halfway towards the next corner.
        float a = -2 * kPi * float(i) / float(corners), m = a - kPi / float(corners);
        float r = radius(a, i);
        c.points.push_back({{cx + r * std::cos(a), cy + r * std::sin(a)}, true});
        // The control point sits at the mean of the two corner radii times 1.1, so each edge
        // bulges outward; two corners at 250 put it at 275.
        float rm = (r + radius(a - 2 * kPi / float(corners), (i + 1) % corners)) * 0.55f;
        c.points.push_back({{cx + rm * std::cos(m), cy + rm * std::sin(m)}, false});
    }
    return c;
}

// Each glyph comes from a single seed, so a code point always gives the same splat; the order of
// the random draws fixes the shape.
std::vector<Contour> Splat(uint32_t seed) {
    CRandom random(seed);
    std::vector<Contour> glyph;
    const float cx = 512, cy = 380;
    // A 14-corner blob centred at (512, 380), whose radii vary by up to 25% around a base of 230
    // to 300.
    float base = random.Real(230, 300);
    std::vector<float> lumps(14);
    for (float &l : lumps)
        l = base * random.Real(0.75f, 1.25f);
    glyph.push_back(Loop(cx, cy, 14, [&](float, int i) { return lumps[size_t(i)]; }));
    int streaks = random.Int(2, 5);
    for (int i = 0; i < streaks; ++i) { // long drops thrown out of the blob
        float a = random.Real(0, 2 * kPi), d = base * random.Real(0.6f, 1.0f), l = random.Real(90, 200);
        float w = random.Real(18, 34), x = cx + d * std::cos(a), y = cy + d * std::sin(a);
        // A streak is an ellipse with semi-axes l/2 along its direction a and w across, centred
        // half its length beyond a point inside the blob; the lambda returns that ellipse's polar
        // radius at angle t.
        glyph.push_back(Loop(x + l * 0.5f * std::cos(a), y + l * 0.5f * std::sin(a), 8, [&](float t, int) {
            float along = std::cos(t - a), across = std::sin(t - a);
            return 1 / std::sqrt(along * along / (l * l * 0.25f) + across * across / (w * w));
        }));
    }
    int drops = random.Int(5, 10);
    for (int i = 0; i < drops; ++i) {
        // Droplets sit clear of the blob, 1.15 to 1.7 times the base radius out, each drawn as a
        // six-corner circle.
        float a = random.Real(0, 2 * kPi), d = base * random.Real(1.15f, 1.7f), r = random.Real(12, 46);
        glyph.push_back(Loop(cx + d * std::cos(a), cy + d * std::sin(a), 6, [&](float, int) { return r; }));
    }
    return glyph;
}

struct Glyph {
    std::vector<uint8_t> data;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0, points = 0, contours = 0;
};

// Builds a simple glyph record: contour count and bounds, end-point indices, no instructions,
// flags, then x and y deltas. With no contours it returns empty data and zero bounds, which the
// loca offsets turn into an empty glyph.
Glyph Encode(const std::vector<Contour> &contours) {
    Glyph g;
    if (contours.empty())
        return g;
    std::vector<std::pair<int, int>> xy;
    std::vector<uint8_t> flags;
    std::vector<int> ends;
    for (const Contour &c : contours) {
        for (const auto &[p, on] : c.points) {
            // Coordinates are clamped to −200…kEm + 200 horizontally and −400…kEm vertically.
            int x = std::clamp(int(std::lround(p.x)), -200, kEm + 200);
            int y = std::clamp(int(std::lround(p.y)), -400, kEm);
            xy.push_back({x, y});
            // Flag bit 0 marks a point on the curve; with the short-vector and same bits clear,
            // every delta is stored as a full int16.
            flags.push_back(on ? 1 : 0);
        }
        // End-point indices count across the whole glyph; a 28-point blob followed by a 16-point
        // streak gives 27 and 43.
        ends.push_back(int(xy.size()) - 1);
    }
    // Sentinels far outside the clamped range; the first point replaces them.
    g.xMin = g.yMin = 1 << 20;
    g.xMax = g.yMax = -(1 << 20);
    for (auto [x, y] : xy)
        g.xMin = std::min(g.xMin, x), g.yMin = std::min(g.yMin, y), g.xMax = std::max(g.xMax, x),
        g.yMax = std::max(g.yMax, y);
    g.points = int(xy.size());
    g.contours = int(ends.size());
    Bytes b;
    b.I16(g.contours);
    b.I16(g.xMin), b.I16(g.yMin), b.I16(g.xMax), b.I16(g.yMax);
    for (int e : ends)
        b.U16(uint32_t(e));
    b.U16(0); // no instructions
    for (uint8_t f : flags)
        b.U8(f); // every coordinate a full 16-bit delta
    // Deltas run from point to point across contour boundaries, and the first is relative to 0.
    int last = 0;
    for (auto [x, y] : xy)
        b.I16(x - last), last = x;
    last = 0;
    for (auto [x, y] : xy)
        b.I16(y - last), last = y;
    b.Pad();
    g.data = std::move(b.data);
    return g;
}

} // namespace

// Assembles ten tables into an sfnt file and writes it; returns false if the file cannot be opened
// or fully written.
bool SplatFont_Write(const std::string &file) {
    // Glyph 0 .notdef and 1 space are empty; then A-Z and a-z.
    std::vector<Glyph> glyphs(2);
    // Index 0 is the space, which keeps the empty glyph 1. Letters therefore become glyphs 2–27
    // for A–Z and 28–53 for a–z, the numbering the cmap segments rely on.
    std::vector<uint32_t> codes = {32};
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        codes.push_back(c);
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    for (size_t i = 1; i < codes.size(); ++i)
        glyphs.push_back(Encode(Splat(uint32_t(codes[i]) * 7919u)));
    const int count = int(glyphs.size());
    // Font-wide bounds start from the 0 to kEm square and grow with each non-empty glyph, so yMin
    // stays at or below 0 and −yMin below is a valid unsigned descent.
    int maxPoints = 0, maxContours = 0, xMin = 0, yMin = 0, xMax = kEm, yMax = kEm;
    for (const Glyph &g : glyphs) {
        maxPoints = std::max(maxPoints, g.points);
        maxContours = std::max(maxContours, g.contours);
        if (g.contours)
            xMin = std::min(xMin, g.xMin), yMin = std::min(yMin, g.yMin), xMax = std::max(xMax, g.xMax),
            yMax = std::max(yMax, g.yMax);
    }

    std::map<std::string, Bytes> tables;
    Bytes &head = tables["head"];
    // Version and revision 1.0, a zero checksum adjustment, and the TrueType magic number.
    head.U32(0x00010000), head.U32(0x00010000), head.U32(0), head.U32(0x5F0F3CF5);
    head.U16(0x000B), head.U16(kEm);
    for (int i = 0; i < 4; ++i)
        head.U32(0); // created and modified: left at the epoch so the bytes never change
    head.I16(xMin), head.I16(yMin), head.I16(xMax), head.I16(yMax);
    // macStyle 0, smallest readable size 8, direction hint 2, then indexToLocFormat 1, which
    // matches the 32-bit loca offsets written below.
    head.U16(0), head.U16(8), head.I16(2), head.I16(1), head.I16(0);

    Bytes &hhea = tables["hhea"];
    hhea.U32(0x00010000), hhea.I16(yMax), hhea.I16(yMin), hhea.I16(0), hhea.U16(kEm);
    // Minimum left and right side bearings and the maximum extent come from the font-wide bounds;
    // a caret slope of 1 over 0 is upright.
    hhea.I16(xMin), hhea.I16(kEm - xMax), hhea.I16(xMax), hhea.I16(1), hhea.I16(0), hhea.I16(0);
    for (int i = 0; i < 5; ++i)
        hhea.I16(0);
    // One horizontal metric per glyph, matching what hmtx writes.
    hhea.U16(uint32_t(count));

    Bytes &maxp = tables["maxp"];
    maxp.U32(0x00010000), maxp.U16(uint32_t(count)), maxp.U16(uint32_t(maxPoints)),
        maxp.U16(uint32_t(maxContours));
    // No composite glyphs and two zones; the eight remaining hinting limits are zero because no
    // glyph has instructions.
    maxp.U16(0), maxp.U16(0), maxp.U16(2);
    for (int i = 0; i < 8; ++i)
        maxp.U16(0);

    Bytes &os2 = tables["OS/2"]; // version 1
    // Version 1, average width half an em, weight 400, normal width class 5, embedding type 0.
    os2.U16(1), os2.I16(kEm / 2), os2.U16(400), os2.U16(5), os2.U16(0);
    for (int i = 0; i < 10; ++i)
        os2.I16(100); // sub- and superscript sizes and offsets, strikeout
    os2.I16(0);
    for (int i = 0; i < 10; ++i)
        os2.U8(0); // panose
    for (int i = 0; i < 4; ++i)
        os2.U32(i == 0 ? 1 : 0); // Basic Latin
    os2.U32(0x56545300);         // vendor "VTS"
    // fsSelection 0x40 marks the face as regular; the first and last mapped characters are the
    // space and 'z'.
    os2.U16(0x40), os2.U16(32), os2.U16('z');
    os2.I16(yMax), os2.I16(yMin), os2.I16(0), os2.U16(uint32_t(yMax)), os2.U16(uint32_t(-yMin));
    os2.U32(1), os2.U32(0);

    Bytes &hmtx = tables["hmtx"];
    // Every glyph advances one full em; empty glyphs get a zero left side bearing.
    for (const Glyph &g : glyphs)
        hmtx.U16(kEm), hmtx.I16(g.contours ? g.xMin : 0);

    Bytes &cmap = tables["cmap"];
    struct Segment {
        uint32_t first, last, glyph;
    };
    // Each segment maps its range by adding idDelta modulo 65536: 'A' (65) to glyph 2 needs 2 −
    // 65, stored as 65473. The required 0xFFFF segment maps to glyph 0 through a delta of 1.
    const Segment segments[] = {{32, 32, 1}, {'A', 'Z', 2}, {'a', 'z', 28}, {0xFFFF, 0xFFFF, 0}};
    const uint32_t n = 4;
    // One encoding record for Windows Unicode BMP (3, 1); its subtable starts right after the
    // 12-byte header.
    cmap.U16(0), cmap.U16(1), cmap.U16(3), cmap.U16(1), cmap.U32(12);
    // The format 4 length is 14 header bytes, a 2-byte pad, and four arrays of n 16-bit values.
    cmap.U16(4), cmap.U16(16 + 8 * n), cmap.U16(0), cmap.U16(2 * n);
    cmap.U16(8), cmap.U16(2), cmap.U16(0); // search range, entry selector, range shift for 4 segments
    for (const Segment &s : segments)
        cmap.U16(s.last);
    cmap.U16(0);
    for (const Segment &s : segments)
        cmap.U16(s.first);
    for (const Segment &s : segments)
        cmap.U16(s.first == 0xFFFF ? 1 : uint32_t(uint16_t(s.glyph - s.first)));
    // Every idRangeOffset is zero, so the lookup uses only the deltas.
    for (size_t i = 0; i < n; ++i)
        cmap.U16(0);

    Bytes &glyf = tables["glyf"], &loca = tables["loca"];
    for (const Glyph &g : glyphs) {
        // One offset per glyph plus a final end offset, so an empty glyph has two equal
        // neighbouring offsets.
        loca.U32(uint32_t(glyf.data.size()));
        glyf.data.insert(glyf.data.end(), g.data.begin(), g.data.end());
    }
    loca.U32(uint32_t(glyf.data.size()));

    Bytes &name = tables["name"];
    const std::string family = "Splats";
    // Format 0 with two records; string storage starts after the 6-byte header and 12 bytes per
    // record.
    name.U16(0), name.U16(2), name.U16(6 + 2 * 12);
    // Macintosh Roman records for the family name (1) and the full name (4); both point at the
    // same bytes at offset 0.
    for (uint32_t id : {1u, 4u})
        name.U16(1), name.U16(0), name.U16(0), name.U16(id), name.U16(uint32_t(family.size())), name.U16(0);
    for (char c : family)
        name.U8(uint32_t(c));

    Bytes &post = tables["post"];
    // Version 3.0 stores no glyph names; the seven zeros cover italic angle, underline position
    // and thickness, fixed pitch and the memory hints.
    post.U32(0x00030000);
    for (int i = 0; i < 7; ++i)
        post.U32(0);

    // The table directory, tables in tag order (std::map sorts them), each padded to 4 bytes.
    Bytes font;
    const uint32_t tableCount = uint32_t(tables.size());
    // 128, 3 and the shift are the binary-search values for 8 to 15 tables; ten are written here.
    font.U32(0x00010000), font.U16(tableCount), font.U16(128), font.U16(3), font.U16(tableCount * 16 - 128);
    // The first table starts right after the 12-byte header and the 16-byte directory records.
    uint32_t offset = 12 + 16 * tableCount;
    // std::string order compares bytes, so "OS/2" sorts before the lowercase tags.
    for (auto &[tag, table] : tables) {
        // The length is taken before padding, while the checksum and the next offset use the
        // padded data.
        uint32_t length = uint32_t(table.data.size());
        table.Pad();
        uint32_t sum = 0;
        // Sums the table as big-endian 32-bit words, wrapping on overflow.
        for (size_t i = 0; i < table.data.size(); i += 4)
            sum += uint32_t(table.data[i]) << 24 | uint32_t(table.data[i + 1]) << 16 |
                   uint32_t(table.data[i + 2]) << 8 | table.data[i + 3];
        for (char c : tag)
            font.U8(uint32_t(uint8_t(c)));
        font.U32(sum), font.U32(offset), font.U32(length);
        offset += uint32_t(table.data.size());
    }
    for (auto &[tag, table] : tables)
        font.data.insert(font.data.end(), table.data.begin(), table.data.end());

    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(file.c_str(), "wb"), std::fclose);
    return f && std::fwrite(font.data.data(), 1, font.data.size(), f.get()) == font.data.size();
}

} // namespace gen
