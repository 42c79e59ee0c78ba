// CInstance geometry: the bounding box and the five collision tests.
#include "Files/Object/Instance_Class.h"

#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The same float pi as the motion code, so rotated boxes and motion convert angles alike.
constexpr float kPi = 3.1415927f;

// Every pixel position in these tests is rounded through Real_RoundInt32.
int32_t Round(double value) {
    return Real_RoundInt32(value);
}

// Inclusive box edges: a point lies inside when left <= x < right + 1.
bool RangesOverlap(double low, double high, int32_t boxLow, int32_t boxHigh) {
    // Example: box edges 10 and 19 hold 19.5 but not 20, and a range 5..10 touches them because 10
    // >= 10.
    return low < double(boxHigh) + 1 && high >= double(boxLow);
}

} // namespace

bool CInstance::CollisionSprite(SpriteInfo &out) const {
    // The mask, when set, stands in for the sprite. A sprite without frames counts as none.
    return SpriteOf(maskIndex >= 0 ? maskIndex : spriteIndex, out) && out.frames > 0;
}

PlacedSprite CInstance::Placed(int sprite) const {
    // The frame is the truncated image index and the position is rounded. The box passed is the
    // current one, so callers bring it up to date first.
    return {sprite,
            Real_TruncInt32(imageIndex),
            {bboxLeft, bboxTop, bboxRight, bboxBottom},
            Round(x),
            Round(y),
            imageXScale,
            imageYScale,
            imageAngle};
}

void CInstance::Compute_BoundingBox() {
    SpriteInfo s;
    // Without a sprite the box shrinks to the single pixel at the truncated position, and the mask
    // is not precise.
    if (!SpriteOf(maskIndex >= 0 ? maskIndex : spriteIndex, s)) {
        bboxLeft = bboxRight = Real_TruncInt32(x);
        bboxTop = bboxBottom = Real_TruncInt32(y);
        preciseMask = 0;
        bboxDirty = 0;
        return;
    }
    double xs = imageXScale, ys = imageYScale;
    if (imageAngle == 0) {
        // Unrotated: the left edge comes from the sprite's box offset, the right edge from its
        // width. Sprite box 0..15 with origin 8, x 100 and scale 1 gives 92..107. Scale -1 gives
        // 108 and 91, swapped to 91..108.
        bboxLeft = Round((double(s.bboxLeft) - s.xorigin) * xs + x);
        bboxRight = Round((double(s.bboxRight) - s.bboxLeft + 1) * xs + bboxLeft - 1);
        if (bboxLeft > bboxRight)
            std::swap(bboxLeft, bboxRight);
        bboxTop = Round((double(s.bboxTop) - s.yorigin) * ys + y);
        bboxBottom = Round((double(s.bboxBottom) - s.bboxTop + 1) * ys + bboxTop - 1);
        if (bboxTop > bboxBottom)
            std::swap(bboxTop, bboxBottom);
    } else {
        // Rotated: the scaled corners, relative to the origin, are turned by the angle with y
        // downward, and each edge takes the extreme of the turned corners. At 90 degrees the
        // cosine terms vanish, so left and right come from the y extent and top and bottom from
        // the negated x extent.
        double x1 = (double(std::min(s.bboxLeft, s.bboxRight)) - s.xorigin) * xs;
        double x2 = (double(std::max(s.bboxLeft, s.bboxRight)) - s.xorigin + 1) * xs - 1;
        double y1 = (double(std::min(s.bboxTop, s.bboxBottom)) - s.yorigin) * ys;
        double y2 = (double(std::max(s.bboxTop, s.bboxBottom)) - s.yorigin + 1) * ys - 1;
        double a = double(imageAngle) * double(kPi) / 180.0;
        double c = std::cos(a), sn = std::sin(a);
        bboxLeft = Round(x + std::min(c * x1, c * x2) + std::min(sn * y1, sn * y2));
        bboxRight = Round(x + std::max(c * x1, c * x2) + std::max(sn * y1, sn * y2));
        bboxTop = Round(y + std::min(c * y1, c * y2) - std::max(sn * x1, sn * x2));
        bboxBottom = Round(y + std::max(c * y1, c * y2) - std::min(sn * x1, sn * x2));
    }
    // The flag is cached with the box. MaskHit reads this cached flag, while CollisionPoint and
    // CollisionInstance read the sprite's own.
    preciseMask = s.precise ? 1 : 0;
    bboxDirty = 0;
}

bool CInstance::CollisionPoint(float px, float py, bool precise) {
    // Instances marked for deletion never collide.
    if (markedForDeletion)
        return false;
    if (bboxDirty)
        Compute_BoundingBox();
    // The cheap box test comes before any sprite lookup.
    if (!RangesOverlap(px, px, bboxLeft, bboxRight) || !RangesOverlap(py, py, bboxTop, bboxBottom))
        return false;
    SpriteInfo s;
    int index = maskIndex >= 0 ? maskIndex : spriteIndex;
    if (!CollisionSprite(s))
        return false;
    // Without precision, or with an imprecise mask, the box hit is the answer.
    if (precise && s.precise)
        return Instance_Sprites().CollidePoint(Placed(index), Round(px), Round(py));
    return true;
}

