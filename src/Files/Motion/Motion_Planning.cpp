// Motion planning: linear and potential steps, and paths simulated from them.
#include "Files/Motion/Motion_Planning.h"

#include "Files/Motion/Motion_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

#include <algorithm>
#include <cmath>

// Shared by every planning call; MP_PotentialSettings is the only code here that writes it, and it
// raises each number to at least 1.
MPSettings MP_Settings;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPathPointSpeed = 100;

// True when (x, y) is open for the instance: with kTargetAll the answer comes from place_empty
// when all is set and place_free otherwise, and for any other target the spot is free only when no
// instance of that target is met there.
bool IsFree(CInstance *instance, float x, float y, int target, bool all) {
    if (target != kTargetAll)
        return Instance_PlaceMeeting(instance, x, y, target) == nullptr;
    return all ? Instance_PlaceEmpty(instance, x, y) : Instance_Place_Free(instance, x, y);
}

// Heading in degrees, 0 to the right and growing counter-clockwise on a y-down screen: (0,0) to
// (1,-1) gives atan2 -45, returned as 45, and (0,0) to (1,1) gives 45, returned as 315. A zero
// vector gives 0.
float Direction(float fx, float fy, float tx, float ty) {
    float dx = tx - fx, dy = ty - fy;
    if (dx == 0)
        return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    double a = std::atan2(double(dy), double(dx)) * 180.0 / kPi;
    return float(a <= 0 ? -a : 360.0 - a);
}

// Smallest angle between two headings once both are wrapped into [0, 360): 350 and 10 give |10 -
// 350| = 340, reported as 360 - 340 = 20.
float AngleDiff(float a, float b) {
    auto wrap = [](float v) {
        while (v < 0)
            v += 360;
        while (v >= 360)
            v -= 360;
        return v;
    };
    float d = std::fabs(wrap(b) - wrap(a));
    return d <= 180 ? d : 360 - d;
}

float Distance(float x, float y, float gx, float gy) {
    double dx = double(gx) - x, dy = double(gy) - y;
    return float(std::sqrt(dx * dx + dy * dy));
}

// Heading d is taken only if it lies within maxRotation of the current heading and both the point
// `ahead` steps out and the one-step point are free. Only then does the instance turn and move one
// step. The sine is subtracted because screen y grows downward.
bool TryDirection(float d, CInstance *instance, float step, int target, bool all) {
    if (!std::isfinite(instance->direction) || AngleDiff(d, instance->direction) > MP_Settings.maxRotation)
        return false;
    double r = double(d) * kPi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    double ahead = double(MP_Settings.ahead) * step;
    float ax = float(instance->x + c * ahead), ay = float(instance->y - s * ahead);
    float sx = float(instance->x + c * step), sy = float(instance->y - s * step);
    if (!IsFree(instance, ax, ay, target, all) || !IsFree(instance, sx, sy, target, all))
        return false;
    instance->SetDirection(d);
    instance->SetPosition(sx, sy);
    return true;
}

// Position and direction, put back when a path has been simulated.
struct Saved {
    CInstance *instance;
    float x, y, direction;
    void Restore() const {
        instance->SetPosition(x, y);
        instance->SetDirection(direction);
    }
};

// The path starts empty, straight and open, with the instance's current spot as its first point.
void StartPath(CPath *path, const CInstance *instance) {
    path->Clear();
    path->SetKind(kPathStraight);
    path->SetClosed(false);
    path->AddPoint(instance->x, instance->y, kPathPointSpeed);
}

} // namespace

// Moves step pixels straight toward the goal, or onto it when step covers the distance; a blocked
// spot leaves the instance where it was. The result says whether the goal was within this step,
// whether or not the move took place. Example: from (0,0) to (30,40) with step 10, dist is 50 and
// the instance goes to (6,8).
bool MP_LinearStep(CInstance *instance, float gx, float gy, float step, int target, bool all) {
    if (instance->x == gx && instance->y == gy)
        return true;
    float dist = Distance(instance->x, instance->y, gx, gy);
    bool reached = step >= dist;
    float cx = gx, cy = gy;
    if (!reached) {
        cx = float(instance->x + (double(gx) - instance->x) * step / dist);
        cy = float(instance->y + (double(gy) - instance->y) * step / dist);
    }
    if (IsFree(instance, cx, cy, target, all)) {
        instance->SetDirection(Direction(instance->x, instance->y, cx, cy));
        instance->SetPosition(cx, cy);
    }
    return reached;
}

