// Font fixtures: asset files with a FONT chunk, loaded as start-up loads them.
#pragma once

#include "assetfile/Font.h"

#include <cstdint>
#include <string>
#include <vector>

// A sheet font with every character of chars 7 pixels wide (shift 7) and 12 high, except those
// given in narrow (3 wide), on a 128 x 128 sheet entry.
assetfile::FontFields Fixture_BlockFont(const std::string &chars, const std::string &narrow = "");

// Writes TPAG (one entry "sheet" of the given size on texture 0), the fonts, and TXTR when an
// image is given; then runs both loader passes with the FONT reader registered and the
// texture pages made through the texture table. False when a pass fails.
bool Fixture_LoadFonts(const std::vector<std::optional<assetfile::FontFields>> &fonts, int sheetWidth = 128,
                       int sheetHeight = 128, const std::vector<uint8_t> &image = {});

// DejaVu Sans (the test dependency fonts-dejavu-core), "" when it is not installed.
std::string Fixture_DejaVuPath(const char *file = "DejaVuSans.ttf");
std::vector<uint8_t> Fixture_ReadFile(const std::string &path);

// Every font, the default font and the loaded file gone.
void Fixture_ResetFonts();
