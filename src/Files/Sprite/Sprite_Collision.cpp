// Collision masks built from frames, and the precise tests of a placed frame against another
// placed frame, a point, a rectangle, an ellipse and a line.
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Converts degrees to radians for the rotated mappings.
constexpr float kPi = 3.1415927f;

// A room pixel taken into a placed frame, with floor (the shape tests).
struct FloorMap {
    const CSprite &sprite;
    const CSprite::Placement &p;
    bool plain; // unturned and unscaled: whole-number offsets only
    // When turned is false and plain is false, only the scales are divided out and the angle is
    // ignored.
    bool turned;
    float s = 0, c = 1;

    FloorMap(const CSprite &sprite, const CSprite::Placement &p, bool plain, bool turned)
        : sprite(sprite), p(p), plain(plain), turned(turned) {
        if (turned) {
            // The negated angle turns a room offset back into the frame's unrotated axes; sin and
            // cos are worked out once here for every Solid call.
            const float a = -p.angle * kPi / 180.0f;
            s = std::sin(a);
            c = std::cos(a);
        }
    }
    // Whether the mapped pixel is solid.
    bool Solid(const SpriteMask &mask, float dx, float dy) const {
        int64_t mx, my;
        if (plain) {
            // In WalkBox, dx and dy are whole numbers, so this path adds the origin with no
            // rounding.
            mx = int64_t(dx) + sprite.xorigin;
            my = int64_t(dy) + sprite.yorigin;
        } else if (!turned) {
            // Scaled: an offset of 5 at xscale 2 with origin 0 lands on pixel 2, the floor of 2.5.
            mx = int64_t(std::floor(dx / p.xscale + float(sprite.xorigin)));
            my = int64_t(std::floor(dy / p.yscale + float(sprite.yorigin)));
        } else {
            const float fx = std::floor((dy * s + dx * c) / p.xscale + float(sprite.xorigin));
            const float fy = std::floor((dy * c - dx * s) / p.yscale + float(sprite.yorigin));
            // Rejects NaN, infinities (a zero scale produces both) and values too large for
            // int64_t before the cast.
            if (!(std::fabs(fx) < 1e18f) || !(std::fabs(fy) < 1e18f))
                return false;
            mx = int64_t(fx);
            my = int64_t(fy);
        }
        // Anything outside the frame is never solid.
        if (mx < 0 || my < 0 || mx >= sprite.width || my >= sprite.height)
            return false;
        return mask[size_t(my) * size_t(sprite.width) + size_t(mx)] != 0;
    }
};

// The shape tests' whole-pixel walk over a rectangle clipped to the instance's box.
template <typename Keep>
bool WalkBox(const CSprite &sprite, const CSprite::Placement &p, const SpriteMask &mask, int left, int top,
             int right, int bottom, Keep keep) {
    // The shape's rectangle is intersected with the placed box p.box in 64 bits so edge arithmetic
    // cannot overflow; an empty intersection skips the loops and returns false.
    const int64_t L = std::max<int64_t>(left, p.box[0]), R = std::min<int64_t>(right, p.box[2]);
    const int64_t T = std::max<int64_t>(top, p.box[1]), B = std::min<int64_t>(bottom, p.box[3]);
    // Plain needs an angle within 0.0001 degrees of zero and both scales exactly 1. Every other
    // placement uses the turned mapping, which also handles scaling.
    const bool plain = std::fabs(p.angle) < 0.0001f && p.xscale == 1.0f && p.yscale == 1.0f;
    const FloorMap map(sprite, p, plain, !plain);
    for (int64_t x = L; x <= R; x++)
        for (int64_t y = T; y <= B; y++)
            if (keep(x, y) && map.Solid(mask, float(x - p.x), float(y - p.y)))
                return true;
    return false;
}

} // namespace

const SpriteMask *CSprite::Mask(int frame) const {
    // Frames wrap over the mask count rather than the frame count, so with 2 masks frame 3 uses
    // mask 1. A mask whose size is not width times height gives null.
    if (!masksPresent || masks.empty())
        return nullptr;
    const int count = int(masks.size());
    int k = frame % count;
    if (k < 0)
        k += count;
    const SpriteMask &mask = masks[size_t(k)];
    return mask.size() == size_t(std::max(width, 0)) * size_t(std::max(height, 0)) ? &mask : nullptr;
}

void CSprite::SetCollisionMask(bool separate, int boxMode, int left, int top, int right, int bottom, int kind,
                               int tolerance) {
    masks.clear();
    masksPresent = false;
    maskCountDiffers = false;
    if (FileEntries() || frames <= 0 || width <= 0 || height <= 0)
        return;
    masks.assign(size_t(frames), SpriteMask(size_t(width) * size_t(height), 0));
    if (boxMode == 0 || boxMode == 1) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (boxMode == 2) {
        bboxLeft = left;
        bboxTop = top;
        bboxRight = right;
        bboxBottom = bottom;
    }
    const std::array<int32_t, 4> box = {bboxLeft, bboxTop, bboxRight, bboxBottom};
    static const CBitmap32 kNone;
    for (size_t k = 0; k < masks.size(); k++) {
        // A frame without a bitmap is built from kNone, a default-constructed CBitmap32.
        const CBitmap32 &frame = k < bitmaps.size() ? bitmaps[k] : kNone;
        // Unless separate is set, each frame after the first also takes on the first frame's solid
        // pixels.
        BuildMask(separate || k == 0 ? nullptr : &masks[0], masks[k], frame, width, height, box, kind,
                  tolerance);
    }
    masksPresent = true;
}

