// The script face of the drawing colour and state, colour arithmetic and the primitives.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Positions, sizes and alphas reach the back-ends in single precision; colours, modes and kinds
// are rounded from single precision, ties to even.
float Single(const ScriptValue &v) {
    // Narrowing to float happens before any use, so a real such as 0.1 reaches the back-end as the
    // nearest float, and whole numbers above 16777216 can already lose their low bits here.
    return static_cast<float>(v.real);
}
// Rounds the float, not the double: 2.5 gives 2 and 3.5 gives 4, and 16777217 has already become
// 16777216 before rounding.
int32_t Whole(const ScriptValue &v) {
    return Real_RoundInt32(static_cast<float>(v.real));
}
// The rounded int is reinterpreted as unsigned, so a negative script colour keeps its bit pattern:
// -1 becomes 0xFFFFFFFF, with the top byte set as well.
uint32_t Colour(const ScriptValue &v) {
    return static_cast<uint32_t>(Whole(v));
}
// True from 0.5 upward, so 0.5 is true here but false in FlagAbove; negative values are false.
bool Flag(const ScriptValue &v) {
    return Single(v) >= 0.5f;
}
// Strictly above 0.5. Only the colour-write and alpha-test switches use this, so passing 0.5 to
// them turns a switch off.
bool FlagAbove(const ScriptValue &v) {
    return Single(v) > 0.5f;
}

// This is the only builtin here that checks its arguments against a pattern. When the check fails,
// the flag keeps its old value. When it passes, the flag is stored as exactly 0 or 1.
void F_DrawEnableDrawevent(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Function_CheckArguments(argc, args, "r"))
        Run_DrawEventEnabled = Flag(args[0]) ? 1 : 0;
}

// No argument check here: args[0] is read directly, under the one-argument count that kBuiltins
// registers for this name.
void F_DrawSetColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetColour(Colour(args[0]));
}

void F_DrawSetAlpha(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetAlpha(Single(args[0]));
}

// Only the low 24 bits are returned, so the result is always 0 to 16777215, whatever high byte the
// stored colour carries.
void F_DrawGetColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Draw_GetColour() & 0xFFFFFF);
}

void F_DrawGetAlpha(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Draw_GetAlpha());
}

// No clamping: each channel is truncated and may spill into the next.
void F_MakeColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Each channel is truncated toward zero, so 255.9 gives 255 and -0.5 gives 0. Example:
    // make_colour(300, 0, 0) returns 300 (0x12C), which colour_get_red reads as 44 and
    // colour_get_green as 1.
    auto r = static_cast<uint32_t>(Real_TruncInt32(Single(args[0])));
    auto g = static_cast<uint32_t>(Real_TruncInt32(Single(args[1])));
    auto b = static_cast<uint32_t>(Real_TruncInt32(Single(args[2])));
    // The sum is formed in unsigned arithmetic, so overflow wraps, and the result is then read as
    // signed. Example: blue 32768 gives 32768 x 65536 = 0x80000000, which comes back as
    // -2147483648.
    ScriptValue_SetReal(result, static_cast<int32_t>(r + g * 256 + b * 65536));
}

// Decided: each of h, s, v is clamped to 0 to 255 before the conversion.
void F_MakeColourHSV(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Each argument is rounded before it is clamped. Example: (254.6, -5, 128) reaches
    // Colour_FromHSV as 255, 0, 128.
    int hsv[3];
    for (int i = 0; i < 3; i++) {
        int32_t n = Whole(args[i]);
        hsv[i] = n < 0 ? 0 : n > 255 ? 255 : n;
    }
    ScriptValue_SetReal(result, Colour_FromHSV(hsv[0], hsv[1], hsv[2]));
}

// The remainders of truncating division keep the colour's sign: -1 has red -1.
void F_ColourGetRed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Example: 0x123456 (1193046) has red 0x56 = 86.
    ScriptValue_SetReal(result, Whole(args[0]) % 256);
}

void F_ColourGetGreen(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Example: 0x123456 / 256 = 4660, and 4660 % 256 = 52 (0x34).
    ScriptValue_SetReal(result, Whole(args[0]) / 256 % 256);
}

