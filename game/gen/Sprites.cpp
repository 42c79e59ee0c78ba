// Every sprite of the game, drawn with shapes in the four luminance bands the palette pass keeps.
#include "Sprites.h"

#include "Canvas.h"
#include "Text.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace gen {
namespace {

using Points = std::vector<Point>;
constexpr float kPi = 3.14159265358979f;

// What the palette pass makes of a colour: the first band whose top reaches its luminance.
Colour Palette(Colour c) {
    // The four palette colours, from the darkest band to the lightest.
    static const Colour bands[4] = {Ink(0, 0, 0), Ink(194, 153, 75), Ink(192, 0, 0), Ink(255, 255, 255)};
    float l = Luminance(c);
    // Each threshold is the inclusive top of its band, so a luminance of exactly 0.5 lands in band
    // 1.
    int band = l <= 0.25f ? 0 : l <= 0.5f ? 1 : l <= 0.75f ? 2 : 3;
    // Keeps the input's alpha, so coverage survives the mapping.
    return WithAlpha(bands[band], c.a);
}

// Saves each canvas and, when preview is set, a palette-mapped copy; ok turns false on any failed
// main save and stays false.
struct Writer {
    std::string folder, preview;
    bool ok = true;

    void Save(const CCanvas &canvas, const std::string &name, int frame) {
        // Files are named <name>_<frame>.png in the folder.
        std::string file = folder + "/" + name + "_" + std::to_string(frame) + ".png";
        if (!canvas.SavePng(file)) {
            std::fprintf(stderr, "gamegen: cannot write %s\n", file.c_str());
            ok = false;
        }
        if (preview.empty())
            return;
        // On the wallpaper's tan, as the sprite mostly meets it in a room.
        CCanvas shown(canvas.Width(), canvas.Height());
        // Each preview pixel starts as the palette's tan; the sprite's colour, mapped as if
        // opaque, is then blended in by its alpha.
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) {
                shown.Set(x, y, Palette(kTan));
                Colour c = canvas.At(x, y);
                if (c.a > 0)
                    shown.Blend(x, y, Palette(WithAlpha(c, 1)), c.a);
            }
        // A failed preview write does not change ok.
        shown.SavePng(preview + "/" + name + "_" + std::to_string(frame) + ".png");
    }
};

// ---- figures -----------------------------------------------------------------------------

void Leg(CCanvas &c) {
    // Trouser leg, then boot, sized for a 33 × 81 canvas. Outlined with border 0 and the same
    // colour twice simply fills the shape.
    c.Outlined({{2, 0}, {16, 0}, {18, 40}, {16, 68}, {6, 68}, {4, 40}}, kBlack2, kBlack, 1.5f);
    c.Outlined({{4, 64}, {17, 64}, {24, 70}, {31, 74}, {31, 80}, {4, 80}}, kBlack, kBlack, 0);
    c.Line(6, 66, 17, 66, 2, kWhite2); // boot top
    c.Line(10, 8, 11, 38, 2, kTan2);   // trouser seam
}

void Sleeve(CCanvas &c, float y, float length) {
    // The sleeve runs from x 2 to `length`, about 15 pixels tall around y; its last 6 pixels are
    // the cuff.
    c.Outlined({{2, y - 7}, {length, y - 6}, {length, y + 7}, {2, y + 8}}, kRed, kBlack, 2);
    c.Rect(length - 6, y - 6, length, y + 7, kWhite2); // cuff
}

// The stock sits at (x, y) and the barrel ends 74 pixels to the right.
void Shotgun(CCanvas &c, float x, float y) {
    c.Outlined({{x, y - 2}, {x + 18, y - 4}, {x + 22, y + 8}, {x + 2, y + 12}}, kBlack2, kBlack,
               1.5f); // stock
    // Receiver, upper barrel, then the lower tube.
    c.Rect(x + 14, y - 5, x + 34, y + 4, kBlack);
    c.Rect(x + 32, y - 5, x + 74, y, kBlack);
    c.Rect(x + 32, y, x + 70, y + 3, kBlack2);
    c.Line(x + 34, y - 4, x + 72, y - 4, 1, kWhite2); // glint along the barrel
    // The fore-end, under the barrel.
    c.Outlined({{x + 38, y}, {x + 52, y}, {x + 52, y + 5}, {x + 38, y + 5}}, kTan, kBlack, 1);
}

