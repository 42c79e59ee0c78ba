// The asset file loader: the two chunk walks, the chunk reader table and the loader's state.
#pragma once

#include "Files/Runner/Form_View.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Chunk readers. The walks know every tag of the file format; the readers of resource chunks
// (SPRT, OBJT, ROOM, ...) belong to their own areas and are registered here at start-up. Code
// linking (CODE, VARI, FUNC: Form_Code.h) is the walks' own and runs before a registered reader. A known tag
// whose reader is not registered is walked over. Readers throw CFormError (through the view) for a malformed
// chunk; their results are not consulted. A reader of a listed chunk (below) finds its list already checked.
//   first pass:  CODE (Form_ReadCodeList), VARI (Form_LinkVariables)
//   second pass: EXTN SOND AUDO SPRT BGND PATH SCPT SHDR FONT TMLN OBJT ROOM (listed), TXTR (listed,
//                Form_LoadTextures), CODE (Form_PatchCodeChunk), FUNC (Form_LinkFunctions)
// SOND and AUDO have one reader each; it picks the new or the legacy audio by the option word.
enum class FormPass { First, Second };
using FormChunkReader = void (*)(const CFormView &file, const FormChunk &chunk);
bool Form_RegisterChunkReader(uint32_t tag, FormPass pass, FormChunkReader reader); // false: no such slot
// Empties a resource list before the second walk: SOND SPRT BGND PATH SCPT FONT TMLN OBJT ROOM,
// run in that order.
bool Form_RegisterChunkReset(uint32_t tag, void (*reset)());

// Calls into areas built elsewhere; an empty entry is skipped.
struct FormHooks {
    void (*registerBuiltins)() = nullptr;  // Function_RegisterAll, when the first pass meets the header
    void (*createGlobalSlots)() = nullptr; // the compiled code's global values, before the second walk
    // Its variable and function references, after it; false (with the reason) refuses the start.
    bool (*linkCompiledCode)(std::string &error) = nullptr;
    // Ends the process after a name VARI or FUNC links is refused (null: std::exit). When it
    // returns (a fuzz target's), the pass fails instead.
    void (*exitProcess)(int code) = nullptr;
};
extern FormHooks Form_Hooks;

// Form_Chunks.cpp
// The passes accept a container only when its length word is the file size - 8 (and the file
// is longer than 8 bytes); otherwise they read no chunk and succeed. A malformed file makes a
// pass log the reason on the error console, keep it for Form_LastError and return false; the
// caller ends start-up in order.
bool Code_Load(const uint8_t *data, size_t size);          // first pass
bool Form_ProcessChunks(const uint8_t *data, size_t size); // second pass; false also for an unknown tag
bool LoadGameData();                                       // the second pass over the loaded file
// The ".bvdebug" companion; false when it is malformed, and then no debug information is kept.
bool Form_ProcessDebugChunks(const uint8_t *data, size_t size);
bool Form_LoadDebugFile(uint8_t *block, size_t size); // takes the MemoryManager block and walks it
const std::string &Form_LastError();                  // empty after a pass that succeeded

// The loaded file: kept by RunnerLoadGame (owned or embedded) for the whole run.
void Form_SetFile(uint8_t *block, size_t size);              // takes the MemoryManager block
void Form_SetEmbeddedFile(const uint8_t *data, size_t size); // not owned
void Form_Release();                                         // frees a file read from disk
const CFormView &Form_File();

// Loader state, as the walks left it.
uint32_t Form_StringCount();
const char *Form_GetString(uint32_t index); // the string table's entry; null when empty or out of range
bool Form_HasBytecode();                    // a CODE chunk was met
const CFormList &Form_CodeList();
const FormChunk &Form_VariableChunk(); // VARI payload, empty when none
const CFormList &Form_TexturePages();  // 22-byte texture page entries
int Form_FormatLevel();                // 800 for GEN8, 700 for GEN7 and GENL
void Form_SetFormatLevel(int level);
// The companion's line tables (one per code entry: u32 n, n words) and source texts.
const CFormView &Form_DebugFile();
const CFormList &Form_DebugLineTables();
const CFormList &Form_DebugSources(); // entries are string references into the companion