void CSprite::BuildMask(const SpriteMask *other, SpriteMask &target, const CBitmap32 &frame, int w, int h,
                        const std::array<int32_t, 4> &box, int kind, int tolerance) {
    std::fill(target.begin(), target.end(), 0);
    // The box clipped to the frame.
    const int left = std::max(box[0], 0), top = std::max(box[1], 0);
    const int right = std::min(box[2], w - 1), bottom = std::min(box[3], h - 1);
    auto at = [&](int x, int y) -> uint8_t & { return target[size_t(y) * size_t(w) + size_t(x)]; };
    switch (kind) {
    case 0:
        // Kind 0 scans the whole frame and ignores the box.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                at(x, y) = (frame.GetPixel(x, y) & 0xFF000000u) > uint32_t(tolerance) ? 1 : 0;
        break;
    case 1:
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++)
                at(x, y) = 1;
        break;
    case 2:
    case 3: {
        // The centre and radii come from the unclipped box, with half a pixel added. For a box
        // from 0 to 9 the centre is 4 and the radius 4.5, so pixel 0 (0.89) is inside and pixel 9
        // (1.11) is outside.
        const int cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
        const float rx = float(cx - box[0]) + 0.5f, ry = float(cy - box[1]) + 0.5f;
        // A box whose right edge is left of its left edge gives a radius of zero or less, and
        // nothing is marked.
        if (!(rx > 0) || !(ry > 0))
            break;
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++) {
                const float dx = float(x - cx) / rx, dy = float(y - cy) / ry;
                // The strict comparison keeps the rim itself out of the shape.
                const bool inside = kind == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
                if (inside)
                    at(x, y) = 1;
            }
        break;
    }
    default:
        break;
    }
    // The other mask is merged only when it has the same size; otherwise it is ignored.
    if (other != nullptr && other->size() == target.size())
        for (size_t i = 0; i < target.size(); i++)
            if ((*other)[i] != 0)
                target[i] = 1;
}

bool CSprite::CollideSprite(const Placement &a, const CSprite &other, const Placement &b) const {
    // Scans the overlap of the two placed boxes. A room pixel counts when it lands inside both
    // frames and is solid in each mask, where a missing mask counts as solid everywhere.
    if (frames <= 0 || other.frames <= 0)
        return false;
    const SpriteMask *mask1 = Mask(a.frame);
    const SpriteMask *mask2 = other.Mask(b.frame);
    const int64_t L = std::max(a.box[0], b.box[0]), R = std::min(a.box[2], b.box[2]);
    const int64_t T = std::max(a.box[1], b.box[1]), B = std::min(a.box[3], b.box[3]);
    // Only the x range is tested here; an empty y range runs no inner iterations, so the result is
    // false either way.
    if (L > R)
        return false;
    const bool unscaled = a.xscale == 1.0f && a.yscale == 1.0f && b.xscale == 1.0f && b.yscale == 1.0f;
    const bool unturned = a.angle == 0.0f && b.angle == 0.0f;
    struct Map {
        const CSprite &sprite;
        const Placement &p;
        float ix, iy, s = 0, c = 1;
        // Whether the pixel lands in the frame, and where.
        bool To(int64_t x, int64_t y, int mode, int64_t &px, int64_t &py) const {
            // Mode 0 adds whole offsets to the origin, mode 1 scales and truncates toward zero
            // (FloorMap floors instead), and mode 2 also rotates.
            const int64_t dx = x - p.x, dy = y - p.y;
            if (mode == 0) {
                px = dx + sprite.xorigin;
                py = dy + sprite.yorigin;
            } else {
                float fx, fy;
                if (mode == 1) {
                    fx = std::trunc(float(dx) * ix + float(sprite.xorigin));
                    fy = std::trunc(float(dy) * iy + float(sprite.yorigin));
                } else {
                    fx = std::trunc((float(dy) * s + float(dx) * c) * ix + float(sprite.xorigin));
                    fy = std::trunc((float(dy) * c - float(dx) * s) * iy + float(sprite.yorigin));
                }
                if (!(std::fabs(fx) < 1e18f) || !(std::fabs(fy) < 1e18f))
                    return false;
                px = int64_t(fx);
                py = int64_t(fy);
            }
            return px >= 0 && py >= 0 && px < sprite.width && py < sprite.height;
        }
    };
    auto make = [&](const CSprite &sprite, const Placement &p) {
        // The inverse scales are computed once. A zero scale gives infinity or NaN, and To then
        // rejects the pixel.
        Map m{sprite, p, 1.0f / p.xscale, 1.0f / p.yscale};
        if (!unturned) {
            const float angle = -p.angle * kPi / 180.0f;
            m.s = std::sin(angle);
            m.c = std::cos(angle);
        }
        return m;
    };
    const Map m1 = make(*this, a), m2 = make(other, b);
    // Both sprites share one mode. An unscaled or unturned side lands on the same pixels under the
    // slower mapping.
    const int mode = unscaled && unturned ? 0 : unturned ? 1 : 2;
    for (int64_t x = L; x <= R; x++)
        for (int64_t y = T; y <= B; y++) {
            int64_t px1, py1, px2, py2;
            if (!m1.To(x, y, mode, px1, py1))
                continue;
            if (mask1 != nullptr && (*mask1)[size_t(py1) * size_t(width) + size_t(px1)] == 0)
                continue;
            if (!m2.To(x, y, mode, px2, py2))
                continue;
            if (mask2 == nullptr || (*mask2)[size_t(py2) * size_t(other.width) + size_t(px2)] != 0)
                return true;
        }
    return false;
}