void Sabre(CCanvas &c, float x, float y) {
    // Guard at (x, y); the blade tapers up and to the right, ending at (x + 90, y − 24).
    c.OutlinedEllipse(x, y, 3, 9, kBlack2, kBlack, 1);
    c.Outlined({{x + 2, y - 3},
                {x + 38, y - 10},
                {x + 68, y - 18},
                {x + 90, y - 24},
                {x + 72, y - 13},
                {x + 42, y - 2},
                {x + 4, y + 4}},
               kWhite, kBlack, 1.5f);
    c.Line(x + 6, y, x + 60, y - 12, 1, kWhite2);
}

void ArmGun(CCanvas &c) {
    // The gun is drawn last, so its stock at (48, 13) lies over the hand at (55, 17).
    Sleeve(c, 15, 50);
    c.OutlinedEllipse(55, 17, 6, 5, kWhite, kBlack, 1.5f);
    Shotgun(c, 48, 13);
}

void ArmSabre(CCanvas &c) {
    // The sabre's guard at (62, 24) sits just past the hand at (54, 24), drawn over it.
    Sleeve(c, 23, 48);
    c.OutlinedEllipse(54, 24, 6, 6, kWhite, kBlack, 1.5f);
    Sabre(c, 62, 24);
}

// Drawn back to front: ponytail, coat, neck, collar, buttons, belt, head, hair, then eye, brow and
// mouth, each covering what came before.
void Vess(CCanvas &c) {
    c.Outlined({{34, 14}, {20, 30}, {8, 58}, {4, 72}, {14, 62}, {26, 42}, {38, 30}}, kBlack, kBlack,
               0); // ponytail
    c.Outlined({{30, 50}, {58, 50}, {60, 110}, {62, 150}, {44, 146}, {26, 156}, {28, 100}}, kRed, kBlack, 2);
    c.Line(30, 52, 28, 150, 4, kRed2);                                          // back shading
    c.Outlined({{40, 40}, {50, 40}, {50, 52}, {40, 52}}, kWhite, kBlack, 1.5f); // neck
    c.Outlined({{38, 48}, {54, 48}, {46, 64}}, kWhite, kBlack, 1);              // collar
    c.Line(47, 64, 49, 112, 2, kBlack);
    for (float y : {72.0f, 88.0f, 104.0f})
        c.Circle(53, y, 2.5f, kBlack);
    // Belt, with a white buckle inside it.
    c.Rect(28, 112, 61, 120, kBlack);
    c.Outlined({{48, 113}, {54, 113}, {54, 119}, {48, 119}}, kWhite, kWhite, 0);
    // The head covers the neck; the hair is laid over the head.
    c.OutlinedEllipse(45, 26, 14, 18, kWhite, kBlack, 2);
    c.Outlined({{29, 24}, {31, 10}, {44, 5}, {57, 9}, {60, 18}, {50, 14}, {40, 18}, {36, 32}}, kBlack, kBlack,
               0);
    c.Circle(52, 25, 2.5f, kBlack);
    c.Line(49, 20, 56, 20, 1.5f, kBlack);
    c.Line(50, 36, 56, 35, 1.5f, kBlack);
}

