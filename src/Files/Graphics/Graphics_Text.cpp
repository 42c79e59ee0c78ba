// Text layout: splitting into lines, wrapping, alignment and the drawing of the lines.
#include "Files/Graphics/Graphics_Text.h"

#include "Files/Base/String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Run/Run_Profiler.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The width meaning no wrapping. A negative width is mapped to it, and a caller passing this exact
// value gets the same.
constexpr int kNoWrap = 10000000;

// -1 means the default font.
int g_font = -1;
// 0, 1 or 2; the setters map anything else to 0.
int g_halign = 0, g_valign = 0;
// Created on first need, freed by Text_Finalise.
std::unique_ptr<CFontVT> g_defaultFont;

bool IsBreak(char16_t c) {
    // CR and LF each end a line, so "a\r\nb" splits into "a", "" and "b".
    return c == 13 || c == 10;
}

// Appends the line [start, end) and ends it with a 0 in the buffer, as the lines are kept.
void Cut(Text_LineList &list, size_t start, size_t end) {
    // Lines are views into list.buffer. The buffer is filled before the first Cut and never
    // resized after, so the views stay valid. The break character at end is overwritten with 0.
    list.lines.emplace_back(list.buffer.data() + start, end - start);
    if (end < list.buffer.size())
        list.buffer[end] = 0;
}

} // namespace

std::u16string Text_ToUTF16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto *s = reinterpret_cast<const uint8_t *>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = s[i];
        // Starts as U+FFFD, so a stray continuation byte or a lead byte such as 0xC0, 0xC1 or 0xF5
        // to 0xFF gives one replacement for that byte alone.
        uint32_t code = 0xFFFD;
        size_t length = 1, need = 0;
        uint32_t low = 0;
        if (b < 0x80) {
            code = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            need = 1, code = b & 0x1F, low = 0x80;
        } else if (b >= 0xE0 && b < 0xF0) {
            need = 2, code = b & 0x0F, low = 0x800;
        } else if (b >= 0xF0 && b < 0xF5) {
            need = 3, code = b & 0x07, low = 0x10000;
        }
        if (need > 0) {
            size_t k = 1;
            // k counts the lead byte plus the continuation bytes found, stopping at the end of the
            // input or at a byte that is not 10xxxxxx.
            for (; k <= need && i + k < n && (s[i + k] & 0xC0) == 0x80; k++)
                code = code << 6 | (s[i + k] & 0x3F);
            // Rejects truncated, overlong, out-of-range and surrogate sequences. E0 80 80 decodes
            // to 0, below 0x800, and becomes one U+FFFD for the three bytes. E2 82 followed by 'A'
            // becomes one U+FFFD, then 'A'.
            if (k <= need || code < low || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
                code = 0xFFFD;
                length = k; // the bytes read so far make one replacement
            } else {
                length = need + 1;
            }
        }
        i += length;
        // Code points above the basic plane become a surrogate pair. U+1F600 gives 0xF600 after
        // the subtraction, so the pair is D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

std::u16string Text_ToUTF16(const char *utf8) {
    // A null pointer gives an empty string.
    return utf8 ? Text_ToUTF16(std::string_view(utf8)) : std::u16string();
}

CFontVT *Text_Font() {
    // The chosen font when Font_Data resolves it, otherwise the lazily made default. It can still
    // be null, and callers test for that.
    if (CFontVT *font = Font_Data(g_font))
        return font;
    if (!g_defaultFont)
        g_defaultFont = CFontVT::MakeDefault();
    return g_defaultFont.get();
}

void Draw_SetFont(int index) {
    // An unknown index falls back to -1 and makes sure the default font exists.
    if (Font_Exists(index)) {
        g_font = index;
        return;
    }
    if (!g_defaultFont)
        g_defaultFont = CFontVT::MakeDefault();
    g_font = -1;
}

void Draw_SetHAlign(int value) {
    // Values outside 0 to 2 become 0, which is left for horizontal alignment.
    g_halign = value >= 0 && value <= 2 ? value : 0;
}

void Draw_SetVAlign(int value) {
    g_valign = value >= 0 && value <= 2 ? value : 0;
}

int Draw_GetFont() {
    return g_font;
}

int Draw_GetHAlign() {
    return g_halign;
}

int Draw_GetVAlign() {
    return g_valign;
}