void F_ColourGetBlue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Example: 0x123456 has blue 18. Bits above 24 are discarded, so 0x1000000 / 65536 = 256 gives
    // blue 0.
    ScriptValue_SetReal(result, Whole(args[0]) / 65536 % 256);
}

void F_ColourGetHue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike the red, green and blue getters, the hue, saturation and value getters pass the
    // colour as unsigned bits, so -1 is converted as 0xFFFFFFFF rather than carrying a sign.
    ScriptValue_SetReal(result, Colour_ToHSV(Colour(args[0])).hue);
}

void F_ColourGetSaturation(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Colour_ToHSV(Colour(args[0])).saturation);
}

void F_ColourGetValue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Colour_ToHSV(Colour(args[0])).value);
}

// The merge amount is passed as the full double; only the two colours go through the float
// rounding.
void F_MergeColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Colour_Merge(Colour(args[0]), Colour(args[1]), args[2].real));
}

void F_DrawSetBlendMode(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetBlendMode(Whole(args[0]));
}

// Both blend factors go through Colour, so each one arrives as the unsigned bit pattern of the
// rounded value.
void F_DrawSetBlendModeExt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetBlendModeExt(Colour(args[0]), Colour(args[1]));
}

void F_DrawSetColourWriteEnable(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetColourWriteEnable(FlagAbove(args[0]), FlagAbove(args[1]), FlagAbove(args[2]), FlagAbove(args[3]));
}

void F_DrawSetAlphaTest(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetAlphaTest(FlagAbove(args[0]));
}

void F_DrawSetAlphaTestRefValue(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The reference value is rounded, ties to even: 127.5 gives 128 and 126.5 gives 126.
    Draw_SetAlphaTestRef(Colour(args[0]));
}

void F_DrawGetAlphaTest(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Reported as exactly 1 or 0.
    ScriptValue_SetReal(result, Draw_GetAlphaTest() ? 1 : 0);
}

void F_DrawGetAlphaTestRefValue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Draw_GetAlphaTestRef());
}

void F_DrawClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The top byte is forced to 0xFF, so the clear is always opaque. Example: 255 is cleared as
    // 0xFF0000FF, and -1 stays 0xFFFFFFFF.
    Draw_Clear(Colour(args[0]) | 0xFF000000u);
}

void F_DrawClearAlpha(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Here the alpha travels separately from the colour, and the colour is passed without a forced
    // top byte.
    Draw_ClearAlpha(Colour(args[0]), Single(args[1]));
}

void F_DrawPoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Point(Single(a[0]), Single(a[1]));
}

void F_DrawLine(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Line(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]));
}

void F_DrawLineWidth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_LineWidth(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]));
}

void F_DrawRectangle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The outline argument uses Flag, so 0.5 or more draws only the outline.
    Draw_Rectangle(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Flag(a[4]));
}

void F_DrawRoundrect(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The script call has no corner-size arguments, so every round rectangle gets corners 10 wide
    // and 10 high.
    Draw_RoundRect(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), 10, 10, Flag(a[4]));
}

void F_DrawTriangle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Triangle(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]), Single(a[5]),
                  Flag(a[6]));
}

void F_DrawCircle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Circle(Single(a[0]), Single(a[1]), Single(a[2]), Flag(a[3]));
}

void F_DrawEllipse(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Ellipse(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Flag(a[4]));
}

void F_DrawArrow(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Arrow(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]));
}

void F_DrawButton(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Button(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Flag(a[4]));
}

void F_DrawHealthbar(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Script argument order is x1, y1, x2, y2, amount, back, low, high, direction, showBack,
    // showBorder.
    uint32_t low = Colour(a[6]), high = Colour(a[7]);
    // The middle colour is not a script argument; it is the half-way merge of low and high.
    HealthbarColours colours{Colour(a[5]), low, Colour_Merge(low, high, 0.5), high};
    Draw_Healthbar(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]), colours, Whole(a[8]),
                   Flag(a[9]), Flag(a[10]));
}