// The enemy; `dx` shifts it, `dead` gives it a corpse's face, blood and its own legs.
void Enemy(CCanvas &c, float dx, bool dead) {
    // Takes the points by value, so each call shifts its own copy by dx.
    auto at = [dx](Points p) {
        for (Point &q : p)
            q.x += dx;
        return p;
    };
    // The corpse's legs come first so the coat overlaps their tops.
    if (dead) {
        c.Outlined(at({{24, 140}, {38, 140}, {34, 200}, {20, 200}}), kBlack2, kBlack, 1.5f);
        c.Outlined(at({{40, 140}, {54, 140}, {62, 196}, {48, 200}}), kBlack2, kBlack, 1.5f);
        c.Outlined(at({{14, 196}, {36, 196}, {36, 205}, {12, 205}}), kBlack, kBlack, 0);
        c.Outlined(at({{46, 196}, {66, 194}, {66, 204}, {46, 205}}), kBlack, kBlack, 0);
    }
    c.Outlined(at({{22, 52}, {54, 52}, {56, 150}, {38, 146}, {20, 154}}), kBlack2, kBlack, 2); // coat
    c.Outlined(at({{24, 56}, {32, 54}, {55, 112}, {55, 124}}), kRed, kBlack, 1);               // sash
    c.Outlined(at({{34, 46}, {48, 46}, {41, 62}}), kWhite, kBlack, 1);                         // cravat
    for (float y : {74.0f, 90.0f, 130.0f})
        c.Circle(50 + dx, y, 2.5f, kTan);
    // Belt.
    c.Rect(22 + dx, 116, 55 + dx, 122, kTan2);
    // Head, beard and scar are shared by both states; the face details that follow depend on
    // `dead`.
    c.OutlinedEllipse(40 + dx, 31, 13, 16, kWhite, kBlack, 2);
    c.Outlined(at({{30, 38}, {53, 38}, {50, 48}, {41, 53}, {32, 46}}), kBlack, kBlack, 0); // beard
    c.Line(33 + dx, 24, 39 + dx, 36, 2, kRed);                                             // scar
    if (dead) {
        // Two crossed lines make a dead eye.
        c.Line(44 + dx, 27, 50 + dx, 33, 2, kBlack);
        c.Line(50 + dx, 27, 44 + dx, 33, 2, kBlack);
        c.Outlined(at({{20, 18}, {58, 18}, {54, 26}, {24, 26}}), kBlack, kBlack, 0); // hat knocked flat
        // A fixed seed, so the nine blood spots fall in the same places every build.
        CRandom random(77);
        for (int i = 0; i < 9; ++i)
            c.Ellipse(dx + random.Real(26, 52), random.Real(60, 140), random.Real(3, 8), random.Real(4, 11),
                      kRed);
        c.Ellipse(dx + 47, 44, 4, 3, kRed);
    } else {
        // Eye, brow, tricorn and its tan brim.
        c.Circle(47 + dx, 30, 2.5f, kBlack);
        c.Line(42 + dx, 24, 52 + dx, 27, 2, kBlack);
        c.Outlined(at({{16, 24}, {28, 4}, {48, 2}, {58, 18}, {44, 14}, {30, 16}}), kBlack, kBlack,
                   0); // tricorn
        c.Line(16 + dx, 24, 58 + dx, 18, 2, kTan2);
    }
}

// ---- scenery ----------------------------------------------------------------------------

void Wallpaper(CCanvas &c) {
    const Colour base = Ink(160, 113, 66), stripe = Ink(140, 98, 58), dark = kBlack2;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // Noise over 40-pixel cells darkens each channel by up to 0.06, so the wallpaper looks
            // worn.
            float grime = ValueNoise(float(x) / 40, float(y) / 40, 3) * 0.06f;
            // A 6-pixel stripe starts every 54 pixels.
            Colour k = (x % 54) < 6 ? stripe : base;
            c.Set(x, y, {k.r - grime, k.g - grime, k.b - grime, 1});
        }
    // Damask diamonds, 54 apart so the picture repeats across its 324-pixel width.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 6; ++col) {
            // Odd columns drop by 20 pixels. Centres below y 360 are skipped, which removes the
            // last row from the odd columns and keeps the diamonds above the dado rail at 380.
            float cx = 30 + float(col) * 54, cy = 110 + float(row) * 40 + (col % 2) * 20.0f;
            if (cy > 360)
                continue;
            // A dark diamond, a base-coloured one inside it and a dot leave a diamond outline with
            // a centre.
            c.Polygon({{cx, cy - 9}, {cx + 6, cy}, {cx, cy + 9}, {cx - 6, cy}}, dark);
            c.Polygon({{cx, cy - 6}, {cx + 4, cy}, {cx, cy + 6}, {cx - 4, cy}}, base);
            c.Circle(cx, cy, 1.5f, dark);
        }
    // Each stripe gets a 1-pixel dark line along its right edge.
    for (int x = 0; x < 324; x += 54)
        c.Rect(float(x) + 6, 62, float(x) + 7, 380, dark); // stripe edges
    c.Rect(0, 56, 324, 62, dark);                          // picture rail
    c.Rect(0, 380, 324, 394, dark);                        // dado rail
    c.Rect(0, 394, 324, 576, Ink(146, 102, 60));           // wainscot
    // Three 84-pixel panels, 108 apart from x 12 and ending at 312. Each is a dark border, a
    // stripe-coloured band, a dark inner line and a lighter face.
    for (int i = 0; i < 3; ++i) {
        float x0 = 12 + float(i) * 108;
        // Panels outlined, not filled dark: the figures' black legs and coats stand in front.
        c.Rect(x0, 414, x0 + 84, 548, dark);
        c.Rect(x0 + 3, 417, x0 + 81, 545, Ink(140, 98, 58));
        c.Rect(x0 + 10, 424, x0 + 74, 538, dark);
        c.Rect(x0 + 11, 425, x0 + 73, 537, Ink(150, 106, 62));
    }
    c.Rect(0, 556, 324, 576, kBlack); // skirting
    // Floorboards below, where a room's floor is laid: what shows of them is dark with tan seams.
    c.Rect(0, 576, 324, 640, kBlack2);
    // Four rows of 16-pixel boards; butt joints are 108 apart, and alternate rows shift by 54 to
    // stagger them.
    for (int row = 0; row < 4; ++row) {
        float y = 576 + float(row) * 16;
        c.Rect(0, y, 324, y + 2, kTan2);
        for (int x = (row % 2) * 54; x < 324; x += 108)
            c.Rect(float(x), y, float(x) + 2, y + 16, kTan2);
    }
}

