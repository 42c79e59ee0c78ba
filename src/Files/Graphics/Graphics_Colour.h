// Script colours (0xBBGGRR): mixing and the HSV model.
#pragma once

#include <cstdint>

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, double amount); // per channel, rounded to even
uint32_t Colour_Lerp(uint32_t c1, uint32_t c2, double t);       // the same mix (health bars)
uint32_t Colour_FromHSV(int hue, int saturation, int value);    // each 0 to 255

struct ColourHSV {
    uint8_t hue = 0, saturation = 0, value = 0; // hue 255 is 360 degrees
};
ColourHSV Colour_ToHSV(uint32_t colour);

// The drawing colour (ARGB, its alpha byte always the drawing alpha) and alpha (0 to 255).
extern uint32_t g_DrawColour;
extern uint32_t g_DrawAlpha;

uint32_t Alpha_ToByte(float alpha); // clamped to 0 to 1, then truncated x 255
uint32_t Colour_ToARGBByte(uint32_t colour, uint32_t alpha);
uint32_t Colour_SetAlphaByte(uint32_t argb, uint32_t alpha);
uint32_t Colour_FromBytes(uint32_t red, uint32_t green, uint32_t blue);
void Draw_SetColour(uint32_t colour);
uint32_t Graphics_SetDrawAlpha(float alpha); // the new drawing colour
uint32_t Draw_GetColour();                   // 0xBBGGRR with the alpha byte left on top
float Draw_GetAlpha();

// Clear the target, depth and stencil: colour 0xAABBGGRR as given, or with the alpha as a byte.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);
