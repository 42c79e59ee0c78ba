// Free tests, moves to contact and outside, bounces, snapping, random moves, wrapping and
// distances.
#include "Files/Base/Random.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Motion/Motion_Search.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The step count used when a move is given no positive maximum.
constexpr int kDefaultMoveSteps = 1000;

double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// all chooses whether any instance blocks the spot or only solid ones do.
bool Free(CInstance *instance, float x, float y, bool all) {
    return all ? Instance_PlaceEmpty(instance, x, y) : Instance_Place_Free(instance, x, y);
}

// Either a sprite or a mask gives the instance a bounding box shape; without both, callers fall
// back to the bare position.
bool HasSpriteOrMask(const CInstance *instance) {
    SpriteInfo info;
    return Instance_Sprites().GetSprite(instance->spriteIndex, info) ||
           Instance_Sprites().GetSprite(instance->maskIndex, info);
}

// Up to n steps of one pixel: n is the maximum rounded when above 0, else 1000.
struct UnitStep {
    int count;
    float dx;
    float dy;
};
// The y axis points down, so sine is negated. Direction 90 gives dx about 0 and dy -1, one pixel
// up each step. A maximum of 0 or less gives 1000 steps.
UnitStep Steps(float direction, float maximum) {
    double a = Radians(direction);
    return {maximum > 0 ? Real_RoundInt32(maximum) : kDefaultMoveSteps, float(std::cos(a)),
            float(-std::sin(a))};
}

CInstance *FirstMet(CInstance *instance, float x, float y, int target, bool solidOnly) {
    // The bounding box is read after placed is built, and that box is the rectangle handed to
    // Motion_FirstMeeting. The lambda then keeps only solid instances when solidOnly is set and
    // confirms each one with a precise collision check.
    ScopedPlace placed(instance, x, y);
    return Motion_FirstMeeting(
        target, float(instance->bboxLeft), float(instance->bboxTop), float(instance->bboxRight),
        float(instance->bboxBottom),
        [&](CInstance *c) { return (!solidOnly || c->solid != 0) && instance->CollisionInstance(c, true); });
}

} // namespace

MotionHooks Motion_Hooks;

bool Instance_Place_Free(CInstance *instance, float x, float y) {
    return FirstMet(instance, x, y, kTargetAll, true) == nullptr;
}

bool Instance_PlaceEmpty(CInstance *instance, float x, float y) {
    return FirstMet(instance, x, y, kTargetAll, false) == nullptr;
}

CInstance *Instance_PlaceMeeting(CInstance *instance, float x, float y, int target) {
    // Self, other and noone yield null; only kTargetAll, ids and object indices are searched.
    if (target != kTargetAll && target < 0)
        return nullptr;
    return FirstMet(instance, x, y, target, false);
}

void Instance_MoveContact(CInstance *instance, float direction, float maximum, bool all) {
    UnitStep step = Steps(direction, maximum);
    // An instance that already overlaps does not move. Each step is tested before it is taken, so
    // the instance stops one pixel short of the blocker. With direction 0 and maximum 3 it tries
    // x+1, x+2 and x+3.
    if (!Free(instance, instance->x, instance->y, all))
        return;
    for (int i = 0; i < step.count; ++i) {
        float nx = instance->x + step.dx, ny = instance->y + step.dy;
        if (!Free(instance, nx, ny, all))
            break;
        instance->SetPosition(nx, ny);
    }
}

void Instance_MoveOutside(CInstance *instance, float direction, float maximum, bool all) {
    UnitStep step = Steps(direction, maximum);
    // Here the step is taken before the test, so the instance ends on the first free spot. If none
    // is found within count steps, it is left count pixels along.
    if (Free(instance, instance->x, instance->y, all))
        return;
    for (int i = 0; i < step.count; ++i) {
        instance->SetPosition(instance->x + step.dx, instance->y + step.dy);
        if (Free(instance, instance->x, instance->y, all))
            break;
    }
}