void WallMain(CCanvas &c) {
    // A 32-pixel tile: black, with a tan top edge and two darker lines.
    c.Rect(0, 0, 32, 32, kBlack);
    c.Rect(0, 0, 32, 3, kTan);
    c.Rect(0, 3, 32, 5, kBlack2);
    c.Rect(0, 18, 32, 19, kBlack2);
}

void WallEditor(CCanvas &c) {
    c.Rect(0, 0, 32, 32, kBlack2);
    // Starting 32 pixels to the left lets the 8-apart diagonals, each rising across 32 pixels,
    // reach the tile's left corner.
    for (int i = -32; i < 32; i += 8)
        c.Line(float(i), 32, float(i) + 32, 0, 2, kTan);
}

void HangingLight(CCanvas &c) {
    // Chain links are ellipses with a fully transparent fill, so only their outline rings show.
    for (int y = 0; y < 112; y += 10)
        c.OutlinedEllipse(32, float(y) + 5, 2.5f, 5, WithAlpha(kBlack, 0), kBlack, 1.5f);
    // The glow is drawn before the shade and bulb so that they sit over it.
    c.Ellipse(32, 150, 28, 22, WithAlpha(kWhite, 0.35f));
    c.Outlined({{22, 112}, {42, 112}, {54, 142}, {10, 142}}, kRed, kBlack, 2);
    c.OutlinedEllipse(32, 148, 8, 9, kWhite, kBlack, 1);
}

void Table(CCanvas &c) {
    // Legs first, then the apron and the top over them.
    c.Outlined({{14, 24}, {26, 24}, {26, 86}, {14, 86}}, kBlack, kBlack, 0);
    c.Outlined({{166, 24}, {178, 24}, {178, 86}, {166, 86}}, kBlack, kBlack, 0);
    c.Outlined({{8, 14}, {184, 14}, {184, 26}, {8, 26}}, kBlack2, kBlack, 1.5f);
    c.Outlined({{2, 2}, {190, 2}, {190, 15}, {2, 15}}, kRed2, kBlack, 2);
    c.Line(8, 6, 184, 6, 1.5f, kRed);
}

void Chair(CCanvas &c) {
    // Side view: back post with three slats, front leg, then the seat over both.
    c.Outlined({{9, 2}, {19, 2}, {19, 126}, {9, 126}}, kBlack2, kBlack, 1.5f);
    for (float y : {14.0f, 32.0f, 50.0f})
        c.Rect(18, y, 24, y + 6, kBlack);
    c.Outlined({{50, 76}, {58, 76}, {58, 126}, {50, 126}}, kBlack2, kBlack, 1.5f);
    c.Outlined({{8, 64}, {60, 64}, {60, 76}, {8, 76}}, kRed2, kBlack, 2);
}

// `open` is true only for frame 1 of sTreasureChest.
void Chest(CCanvas &c, bool open) {
    if (open) {
        c.Outlined({{6, 4}, {132, 4}, {134, 22}, {4, 22}}, kRed2, kBlack, 2); // lid thrown back
        // A fixed seed, so the 22 coins are placed the same way every build.
        CRandom random(5);
        for (int i = 0; i < 22; ++i)
            c.OutlinedEllipse(random.Real(16, 122), random.Real(36, 52), 7, 4, kWhite, kBlack, 1);
    } else {
        c.Outlined({{6, 30}, {30, 14}, {108, 14}, {132, 30}, {132, 50}, {6, 50}}, kRed2, kBlack, 2);
        c.Rect(6, 46, 132, 54, kWhite2);
    }
    c.Outlined({{6, 52}, {132, 52}, {132, 116}, {6, 116}}, kBlack2, kBlack, 2);
    // Straps run over the lid from y 16 when it is closed, and start at the box's top when it is
    // open.
    for (float x : {20.0f, 110.0f})
        c.Rect(x, open ? 52 : 16, x + 8, 116, kWhite2);
    c.Line(8, 84, 130, 84, 2, kBlack);
    // The lock plate and keyhole show only on the closed lid.
    if (!open) {
        c.Outlined({{60, 42}, {78, 42}, {78, 64}, {60, 64}}, kWhite, kBlack, 1.5f);
        c.Circle(69, 52, 2.5f, kBlack);
        c.Rect(68, 52, 70, 59, kBlack);
    }
}

