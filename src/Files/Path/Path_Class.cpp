// CPath: editing the control points, computing the polyline, and positions along it.
#include "Files/Path/Path_Class.h"

#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>

// Draw calls drawLineStrip only when it has been set.
PathHooks Path_Hooks;

namespace {

// With no points, the box gives (1e8 - 1e8) / 2, so GetCentre returns (0, 0).
constexpr float kNoPointsCentre = 100000000.0f; // where the bounding box starts
constexpr float kPi = 3.1415927f;
constexpr float kShortLeg = 16.0f; // legs of 4 pixels or less (squared) are not divided

// Speed is averaged along with position, so it varies smoothly along the computed path.
PathPoint Midpoint(const PathPoint &a, const PathPoint &b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float SquaredDistance(const PathPoint &a, const PathPoint &b) {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Drops the distance field.
PathPoint AsPoint(const PathComputedPoint &point) {
    return {point.x, point.y, point.speed};
}

} // namespace

// Copies the settings and control points, then rebuilds the computed polyline rather than copying
// it. Assigning a path to itself does nothing.
void CPath::Assign(const CPath &other) {
    if (&other == this)
        return;
    m_kind = other.m_kind;
    m_closed = other.m_closed;
    m_precision = other.m_precision;
    m_points = other.m_points;
    Compute();
}

// Returns the index of the new last point.
int CPath::AddPoint(float x, float y, float speed) {
    InsertPoint(GetNumber(), x, y, speed);
    return GetNumber() - 1;
}

// An index equal to the count appends; an index outside 0..count is ignored.
void CPath::InsertPoint(int i, float x, float y, float speed) {
    if (i < 0 || i > GetNumber())
        return;
    m_points.insert(m_points.begin() + i, PathPoint{x, y, speed});
    // Every edit ends with Compute, so m_computed and m_length always match m_points.
    Compute();
}

void CPath::ChangePoint(int i, float x, float y, float speed) {
    if (i < 0 || i >= GetNumber())
        return;
    m_points[size_t(i)] = PathPoint{x, y, speed};
    Compute();
}

void CPath::DeletePoint(int i) {
    if (i < 0 || i >= GetNumber())
        return;
    m_points.erase(m_points.begin() + i);
    Compute();
}

void CPath::Clear() {
    m_points.clear();
    // Frees the storage as well as emptying the vector.
    m_points.shrink_to_fit();
    Compute();
}

void CPath::Append(const CPath &other) {
    std::vector<PathPoint> points = other.m_points; // the other path may be this one
    m_points.insert(m_points.end(), points.begin(), points.end());
    Compute();
}

// Compute still runs with fewer than two points, though the points do not change.
void CPath::Reverse() {
    if (GetNumber() >= 2)
        std::reverse(m_points.begin(), m_points.end());
    Compute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint &point : m_points) {
        point.x += dx;
        point.y += dy;
    }
    Compute();
}

// The centre of the bounding box, not the mean of the points. Example: points (0,0), (10,0) and
// (10,20) give (5, 10).
void CPath::GetCentre(float &x, float &y) const {
    float minX = kNoPointsCentre, minY = kNoPointsCentre;
    float maxX = -kNoPointsCentre, maxY = -kNoPointsCentre;
    for (const PathPoint &point : m_points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    x = (minX + maxX) / 2;
    y = (minY + maxY) / 2;
}

// Reflects the points about the vertical line through the centre.
void CPath::Mirror() {
    float cx, cy;
    GetCentre(cx, cy);
    for (PathPoint &point : m_points)
        point.x = -(point.x - cx) + cx;
    Compute();
}

void CPath::Flip() {
    float cx, cy;
    GetCentre(cx, cy);
    for (PathPoint &point : m_points)
        point.y = -(point.y - cy) + cy;
    Compute();
}

// With y growing downwards, positive degrees turn anticlockwise on screen. Example: a point 1 to
// the right of the centre, turned by 90, ends 1 above it (offset 0, -1).
void CPath::Rotate(float degrees) {
    float cx, cy;
    GetCentre(cx, cy);
    float a = degrees * kPi / 180.0f;
    float c = std::cos(a);
    float s = std::sin(a);
    for (PathPoint &point : m_points) {
        float x = point.x - cx;
        float y = point.y - cy;
        point.x = c * x + s * y + cx;
        point.y = c * y - s * x + cy;
    }
    Compute();
}

// Scales about the centre; a negative factor also mirrors.
void CPath::Rescale(float sx, float sy) {
    float cx, cy;
    GetCentre(cx, cy);
    for (PathPoint &point : m_points) {
        point.x = (point.x - cx) * sx + cx;
        point.y = (point.y - cy) * sy + cy;
    }
    Compute();
}

void CPath::SetKind(int kind) {
    // Any value other than kPathSmooth becomes straight.
    m_kind = kind == kPathSmooth ? kPathSmooth : kPathStraight;
    Compute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Compute();
}

void CPath::SetPrecision(int precision) {
    // Precision is the subdivision depth that ComputeSmooth passes to ComputeCurve.
    m_precision = std::clamp(precision, 0, 8);
    Compute();
}

PathPoint CPath::GetPoint(int i) const {
    // An out-of-range index returns a value-initialised point.
    return (i >= 0 && i < GetNumber()) ? m_points[size_t(i)] : PathPoint{};
}

void CPath::Compute() {
    if (m_kind == kPathSmooth)
        ComputeSmooth();
    else
        ComputeStraight();
    // Must come after the polyline is built, since it fills in each point's distance.
    ComputeLength();
}

void CPath::AddComputed(const PathPoint &point) {
    // The distance starts at 0 and is filled in by ComputeLength.
    m_computed.push_back({point.x, point.y, point.speed, 0});
}

void CPath::ComputeStraight() {
    m_computed.clear();
    for (const PathPoint &point : m_points)
        AddComputed(point);
    // A closed path repeats its first point at the end to draw the last leg.
    if (m_closed && !m_points.empty())
        AddComputed(m_points.front());
}

// Each control point but the ends of an open path contributes the quadratic curve from the
// midpoint of its incoming leg, pulled towards the point, to the midpoint of its outgoing leg.
void CPath::ComputeSmooth() {
    m_computed.clear();
    size_t n = m_points.size();
    if (n == 0)
        return;
    auto piece = [&](size_t before, size_t i, size_t after) {
        ComputeCurve(m_precision, Midpoint(m_points[before], m_points[i]), m_points[i],
                     Midpoint(m_points[i], m_points[after]));
    };
    // An open path keeps its two end points exactly. Two points give a straight line, and one
    // point gives the same point twice with length 0.
    if (!m_closed) {
        AddComputed(m_points[0]);
        for (size_t i = 1; i + 1 < n; ++i)
            piece(i - 1, i, i + 1);
        AddComputed(m_points[n - 1]);
        return;
    }
    // On a closed path, the index wraps, so every point contributes a curve, point 0 last (at i =
    // n).
    for (size_t i = 1; i <= n; ++i)
        piece((i - 1) % n, i % n, (i + 1) % n);
    if (!m_computed.empty()) // precision 0 leaves no curve points to close
        m_computed.push_back(m_computed.front());
}

// Appends the curve's interior points from a to c: the halfway point, with each half divided
// again down to `depth` levels while its legs are longer than 4 pixels.
void CPath::ComputeCurve(int depth, PathPoint a, PathPoint b, PathPoint c) {
    // m is the curve's halfway point (a + 2b + c) / 4. Example: a (0,0), b (8,0) and c (8,8) give
    // m (6, 2). The first half is recursed into; the second half is handled by the loop.
    while (depth > 0) {
        PathPoint m = {(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4,
                       (a.speed + 2 * b.speed + c.speed) / 4};
        // The first half is divided only while its leg from a to b is longer than 4 pixels.
        if (SquaredDistance(a, b) > kShortLeg)
            ComputeCurve(depth - 1, a, Midpoint(a, b), m);
        AddComputed(m);
        if (SquaredDistance(b, c) <= kShortLeg)
            return;
        // The second half's control points: it runs from m towards c with the midpoint of b and c
        // as its pull.
        a = m;
        b = Midpoint(b, c);
        --depth;
    }
}

// Stores the running distance at each point, so distances never fall along the list; m_length ends
// as the total, and 0 when the list is empty.
void CPath::ComputeLength() {
    m_length = 0;
    for (size_t i = 0; i < m_computed.size(); ++i) {
        if (i > 0) {
            float dx = m_computed[i].x - m_computed[i - 1].x;
            float dy = m_computed[i].y - m_computed[i - 1].y;
            m_length = m_computed[i - 1].distance + std::sqrt(dx * dx + dy * dy);
        }
        m_computed[i].distance = m_length;
    }
}

PathPoint CPath::GetPosition(double t) const {
    // An empty path gives (0, 0) with speed 100.
    if (m_computed.empty())
        return {0, 0, 100};
    if (m_computed.size() == 1 || m_length == 0 || t <= 0)
        return AsPoint(m_computed.front());
    if (t >= 1)
        return AsPoint(m_computed.back());
    // t is the fraction of the total length. Example: distances 0, 10 and 30 with t = 0.5 give d =
    // 15. The search finds index 2, so f = (15 - 10) / 20 = 0.25 along the segment from point 1 to
    // point 2.
    float d = m_length * float(t);
    // The first segment whose end lies beyond d; distances never fall, so a binary search finds it.
    auto end =
        std::upper_bound(m_computed.begin() + 1, m_computed.end() - 1, d,
                         [](float value, const PathComputedPoint &point) { return value < point.distance; });
    size_t i = size_t(end - m_computed.begin()) - 1;
    const PathComputedPoint &p0 = m_computed[i];
    const PathComputedPoint &p1 = m_computed[i + 1];
    float span = p1.distance - p0.distance;
    // Repeated points make zero-length segments, which would divide by zero.
    if (span == 0)
        return AsPoint(p0);
    float f = (d - p0.distance) / span;
    return {p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f, p0.speed + (p1.speed - p0.speed) * f};
}

void CPath::Draw(float x, float y, bool absolute) const {
    // When absolute is false, the path is shifted so that its start lands on (x, y); otherwise (x,
    // y) is added as an offset.
    PathPoint start = GetPosition(0);
    float dx = absolute ? x : x - start.x;
    float dy = absolute ? y : y - start.y;
    // About one sample per 4 units of length: a length of 100 gives n = 25 and 26 points.
    int n = Real_RoundInt32(double(m_length / 4));
    // n + 1 is used below, so INT32_MAX must be refused.
    if (n <= 0 || n == INT32_MAX || Path_Hooks.drawLineStrip == nullptr)
        return;
    std::vector<float> xy;
    xy.reserve(size_t(n + 1) * 2);
    for (int i = 0; i <= n; ++i) {
        PathPoint point = GetPosition(double(i) / n);
        xy.push_back(point.x + dx);
        xy.push_back(point.y + dy);
    }
    Path_Hooks.drawLineStrip(xy.data(), n + 1);
}