void F_DrawPath(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The index must exist before Path_Data is called. For a missing path, an error is raised with
    // false as its second argument, and nothing is drawn.
    int32_t index = Whole(a[0]);
    if (!Path_Exists(index)) {
        Error_Runtime("Trying to drawn non-existing path.", false);
        return;
    }
    // When absolute is set, the x and y arguments are ignored and 0, 0 is passed instead.
    bool absolute = Flag(a[3]);
    Path_Data(index)->Draw(absolute ? 0 : Single(a[1]), absolute ? 0 : Single(a[2]), absolute);
}

void F_DrawPointColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_PointColour(Single(a[0]), Single(a[1]), Colour(a[2]));
}

void F_DrawLineColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_LineColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Colour(a[4]), Colour(a[5]));
}

void F_DrawLineWidthColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_LineWidthColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]), Colour(a[5]),
                         Colour(a[6]));
}

void F_DrawRectangleColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_RectangleColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Colour(a[4]), Colour(a[5]),
                         Colour(a[6]), Colour(a[7]), Flag(a[8]));
}

void F_DrawRoundrectColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_RoundRectColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), 10, 10, Colour(a[4]),
                         Colour(a[5]), Flag(a[6]));
}

void F_DrawTriangleColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_TriangleColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Single(a[4]), Single(a[5]),
                        Colour(a[6]), Colour(a[7]), Colour(a[8]), Flag(a[9]));
}

void F_DrawCircleColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_CircleColour(Single(a[0]), Single(a[1]), Single(a[2]), Colour(a[3]), Colour(a[4]), Flag(a[5]));
}

void F_DrawEllipseColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_EllipseColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Colour(a[4]), Colour(a[5]),
                       Flag(a[6]));
}

void F_DrawSetCirclePrecision(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Only rounding happens here, for example 30.5 gives 30; the allowed range is left to
    // Draw_SetCirclePrecision.
    Draw_SetCirclePrecision(Whole(a[0]));
}

void F_DrawPrimitiveBegin(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Passes -1, so this form always draws untextured.
    Draw_PrimitiveBegin(Whole(a[0]), -1);
}

// Decided: the texture is rounded from the full real, so that handles of any size survive.
void F_DrawPrimitiveBeginTexture(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Example: a handle of 16777217 stays 16777217 here, whereas Whole would first turn it into
    // 16777216.
    Draw_PrimitiveBegin(Whole(a[0]), Real_RoundInt64(a[1].real));
}

void F_DrawPrimitiveEnd(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Draw_PrimitiveEnd();
}

void F_DrawVertex(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_Vertex(Single(a[0]), Single(a[1]));
}

void F_DrawVertexColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Each coloured vertex carries its own colour and alpha.
    Draw_VertexColour(Single(a[0]), Single(a[1]), Colour(a[2]), Single(a[3]));
}

void F_DrawVertexTexture(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_VertexTexture(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]));
}

void F_DrawVertexTextureColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    Draw_VertexTextureColour(Single(a[0]), Single(a[1]), Single(a[2]), Single(a[3]), Colour(a[4]),
                             Single(a[5]));
}

// Two runs in the graphics group's order: draw_enable_drawevent sits between the display and
// the window builtins, the rest follow screen_save .. draw_getpixel_ext.
constexpr BuiltinRow kDrawEventBuiltins[] = {
    {"draw_enable_drawevent", F_DrawEnableDrawevent, 1},
};

// Each row gives the script name, the handler and the argument count. The color and colour
// spellings map to the same handler.
constexpr BuiltinRow kBuiltins[] = {
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColour, 3},
    {"make_colour", F_MakeColour, 3},
    {"make_color_rgb", F_MakeColour, 3},
    {"make_colour_rgb", F_MakeColour, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundrect, 5},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundrectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundrectColour, 7},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
};
// Fixes the table at 72 rows, so adding or removing a builtin without updating this count fails to
// compile.
static_assert(std::size(kBuiltins) == 72);

} // namespace

void DrawEvent_RegisterBuiltins() {
    // This table is separate from kBuiltins so that it can be registered at its own point in the
    // registration order.
    Function_AddTable(kDrawEventBuiltins);
}

void Primitive_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
