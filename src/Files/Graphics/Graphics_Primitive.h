// The untextured shapes (points, lines, rectangles, circles, arrows, buttons, health bars) and
// the vertex lists that scripts build one vertex at a time, all handed to the batcher.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// Positions are room coordinates; colours without an alpha are script colours (0xBBGGRR),
// given the drawing alpha. Shapes without colour arguments use the drawing colour.
void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// Corner colours top-left, top-right, bottom-right, bottom-left.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                    bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                          uint32_t centre, uint32_t edge, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
struct HealthbarColours {
    uint32_t back, low, middle, high;
};
// Direction 0 (or any other) grows right, 1 left, 2 down, 3 up; amount is 0 to 100.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, const HealthbarColours &colours,
                    int direction, bool showBack, bool showBorder);

// The circle precision: segments of circles and ellipses, a multiple of 4 from 4 to 64.
void Draw_SetCirclePrecision(int precision);
void Draw_InitCirclePrecision(); // 24, at start-up
int Draw_GetCirclePrecision();

// Texture arguments above this are texture-page entry handles, not texture indices.
constexpr int64_t kPrimitiveHandleThreshold = 16384;
// Maps such a handle back to its entry (null for none); installed by the builtins that give
// handles out. Until then every handle is an illegal texture.
extern const TexturePageEntry *(*Draw_TexturePageFromHandle)(int64_t handle);

// Kind: 1 point list, 2 line list, 3 line strip, 4 triangle list, 5 triangle strip, 6 fan.
// Texture: an index of the texture table, -1 for none, or a texture-page handle; anything else
// is a fatal runtime error. A list holds at most kPrimitiveListSize vertices; more are dropped.
constexpr int kPrimitiveListSize = 1001;
void Draw_PrimitiveBegin(int kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();

// Compiled game code sets these directly.
void Draw_SetAlpha(float alpha);
uint32_t Colour_MakeRGB(int red, int green, int blue); // ((blue x 256) + green) x 256 + red

// The path layer draws its polylines through the primitive list; run once at start-up.
void Draw_InstallPathHook();

// The colour and primitive builtins (draw_enable_drawevent first, then draw_set_color to
// draw_vertex_texture_color), in registration order.
void Primitive_RegisterBuiltins();