// Returns true once the goal is within one step, landing on it only when it is free; otherwise it
// moves along the first acceptable heading and returns false.
bool MP_PotentialStep(CInstance *instance, float gx, float gy, float step, int target, bool all) {
    if (instance->x == gx && instance->y == gy)
        return true;
    if (step >= Distance(instance->x, instance->y, gx, gy)) {
        if (IsFree(instance, gx, gy, target, all)) {
            instance->SetDirection(Direction(instance->x, instance->y, gx, gy));
            instance->SetPosition(gx, gy);
        }
        return true;
    }
    // Headings fan out from the straight one, k below and then k above. With rotationStep 10 that
    // is 18 values of k, and k = 0 tries the straight heading twice. The first heading
    // TryDirection accepts moves the instance and ends the search.
    float d0 = Direction(instance->x, instance->y, gx, gy);
    for (float k = 0; k < 180; k += MP_Settings.rotationStep) {
        if (TryDirection(d0 - k, instance, step, target, all) ||
            TryDirection(d0 + k, instance, step, target, all))
            return false;
    }
    // No heading worked, so it turns on the spot; this brings other headings within maxRotation on
    // later steps.
    if (MP_Settings.onSpot)
        instance->SetDirection(instance->direction + MP_Settings.maxRotation);
    return false;
}

void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, float onSpot) {
    // NaN is raised too: a rotation step of NaN would never end the search over directions.
    auto atLeastOne = [](float v) { return v >= 1 ? v : 1.0f; };
    MP_Settings.maxRotation = atLeastOne(maxRotation);
    MP_Settings.rotationStep = atLeastOne(rotationStep);
    MP_Settings.ahead = atLeastOne(ahead);
    // A real of 0.5 or more turns on-the-spot turning on.
    MP_Settings.onSpot = onSpot >= 0.5f;
}

// Simulates linear steps from the instance's spot and records each new position, then puts the
// instance back. It fails when a step neither reaches the goal nor moves, when the path is
// missing, or when step is not positive (NaN included).
bool MP_LinearPath(CInstance *instance, int pathIndex, float gx, float gy, float step, int target, bool all) {
    CPath *path = Path_Data(pathIndex);
    if (path == nullptr || !(step > 0))
        return false;
    Saved saved{instance, instance->x, instance->y, instance->direction};
    StartPath(path, instance);
    for (;;) {
        float x = instance->x, y = instance->y;
        if (MP_LinearStep(instance, gx, gy, step, target, all))
            break;
        if (instance->x == x && instance->y == y) {
            saved.Restore();
            return false;
        }
        path->AddPoint(instance->x, instance->y, kPathPointSpeed);
    }
    path->AddPoint(gx, gy, kPathPointSpeed);
    saved.Restore();
    return true;
}

bool MP_PotentialPath(CInstance *instance, int pathIndex, float gx, float gy, float step, float factor,
                      int target, bool all) {
    CPath *path = Path_Data(pathIndex);
    if (path == nullptr || !(factor >= 1) || !(step > 0))
        return false;
    // Path length allowed: the straight distance times factor, so factor 1.5 over a 200-pixel gap
    // allows 300.
    float limit = Distance(instance->x, instance->y, gx, gy) * factor;
    Saved saved{instance, instance->x, instance->y, instance->direction};
    StartPath(path, instance);
    // An instance that cannot move adds no length, so the length limit alone would never end
    // the search: it ends once the instance has stood still for a full turn on the spot (at
    // once when it does not turn on the spot).
    const float turns = std::ceil(360.0f / MP_Settings.maxRotation);
    // With maxRotation 30, turns is 12, so the search gives up on the 13th step in a row that does
    // not move.
    int stillSteps = 0;
    for (;;) {
        float x = instance->x, y = instance->y;
        if (MP_PotentialStep(instance, gx, gy, step, target, all))
            break;
        // A point is added even for a step that stayed put.
        path->AddPoint(instance->x, instance->y, kPathPointSpeed);
        stillSteps = instance->x == x && instance->y == y ? stillSteps + 1 : 0;
        if (path->GetLength() > limit ||
            (stillSteps > 0 && (!MP_Settings.onSpot || float(stillSteps) > turns))) {
            saved.Restore();
            return false;
        }
    }
    path->AddPoint(gx, gy, kPathPointSpeed);
    saved.Restore();
    return true;
}