void PaintingFrame(CCanvas &c, int picture) {
    // A cord runs from a hook at (64, 1) to both top corners.
    c.Line(64, 1, 18, 18, 1.5f, kBlack);
    c.Line(64, 1, 110, 18, 1.5f, kBlack);
    c.Outlined({{8, 16}, {120, 16}, {120, 100}, {8, 100}}, kWhite2, kBlack, 2);
    c.Rect(15, 23, 113, 93, kBlack);
    // The picture area inside the black inset is 94 × 66 pixels, and the scenes place their shapes
    // as fractions of it.
    const float l = 17, t = 25, r = 111, b = 91, w = r - l, h = b - t;
    auto canvasRect = [&](Colour k) { c.Rect(l, t, r, b, k); };
    // Pictures 0 to 4 each get their own scene; any other value, frame 5 here, gets the skull.
    switch (picture) {
    case 0: // hills under a low sun
        canvasRect(kWhite);
        c.Circle(l + w * 0.72f, t + h * 0.35f, 9, kRed);
        c.Polygon({{l, b},
                   {l, t + h * 0.6f},
                   {l + w * 0.3f, t + h * 0.3f},
                   {l + w * 0.55f, t + h * 0.65f},
                   {r, t + h * 0.5f},
                   {r, b}},
                  kBlack2);
        c.Polygon({{l, b}, {l, t + h * 0.8f}, {l + w * 0.5f, t + h * 0.7f}, {r, t + h * 0.85f}, {r, b}},
                  kTan);
        break;
    case 1: // a portrait
        canvasRect(kBlack2);
        c.OutlinedEllipse(l + w / 2, t + h * 0.42f, 15, 19, kRed, kBlack, 1);
        c.Polygon({{l + w * 0.2f, b}, {l + w * 0.5f, t + h * 0.7f}, {l + w * 0.8f, b}}, kWhite);
        c.Ellipse(l + w / 2, t + h * 0.2f, 17, 8, kBlack);
        break;
    case 2: // a ship at sea
        canvasRect(kWhite);
        c.Rect(l, t + h * 0.65f, r, b, kTan);
        for (int i = 0; i < 4; ++i)
            c.Line(l + 6 + float(i) * 24, t + h * 0.8f, l + 18 + float(i) * 24, t + h * 0.8f, 1.5f, kBlack2);
        c.Polygon({{l + w * 0.25f, t + h * 0.62f},
                   {l + w * 0.75f, t + h * 0.62f},
                   {l + w * 0.68f, t + h * 0.75f},
                   {l + w * 0.32f, t + h * 0.75f}},
                  kBlack);
        c.Line(l + w / 2, t + h * 0.1f, l + w / 2, t + h * 0.62f, 2, kBlack);
        c.Outlined(
            {{l + w * 0.5f, t + h * 0.15f}, {l + w * 0.7f, t + h * 0.55f}, {l + w * 0.5f, t + h * 0.55f}},
            kRed, kBlack, 1);
        break;
    case 3: // fruit and a jug
        canvasRect(kBlack2);
        c.Outlined({{l + 14, b - 4}, {l + 60, b - 4}, {l + 54, b - 18}, {l + 20, b - 18}}, kTan, kBlack, 1);
        // The middle fruit at l + 33 is drawn last and sits 6 pixels higher, over the other two.
        for (float x : {l + 26, l + 40, l + 33})
            c.OutlinedEllipse(x, b - (x == l + 33 ? 30 : 24), 8, 8, kRed, kBlack, 1);
        c.OutlinedEllipse(r - 18, b - 22, 11, 16, kWhite, kBlack, 1);
        break;
    case 4: // blocks
        canvasRect(kWhite);
        c.Rect(l, t, l + w * 0.4f, t + h * 0.55f, kRed);
        c.Rect(l + w * 0.6f, t + h * 0.6f, r, b, kTan);
        c.Rect(l + w * 0.4f, t, l + w * 0.44f, b, kBlack);
        c.Rect(l, t + h * 0.55f, r, t + h * 0.6f, kBlack);
        c.Rect(l + w * 0.8f, t, l + w * 0.84f, t + h * 0.6f, kBlack);
        break;
    default: // a skull
        canvasRect(kBlack2);
        c.OutlinedEllipse(l + w / 2, t + h * 0.42f, 20, 18, kWhite, kBlack, 1);
        c.Rect(l + w / 2 - 11, t + h * 0.55f, l + w / 2 + 11, t + h * 0.78f, kWhite);
        c.Ellipse(l + w / 2 - 8, t + h * 0.42f, 5, 6, kBlack);
        c.Ellipse(l + w / 2 + 8, t + h * 0.42f, 5, 6, kBlack);
        for (int i = -2; i <= 2; ++i)
            c.Line(l + w / 2 + float(i) * 4, t + h * 0.66f, l + w / 2 + float(i) * 4, t + h * 0.78f, 1,
                   kBlack);
        break;
    }
}