bool CSprite::CollidePoint(const Placement &p, int px, int py) const {
    if (frames <= 0)
        return false;
    const SpriteMask *mask = Mask(p.frame);
    if (mask == nullptr)
        return true;
    // No box test happens here: without a mask, any point counts as a hit.
    const bool turned = !(std::fabs(p.angle) < 0.0001f);
    // plain is false, so even an unscaled point goes through floor, which gives the same pixel for
    // whole offsets.
    const FloorMap map(*this, p, false, turned);
    return map.Solid(*mask, float(int64_t(px) - p.x), float(int64_t(py) - p.y));
}

bool CSprite::CollideRectangle(const Placement &p, int left, int top, int right, int bottom) const {
    if (frames <= 0)
        return false;
    const SpriteMask *mask = Mask(p.frame);
    if (mask == nullptr)
        return true;
    return WalkBox(*this, p, *mask, left, top, right, bottom, [](int64_t, int64_t) { return true; });
}

bool CSprite::CollideEllipse(const Placement &p, int left, int top, int right, int bottom) const {
    if (frames <= 0)
        return false;
    const SpriteMask *mask = Mask(p.frame);
    if (mask == nullptr)
        return true;
    // The centre and half-sizes truncate: left 0 and right 9 give centre 4 and radius 4.
    const int64_t cx = (int64_t(left) + right) / 2, cy = (int64_t(top) + bottom) / 2;
    const int64_t rx = (int64_t(right) - left) / 2, ry = (int64_t(bottom) - top) / 2;
    // Left to us: an ellipse with a zero radius covers its rectangle, a line or column of pixels.
    if (rx == 0 || ry == 0)
        return CollideRectangle(p, left, top, right, bottom);
    return WalkBox(*this, p, *mask, left, top, right, bottom, [&](int64_t x, int64_t y) {
        const float dx = float(x - cx) / float(rx), dy = float(y - cy) / float(ry);
        // Written as not greater than 1 so the rim counts, unlike the strict test in BuildMask.
        return !(dx * dx + dy * dy > 1);
    });
}

bool CSprite::CollideLine(const Placement &p, float x1, float y1, float x2, float y2) const {
    if (frames <= 0)
        return false;
    const SpriteMask *mask = Mask(p.frame);
    if (mask == nullptr)
        return true;
    // A horizontal or vertical line is tested as its one-pixel-thick bounding rectangle, with the
    // ends truncated and clamped to int.
    if (x1 == x2 || y1 == y2) {
        // 2147483520 is the largest float below 2^31, so the clamped value always fits in int.
        auto whole = [](float v) { return int(std::clamp(std::trunc(v), -2147483648.0f, 2147483520.0f)); };
        return CollideRectangle(p, whole(std::min(x1, x2)), whole(std::min(y1, y2)), whole(std::max(x1, x2)),
                                whole(std::max(y1, y2)));
    }
    // Always uses the turned mapping, which handles scale and angle alike.
    const FloorMap map(*this, p, false, true);
    // Steps one pixel along the longer axis so no pixel of the line is skipped, clipping the walk
    // to the placed box on that axis only.
    if (std::fabs(x2 - x1) < std::fabs(y2 - y1)) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // For each y from the greater of the box top and y1 up to the lesser of the box bottom and
        // y2, x follows the line: from (0,0) to (2,4) the slope is 0.5, so y 3 gives x 1.5.
        const float slope = (x2 - x1) / (y2 - y1);
        const double end = std::min(double(p.box[3]), double(y2));
        for (double y = std::max(double(p.box[1]), double(y1)); y <= end; y += 1.0) {
            const float fy = float(y);
            if (map.Solid(*mask, x1 + (fy - y1) * slope - float(p.x), fy - float(p.y)))
                return true;
        }
        return false;
    }
    // Otherwise the line is walked along x, ordered left to right.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float slope = (y2 - y1) / (x2 - x1);
    const double end = std::min(double(p.box[2]), double(x2));
    for (double x = std::max(double(p.box[0]), double(x1)); x <= end; x += 1.0) {
        const float fx = float(x);
        if (map.Solid(*mask, fx - float(p.x), y1 + (fx - x1) * slope - float(p.y)))
            return true;
    }
    return false;
}
