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
    pathIndex = path;
    const CPath *followed = path >= 0 ? FollowedPath(path) : nullptr;
    if (followed == nullptr || !(scale >= 0)) {
        pathIndex = -1;
        return;
    }
    pathSpeed = speed_;
    pathPosition = speed_ >= 0 ? 0.0f : 1.0f;
    pathPositionPrevious = pathPosition;
    pathScale = scale;
    pathOrientation = orientation;
    pathEndAction = endAction;
    pathStartX = x;
    pathStartY = y;
    if (!relative) {
        // Placed where the path has that position; the start point is then where position 0
        // would put it, so that every position lands on the path as it lies (a path run
        // backwards from its end would otherwise be offset by its whole extent).
        PathPoint at = followed->GetPosition(pathPosition), origin = followed->GetPosition(0);
        SetPosition(at.x, at.y);
        double ox, oy;
        Orient(double(at.x) - origin.x, double(at.y) - origin.y, orientation, scale, ox, oy);
        pathStartX = float(double(x) - ox);
        pathStartY = float(double(y) - oy);
    }
}

bool CInstance::AdvancePath() {
    if (pathIndex < 0)
        return false;
    const CPath *path = FollowedPath(pathIndex);
    if (path == nullptr)
        return false;
    float factor = path->GetPosition(pathPosition).speed;
    // A scale of 0 shrinks the path to a point; it is then timed as at scale 1 rather than
    // dividing by zero.
    float scale = pathScale != 0 ? pathScale : 1.0f;
    pathPosition = float(double(pathPosition) +
                         double(pathSpeed) * factor / (double(scale) * 100.0) / path->GetLength());

    bool ended = pathPosition >= 1 || pathPosition <= 0;
    bool reported = ended && pathSpeed != 0;
    if (ended) {
        switch (pathEndAction) {
        case kPathEndStop:
            // Stopped at the end it reached: the start, for a path run backwards.
            if (pathSpeed != 0) {
                pathPosition = pathPosition <= 0 ? 0.0f : 1.0f;
                pathIndex = -1;
            }
            break;
        case kPathEndRestart:
            pathPosition = pathPosition < 0 ? pathPosition + 1 : pathPosition - 1;
            break;
        case kPathEndContinue: {
            PathPoint first = path->GetPosition(0), last = path->GetPosition(1);
            double dx, dy;
            Orient(double(last.x) - first.x, double(last.y) - first.y, pathOrientation, pathScale, dx, dy);
            if (pathPosition < 0) {
                pathStartX = float(pathStartX - dx);
                pathStartY = float(pathStartY - dy);
                pathPosition += 1;
            } else {
                pathStartX = float(pathStartX + dx);
                pathStartY = float(pathStartY + dy);
                pathPosition -= 1;
            }
            break;
        }
        case kPathEndReverse:
            if (pathPosition < 0) {
                pathPosition = -pathPosition;
                pathSpeed = std::fabs(pathSpeed);
            } else {
                pathPosition = 2 - pathPosition;
                pathSpeed = -std::fabs(pathSpeed);
            }
            break;
        default:
            pathPosition = 1;
            pathIndex = -1;
            break;
        }
    }

    PathPoint at = path->GetPosition(pathPosition), origin = path->GetPosition(0);
    double ox, oy;
    Orient(double(at.x) - origin.x, double(at.y) - origin.y, pathOrientation, pathScale, ox, oy);
    float tx = float(pathStartX + ox), ty = float(pathStartY + oy);
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    SetSpeed(0);
    x = tx;
    y = ty;
    MarkBoxDirty();
    return reported;
}
