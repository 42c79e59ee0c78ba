// An RGBA drawing surface for the game's generated art: shapes filled with 4 x 4 supersampling.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

// Inks chosen by the luminance band they land in after the game's four-colour palette pass:
// below 0.25 black, to 0.5 tan, to 0.75 dark red, above white.
constexpr Colour Ink(int r, int g, int b, float a = 1) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}
constexpr Colour kBlack = Ink(34, 26, 24);
constexpr Colour kBlack2 = Ink(62, 46, 40);
constexpr Colour kTan = Ink(150, 105, 60);
constexpr Colour kTan2 = Ink(122, 86, 50);
constexpr Colour kRed = Ink(226, 150, 138);
constexpr Colour kRed2 = Ink(204, 134, 124);
constexpr Colour kWhite = Ink(250, 240, 226);
constexpr Colour kWhite2 = Ink(228, 218, 204);

float Luminance(const Colour &c);
Colour WithAlpha(Colour c, float a);

struct Point {
    float x, y;
};

class CCanvas {
public:
    CCanvas(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Composites `colour` over every pixel in proportion to how much of it `inside` covers.
    template <class Inside>
    void Fill(float left, float top, float right, float bottom, Colour colour, Inside inside);

    void Polygon(const std::vector<Point> &points, Colour colour);
    void Ellipse(float cx, float cy, float rx, float ry, Colour colour);
    void Circle(float cx, float cy, float r, Colour colour) { Ellipse(cx, cy, r, r, colour); }
    void Rect(float x0, float y0, float x1, float y1, Colour colour);
    void Line(float x0, float y0, float x1, float y1, float width, Colour colour);
    // A polygon drawn twice: `outline` grown by `border`, then `fill` over it.
    void Outlined(const std::vector<Point> &points, Colour fill, Colour outline, float border);
    void OutlinedEllipse(float cx, float cy, float rx, float ry, Colour fill, Colour outline, float border);

    void Blend(int x, int y, Colour colour, float coverage);
    Colour At(int x, int y) const;
    void Set(int x, int y, Colour colour);
    CCanvas Mirrored() const;
    bool SavePng(const std::string &file) const;

private:
    int m_width, m_height;
    std::vector<float> m_rgba; // premultiplied
};

template <class Inside>
void CCanvas::Fill(float left, float top, float right, float bottom, Colour colour, Inside inside) {
    int x0 = std::max(0, int(left) - 1), y0 = std::max(0, int(top) - 1);
    int x1 = std::min(m_width - 1, int(right) + 1), y1 = std::min(m_height - 1, int(bottom) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
            if (hits > 0)
                Blend(x, y, colour, hits / 16.0f);
        }
}

// Deterministic noise for textures: a hash of integer coordinates and a smooth value noise.
float Hash(int x, int y, int seed);
float ValueNoise(float x, float y, int seed);

// A small seeded generator, so the same build draws the same pictures on every machine.
class CRandom {
public:
    explicit CRandom(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Next();
    float Real(float low, float high); // [low, high)
    int Int(int low, int high);        // [low, high]

private:
    uint32_t m_state;
};

} // namespace gen
