// The drawing surface, its PNG writer and the deterministic noise the pictures use.
#include "Canvas.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <zlib.h>

namespace gen {

// A weighted sum of the straight, unpremultiplied channels in which green counts most.
float Luminance(const Colour &c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

Colour WithAlpha(Colour c, float a) {
    c.a = a;
    return c;
}

// Four floats per pixel in row-major order, stored as premultiplied RGBA; all zeros means
// transparent.
CCanvas::CCanvas(int width, int height)
    : m_width(width), m_height(height), m_rgba(size_t(width) * size_t(height) * 4, 0.0f) {}

// Pixels outside the canvas are ignored. The blend is premultiplied "over". For example, opaque
// red at coverage 0.3 on a transparent pixel stores (0.3, 0, 0, 0.3), which At reads back as (1,
// 0, 0, 0.3).
void CCanvas::Blend(int x, int y, Colour colour, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    float *p = &m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    // Inside the picture an edge is hard: a mix of two inks would land in a third band of the
    // palette and fringe every outline. Against transparency the edge stays smooth in alpha.
    if (p[3] > 0.99f)
        coverage = coverage >= 0.5f ? 1.0f : 0.0f;
    float a = colour.a * coverage;
    p[0] = colour.r * a + p[0] * (1 - a);
    p[1] = colour.g * a + p[1] * (1 - a);
    p[2] = colour.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

// No bounds check is made. Dividing by alpha undoes the premultiplication, and a pixel with zero
// alpha reads as all zeros.
Colour CCanvas::At(int x, int y) const {
    const float *p = &m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    if (p[3] <= 0)
        return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Overwrites the pixel instead of blending, with no bounds check, and stores the channels
// premultiplied by c.a.
void CCanvas::Set(int x, int y, Colour c) {
    float *p = &m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

// A left-right flip that maps x to width - 1 - x and copies the premultiplied floats as they are.
CCanvas CCanvas::Mirrored() const {
    CCanvas out(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            for (int k = 0; k < 4; ++k)
                out.m_rgba[(size_t(y) * size_t(m_width) + size_t(x)) * 4 + size_t(k)] =
                    m_rgba[(size_t(y) * size_t(m_width) + size_t(m_width - 1 - x)) * 4 + size_t(k)];
    return out;
}

namespace {

// Even-odd test: each edge that straddles y and crosses it to the right of x toggles the result.
// The straddle test skips horizontal edges, which avoids dividing by zero. An empty vector never
// enters the loop and gives false.
bool InsidePolygon(const std::vector<Point> &points, float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const Point &a = points[i], &b = points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Grows a polygon by moving every corner out along its angle's bisector (fine for the gentle
// shapes drawn here, whatever their winding).
std::vector<Point> Grown(const std::vector<Point> &points, float by) {
    float cx = 0, cy = 0;
    for (const Point &p : points)
        cx += p.x, cy += p.y;
    cx /= float(points.size());
    cy /= float(points.size());
    std::vector<Point> out;
    size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point &prev = points[(i + n - 1) % n], &p = points[i], &next = points[(i + 1) % n];
        // A unit vector perpendicular to the edge, or zero for an edge of zero length.
        auto normal = [](Point a, Point b) {
            float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
            return l > 0 ? Point{dy / l, -dx / l} : Point{0, 0};
        };
        Point n1 = normal(prev, p), n2 = normal(p, next);
        // The sum of the two edge normals points along the corner's bisector; when they cancel at
        // a corner that doubles back, n1 is used instead.
        Point m{n1.x + n2.x, n1.y + n2.y};
        float l = std::hypot(m.x, m.y);
        if (l < 1e-4f)
            m = n1, l = 1;
        m = {m.x / l, m.y / l};
        // Point the bisector away from the centre, then keep the edge offset at `by`.
        if (m.x * (p.x - cx) + m.y * (p.y - cy) < 0)
            m = {-m.x, -m.y};
        // Dividing by the cosine between the bisector and the edge normal keeps each edge moved by
        // `by`. A square corner has cosine 0.707 and moves 1.41 times `by`, and the 0.35 floor
        // caps sharp corners at about 2.86 times `by`.
        float cosHalf = std::max(0.35f, std::fabs(m.x * n1.x + m.y * n1.y));
        out.push_back({p.x + m.x * by / cosHalf, p.y + m.y * by / cosHalf});
    }
    return out;
}

// With no points the results stay at 1e9 and -1e9, so l exceeds r.
void Bounds(const std::vector<Point> &points, float &l, float &t, float &r, float &b) {
    l = t = 1e9f;
    r = b = -1e9f;
    for (const Point &p : points)
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
}

} // namespace

// Passes the bounding box and the even-odd test to Fill.
void CCanvas::Polygon(const std::vector<Point> &points, Colour colour) {
    float l, t, r, b;
    Bounds(points, l, t, r, b);
    Fill(l, t, r, b, colour, [&](float x, float y) { return InsidePolygon(points, x, y); });
}

void CCanvas::Ellipse(float cx, float cy, float rx, float ry, Colour colour) {
    // A sample is inside when its distance from the centre, scaled by each radius, is at most 1.
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, colour, [&](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    });
}

void CCanvas::Rect(float x0, float y0, float x1, float y1, Colour colour) {
    // The interval is half-open, so x1 and y1 themselves are outside.
    Fill(x0, y0, x1, y1, colour, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

// A capsule: a sample is inside when it lies within width / 2 of the nearest point on the segment,
// with t clamped to the ends. A segment of zero length draws a disc at (x0, y0), and the box is
// widened by that half-width.
void CCanvas::Line(float x0, float y0, float x1, float y1, float width, Colour colour) {
    float r = width / 2, dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    Fill(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, colour,
         [&](float x, float y) {
             float t = l2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / l2, 0.0f, 1.0f) : 0.0f;
             float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
             return ex * ex + ey * ey <= r * r;
         });
}

void CCanvas::Outlined(const std::vector<Point> &points, Colour fill, Colour outline, float border) {
    // The grown outline is filled first and the fill is drawn over it, so only a band about
    // `border` wide shows.
    Polygon(Grown(points, border), outline);
    Polygon(points, fill);
}

void CCanvas::OutlinedEllipse(float cx, float cy, float rx, float ry, Colour fill, Colour outline,
                              float border) {
    // Same order as Outlined, with both radii widened by border.
    Ellipse(cx, cy, rx + border, ry + border, outline);
    Ellipse(cx, cy, rx, ry, fill);
}

namespace {

// Big-endian, as PNG integers are.
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Writes the length, tag, data and CRC; the CRC starts at the tag, so it covers the tag and the
// data but not the length.
void Chunk(std::vector<uint8_t> &out, const char *tag, const std::vector<uint8_t> &data) {
    PutU32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), tag, tag + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

} // namespace

// Each row starts with filter byte 0, followed by unpremultiplied 8-bit RGBA from At, clamped and
// rounded (0.5 becomes 128).
bool CCanvas::SavePng(const std::string &file) const {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(m_height) * (size_t(m_width) * 4 + 1));
    for (int y = 0; y < m_height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < m_width; ++x) {
            Colour c = At(x, y);
            for (float v : {c.r, c.g, c.b, c.a})
                raw.push_back(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
        }
    }
    // compressBound gives the worst-case size, and compress2 at level 9 replaces packedSize with
    // the real length used by the resize below.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, uint32_t(m_width));
    PutU32(header, uint32_t(m_height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    // The unique_ptr closes the file. The function returns false if fopen fails or the write comes
    // up short.
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(file.c_str(), "wb"), std::fclose);
    return f && std::fwrite(png.data(), 1, png.size(), f.get()) == png.size();
}

// Wrapping unsigned multiplies mix the coordinates and the seed, and the low 24 bits over 2^24
// give a value in [0, 1); the same inputs always give the same value.
float Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000);
}

float ValueNoise(float x, float y, int seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
          d = Hash(ix + 1, iy + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

uint32_t CRandom::Next() {
    // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

float CRandom::Real(float low, float high) {
    // The top 24 bits of Next over 2^24 scale the value into the range from low towards high.
    return low + (high - low) * float(Next() >> 8) / float(1 << 24);
}

// Both ends are included; for example, Int(1, 6) is Next() % 6 + 1.
int CRandom::Int(int low, int high) {
    return low + int(Next() % uint32_t(high - low + 1));
}

} // namespace gen
