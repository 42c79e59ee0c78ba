// CPath: control points followed straight or smoothed into a curve, kept with the polyline that
// every position query works on.
#pragma once

#include <cstdint>
#include <vector>

class CFormView;

struct PathPoint {
    float x = 0;
    float y = 0;
    float speed = 0;
};

// A point of the computed polyline, with its distance from the polyline's start.
struct PathComputedPoint {
    float x;
    float y;
    float speed;
    float distance;
};

constexpr int kPathStraight = 0;
constexpr int kPathSmooth = 1;

// The polyline is drawn through this; the graphics layer installs it.
struct PathHooks {
    // One line strip in the current colour, without texture: count points of x, y pairs.
    void (*drawLineStrip)(const float *xy, int count) = nullptr;
};
extern PathHooks Path_Hooks;

class CPath {
public:
    CPath() = default;

    // Path_Class.cpp. Every edit computes the polyline and the length again.
    void Assign(const CPath &other); // kind, closed flag, precision and points
    int AddPoint(float x, float y, float speed);
    void InsertPoint(int i, float x, float y, float speed); // 0 <= i <= count; else nothing
    void ChangePoint(int i, float x, float y, float speed);
    void DeletePoint(int i);
    void Clear();
    void Append(const CPath &other);
    void Reverse();
    void Shift(float dx, float dy);
    void Mirror();                    // about the centre of the points' bounding box
    void Flip();                      // likewise
    void Rotate(float degrees);       // counter-clockwise on a screen whose y grows downwards
    void Rescale(float sx, float sy); // about the centre
    void SetKind(int kind);           // anything but 1 is straight
    void SetClosed(bool closed);
    void SetPrecision(int precision); // clamped to 0..8

    PathPoint GetPoint(int i) const; // zeros outside the points
    void GetCentre(float &x, float &y) const;
    int GetNumber() const { return int(m_points.size()); }
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    float GetLength() const { return m_length; }
    const std::vector<PathComputedPoint> &Computed() const { return m_computed; }

    // x, y and speed at t in 0..1 along the polyline; (0, 0) and speed 100 without points.
    PathPoint GetPosition(double t) const;
    float GetX(double t) const { return GetPosition(t).x; }
    float GetY(double t) const { return GetPosition(t).y; }
    float GetSpeed(double t) const { return GetPosition(t).speed; }

    // One point every 4 pixels of length, moved so that the start lies at (x, y), or by (x, y)
    // when absolute.
    void Draw(float x, float y, bool absolute) const;

    // Path_Load.cpp: the PATH record at `record`, inside `records`. Throws CFormError.
    void LoadFromChunk(const CFormView &records, uint32_t record);

private:
    void Compute();
    void ComputeStraight();
    void ComputeSmooth();
    void ComputeCurve(int depth, PathPoint a, PathPoint b, PathPoint c);
    void ComputeLength();
    void AddComputed(const PathPoint &point);

    std::vector<PathPoint> m_points;
    std::vector<PathComputedPoint> m_computed;
    int32_t m_kind = kPathStraight;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0;
};
