// Script colours (0xBBGGRR): mixing and the HSV model.
#pragma once

#include <cstdint>

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, double amount); // per channel, rounded to even
uint32_t Colour_FromHSV(int hue, int saturation, int value);    // each 0 to 255
