// The shape back-ends: each shape becomes vertices in the batcher, untextured, at the 2D depth.
#include "Files/Graphics/Graphics_Primitive.h"

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Class.h"
#include "Files/Runner/Form_Textures.h"

#include <cmath>
#include <cstring>

// Resolves texture-page handles into entries. While it is null, Draw_PrimitiveBegin rejects any
// value that is neither an existing texture id nor -1.
const TexturePageEntry *(*Draw_TexturePageFromHandle)(int64_t handle) = nullptr;

namespace {

// The tables hold one entry past the precision, so index precision repeats the full-turn angle and
// closes outlines.
constexpr int kMaxPrecision = 64;

struct CircleTable {
    int precision = 0;
    float cosine[kMaxPrecision + 1];
    float sine[kMaxPrecision + 1];
};

CircleTable MakeCircleTable(int n) {
    CircleTable table;
    n = n < 4 ? 4 : n > kMaxPrecision ? kMaxPrecision : n;
    // Clamped to 4..64, then rounded down to a multiple of 4 so each round-rect quarter gets whole
    // steps: 30 becomes 28, 2 becomes 4, 100 becomes 64.
    table.precision = n & ~3;
    for (int i = 0; i <= table.precision; i++) {
        float angle = 6.28318548f * static_cast<float>(i) / static_cast<float>(table.precision);
        table.cosine[i] = std::cos(angle);
        table.sine[i] = std::sin(angle);
    }
    return table;
}

// The default of 24, which Draw_InitCirclePrecision also restores.
CircleTable g_CircleTable = MakeCircleTable(24);

// Collects the vertices between Draw_PrimitiveBegin and Draw_PrimitiveEnd. It is a single global,
// so only one primitive is built at a time. A texture of -1 means untextured, and vertices past
// kPrimitiveListSize are dropped.
struct PrimitiveList {
    int kind = 0;
    int32_t texture = -1;
    const TexturePageEntry *entry = nullptr; // held while mapping u, v into a texture page
    float pageWidth = 0, pageHeight = 0;
    int count = 0;
    BatchVertex24 vertices[kPrimitiveListSize];
};

PrimitiveList g_PrimitiveList;

// Room for count vertices of the layout; null (the draw is skipped) when the batcher has none.
template <typename V> V *Reserve(uint32_t type, uint32_t count) {
    return static_cast<V *>(Graphics_AllocVerts(type, nullptr, sizeof(V), count));
}

// Takes the depth current at the call, so each shape lands at the depth in effect when it was
// drawn.
BatchVertex16 Point16(float x, float y, uint32_t colour) {
    return {x, y, Graphics_GetDepth(), colour};
}

BatchVertex24 Point24(float x, float y, uint32_t colour) {
    return {x, y, Graphics_GetDepth(), colour, 0, 0};
}

// Combines a script colour with the global draw alpha. The plain variants pass g_DrawColour
// unchanged.
uint32_t WithDrawAlpha(uint32_t colour) {
    return Colour_ToARGBByte(colour, g_DrawAlpha);
}

// True for whole numbers; false for NaN.
bool IsWhole(float value) {
    return std::floor(value) == value;
}

void Order(float &low, float &high) {
    if (low > high) {
        float t = low;
        low = high;
        high = t;
    }
}

// A fill is one triangle; an outline is a closed strip of four vertices that returns to the first.
// Neither adds the pixel offset.
void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                  uint32_t c3, bool outline) {
    if (outline) {
        if (BatchVertex24 *v = Reserve<BatchVertex24>(kBatchLineStrip, 4)) {
            v[0] = Point24(x1, y1, c1);
            v[1] = Point24(x2, y2, c2);
            v[2] = Point24(x3, y3, c3);
            v[3] = v[0];
        }
    } else if (BatchVertex24 *v = Reserve<BatchVertex24>(kBatchTriangleList, 3)) {
        v[0] = Point24(x1, y1, c1);
        v[1] = Point24(x2, y2, c2);
        v[2] = Point24(x3, y3, c3);
    }
}

