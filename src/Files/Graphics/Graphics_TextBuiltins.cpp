// The text builtins: the font and alignment setters, string measuring and the draw_text family.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Platform/RealConvert.h"

#include <charconv>
#include <iterator>
#include <string>

namespace {

// Narrows the script's double to float, the precision the draw calls take for positions, scales
// and angles.
float Single(const ScriptValue &v) {
    return static_cast<float>(v.real);
}

// Narrows to float first, so a value is rounded as it would be in single precision before becoming
// a 32-bit integer.
int Rounded(const ScriptValue &v) {
    return Real_RoundInt32(static_cast<double>(static_cast<float>(v.real)));
}

// The rounded integer is reinterpreted as unsigned, so 255 becomes 0x0000FF (red in 0xBBGGRR) and
// -1 becomes 0xFFFFFFFF.
uint32_t Colour(const ScriptValue &v) {
    return static_cast<uint32_t>(Rounded(v));
}

// A string is drawn as it is; a real in single precision, whole ones without decimals.
std::string DrawnText(const ScriptValue &v) {
    if (ScriptValue_Kind(v) == kKindString)
        return ScriptValue_Chars(v);
    // A real is narrowed to float before formatting, so the digits shown are those of its
    // single-precision value.
    const double single = static_cast<float>(v.real);
    char text[1024];
    // If rounding leaves the value unchanged it is whole and printed as an integer (3.0 gives
    // "3"); otherwise it gets two fixed decimals (0.5 gives "0.50").
    const int32_t whole = Real_RoundInt32(single);
    const auto done = static_cast<double>(whole) == single
                          ? std::to_chars(text, text + sizeof text, whole)
                          : std::to_chars(text, text + sizeof text, single, std::chars_format::fixed, 2);
    return std::string(text, done.ptr);
}

// Reads four consecutive arguments in the corner order Draw_TextColour expects: top-left,
// top-right, bottom-right, bottom-left.
void Colours(const ScriptValue *args, uint32_t out[4]) {
    for (int i = 0; i < 4; i++)
        out[i] = Colour(args[i]);
}

// Like every setter and draw builtin here, returns the real 0.
void F_DrawSetFont(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetFont(Rounded(args[0]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawSetHAlign(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetHAlign(Rounded(args[0]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawSetVAlign(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_SetVAlign(Rounded(args[0]));
    ScriptValue_SetReal(result, 0);
}

// The string is read as characters directly, without the number formatting DrawnText gives the
// draw builtins; -1 turns wrapping off.
void F_StringWidth(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Text_StringWidth(ScriptValue_Chars(args[0]), -1));
}

// A separation of -1 spaces lines by the font's line height, and a width of -1 turns wrapping off.
void F_StringHeight(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Text_StringHeight(ScriptValue_Chars(args[0]), -1, -1));
}

// args[1] is the separation, which does not affect width, so only the wrap width args[2] is
// passed.
void F_StringWidthExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Text_StringWidth(ScriptValue_Chars(args[0]), Rounded(args[2])));
}

void F_StringHeightExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result,
                        Text_StringHeight(ScriptValue_Chars(args[0]), Rounded(args[1]), Rounded(args[2])));
}

// The text argument goes through DrawnText, so a real prints as a number; the temporary string
// lives until Draw_Text returns.
void F_DrawText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_Text(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), -1, -1);
    ScriptValue_SetReal(result, 0);
}

void F_DrawTextExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_Text(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), Rounded(args[3]),
              Rounded(args[4]));
    ScriptValue_SetReal(result, 0);
}

// Arguments 3 to 5 are the x scale, y scale and angle in degrees.
void F_DrawTextTransformed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_TextTransformed(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), -1, -1,
                         Single(args[3]), Single(args[4]), Single(args[5]));
    ScriptValue_SetReal(result, 0);
}

// Arguments 3 and 4 are separation and wrap width, 5 to 7 the x scale, y scale and angle.
void F_DrawTextExtTransformed(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Draw_TextTransformed(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), Rounded(args[3]),
                         Rounded(args[4]), Single(args[5]), Single(args[6]), Single(args[7]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawTextColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    uint32_t colours[4];
    // Arguments 3 to 6 are the corner colours and argument 7 the alpha, matching the row count of
    // 8.
    Colours(args + 3, colours);
    Draw_TextColour(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), -1, -1, colours,
                    Single(args[7]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawTextTransformedColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    uint32_t colours[4];
    // Arguments 3 to 5 are the transform, 6 to 9 the colours and 10 the alpha, eleven in all.
    Colours(args + 6, colours);
    Draw_TextColourTransformed(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), -1, -1,
                               Single(args[3]), Single(args[4]), Single(args[5]), colours, Single(args[10]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawTextExtColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    uint32_t colours[4];
    // Separation and width take arguments 3 and 4, so the colours start at 5 and the alpha is
    // argument 9.
    Colours(args + 5, colours);
    Draw_TextColour(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), Rounded(args[3]),
                    Rounded(args[4]), colours, Single(args[9]));
    ScriptValue_SetReal(result, 0);
}

void F_DrawTextExtTransformedColour(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    uint32_t colours[4];
    // Position, text, separation, width and transform fill arguments 0 to 7, the colours 8 to 11
    // and the alpha 12.
    Colours(args + 8, colours);
    Draw_TextColourTransformed(Single(args[0]), Single(args[1]), DrawnText(args[2]).c_str(), Rounded(args[3]),
                               Rounded(args[4]), Single(args[5]), Single(args[6]), Single(args[7]), colours,
                               Single(args[12]));
    ScriptValue_SetReal(result, 0);
}

// The text rows of the graphics family, in their place in its registration order.
constexpr BuiltinRow kBuiltins[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
};
// Keeps the row count fixed at 19, so adding or dropping a row must be done on purpose.
static_assert(std::size(kBuiltins) == 19);

} // namespace

// Each row gives the script name, the handler and its argument count; both colour spellings share
// one handler.
void Text_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