// A live instance whose box meets the rectangle; the rectangle's corners come back ordered.
bool CInstance::BoxMayTouch(float &x1, float &y1, float &x2, float &y2) {
    if (markedForDeletion)
        return false;
    if (bboxDirty)
        Compute_BoundingBox();
    // The caller's corners are reordered in place, so the shape tests after this use the ordered
    // values.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    return RangesOverlap(x1, x2, bboxLeft, bboxRight) && RangesOverlap(y1, y2, bboxTop, bboxBottom);
}

// Past the box test: a shape meets an instance that has a sprite with a frame, and, when asked
// for precision and the mask is precise, only where `collide` finds a pixel.
template <typename Collide> bool CInstance::MaskHit(bool precise, Collide collide) {
    SpriteInfo s;
    if (!CollisionSprite(s))
        return false;
    if (precise && preciseMask)
        return collide(Placed(maskIndex >= 0 ? maskIndex : spriteIndex));
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
    if (!BoxMayTouch(x1, y1, x2, y2))
        return false;
    return MaskHit(precise, [&](const PlacedSprite &placed) {
        return Instance_Sprites().CollideRectangle(placed, Round(x1), Round(y1), Round(x2), Round(y2));
    });
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
    if (!BoxMayTouch(x1, y1, x2, y2))
        return false;
    int32_t left = Round(x1), top = Round(y1), right = Round(x2), bottom = Round(y2);
    // An ellipse that rounds to a line or a point has no radius to divide by, so the rectangle
    // test decides. For example, 10.2 and 10.4 both round to 10.
    if (left == right || top == bottom)
        return CollisionRectangle(x1, y1, x2, y2, precise);
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // Outside on both axes means the centre is off every side. The box's nearest point is then a
    // corner, so the corners decide.
    bool outsideX = cx < bboxLeft || cx >= double(bboxRight) + 1;
    bool outsideY = cy < bboxTop || cy >= double(bboxBottom) + 1;
    if (outsideX && outsideY) {
        // Decided here: the corners are the box's edge pixels (left or right, top or bottom).
        auto inside = [&](double px, double py) {
            double dx = (px - cx) / rx, dy = (py - cy) / ry;
            return dx * dx + dy * dy <= 1;
        };
        // Example: an ellipse over 0..10 by 0..10 (centre 5,5, radii 5) against a box 9..20 by
        // 9..20. The nearest corner, 9,9, gives 0.8 squared twice, which is 1.28 and above 1, so
        // there is no hit although the boxes overlap.
        if (!inside(bboxLeft, bboxTop) && !inside(bboxRight, bboxTop) && !inside(bboxLeft, bboxBottom) &&
            !inside(bboxRight, bboxBottom))
            return false;
    }
    return MaskHit(precise, [&](const PlacedSprite &placed) {
        return Instance_Sprites().CollideEllipse(placed, left, top, right, bottom);
    });
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
    if (markedForDeletion)
        return false;
    if (bboxDirty)
        Compute_BoundingBox();
    if (!RangesOverlap(std::min(x1, x2), std::max(x1, x2), bboxLeft, bboxRight) ||
        !RangesOverlap(std::min(y1, y2), std::max(y1, y2), bboxTop, bboxBottom))
        return false;
    // Ordering by x means clipping needs only one left end and one right end; the y ends travel
    // with their x.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // The segment is clipped to the box's x span, from left to right + 1, and then tested against
    // the y span.
    double ax = x1, ay = y1, bx = x2, by = y2;
    double left = bboxLeft, right = double(bboxRight) + 1;
    // A clipped end lies strictly inside the x range, so the run is never 0 here.
    if (ax < left) {
        ay += (left - ax) * (by - ay) / (bx - ax);
        ax = left;
    }
    if (bx > right) {
        by += (right - bx) * (by - ay) / (bx - ax);
        bx = right;
    }
    double top = bboxTop, below = double(bboxBottom) + 1;
    // Both clipped ends above the box, or both at or below it, means no part crosses it. Box 0..9
    // both ways and segment -10,0 to 20,30 clip to 0,10 and 10,20, both at or below 10, so it is a
    // miss.
    if ((ay < top && by < top) || (ay >= below && by >= below))
        return false;
    return MaskHit(precise, [&](const PlacedSprite &placed) {
        return Instance_Sprites().CollideLine(placed, float(ax), float(ay), float(bx), float(by));
    });
}

bool CInstance::CollisionInstance(CInstance *other, bool precise) {
    // Itself, null and instances marked for deletion never collide.
    if (other == this || other == nullptr || markedForDeletion || other->markedForDeletion)
        return false;
    if (bboxDirty)
        Compute_BoundingBox();
    if (other->bboxDirty)
        other->Compute_BoundingBox();
    // Wide sums: a box edge may be INT32_MAX.
    if (bboxLeft >= int64_t(other->bboxRight) + 1 || other->bboxLeft >= int64_t(bboxRight) + 1 ||
        bboxTop >= int64_t(other->bboxBottom) + 1 || other->bboxTop >= int64_t(bboxBottom) + 1)
        return false;
    SpriteInfo a, b;
    if (!CollisionSprite(a) || !other->CollisionSprite(b))
        return false;
    // Precision applies when either mask is precise, unlike the shape tests, which look at this
    // instance's mask only.
    if (precise && (a.precise || b.precise))
        return Instance_Sprites().CollideSprite(
            Placed(maskIndex >= 0 ? maskIndex : spriteIndex),
            other->Placed(other->maskIndex >= 0 ? other->maskIndex : other->spriteIndex));
    return true;
}