void LineWidthCore(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    // The pixel offset is applied before the geometry is worked out.
    x1 += Graphics_PixelOffsetX(), y1 += Graphics_PixelOffsetY();
    x2 += Graphics_PixelOffsetX(), y2 += Graphics_PixelOffsetY();
    float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A zero-length line has no direction, and its length would be a divisor below.
    if (length == 0)
        return;
    float h = width / 2;
    // The perpendicular scaled to half the width. For (0,0) to (10,0) with width 4, nx is 0 and ny
    // is 2, giving corners (0,2), (10,2), (10,-2), (0,-2).
    float nx = (y2 - y1) * h / length, ny = (x2 - x1) * h / length;
    if (BatchVertex16 *v = Reserve<BatchVertex16>(kBatchTriangleFan, 4)) {
        v[0] = Point16(x1 - nx, y1 + ny, c1);
        v[1] = Point16(x2 - nx, y2 + ny, c2);
        v[2] = Point16(x2 + nx, y2 - ny, c2);
        v[3] = Point16(x1 + nx, y1 - ny, c1);
    }
}

// The centre and radii come from the two corners in either order.
void EllipseCore(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const CircleTable &t = g_CircleTable;
    int p = t.precision;
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    if (outline) {
        BatchVertex24 *v = Reserve<BatchVertex24>(kBatchLineStrip, p + 1);
        if (!v)
            return;
        // p + 1 points, the last at the full-turn entry, so the outline closes.
        for (int i = 0; i <= p; i++)
            v[i] = Point24(cx + t.cosine[i] * rx, cy + t.sine[i] * ry, edge);
        return;
    }
    // The fill is p separate triangles from the centre, not a fan: precision 24 needs 72 vertices.
    // The centre colour blends out to the edge colour.
    BatchVertex24 *v = Reserve<BatchVertex24>(kBatchTriangleList, 3 * p);
    if (!v)
        return;
    BatchVertex24 middle = Point24(cx, cy, centre);
    for (int i = 0; i < p; i++, v += 3) {
        v[0] = middle;
        v[1] = Point24(cx + t.cosine[i] * rx, cy + t.sine[i] * ry, edge);
        v[2] = Point24(cx + t.cosine[i + 1] * rx, cy + t.sine[i + 1] * ry, edge);
    }
}

void RoundRectCore(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                   uint32_t centre, uint32_t edge, bool outline) {
    const CircleTable &t = g_CircleTable;
    int p = t.precision;
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // The corner size is clamped to the box, so it never exceeds the rectangle.
    cornerWidth = cornerWidth > w ? w : cornerWidth;
    cornerHeight = cornerHeight > h ? h : cornerHeight;
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // The offset from the box centre to each corner arc's centre.
    float ax = w / 2 - cornerWidth / 2, ay = h / 2 - cornerHeight / 2;
    // One centre vertex, p/4 + 1 points for each of four quarters (p + 4 in all), and one closing
    // copy: p + 6. This is exact only because the precision is a multiple of 4.
    uint32_t count = static_cast<uint32_t>(p + 6);
    BatchVertex24 *v = Reserve<BatchVertex24>(outline ? kBatchLineStrip : kBatchTriangleFan, count);
    if (!v)
        return;
    v[0] = Point24(cx, cy, centre);
    int n = 1;
    // The four quarter arcs about the corner centres, each sharing its end point with the next.
    const float kx[4] = {cx + ax, cx - ax, cx - ax, cx + ax};
    const float ky[4] = {cy + ay, cy + ay, cy - ay, cy - ay};
    // With y growing downward, the quarters go bottom-right, bottom-left, top-left, top-right, and
    // each runs through its own quarter of the angle table.
    for (int quarter = 0; quarter < 4; quarter++)
        for (int i = quarter * p / 4; i <= (quarter + 1) * p / 4; i++)
            v[n++] = Point24(t.cosine[i] * cornerWidth / 2 + kx[quarter],
                             t.sine[i] * cornerHeight / 2 + ky[quarter], edge);
    // Closes the ring back at the first arc point.
    v[n] = v[1];
    // For an outline, the centre slot becomes the first arc point, so the strip draws no spoke
    // from the centre.
    if (outline)
        v[0] = v[1];
}

void RoundRectOrdered(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                      uint32_t centre, uint32_t edge, bool outline) {
    // After ordering, a whole right or bottom edge gets 0.01 added, so x2 of 100 becomes 100.01.
    Order(x1, x2);
    Order(y1, y2);
    if (IsWhole(x2))
        x2 += 0.01f;
    if (IsWhole(y2))
        y2 += 0.01f;
    RoundRectCore(x1, y1, x2, y2, cornerWidth, cornerHeight, centre, edge, outline);
}

