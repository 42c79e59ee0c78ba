// Text layout and drawing with the current font: "#" breaks lines, lines wrap at a width and
// are spaced by a separation, aligned per line and as a block; and measuring for string_width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFontVT;

// UTF-8 to UTF-16 as the platform converts it: characters beyond 16 bits become surrogate
// pairs, malformed bytes U+FFFD. Null gives "".
std::u16string Text_ToUTF16(const char *utf8);
std::u16string Text_ToUTF16(std::string_view utf8);

// The lines of a text, pointing into the list's own UTF-16 buffer.
struct Text_LineList {
    std::u16string buffer;
    std::vector<std::u16string_view> lines;
};
// A width below 0 means no wrapping. Measures with the font in use.
void Text_SplitLines(const char *text, int width, Text_LineList &list);
int Text_StringWidth(const char *text, int width);
int Text_StringHeight(const char *text, int separation, int width);

// An existing font becomes current; anything else selects the default font (-1).
void Draw_SetFont(int index);
void Draw_SetHAlign(int value); // 0 left, 1 centre, 2 right; others 0
void Draw_SetVAlign(int value); // 0 top, 1 middle, 2 bottom; others 0
int Draw_GetFont();
int Draw_GetHAlign();
int Draw_GetVAlign();
// The current font when it exists, else the default font (made on first need).
CFontVT *Text_Font();

// A separation below 0 means the font's line height, a width below 0 no wrapping. Angles in
// degrees, colours 0xBBGGRR (top-left, top-right, bottom-right, bottom-left).
void Draw_Text(float x, float y, const char *text, int separation, int width);
void Draw_TextTransformed(float x, float y, const char *text, int separation, int width, float xscale,
                          float yscale, float angle);
void Draw_TextColour(float x, float y, const char *text, int separation, int width, const uint32_t colours[4],
                     float alpha);
void Draw_TextColourTransformed(float x, float y, const char *text, int separation, int width, float xscale,
                                float yscale, float angle, const uint32_t colours[4], float alpha);
void Text_Finalise(); // deletes the default font; the alignments and current font start again

// Graphics_TextBuiltins.cpp: draw_set_font to draw_text_ext_transformed_colour, in their order.
void Text_RegisterBuiltins();
