// CInstance path following: starting a path and the per-step advance with its end actions.
#include "Files/Object/Instance_Class.h"

#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

// (px, py) turned by the orientation (degrees) and scaled, as the instance follows the path.
void Orient(double px, double py, float orientation, float scale, double &ox, double &oy) {
    double o = double(orientation) * double(kPi) / 180.0;
    ox = (std::sin(o) * py + std::cos(o) * px) * scale;
    oy = (std::cos(o) * py - std::sin(o) * px) * scale;
}

const CPath *FollowedPath(int index) {
    const CPath *path = Path_Data(index);
    return path != nullptr && path->GetLength() > 0 ? path : nullptr;
}

} // namespace

void CInstance::StartPath(int path, float speed_, float scale, float orientation, bool relative,
                          int endAction) {
    InstanceExtra &e = EditExtra();
    e.pathIndex = path;
    const CPath *followed = path >= 0 ? FollowedPath(path) : nullptr;
    if (followed == nullptr || !(scale >= 0)) {
        e.pathIndex = -1;
        return;
    }
    e.pathSpeed = speed_;
    e.pathPosition = speed_ >= 0 ? 0.0f : 1.0f;
    e.pathPositionPrevious = e.pathPosition;
    e.pathScale = scale;
    e.pathOrientation = orientation;
    e.pathEndAction = endAction;
    e.pathStartX = x;
    e.pathStartY = y;
    if (!relative) {
        // Placed where the path has that position; the start point is then where position 0
        // would put it, so that every position lands on the path as it lies (a path run
        // backwards from its end would otherwise be offset by its whole extent).
        PathPoint at = followed->GetPosition(e.pathPosition), origin = followed->GetPosition(0);
        SetPosition(at.x, at.y);
        double ox, oy;
        Orient(double(at.x) - origin.x, double(at.y) - origin.y, orientation, scale, ox, oy);
        e.pathStartX = float(double(x) - ox);
        e.pathStartY = float(double(y) - oy);
    }
}

bool CInstance::AdvancePath() {
    if (extra == nullptr || extra->pathIndex < 0)
        return false;
    InstanceExtra &e = *extra;
    const CPath *path = FollowedPath(e.pathIndex);
    if (path == nullptr)
        return false;
    float factor = path->GetPosition(e.pathPosition).speed;
    // A scale of 0 shrinks the path to a point; it is then timed as at scale 1 rather than
    // dividing by zero.
    float scale = e.pathScale != 0 ? e.pathScale : 1.0f;
    e.pathPosition = float(double(e.pathPosition) +
                           double(e.pathSpeed) * factor / (double(scale) * 100.0) / path->GetLength());

    bool ended = e.pathPosition >= 1 || e.pathPosition <= 0;
    bool reported = ended && e.pathSpeed != 0;
    if (ended) {
        switch (e.pathEndAction) {
        case kPathEndStop:
            // Stopped at the end it reached: the start, for a path run backwards.
            if (e.pathSpeed != 0) {
                e.pathPosition = e.pathPosition <= 0 ? 0.0f : 1.0f;
                e.pathIndex = -1;
            }
            break;
        case kPathEndRestart:
            e.pathPosition = e.pathPosition < 0 ? e.pathPosition + 1 : e.pathPosition - 1;
            break;
        case kPathEndContinue: {
            PathPoint first = path->GetPosition(0), last = path->GetPosition(1);
            double dx, dy;
            Orient(double(last.x) - first.x, double(last.y) - first.y, e.pathOrientation, e.pathScale, dx,
                   dy);
            if (e.pathPosition < 0) {
                e.pathStartX = float(e.pathStartX - dx);
                e.pathStartY = float(e.pathStartY - dy);
                e.pathPosition += 1;
            } else {
                e.pathStartX = float(e.pathStartX + dx);
                e.pathStartY = float(e.pathStartY + dy);
                e.pathPosition -= 1;
            }
            break;
        }
        case kPathEndReverse:
            if (e.pathPosition < 0) {
                e.pathPosition = -e.pathPosition;
                e.pathSpeed = std::fabs(e.pathSpeed);
            } else {
                e.pathPosition = 2 - e.pathPosition;
                e.pathSpeed = -std::fabs(e.pathSpeed);
            }
            break;
        default:
            e.pathPosition = 1;
            e.pathIndex = -1;
            break;
        }
    }

    PathPoint at = path->GetPosition(e.pathPosition), origin = path->GetPosition(0);
    double ox, oy;
    Orient(double(at.x) - origin.x, double(at.y) - origin.y, e.pathOrientation, e.pathScale, ox, oy);
    float tx = float(e.pathStartX + ox), ty = float(e.pathStartY + oy);
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    SetSpeed(0);
    x = tx;
    y = ty;
    MarkBoxDirty();
    return reported;
}