void PointCore(float x, float y, uint32_t colour) {
    if (BatchVertex16 *v = Reserve<BatchVertex16>(kBatchPointList, 1))
        v[0] = Point16(x + Graphics_PixelOffsetX(), y + Graphics_PixelOffsetY(), colour);
}

void LineCore(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    float ox = Graphics_PixelOffsetX(), oy = Graphics_PixelOffsetY();
    if (BatchVertex16 *v = Reserve<BatchVertex16>(kBatchLineList, 2)) {
        v[0] = Point16(x1 + ox, y1 + oy, c1);
        v[1] = Point16(x2 + ox, y2 + oy, c2);
    }
}

// A held texture-page entry maps u and v from the image into its rectangle of the page.
void AppendTextured(float x, float y, float u, float v, uint32_t colour) {
    PrimitiveList &list = g_PrimitiveList;
    // A full list drops the vertex.
    if (list.count >= kPrimitiveListSize)
        return;
    if (const TexturePageEntry *e = list.entry) {
        // Maps image u into the page. With sourceX 64, targetWidth 32, u 0.5 and a page 256 wide:
        // (64 + 16) / 256 = 0.3125.
        u = (e->sourceX + e->targetWidth * u) / list.pageWidth;
        v = (e->sourceY + e->targetHeight * v) / list.pageHeight;
    }
    list.vertices[list.count++] = {x, y, Graphics_GetDepth(), colour, u, v};
}

void DrawLineStrip(const float *xy, int count) {
    // Path strips draw untextured in the draw colour; points beyond the list size are dropped.
    Draw_PrimitiveBegin(kBatchLineStrip, -1);
    for (int i = 0; i < count; i++)
        Draw_Vertex(xy[2 * i], xy[2 * i + 1]);
    Draw_PrimitiveEnd();
}

} // namespace

void Draw_Point(float x, float y) {
    PointCore(x, y, g_DrawColour);
}

void Draw_PointColour(float x, float y, uint32_t colour) {
    PointCore(x, y, WithDrawAlpha(colour));
}