void Text_Finalise() {
    // Drops the default font and returns font and alignment to their starting values.
    g_defaultFont.reset();
    g_font = -1;
    g_halign = g_valign = 0;
}

void Text_SplitLines(const char *text, int width, Text_LineList &list) {
    // The list is emptied first, so a null text gives no lines.
    list.lines.clear();
    list.buffer.clear();
    if (!text)
        return;
    if (width < 0)
        width = kNoWrap;
    // The rewriting works on our own copy, never on the caller's string.
    std::string copy(text);
    // The conversion runs on the copy, before the UTF-16 decode.
    String_ConvertHashToNewline(copy.data());
    list.buffer = Text_ToUTF16(copy.c_str());
    std::u16string &t = list.buffer;
    const size_t n = t.size();
    CFontVT *font = Text_Font();
    size_t p = 0;
    while (p < n) {
        const size_t s = p;
        // Without wrapping, lines end only at breaks, and p = e + 1 steps over the break. A final
        // break adds no empty line: "ab\n" is one line.
        if (width == kNoWrap) {
            size_t e = s;
            while (e < n && !IsBreak(t[e]))
                e++;
            Cut(list, s, e);
            p = e + 1;
            continue;
        }
        // Leading spaces are not measured, but they stay in the line, since the cut starts at s.
        size_t q = s;
        while (q < n && t[q] == u' ')
            q++;
        int sum = 0;
        size_t e = q;
        // Widths add up until they reach the width. With width 10 and characters 4 wide, the third
        // one brings the sum to 12, so it is taken back and 2 characters remain. A sum exactly
        // equal to the width keeps its last character.
        while (e < n && sum < width && !IsBreak(t[e])) {
            sum += font ? font->CharWidth(t[e]) : 0;
            e++;
        }
        if (sum > width)
            e--;
        // A break within the measured run ends the line there, and the break is consumed.
        if (e < n && IsBreak(t[e])) {
            Cut(list, s, e);
            p = e + 1;
            continue;
        }
        // Reached only when the first character alone is wider than the width and no spaces lead.
        if (e == s)
            break; // not one character fits: the rest is dropped
        bool keepWord = false;
        // Cutting inside a word moves the end back to the last space after s.
        if (e < n && t[e] != u' ') {
            size_t k = e;
            while (k > s && t[k] != u' ')
                k--;
            if (k > s) {
                e = k;
            } else {
                // A word wider than the width stays whole. Decided here: a line break ends the
                // word too, so that it is not lost inside the line.
                while (e < n && t[e] != u' ' && !IsBreak(t[e]))
                    e++;
                keepWord = true;
            }
        }
        // Trailing spaces are trimmed only when the line ended at a space, not after a word kept
        // whole.
        if (!keepWord)
            while (e > s && t[e - 1] == u' ')
                e--;
        // A line of nothing but spaces yields no line, and one character is skipped.
        if (e == s) {
            p = s + 1;
            continue;
        }
        Cut(list, s, e);
        // Skips the one space or break at e. Further spaces begin the next line and are kept in
        // it, though not measured.
        p = e + 1;
    }
}

int Text_StringWidth(const char *text, int width) {
    Text_LineList list;
    Text_SplitLines(text, width, list);
    CFontVT *font = Text_Font();
    int widest = 0;
    // The widest wrapped line; 0 with no lines or no font.
    for (std::u16string_view line : list.lines)
        widest = std::max(widest, font ? font->TextWidth(line) : 0);
    return widest;
}

int Text_StringHeight(const char *text, int separation, int width) {
    Text_LineList list;
    Text_SplitLines(text, width, list);
    CFontVT *font = Text_Font();
    const int lineHeight = font ? font->TextHeight() : 0;
    // A negative separation uses the font's height.
    const int h = separation < 0 ? lineHeight : separation;
    if (list.lines.empty())
        return 0;
    // The first line counts the font height and each further line adds h. Three lines with height
    // 16 and separation 20 give 16 + 2 * 20 = 56.
    return lineHeight + int(list.lines.size() - 1) * h;
}