// Hangs a board from a hook and centres the two lines of text at x 128.
void Sign(CCanvas &c, const CFace &face, const std::string &first, const std::string &second) {
    c.Line(128, 1, 40, 26, 2, kBlack);
    c.Line(128, 1, 216, 26, 2, kBlack);
    c.Circle(128, 3, 4, kBlack);
    c.Outlined({{8, 24}, {248, 24}, {248, 152}, {8, 152}}, kWhite, kBlack, 4);
    c.Rect(14, 30, 242, 146, kWhite2);
    c.Rect(18, 34, 238, 142, kWhite);
    for (auto [text, baseline] : {std::pair{first, 84.0f}, std::pair{second, 130.0f}}) {
        int size = 44;
        // Text wider than 212 pixels at size 44 has its size cut in proportion and truncated: a
        // width of 300 gives int(44 × 212 / 300) = 31.
        float width = face.Width(text, size);
        if (width > 212)
            size = int(float(size) * 212 / width);
        face.DrawCentred(c, text, size, 128, baseline, kBlack);
    }
}

void Barrel(CCanvas &c) {
    // The barrel seen end-on: rim, radial stave lines, a hoop ring with a transparent fill, the
    // lid inside it, then the bung and its highlight.
    c.Circle(32, 32, 31, kBlack);
    c.Circle(32, 32, 27, kRed2);
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * kPi / 4;
        c.Line(32 + 8 * std::cos(a), 32 + 8 * std::sin(a), 32 + 26 * std::cos(a), 32 + 26 * std::sin(a), 1.5f,
               kBlack2);
    }
    c.OutlinedEllipse(32, 32, 19, 19, WithAlpha(kRed2, 0), kBlack, 3);
    c.Circle(32, 32, 17, kRed2);
    c.Circle(32, 32, 5, kBlack);
    c.Circle(31, 31, 2, kTan);
}

void Crate(CCanvas &c) {
    c.Rect(0, 0, 64, 64, kBlack);
    c.Rect(4, 4, 60, 60, kTan2);
    for (float y : {18.0f, 32.0f, 46.0f})
        c.Line(4, y, 60, y, 1.5f, kBlack2);
    // A wide black stroke with a narrower tan one on top makes an outlined diagonal brace.
    c.Line(6, 58, 58, 6, 7, kBlack);
    c.Line(6, 58, 58, 6, 3, kTan);
    for (float x : {8.0f, 56.0f})
        for (float y : {8.0f, 56.0f})
            c.Circle(x, y, 1.8f, kWhite2);
}

void Door(CCanvas &c) {
    c.Rect(0, 0, 112, 208, kBlack);
    c.Rect(10, 10, 102, 208, kRed2);
    // An upper and a lower row of panels, each a pair with a dark border and a red face.
    for (auto [y0, y1] : {std::pair{22.0f, 92.0f}, std::pair{110.0f, 196.0f}}) {
        c.Rect(22, y0, 52, y1, kBlack2);
        c.Rect(60, y0, 90, y1, kBlack2);
        c.Rect(25, y0 + 3, 49, y1 - 3, kRed);
        c.Rect(63, y0 + 3, 87, y1 - 3, kRed);
    }
    c.OutlinedEllipse(88, 104, 5, 5, kWhite, kBlack, 1.5f);
}

void Bed(CCanvas &c) {
    // Headboard, sheet, blanket over the sheet, pillow, frame, then the foot leg.
    c.Outlined({{2, 2}, {18, 2}, {18, 94}, {2, 94}}, kBlack2, kBlack, 2);
    c.Outlined({{18, 42}, {222, 42}, {222, 64}, {18, 64}}, kWhite, kBlack, 2);
    c.Outlined({{70, 36}, {214, 40}, {222, 48}, {222, 66}, {70, 66}}, kRed, kBlack, 2);
    c.Line(80, 50, 210, 50, 1.5f, kRed2);
    c.OutlinedEllipse(44, 38, 22, 9, kWhite2, kBlack, 1.5f);
    c.Outlined({{18, 64}, {222, 64}, {222, 78}, {18, 78}}, kBlack2, kBlack, 1.5f);
    c.Rect(204, 78, 214, 94, kBlack);
}

