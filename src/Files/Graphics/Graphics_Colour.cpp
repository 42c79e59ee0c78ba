// Script colours: mixing two colours and building one from hue, saturation and value.
#include "Files/Graphics/Graphics_Colour.h"

#include "Platform/RealConvert.h"

namespace {

uint32_t Channel(double x) {
    int32_t b = Real_TruncInt32(x * 255 + 0.5);
    return static_cast<uint32_t>(b < 0 ? 0 : b > 255 ? 255 : b);
}

} // namespace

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

uint32_t Colour_FromHSV(int hue, int saturation, int value) {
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