void Instance_MoveBounce(CInstance *instance, bool advanced, bool all) {
    bool needed = false;
    // A stuck instance returns to its previous position before the bounce is worked out.
    if (!Free(instance, instance->x, instance->y, all)) {
        instance->SetPosition(instance->xprevious, instance->yprevious);
        needed = true;
    }
    float x = instance->x, y = instance->y;
    if (!advanced) {
        float hs = instance->hspeed, vs = instance->vspeed;
        bool h = Free(instance, x + hs, y, all);
        bool v = Free(instance, x, y + vs, all);
        bool d = Free(instance, x + hs, y + vs, all);
        // If the horizontal move is blocked, hspeed is reversed, and vspeed too when the vertical
        // move is also blocked. If both single-axis moves are free but the diagonal is not, the
        // instance hit a corner and both are reversed. If only the vertical move is blocked,
        // vspeed alone is reversed.
        if (!h) {
            instance->SetHSpeed(-hs);
            if (!v)
                instance->SetVSpeed(-vs);
        } else if (v) {
            if (!d) {
                instance->SetHSpeed(-hs);
                instance->SetVSpeed(-vs);
            }
        } else {
            instance->SetVSpeed(-vs);
        }
        return;
    }
    double speed = instance->speed;
    // Angles are scanned in 10-degree steps from the direction rounded to a multiple of 10. lo is
    // the first free angle clockwise and hi the first free angle counterclockwise; the new
    // direction is hi + lo + 180 - a0. For example, a0 0, lo -10 and hi 30 give 200. needed stays
    // false only if the instance was not stuck and both neighbouring angles are free, and then the
    // direction is kept.
    double a0 = std::nearbyint(double(instance->direction) / 10.0) * 10.0;
    auto freeAt = [&](double angle) {
        double r = Radians(angle);
        return Free(instance, float(x + speed * std::cos(r)), float(y - speed * std::sin(r)), all);
    };
    double lo = a0 - 350;
    for (int k = 1; k <= 35; ++k) {
        if (freeAt(a0 - 10.0 * k)) {
            lo = a0 - 10.0 * k;
            break;
        }
        needed = true;
    }
    for (int k = 1; k <= 35; ++k) {
        if (freeAt(a0 + 10.0 * k)) {
            if (needed)
                instance->SetDirection(float(a0 + 10.0 * k + lo + 180 - a0));
            return;
        }
        needed = true;
    }
    instance->SetDirection(float((a0 + 350) + lo + 180 - a0));
}

void Instance_MoveSnap(CInstance *instance, float hsnap, float vsnap) {
    double x = instance->x, y = instance->y;
    // A snap of 0 or less leaves that axis alone. x 37 with hsnap 16 gives 37/16 = 2.3125, rounded
    // to 2, so x becomes 32.
    if (hsnap > 0)
        x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0)
        y = std::nearbyint(y / vsnap) * vsnap;
    instance->SetPosition(float(x), float(y));
}

bool Instance_PlaceSnapped(const CInstance *instance, float hsnap, float vsnap) {
    // A coordinate counts as snapped within 0.001 of a multiple of the snap.
    auto on = [](double v, double snap) { return std::fabs(v - std::nearbyint(v / snap) * snap) <= 0.001; };
    return (hsnap <= 0 || on(instance->x, hsnap)) && (vsnap <= 0 || on(instance->y, vsnap));
}

void Instance_MoveTowardsPoint(CInstance *instance, float x, float y, float speed) {
    // The whole offset goes into hspeed and vspeed before SetSpeed is applied.
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

void Instance_MoveRandom(CInstance *instance, int hsnap, int vsnap) {
    if (Run_Room == nullptr)
        return;
    int64_t xlo = 0, xhi = Run_Room->width, ylo = 0, yhi = Run_Room->height;
    // With a shape, the range keeps the bounding box inside the room. With x 50, bboxLeft 42,
    // bboxRight 58 and room width 640, x is picked from lo 8 and hi 632.
    if (HasSpriteOrMask(instance)) {
        if (instance->bboxDirty)
            instance->Compute_BoundingBox();
        xlo = Real_RoundInt32(double(instance->x) - instance->bboxLeft);
        xhi = Real_RoundInt32(double(Run_Room->width) + instance->x - instance->bboxRight);
        ylo = Real_RoundInt32(double(instance->y) - instance->bboxTop);
        yhi = Real_RoundInt32(double(Run_Room->height) + instance->y - instance->bboxBottom);
    }
    auto pick = [](int64_t lo, int64_t hi, int snap) {
        // The span is clamped so that it fits the int32 argument of Random_Int.
        int64_t span = std::clamp<int64_t>(hi - lo, INT32_MIN + 1, INT32_MAX);
        double v = double(Random_Int(int32_t(span)) + lo);
        if (snap > 0)
            v = std::floor(v / snap) * snap;
        return float(v);
    };
    // After 100 positions that are not free, the instance stays where it is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        float nx = pick(xlo, xhi, hsnap);
        float ny = pick(ylo, yhi, vsnap);
        if (Instance_Place_Free(instance, nx, ny)) {
            instance->SetPosition(nx, ny);
            return;
        }
    }
}

void Instance_MoveWrap(CInstance *instance, bool horizontal, bool vertical, float margin) {
    if (Run_Room == nullptr)
        return;
    float x = instance->x, y = instance->y;
    float w = float(Run_Room->width), h = float(Run_Room->height);
    // With width 640 and margin 0, x -5 becomes 635 and x 650 becomes 10. With margin 16, x -20
    // becomes 652.
    if (horizontal) {
        if (x < -margin)
            x = w + x + 2 * margin;
        if (x > w + margin)
            x = x - w - 2 * margin;
    }
    if (vertical) {
        if (y < -margin)
            y = h + y + 2 * margin;
        if (y > h + margin)
            y = y - h - 2 * margin;
    }
    instance->SetPosition(x, y);
}