namespace {

// The plain and coloured forms share the layout; draw says how one line is drawn.
template <typename DrawLine>
void DrawLines(float x, float y, const char *text, int separation, int width, DrawLine draw) {
    CFontVT *font = Text_Font();
    if (!font)
        return;
    Text_LineList list;
    Text_SplitLines(text, width, list);
    // The line step: the separation, or the font height when it is negative.
    const int h = separation < 0 ? font->TextHeight() : separation;
    const int lines = int(list.lines.size());
    // Centring moves y up by half the block in integer division: 3 lines of 15 move it up 22.
    // Bottom alignment moves it up the full 45.
    if (g_valign == 1)
        y -= float((lines * h) / 2);
    else if (g_valign == 2)
        y -= float(lines * h);
    for (std::u16string_view line : list.lines) {
        // Empty lines are not drawn but still advance y by one step.
        if (!line.empty()) {
            const int w = font->TextWidth(line);
            // Integer offsets: centred lines move left by w / 2 rounded toward zero, right-aligned
            // ones by w.
            const int offset = g_halign == 1 ? -(w / 2) : g_halign == 2 ? -w : 0;
            draw(*font, x + float(offset), y, line);
        }
        y += float(h);
    }
}

template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char *text, int separation, int width, float xscale,
                          float yscale, float angle, DrawLine draw) {
    CFontVT *font = Text_Font();
    if (!font)
        return;
    Text_LineList list;
    Text_SplitLines(text, width, list);
    const int h = separation < 0 ? font->TextHeight() : separation;
    // Degrees to radians; the line step turns with the text, along (sin, cos), scaled by yscale
    // and the line height.
    const float a = angle * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float stepX = s * yscale * float(h), stepY = c * yscale * float(h);
    const float lines = float(list.lines.size());
    // Vertical alignment shifts back along the rotated step, in float and without the integer
    // rounding of DrawLines.
    if (g_valign == 1) {
        x -= lines * stepX * 0.5f;
        y -= lines * stepY * 0.5f;
    } else if (g_valign == 2) {
        x -= lines * stepX;
        y -= lines * stepY;
    }
    for (size_t i = 0; i < list.lines.size(); i++) {
        // Line i starts i steps from the aligned origin.
        const float px = x + float(i) * stepX, py = y + float(i) * stepY;
        const std::u16string_view line = list.lines[i];
        const float w = float(font->TextWidth(line));
        // The horizontal offset is scaled by xscale and applied along the rotated x axis (cos,
        // -sin). Unlike DrawLines, empty lines are passed to draw too.
        const float d = g_halign == 1 ? -w * xscale * 0.5f : g_halign == 2 ? -w * xscale : 0.0f;
        draw(*font, px + c * d, py - s * d, line);
    }
}

uint32_t ScriptColour() {
    // Only the low 24 bits of the draw colour are kept.
    return Draw_GetColour() & 0xFFFFFFu;
}

} // namespace

void Draw_Text(float x, float y, const char *text, int separation, int width) {
    Profiler_Push(0xFFFF00u, "Text");
    // Colour and alpha are read once, before layout, and shared by every line.
    const uint32_t colour = ScriptColour();
    const float alpha = Draw_GetAlpha();
    DrawLines(x, y, text, separation, width,
              [&](CFontVT &font, float lx, float ly, std::u16string_view line) {
                  font.DrawText(lx, ly, line, colour, alpha);
              });
    Profiler_Pop();
}

void Draw_TextTransformed(float x, float y, const char *text, int separation, int width, float xscale,
                          float yscale, float angle) {
    Profiler_Push(0xFFFF00u, "Text");
    const uint32_t colour = ScriptColour();
    const float alpha = Draw_GetAlpha();
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontVT &font, float lx, float ly, std::u16string_view line) {
                             font.DrawTextTransformed(lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
    Profiler_Pop();
}

void Draw_TextColour(float x, float y, const char *text, int separation, int width, const uint32_t colours[4],
                     float alpha) {
    // The coloured forms take their colours and alpha from the caller and do no profiling.
    DrawLines(x, y, text, separation, width,
              [&](CFontVT &font, float lx, float ly, std::u16string_view line) {
                  font.DrawTextColour(lx, ly, line, colours, alpha);
              });
}

void Draw_TextColourTransformed(float x, float y, const char *text, int separation, int width, float xscale,
                                float yscale, float angle, const uint32_t colours[4], float alpha) {
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontVT &font, float lx, float ly, std::u16string_view line) {
                             font.DrawTextColourTransformed(lx, ly, line, xscale, yscale, angle, colours,
                                                            alpha);
                         });
}
