// Writes the source of the runner's built-in image table: the fourteen particle shapes (images 1
// to 14, 64 x 64, white with alpha), drawn here procedurally, and the debug font (image 15, the
// default font's sheet). Image 0 is empty. Every image is stored as PNG.
//   imagetable OUT.cpp [PNG-FOLDER]   (the folder, when given, receives each image for a look)
#include "Files/Font/Font_DefaultData.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kShape = 64;
constexpr double kPi = 3.14159265358979323846;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;
};

// Coverage of a shape sampled 4 x 4 times a pixel, in pixel units with the centre at (32, 32).
Image Shape(const std::function<double(double, double)> &coverage) {
    Image image{kShape, kShape, std::vector<uint8_t>(kShape * kShape)};
    for (int y = 0; y < kShape; y++)
        for (int x = 0; x < kShape; x++) {
            double sum = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    sum += std::clamp(coverage(x + (sx + 0.5) / 4 - 32, y + (sy + 0.5) / 4 - 32), 0.0, 1.0);
            image.alpha[size_t(y * kShape + x)] = uint8_t(std::lround(sum / 16 * 255));
        }
    return image;
}

double Step(double edge, double v) {
    return v <= edge ? 1 : 0;
}

// Smooth value noise on a lattice, repeatable everywhere.
double Lattice(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xffff) / 65535.0;
}
double Noise(double x, double y, uint32_t seed) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
double Fractal(double x, double y, double scale, uint32_t seed) {
    double sum = 0, weight = 0.5;
    for (int octave = 0; octave < 4; octave++, scale *= 2, weight *= 0.5)
        sum += weight * Noise(x * scale, y * scale, seed + uint32_t(octave));
    return sum / 0.9375;
}

// Inside a regular star of `points` points, outer radius `outer`, valleys at radius `inner`:
// folded into half a sector, the point on the x axis, a half-plane test against its edge.
double StarCoverage(double x, double y, int points, double outer, double inner) {
    const double half = kPi / points;
    double t = std::fmod(std::atan2(x, -y) + 2 * kPi, 2 * half);
    if (t > half)
        t = 2 * half - t;
    const double r = std::hypot(x, y);
    const double qx = r * std::cos(t), qy = r * std::sin(t);
    const double vx = inner * std::cos(half) - outer, vy = inner * std::sin(half);
    const double side = vx * qy - vy * (qx - outer), origin = vx * 0 - vy * (0 - outer);
    return (side >= 0) == (origin >= 0) ? 1 : 0;
}

double Disc(double x, double y, double radius) {
    return Step(radius, std::hypot(x, y));
}