void Instance_Wrap(CInstance *instance, bool horizontal, bool vertical) {
    if (Run_Room == nullptr)
        return;
    SpriteInfo sprite;
    bool hasSprite = Instance_Sprites().GetSprite(instance->spriteIndex, sprite);
    float wmargin = hasSprite ? float(sprite.width) * instance->imageXScale : 0;
    float hmargin = hasSprite ? float(sprite.height) * instance->imageYScale : 0;
    float x = instance->x, y = instance->y;
    float w = float(Run_Room->width), h = float(Run_Room->height);
    if (horizontal) {
        // An instance wraps only along the axis it is moving on and only in the direction of that
        // motion. The margin is the sprite's scaled size, or 0 without a sprite.
        if (instance->hspeed < 0 && x < 0)
            x = w + x + wmargin;
        else if (instance->hspeed > 0 && x >= w)
            x = x - w - wmargin;
    }
    if (vertical) {
        if (instance->vspeed < 0 && y < 0)
            y = h + y + hmargin;
        else if (instance->vspeed > 0 && y >= h)
            y = y - h - hmargin;
    }
    instance->SetPosition(x, y);
}

// The distance is from the point to the nearest edge of the bounding box, and 0 for a point inside
// it. The instance must not be null.
double Instance_DistanceToPoint(CInstance *instance, float x, float y) {
    if (instance->bboxDirty)
        instance->Compute_BoundingBox();
    double dx = 0, dy = 0;
    if (x > instance->bboxRight)
        dx = double(x) - instance->bboxRight;
    else if (x < instance->bboxLeft)
        dx = double(x) - instance->bboxLeft;
    if (y > instance->bboxBottom)
        dy = double(y) - instance->bboxBottom;
    else if (y < instance->bboxTop)
        dy = double(y) - instance->bboxTop;
    return std::sqrt(dx * dx + dy * dy);
}

double Instance_DistanceBetween(CInstance *a, CInstance *b) {
    // 1000000 marks no distance: a is not live, a and b are the same, or b is null. Only a is
    // checked for liveness.
    if (!Instance_IsLive(a) || a == b || b == nullptr)
        return 1000000;
    if (a->bboxDirty)
        a->Compute_BoundingBox();
    if (b->bboxDirty)
        b->Compute_BoundingBox();
    double dx = 0, dy = 0;
    // The gap on each axis is 0 when the boxes overlap. A box with left 100 and another with right
    // 90 gives dx 10.
    if (a->bboxLeft > b->bboxRight)
        dx = double(a->bboxLeft) - b->bboxRight;
    else if (a->bboxRight < b->bboxLeft)
        dx = double(a->bboxRight) - b->bboxLeft;
    if (a->bboxTop > b->bboxBottom)
        dy = double(a->bboxTop) - b->bboxBottom;
    else if (a->bboxBottom < b->bboxTop)
        dy = double(a->bboxBottom) - b->bboxTop;
    return std::sqrt(dx * dx + dy * dy);
}

double Instance_DistanceToObject(CInstance *self, CInstance *other, int target) {
    if (self == nullptr)
        return 1000000;
    // other is passed first, so an other that is not live gives 1000000.
    if (target == kTargetOther)
        return std::min(1000000.0, Instance_DistanceBetween(other, self));
    struct Nearest {
        CInstance *self;
        double distance;
    } nearest{self, 1000000};
    // Self, noone and other negative targets keep 1000000.
    if (target == kTargetAll || (target >= 0 && target < kFirstInstanceId)) {
        // Over the whole list, live or not: the distance rule leaves out what is not live.
        if (target == kTargetAll) {
            if (Run_Room != nullptr)
                for (CInstance *c = Run_Room->active.head; c != nullptr; c = c->next)
                    nearest.distance = std::min(nearest.distance, Instance_DistanceBetween(c, self));
        } else if (CObject *object = Object_Data(target)) {
            for (SLinkedListNode<CInstance> *node = object->AllInstances().Head(); node != nullptr;
                 node = node->next) {
                // The walk ends at the first node without an instance.
                if (node->value == nullptr)
                    break;
                nearest.distance = std::min(nearest.distance, Instance_DistanceBetween(node->value, self));
            }
        }
    } else if (target >= kFirstInstanceId) {
        CInstance *c = Instance_Find(target);
        if (Instance_IsLive(c))
            nearest.distance = std::min(nearest.distance, Instance_DistanceBetween(c, self));
    }
    return nearest.distance;
}