void BedsideLamp(CCanvas &c) {
    // The glow goes first so the stem and shade cover it.
    c.Ellipse(20, 36, 18, 10, WithAlpha(kWhite, 0.5f));
    c.Rect(18, 30, 22, 72, kBlack);
    c.OutlinedEllipse(20, 74, 12, 5, kBlack2, kBlack, 1);
    c.Outlined({{13, 2}, {27, 2}, {37, 30}, {3, 30}}, kRed, kBlack, 2);
}

void Cabinet(CCanvas &c) {
    c.Outlined({{3, 3}, {61, 3}, {61, 58}, {3, 58}}, kBlack2, kBlack, 2);
    for (float y : {8.0f, 32.0f}) {
        c.Outlined({{8, y}, {56, y}, {56, y + 20}, {8, y + 20}}, kTan, kBlack, 1.5f);
        c.OutlinedEllipse(32, y + 10, 3, 3, kWhite, kBlack, 1);
    }
    c.Rect(6, 58, 12, 64, kBlack);
    c.Rect(52, 58, 58, 64, kBlack);
}

void Wine(CCanvas &c) {
    c.Outlined({{7, 2}, {13, 2}, {13, 18}, {18, 26}, {18, 54}, {2, 54}, {2, 26}, {7, 18}}, kBlack2, kBlack,
               1.5f);
    c.Rect(7, 0, 13, 5, kTan);
    c.Rect(3, 32, 17, 46, kWhite);
    c.Line(6, 36, 14, 36, 1, kBlack);
    c.Line(15, 26, 15, 52, 1.2f, kTan);
}

void Mug(CCanvas &c) {
    c.OutlinedEllipse(19, 12, 4, 5, WithAlpha(kWhite, 0), kBlack, 2);
    c.Outlined({{4, 2}, {18, 2}, {18, 22}, {4, 22}}, kWhite, kBlack, 1.5f);
    c.Rect(4, 2, 18, 5, kTan);
}

void Banner(CCanvas &c, const CFace &face, const std::string &title, const std::string &line, bool grim) {
    // The grim banner swaps the board and rim colours and adds drips.
    Colour board = grim ? kBlack2 : kRed2, rim = grim ? kRed2 : kBlack;
    c.Outlined({{24, 36}, {576, 36}, {590, 150}, {576, 264}, {24, 264}, {10, 150}}, board, rim, 7);
    c.Outlined({{40, 50}, {560, 50}, {572, 150}, {560, 250}, {40, 250}, {28, 150}}, board, kBlack, 2);
    if (grim) {
        // A fixed seed for the drips; each is a line ending in a round drop.
        CRandom random(9);
        for (int i = 0; i < 14; ++i) { // drips from the top edge
            float x = random.Real(50, 550), length = random.Real(12, 60);
            c.Line(x, 44, x, 44 + length, random.Real(4, 9), kRed);
            c.Circle(x, 44 + length, random.Real(4, 7), kRed);
        }
    }
    // The title is centred at x 300; the grim title is smaller and sits 6 pixels higher.
    face.DrawOutlined(c, title, grim ? 150 : 190, 300, grim ? 200 : 206, kWhite, kBlack, 6);
    face.DrawCentred(c, line, 34, 300, 248, grim ? kWhite2 : kBlack);
}

void Go(CCanvas &c) {
    c.Outlined({{10, 44}, {68, 44}, {68, 14}, {114, 60}, {68, 106}, {68, 76}, {10, 76}}, kWhite, kBlack, 4);
}

void Flash(CCanvas &c) {
    // The origin lies 29 pixels left of the picture; the muzzle is about 80 pixels in.
    const float y = 138;
    // One generator serves both the streaks and the sparks, so the order of draws fixes both.
    CRandom random(3);
    for (int i = 0; i < 18; ++i) {
        // Streaks fan out within ±0.35 radians of the barrel line and are 120 to 250 pixels long.
        float a = random.Real(-0.35f, 0.35f), length = random.Real(120, 250);
        c.Line(80, y, 80 + length * std::cos(a), y + length * std::sin(a), random.Real(2, 6),
               WithAlpha(kRed, 0.8f));
    }
    // A translucent red outer flame, a white core over it, a white ball at the muzzle, then white
    // sparks.
    c.Polygon({{70, y - 6}, {330, y - 46}, {300, y}, {330, y + 46}, {70, y + 6}}, WithAlpha(kRed, 0.75f));
    c.Polygon({{76, y - 4}, {290, y - 16}, {270, y}, {290, y + 16}, {76, y + 4}}, kWhite);
    c.Ellipse(92, y, 30, 22, kWhite);
    for (int i = 0; i < 30; ++i)
        c.Circle(random.Real(110, 330), y + random.Real(-50, 50), random.Real(1, 3), kWhite);
}

} // namespace