std::vector<Image> Shapes() {
    std::vector<Image> s;
    // pixel: a small solid dot
    s.push_back(Shape([](double x, double y) { return Step(1.5, std::fabs(x)) * Step(1.5, std::fabs(y)); }));
    // disk
    s.push_back(Shape([](double x, double y) { return Disc(x, y, 30); }));
    // square
    s.push_back(Shape([](double x, double y) { return Step(30, std::fabs(x)) * Step(30, std::fabs(y)); }));
    // line: a horizontal stroke thinning towards its ends
    s.push_back(Shape([](double x, double y) {
        const double half = 2.5 * (1 - std::pow(std::fabs(x) / 31, 4));
        return Step(31, std::fabs(x)) * Step(half, std::fabs(y));
    }));
    // star: five points
    s.push_back(Shape([](double x, double y) { return StarCoverage(x, y, 5, 30, 12); }));
    // circle: an outline
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y);
        return Step(30, r) * (1 - Step(27, r));
    }));
    // ring: a soft band
    s.push_back(Shape([](double x, double y) {
        const double d = (std::hypot(x, y) - 24) / 5;
        return std::exp(-d * d);
    }));
    // sphere: opaque centre fading to the rim
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 30;
        return r >= 1 ? 0 : std::sqrt(1 - r * r);
    }));
    // flare: a hot centre with a halo and four rays
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 31;
        if (r >= 1)
            return 0.0;
        const double halo = std::pow(1 - r, 3);
        const double rays = std::exp(-std::fabs(x * y) / 6) * (1 - r);
        return halo + 0.6 * rays;
    }));
    // spark: four thin rays
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 31;
        if (r >= 1)
            return 0.0;
        const double ax = std::fabs(x), ay = std::fabs(y);
        return std::max(std::exp(-ay * ay / 1.5), std::exp(-ax * ax / 1.5)) * std::pow(1 - r, 1.5) +
               std::exp(-r * r * 60);
    }));
    // explosion: a ragged billow
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 30;
        const double edge = 0.7 + 0.3 * Fractal(x + 32, y + 32, 0.08, 11);
        const double body = std::clamp((edge - r) / 0.15, 0.0, 1.0);
        return body * (0.55 + 0.45 * Fractal(x + 32, y + 32, 0.12, 23));
    }));
    // cloud: soft and round, lightly textured
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 31;
        const double fall = std::clamp(1 - r * r, 0.0, 1.0);
        return fall * fall * (0.6 + 0.4 * Fractal(x + 32, y + 32, 0.07, 37));
    }));
    // smoke: faint wisps
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y) / 31;
        const double fall = std::clamp(1 - r, 0.0, 1.0);
        const double wisp = Fractal(x + 32, y + 32, 0.1, 53);
        return fall * std::clamp((wisp - 0.3) * 1.6, 0.0, 1.0);
    }));
    // snow: six arms with side branches
    s.push_back(Shape([](double x, double y) {
        const double r = std::hypot(x, y);
        if (r > 30)
            return 0.0;
        const double sector = kPi / 3;
        double a = std::fmod(std::atan2(y, x) + 2 * kPi, sector);
        if (a > sector / 2)
            a = sector - a;
        const double along = r * std::cos(a), across = r * std::sin(a);
        double c = Step(1.6, across) + Disc(x, y, 4);
        for (double at : {12.0, 21.0}) { // branches at 60 degrees to the arm
            const double bx = along - at, by = across;
            const double d = std::fabs(bx * std::sin(sector) - by * std::cos(sector));
            if (bx >= 0 && bx < 30 - at && by <= 8 - at / 4)
                c += Step(1.3, d);
        }
        return c;
    }));
    return s;
}

Image DebugFont() {
    Image image{kDefaultFontWidth, kDefaultFontHeight,
                std::vector<uint8_t>(kDefaultFontWidth * kDefaultFontHeight)};
    for (size_t i = 0; i < image.alpha.size(); i++)
        image.alpha[i] = (kDefaultFontBits[i / 8] & (0x80 >> (i % 8))) ? 255 : 0;
    return image;
}

void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    auto word = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    };
    word(uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    word(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// White RGBA, non-interlaced, filter 0 on every row.
std::vector<uint8_t> Png(const Image &image) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; y++) {
        raw.push_back(0);
        for (int x = 0; x < image.width; x++)
            raw.insert(raw.end(), {255, 255, 255, image.alpha[size_t(y * image.width + x)]});
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t v : {uint32_t(image.width), uint32_t(image.height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

void PutWord(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: imagetable OUT.cpp [PNG-FOLDER]\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> images(1); // image 0: none
    for (const Image &shape : Shapes())
        images.push_back(Png(shape));
    images.push_back(Png(DebugFont()));
    for (size_t i = 1; i < images.size(); i++)
        if (images[i].empty()) {
            std::fprintf(stderr, "imagetable: cannot compress image %zu\n", i);
            return 1;
        }
    if (argc == 3)
        for (size_t i = 1; i < images.size(); i++) {
            const std::string path = std::string(argv[2]) + "/image" + std::to_string(i) + ".png";
            if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(images[i].data(), 1, images[i].size(), f);
                std::fclose(f);
            }
        }

    // Little-endian count, then size and offset per image, then the images.
    std::vector<uint8_t> table(4 + images.size() * 8);
    PutWord(table, 0, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); i++) {
        PutWord(table, 4 + i * 8, uint32_t(images[i].size()));
        PutWord(table, 8 + i * 8, uint32_t(table.size()));
        table.insert(table.end(), images[i].begin(), images[i].end());
    }

    std::FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "imagetable: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by tools/imagetable at build time.\n");
    std::fprintf(out, "#include \"Files/Graphics/Graphics_BuiltinImages.h\"\n\n");
    std::fprintf(out, "alignas(4) const uint8_t kBuiltinImages[] = {");
    for (size_t i = 0; i < table.size(); i++)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", table[i]);
    std::fprintf(out, "\n};\nconst size_t kBuiltinImagesSize = sizeof kBuiltinImages;\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
