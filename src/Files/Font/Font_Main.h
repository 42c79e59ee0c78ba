// The font list: fonts from the asset file's FONT chunk and those added at run time.
#pragma once

#include <cstdint>

class CFontVT;
class CFormView;
struct FormChunk;

void Font_RegisterChunk(); // the FONT reader and its reset, with the loader
void Font_Init();          // FreeType once, then an empty list
// The chunk reader; throws CFormError for a malformed chunk.
void Font_Load(const CFormView &file, const FormChunk &chunk);
int Font_Count();
bool Font_Exists(int index);
const char *Font_GetName(int index); // "<undefined>" for an empty slot
int Font_Find(const char *name);     // lowest index, or -1
CFontVT *Font_Data(int index);       // null out of range or empty

// Each add appends a slot named "__newfont" and its index, and returns the index.
int Font_Add(const char *fileName, int size, bool bold, bool italic, int first, int last);
int Font_AddSprite(int sprite, int first, bool proportional, int separation); // sprite must exist
int Font_AddSpriteExt(int sprite, const char *characters, bool proportional, int separation);
bool Font_Replace(int index, const char *fileName, int size, bool bold, bool italic, int first, int last);
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char *characters, bool proportional, int separation);
bool Font_Delete(int index);

void Font_InitTextures();
void Font_FreeTextures();
void Font_Finalise();

// The code points of the bytes 0 to 255: the FONT chunk's table, Windows-1252 until one is read.
uint16_t Font_CodePoint(uint8_t byte);