// Creates the output folders, loads the face used for text sprites, then draws and saves every
// sprite; returns false if any main save failed.
bool Sprites_Write(const std::string &folder, const std::string &font, const std::string &preview) {
    std::filesystem::create_directories(folder);
    if (!preview.empty())
        std::filesystem::create_directories(preview);
    CFace face(font);
    Writer out{folder, preview};
    // Draws into a new w × h canvas and saves it under name and frame.
    auto one = [&](const char *name, int w, int h, const std::function<void(CCanvas &)> &draw,
                   int frame = 0) {
        CCanvas c(w, h);
        draw(c);
        out.Save(c, name, frame);
    };

    one("sVess", 64, 207, Vess);
    one("sVessArm", 100, 24, [](CCanvas &c) {
        Sleeve(c, 12, 78);
        c.OutlinedEllipse(86, 12, 7, 6, kWhite, kBlack, 1.5f);
    });
    one("sVessArmKerrand", 154, 36, ArmSabre);
    one("sVessArmGun", 124, 29, ArmGun);
    one("sVessKerrandMask", 154, 36, [](CCanvas &c) {
        c.Polygon({{68, 20}, {152, 0}, {144, 8}, {80, 32}}, WithAlpha(kRed, 0.5f));
    });
    one("sVessLeg", 33, 81, Leg);
    one("sVessGun", 96, 24, [](CCanvas &c) { Shotgun(c, 2, 12); });
    one("sVessKerrand", 120, 24, [](CCanvas &c) { Sabre(c, 6, 18); });
    one("sVessGunFlash", 344, 279, Flash);
    one("sEnemy", 56, 206, [](CCanvas &c) { Enemy(c, 0, false); });
    // The wider canvas and the 3-pixel shift left make room for the corpse's splayed feet, whose
    // right edge then reaches x 63.
    one("sEnemyDead", 67, 206, [](CCanvas &c) { Enemy(c, -3, true); });
    one("sWallEditor", 32, 32, WallEditor);
    one("sWallMain", 32, 32, WallMain);
    one("sBG", 324, 640, Wallpaper);
    one("sHangingLight", 64, 176, HangingLight);
    one("sTable", 192, 88, Table);
    one("sChair", 64, 128, Chair);
    {
        // The left-facing chair is the same drawing mirrored, saved as frame 0 under its own name.
        CCanvas c(64, 128);
        Chair(c);
        out.Save(c.Mirrored(), "sChairL", 0);
    }
    for (int frame = 0; frame < 2; ++frame)
        one(
            "sTreasureChest", 138, 121, [frame](CCanvas &c) { Chest(c, frame == 1); }, frame);
    for (int frame = 0; frame < 6; ++frame)
        one(
            "sPainting", 128, 104, [frame](CCanvas &c) { PaintingFrame(c, frame); }, frame);
    const char *pages[4][2] = {{"A  D : WALK", "W : JUMP"},
                               {"MOVE THE MOUSE", "TO SWING THE SABRE"},
                               {"HOLD RIGHT BUTTON : GUN", "LEFT BUTTON : FIRE"},
                               {"WALK ON PAST", "THE DOOR  >>"}};
    // The lambda captures frame by reference; `one` calls it before the loop advances, so each
    // frame draws its own page.
    for (int frame = 0; frame < 4; ++frame)
        one(
            "sTutorial", 256, 160, [&](CCanvas &c) { Sign(c, face, pages[frame][0], pages[frame][1]); },
            frame);
    one("sMug", 24, 24, Mug);
    one("sCrate", 64, 64, Crate);
    one("sBarrel", 64, 64, Barrel);
    one("sDoor", 112, 208, Door);
    one("sBed", 224, 96, Bed);
    one("sBedsideLamp", 40, 80, BedsideLamp);
    one("sBedsideCabinet", 64, 64, Cabinet);
    one("sWine", 20, 56, Wine);
    one("sTitle", 600, 300,
        [&](CCanvas &c) { Banner(c, face, "VESS", "SABRE  -  SHOTGUN  -  MONEY", false); });
    one("sGameOver", 600, 300,
        [&](CCanvas &c) { Banner(c, face, "GAME OVER", "THE MONEY STAYS HERE", true); });
    one("sGo", 120, 120, Go);
    return out.ok;
}

} // namespace gen