void Draw_Line(float x1, float y1, float x2, float y2) {
    LineCore(x1, y1, x2, y2, g_DrawColour, g_DrawColour);
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    LineCore(x1, y1, x2, y2, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    LineWidthCore(x1, y1, x2, y2, width, g_DrawColour, g_DrawColour);
}

void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2) {
    LineWidthCore(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    TriangleCore(x1, y1, x2, y2, x3, y3, g_DrawColour, g_DrawColour, g_DrawColour, outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline) {
    TriangleCore(x1, y1, x2, y2, x3, y3, WithDrawAlpha(colour1), WithDrawAlpha(colour2),
                 WithDrawAlpha(colour3), outline);
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    Order(x1, x2);
    Order(y1, y2);
    // A filled rectangle gets the pixel offset on its right and bottom edges only; the outline
    // gets it on all four corners.
    float ox = Graphics_PixelOffsetX(), oy = Graphics_PixelOffsetY();
    float right = x2 + ox, bottom = y2 + oy;
    uint32_t c = g_DrawColour;
    if (!outline) {
        if (BatchVertex24 *v = Reserve<BatchVertex24>(kBatchTriangleList, 6)) {
            v[0] = Point24(x1, y1, c);
            v[1] = Point24(right, y1, c);
            v[2] = Point24(right, bottom, c);
            v[3] = v[2];
            v[4] = Point24(x1, bottom, c);
            v[5] = v[0];
        }
        return;
    }
    float left = x1 + ox, top = y1 + oy;
    const BatchVertex24 corners[4] = {Point24(left, top, c), Point24(right, top, c),
                                      Point24(right, bottom, c), Point24(left, bottom, c)};
    if (BatchVertex24 *v = Reserve<BatchVertex24>(kBatchLineStrip, 5)) {
        std::memcpy(v, corners, sizeof corners);
        v[4] = corners[0];
    }
    // The strip may leave its corner pixels out; the points set them.
    if (BatchVertex24 *v = Reserve<BatchVertex24>(kBatchPointList, 4))
        std::memcpy(v, corners, sizeof corners);
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline) {
    // The pixel offset is added to x2 and y2 as given, before ordering; the whole-edge nudge then
    // follows, as in RoundRectOrdered.
    float left = x1, top = y1;
    float right = x2 + Graphics_PixelOffsetX(), bottom = y2 + Graphics_PixelOffsetY();
    Order(left, right);
    Order(top, bottom);
    if (IsWhole(right))
        right += 0.01f;
    if (IsWhole(bottom))
        bottom += 0.01f;
    // Five vertices in both modes: the fill fan repeats the first corner, and the outline strip
    // uses it to close.
    BatchVertex24 *v = Reserve<BatchVertex24>(outline ? kBatchLineStrip : kBatchTriangleFan, 5);
    if (!v)
        return;
    v[0] = Point24(left, top, WithDrawAlpha(colour1));
    v[1] = Point24(right, top, WithDrawAlpha(colour2));
    v[2] = Point24(right, bottom, WithDrawAlpha(colour3));
    v[3] = Point24(left, bottom, WithDrawAlpha(colour4));
    v[4] = v[0];
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                    bool outline) {
    RoundRectOrdered(x1, y1, x2, y2, cornerWidth, cornerHeight, g_DrawColour, g_DrawColour, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                          uint32_t centre, uint32_t edge, bool outline) {
    RoundRectOrdered(x1, y1, x2, y2, cornerWidth, cornerHeight, WithDrawAlpha(centre), WithDrawAlpha(edge),
                     outline);
}

void Draw_Circle(float x, float y, float radius, bool outline) {
    EllipseCore(x - radius, y - radius, x + radius, y + radius, g_DrawColour, g_DrawColour, outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline) {
    EllipseCore(x - radius, y - radius, x + radius, y + radius, WithDrawAlpha(centre), WithDrawAlpha(edge),
                outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    EllipseCore(x1, y1, x2, y2, g_DrawColour, g_DrawColour, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                        bool outline) {
    EllipseCore(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    float ddx = x2 - x1, ddy = y2 - y1;
    float length = std::sqrt(ddx * ddx + ddy * ddy);
    if (length == 0)
        return;
    // The head length is clamped to the line length. For (0,0) to (10,0) with size 6, the head is
    // the triangle (4,2), (10,0), (4,-2).
    size = size > length ? length : size;
    float dx = size * ddx / length, dy = size * ddy / length;
    LineCore(x1, y1, x2, y2, g_DrawColour, g_DrawColour);
    float bx = x2 - dx, by = y2 - dy;
    TriangleCore(bx - dy / 3, by + dx / 3, x2, y2, bx + dy / 3, by - dx / 3, g_DrawColour, g_DrawColour,
                 g_DrawColour, false);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    // White 0xFFFFFF and grey 0x808080, each with the draw alpha. When up is true, white goes on
    // the top-left triangle.
    uint32_t white = WithDrawAlpha(0xFFFFFF), grey = WithDrawAlpha(0x808080);
    uint32_t a = up ? white : grey, b = up ? grey : white;
    // The two triangles split the box along the diagonal from (x2,y1) to (x1,y2). The inner
    // rectangle, inset 2 pixels in the draw colour, covers the middle, so only a 2-pixel bevel
    // shows.
    TriangleCore(x1, y1, x2, y1, x1, y2, a, a, a, false);
    TriangleCore(x1, y2, x2, y1, x2, y2, b, b, b, false);
    Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, const HealthbarColours &colours,
                    int direction, bool showBack, bool showBorder) {
    // The back and its border span the whole box, whatever the amount.
    if (showBack) {
        uint32_t back = colours.back;
        Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder)
            Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // The amount is clamped to 0..100. A zero amount draws only the back.
    amount = amount < 0 ? 0 : amount > 100 ? 100 : amount;
    if (!(amount > 0))
        return; // also a NaN amount: no bar rather than one at undefined corners
    float f = amount / 100;
    float left = x1, top = y1, right = x2, bottom = y2;
    // Direction 1 grows from the right, 2 from the top down, 3 from the bottom up, and any other
    // value from the left. For direction 0, x from 0 to 200 and amount 25, right is 50.
    switch (direction) {
    case 1:
        left = x2 - (x2 - x1) * f;
        break;
    case 2:
        bottom = y1 + (y2 - y1) * f;
        break;
    case 3:
        top = y2 - (y2 - y1) * f;
        break;
    default:
        right = x1 + (x2 - x1) * f;
        break;
    }
    // Up to 50 the colour blends low to middle; above 50 it blends middle to high. An amount of 75
    // gives the halfway point between middle and high.
    uint32_t c = amount > 50 ? Colour_Lerp(colours.middle, colours.high, (amount - 50) / 50)
                             : Colour_Lerp(colours.low, colours.middle, amount / 50);
    Draw_RectangleColour(left, top, right, bottom, c, c, c, c, false);
    if (showBorder)
        Draw_RectangleColour(left, top, right, bottom, 0, 0, 0, 0, true);
}

void Draw_SetCirclePrecision(int precision) {
    g_CircleTable = MakeCircleTable(precision);
}

void Draw_InitCirclePrecision() {
    Draw_SetCirclePrecision(24);
}

int Draw_GetCirclePrecision() {
    return g_CircleTable.precision;
}

void Draw_PrimitiveBegin(int kind, int64_t texture) {
    PrimitiveList &list = g_PrimitiveList;
    // Every Begin starts an empty, untextured list, whatever the previous one held.
    list.count = 0;
    list.kind = kind;
    list.texture = -1;
    list.entry = nullptr;
    // A non-negative value naming an existing texture is used directly, with u and v taken as
    // given.
    if (texture >= 0 && texture <= INT32_MAX && Texture_Exists(static_cast<int>(texture))) {
        list.texture = static_cast<int32_t>(texture);
        return;
    }
    if (texture == -1)
        return;
    // Any other value must be a handle above kPrimitiveHandleThreshold that the hook resolves.
    const TexturePageEntry *entry = texture > kPrimitiveHandleThreshold && Draw_TexturePageFromHandle
                                        ? Draw_TexturePageFromHandle(texture)
                                        : nullptr;
    if (!entry) {
        // After the error, the list keeps its kind but no texture, so if Error_Runtime returns,
        // the primitive still draws untextured.
        Error_Runtime("Illegal texture supplied.", true);
        return;
    }
    // The page's texture id is kept even when the page has no native texture.
    list.texture = entry->texture;
    // An entry whose page has no texture draws untextured with u and v as given.
    if (const NativeTexture *page = Texture_GetD3DTexture(entry->texture)) {
        list.entry = entry;
        list.pageWidth = static_cast<float>(page->width);
        list.pageHeight = static_cast<float>(page->height);
    }
}

void Draw_Vertex(float x, float y) {
    PrimitiveList &list = g_PrimitiveList;
    // Untextured vertex: u and v are 0, and the colour is g_DrawColour.
    if (list.count < kPrimitiveListSize)
        list.vertices[list.count++] = Point24(x, y, g_DrawColour);
}

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha) {
    PrimitiveList &list = g_PrimitiveList;
    if (list.count < kPrimitiveListSize)
        list.vertices[list.count++] = Point24(x, y, Colour_ToARGBByte(colour, Alpha_ToByte(alpha)));
}

void Draw_VertexTexture(float x, float y, float u, float v) {
    AppendTextured(x, y, u, v, g_DrawColour);
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    AppendTextured(x, y, u, v, Colour_ToARGBByte(colour, Alpha_ToByte(alpha)));
}

void Draw_PrimitiveEnd() {
    const PrimitiveList &list = g_PrimitiveList;
    // Kinds outside 1..6 discard the vertices without drawing. The list itself is only reset by
    // the next Begin.
    if (list.kind < 1 || list.kind > 6)
        return;
    const NativeTexture *texture = Texture_GetD3DTexture(list.texture);
    auto count = static_cast<uint32_t>(list.count);
    if (void *v =
            Graphics_AllocVerts(static_cast<uint32_t>(list.kind), texture, sizeof(BatchVertex24), count))
        std::memcpy(v, list.vertices, count * sizeof(BatchVertex24));
}

void Draw_SetAlpha(float alpha) {
    Graphics_SetDrawAlpha(alpha);
}

uint32_t Colour_MakeRGB(int red, int green, int blue) {
    // Red goes in the low byte and blue in the third: (1,2,3) gives 0x030201. Each channel is
    // expected in 0..255, because larger values carry into the next byte.
    return (static_cast<uint32_t>(blue) * 256 + static_cast<uint32_t>(green)) * 256 +
           static_cast<uint32_t>(red);
}

void Draw_InstallPathHook() {
    // Paths draw their line strips through DrawLineStrip, in the current draw colour.
    Path_Hooks.drawLineStrip = DrawLineStrip;
}
