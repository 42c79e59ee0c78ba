// Script colours: mixing two colours and building one from hue, saturation and value.
#include "Files/Graphics/Graphics_Colour.h"

#include "Files/Graphics/Graphics_Clear.h"
#include "Platform/RealConvert.h"

#include <algorithm>

namespace {

// Scales 0 to 1 into a byte by adding 0.5, truncating, then clamping to 0..255: 0.5 gives 128, and
// 1.2 gives 306, clamped to 255.
uint32_t Channel(double x) {
    int32_t b = Real_TruncInt32(x * 255 + 0.5);
    return static_cast<uint32_t>(b < 0 ? 0 : b > 255 ? 255 : b);
}

} // namespace

// Mixes bytes 0, 1 and 2 separately and leaves the top byte 0: amount 0.25 between channel values
// 0 and 200 gives 50.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, double amount) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double a = (c1 >> shift) & 0xFF;
        double b = (c2 >> shift) & 0xFF;
        auto mixed = static_cast<uint32_t>(Real_RoundInt32(a * (1 - amount) + b * amount));
        result |= (mixed & 0xFF) << shift;
    }
    return result;
}

uint32_t Colour_Lerp(uint32_t c1, uint32_t c2, double t) {
    return Colour_Merge(c1, c2, t);
}

uint32_t Colour_FromHSV(int hue, int saturation, int value) {
    // Hue 0 to 255 is scaled to degrees, and 360 folds back to 0, so the sector index stays 0 to
    // 5. For example, hue 85 is 120 degrees, which is sector 2 with f 0; at full saturation r and
    // b are 0 and g is v, a pure green. With saturation 0, all three channels are v.
    double h = hue * 360.0 / 255;
    if (h == 360)
        h = 0;
    double s = saturation / 255.0;
    double v = value / 255.0;
    double r = v, g = v, b = v;
    if (s != 0) {
        int i = Real_TruncInt32(h / 60);
        double f = h / 60 - i;
        double p = v * (1 - s);
        double q = v * (1 - s * f);
        double t = v * (1 - s * (1 - f));
        switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    return Channel(r) | Channel(g) << 8 | Channel(b) << 16;
}

ColourHSV Colour_ToHSV(uint32_t colour) {
    double r = (colour & 0xFF) / 255.0, g = (colour >> 8 & 0xFF) / 255.0, b = (colour >> 16 & 0xFF) / 255.0;
    double v = std::max({r, g, b}), m = std::min({r, g, b});
    // Saturation is 0 for black and greys, which leaves hue 0. Otherwise hue comes from whichever
    // channel is largest, red first on ties, and is brought into 0..360 before Channel scales it
    // back to a byte.
    double s = v == 0 ? 0 : (v - m) / v, h = 0;
    if (s != 0) {
        double d = v - m;
        h = r == v ? (g - b) * 60 / d : g == v ? (b - r) * 60 / d + 120 : (r - g) * 60 / d + 240;
        if (h < 0)
            h += 360;
    }
    return {static_cast<uint8_t>(Channel(h / 360)), static_cast<uint8_t>(Channel(s)),
            static_cast<uint8_t>(Channel(v))};
}

// Both start as opaque black; Draw_SetColour and Graphics_SetDrawAlpha keep the top byte of
// g_DrawColour equal to g_DrawAlpha.
uint32_t g_DrawColour = 0xFF000000u;
uint32_t g_DrawAlpha = 255;

// 0.5 gives 127, since 127.5 is truncated.
uint32_t Alpha_ToByte(float alpha) {
    float a = alpha > 1.0f ? 1.0f : alpha < 0.0f ? 0.0f : alpha;
    return static_cast<uint32_t>(a * 255.0f);
}

// Moves red to byte 2 and blue to byte 0 under the alpha: 0x332211 with alpha 0x80 gives
// 0x80112233.
uint32_t Colour_ToARGBByte(uint32_t colour, uint32_t alpha) {
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

uint32_t Colour_SetAlphaByte(uint32_t argb, uint32_t alpha) {
    return (argb & 0xFFFFFFu) | alpha << 24;
}

uint32_t Colour_FromBytes(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

void Draw_SetColour(uint32_t colour) {
    g_DrawColour = Colour_ToARGBByte(colour, g_DrawAlpha);
}

uint32_t Graphics_SetDrawAlpha(float alpha) {
    g_DrawAlpha = Alpha_ToByte(alpha);
    g_DrawColour = Colour_SetAlphaByte(g_DrawColour, g_DrawAlpha);
    return g_DrawColour;
}

uint32_t Draw_GetColour() {
    uint32_t c = g_DrawColour;
    return (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

float Draw_GetAlpha() {
    return static_cast<float>(g_DrawAlpha) / 255.0f;
}

void Draw_Clear(uint32_t colour) {
    Graphics_Clear(colour, 1.0f, 0, 7);
}

void Draw_ClearAlpha(uint32_t colour, float alpha) {
    Graphics_Clear(Alpha_ToByte(alpha) << 24 | colour, 1.0f, 0, 7);
}
