// The two chunk walks over the asset file, the debug companion's walk, and the loader's state.
#include "Files/Base/Console.h"
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Code.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "Platform/MemoryManager.h"

#include <array>
#include <memory>
#include <utility>

// Optional callbacks: each one is checked for null before it is called (registerBuiltins,
// createGlobalSlots, linkCompiledCode here, exitProcess in the code loader, which falls back to
// std::exit).
FormHooks Form_Hooks;

namespace {

// List makes the second pass parse the payload as a CFormList before the tag's own work; Plain
// leaves that list empty.
enum class Payload { Plain, List };

// What the walks do with one tag. `first` and `second` are the registered readers; the loader's
// own work for the tag happens in the walks themselves.
struct ChunkSlot {
    uint32_t tag;
    Payload payload; // in the second pass
    FormChunkReader first = nullptr;
    FormChunkReader second = nullptr;
    // Called by Form_ProcessChunks before the second walk; Form_RegisterChunkReset sets it only
    // for tags in kResetOrder.
    void (*reset)() = nullptr;
};

// Every tag the format knows; any other fails the second pass.
std::array<ChunkSlot, 24> g_chunks = {{
    {Form_Tag("GEN8"), Payload::Plain}, {Form_Tag("GEN7"), Payload::Plain},
    {Form_Tag("GENL"), Payload::Plain}, {Form_Tag("OPTN"), Payload::Plain},
    {Form_Tag("EXTN"), Payload::List},  {Form_Tag("SOND"), Payload::List},
    {Form_Tag("AUDO"), Payload::List},  {Form_Tag("SPRT"), Payload::List},
    {Form_Tag("BGND"), Payload::List},  {Form_Tag("PATH"), Payload::List},
    {Form_Tag("SCPT"), Payload::List},  {Form_Tag("SHDR"), Payload::List},
    {Form_Tag("FONT"), Payload::List},  {Form_Tag("TMLN"), Payload::List},
    {Form_Tag("OBJT"), Payload::List},  {Form_Tag("ROOM"), Payload::List},
    {Form_Tag("DAFL"), Payload::List},  {Form_Tag("TPAG"), Payload::List},
    {Form_Tag("TXTR"), Payload::List},  {Form_Tag("CODE"), Payload::Plain},
    {Form_Tag("VARI"), Payload::Plain}, {Form_Tag("FUNC"), Payload::Plain},
    {Form_Tag("STRG"), Payload::Plain}, {Form_Tag("HELP"), Payload::Plain},
}};

// The resource lists are emptied in this order before the second walk.
constexpr std::array<uint32_t, 9> kResetOrder = {
    Form_Tag("SOND"), Form_Tag("SPRT"), Form_Tag("BGND"), Form_Tag("PATH"), Form_Tag("SCPT"),
    Form_Tag("FONT"), Form_Tag("TMLN"), Form_Tag("OBJT"), Form_Tag("ROOM"),
};

// Linear search over the 24 slots; null for a tag the format does not know.
ChunkSlot *FindSlot(uint32_t tag) {
    for (ChunkSlot &slot : g_chunks)
        if (slot.tag == tag)
            return &slot;
    return nullptr;
}

// A file's bytes in a MemoryManager block, as the file layer reads them.
struct FreeBlock {
    void operator()(uint8_t *block) const { MemoryManager::Free(block); }
};
using FileBlock = std::unique_ptr<uint8_t, FreeBlock>;

// Shared by both passes, the debug walk and the accessors at the end; Form_Release replaces it
// wholesale.
struct LoaderState {
    // Null for an embedded file (Form_SetEmbeddedFile), whose bytes the caller keeps alive.
    FileBlock owned; // a file read from disk
    CFormView file;
    CFormList strings;
    // Set by the first pass only when a non-empty CODE chunk is met; Code_Load clears it first.
    bool bytecode = false;
    CFormList code;
    FormChunk variables;
    CFormList texturePages;
    // 700 after a GEN7 or GENL header; a GEN8 header leaves whatever was there (0, or a
    // Form_SetFormatLevel value).
    int formatLevel = 0;
    // Owns the debug file's block so that debugFile, debugLines and debugSources stay valid.
    FileBlock debugData;
    CFormView debugFile;
    CFormList debugLines;
    CFormList debugSources;
    // Text of the last failure; a successful walk clears it, and a later failure overwrites it.
    std::string error;
};

LoaderState g_loader;

// The container's chunks, each checked to lie inside the file. Empty when the length word
// disagrees with the size (or the file is 8 bytes or less): such a container is not read at all.
// `tag` follows the scan, for the message of a malformed chunk.
std::vector<FormChunk> ScanChunks(const CFormView &file, uint32_t &tag) {
    std::vector<FormChunk> chunks;
    // The word at offset 4 must equal the bytes after the 8-byte header: a 100-byte file needs 92
    // there.
    if (file.Size() <= 8 || file.U32(4) != file.Size() - 8)
        return chunks;
    uint64_t at = 8;
    while (at < file.Size()) {
        // Reset before each header so a header cut off by the end is reported under FORM rather
        // than the previous chunk.
        tag = Form_Tag("FORM");
        if (!file.Holds(at, 8))
            throw CFormError(at, "chunk header cut off by the end of the file");
        // Header is {tag, length}; the payload starts 8 bytes in, e.g. a header at 8 with length
        // 20 gives payload 16..36 and the next header at 36.
        FormChunk chunk{file.U32(at), uint32_t(at + 8), file.U32(at + 4)};
        tag = chunk.tag;
        if (!file.Holds(chunk.offset, chunk.length))
            throw CFormError(at, "chunk length " + std::to_string(chunk.length) +
                                     " runs past the end of the file");
        chunks.push_back(chunk);
        // Summed in 64 bits so a huge length cannot wrap; Holds has already kept the end within
        // the file.
        at = uint64_t(chunk.offset) + chunk.length;
    }
    return chunks;
}

// Runs one walk, turning a malformed chunk into the pass's failure.
template <typename Walk> bool RunWalk(const char *fileKind, const CFormView &file, Walk walk) {
    // A walk that succeeds leaves no stale message for Form_LastError.
    g_loader.error.clear();
    uint32_t tag = Form_Tag("FORM");
    try {
        bool result = true;
        // The whole file is scanned before the first chunk is walked, so a malformed chunk
        // anywhere fails the pass before any reader runs. A container whose length word disagrees
        // yields no chunks, and the walk returns true.
        for (const FormChunk &chunk : ScanChunks(file, tag)) {
            tag = chunk.tag;
            // A chunk that returns false fails the pass but does not stop it; later chunks are
            // still walked.
            if (!walk(chunk))
                result = false;
        }
        return result;
    } catch (const CFormError &failure) {
        g_loader.error = std::string(fileKind) + " chunk " + Form_TagText(tag) + " at offset " +
                         std::to_string(failure.Offset()) + ": " + failure.what();
    }
    // Reached only from the catch; a walk that merely returned false logs nothing here.
    ErrorConsole.Output("Error loading %s\n", g_loader.error.c_str());
    return false;
}

// Every non-zero record is read once now, so a CFormError from a bad record fails the first pass
// here and not on a later Form_GetString.
void ReadStringTable(const CFormView &file, const FormChunk &chunk) {
    CFormList strings(file.Payload(chunk), chunk.offset);
    for (uint32_t i = 0; i < strings.Count(); i++)
        if (uint32_t record = strings.Entry(i))
            file.StringRecord(record);
    // Published only after every record was read, so a failing table leaves the previous one in
    // place.
    g_loader.strings = strings;
}

// Unknown and empty chunks are skipped here; only the second pass refuses them. The function
// itself always returns true, so failures arrive as exceptions.
bool FirstPassChunk(const CFormView &file, const FormChunk &chunk) {
    const ChunkSlot *slot = FindSlot(chunk.tag);
    if (slot == nullptr || chunk.length == 0)
        return true;
    switch (chunk.tag) {
    case Form_Tag("STRG"):
        DebugConsole.Output("ID_STRG");
        ReadStringTable(file, chunk);
        break;
    case Form_Tag("GEN8"):
    case Form_Tag("GEN7"):
    case Form_Tag("GENL"):
        DebugConsole.Output("Get Header Information\n");
        Form_ReadHeaderInfo(file, chunk);
        DebugConsole.Output("InitVTLFunctions\n");
        if (Form_Hooks.registerBuiltins)
            Form_Hooks.registerBuiltins();
        break;
    case Form_Tag("CODE"):
        DebugConsole.Output("Code_Load()");
        g_loader.bytecode = true;
        // Must precede Form_ReadCodeList, which reads the list back through Form_CodeList.
        g_loader.code = CFormList(file.Payload(chunk), chunk.offset);
        Form_ReadCodeList(file, chunk);
        break;
    case Form_Tag("VARI"):
        DebugConsole.Output("VARI_Load()");
        g_loader.variables = chunk;
        // Links against the copies made for CODE, so a VARI chunk walked before CODE finds no
        // entry and any use throws.
        Form_LinkVariables(file, chunk);
        break;
    default:
        break;
    }
    // The registered reader runs after the loader's own work for the tag.
    if (slot->first)
        slot->first(file, chunk);
    return true;
}

bool SecondPassChunk(const CFormView &file, const FormChunk &chunk) {
    DebugConsole.Output("Process Chunk: %s   %d\n", Form_TagText(chunk.tag).c_str(), int(chunk.length));
    if (chunk.length == 0)
        return true;
    const ChunkSlot *slot = FindSlot(chunk.tag);
    if (slot == nullptr) {
        DebugConsole.Output("unknown Chunk %s:%d\n", Form_TagText(chunk.tag).c_str(), int32_t(chunk.tag));
        // Fails the pass; the walk goes on with the remaining chunks.
        return false;
    }
    CFormList list;
    if (slot->payload == Payload::List)
        list = CFormList(file.Payload(chunk), chunk.offset);
    switch (chunk.tag) {
    case Form_Tag("GEN7"):
    case Form_Tag("GENL"):
        g_loader.formatLevel = 700;
        Form_ReadHeader(file, chunk);
        break;
    case Form_Tag("GEN8"):
        Form_ReadHeader(file, chunk);
        break;
    case Form_Tag("OPTN"):
        // Reads Form_Header.dataVersion as it stands when OPTN is reached, so it depends on chunks
        // walked earlier.
        Options_LoadChunk(file, chunk, Form_Header.dataVersion);
        break;
    case Form_Tag("TPAG"):
        g_loader.texturePages = list;
        Form_ReadTexturePages(file, list);
        break;
    case Form_Tag("TXTR"):
        Form_LoadTextures(file, chunk);
        break;
    case Form_Tag("CODE"):
        // Checks string operands against the table the first pass stored from STRG; one past the
        // last index is accepted.
        Form_PatchCodeChunk(file, chunk);
        break;
    case Form_Tag("FUNC"):
        // Functions are linked in this pass, whereas variables were linked in the first.
        Form_LinkFunctions(file, chunk);
        break;
    default:
        break;
    }
    if (slot->second)
        slot->second(file, chunk);
    return true;
}

// A view only; ownership of the bytes stays with g_loader.owned or with the caller.
void SetFile(const uint8_t *data, size_t size) {
    g_loader.file = CFormView(data, size);
}

} // namespace

// False for a tag not in g_chunks. A later call replaces the earlier reader, and a null reader
// clears it.
bool Form_RegisterChunkReader(uint32_t tag, FormPass pass, FormChunkReader reader) {
    ChunkSlot *slot = FindSlot(tag);
    if (slot == nullptr)
        return false;
    (pass == FormPass::First ? slot->first : slot->second) = reader;
    return true;
}

bool Form_RegisterChunkReset(uint32_t tag, void (*reset)()) {
    for (uint32_t known : kResetOrder)
        if (known == tag) {
            FindSlot(tag)->reset = reset;
            return true;
        }
    return false;
}

// First pass. Strings and formatLevel are not cleared here; a new STRG or GEN7/GENL chunk replaces
// them.
bool Code_Load(const uint8_t *data, size_t size) {
    // What the first pass finds belongs to this file: a file without code lists none.
    g_loader.bytecode = false;
    g_loader.code = CFormList();
    g_loader.variables = FormChunk();
    SetFile(data, size);
    return RunWalk("asset file", g_loader.file,
                   [&](const FormChunk &chunk) { return FirstPassChunk(g_loader.file, chunk); });
}

bool Form_ProcessChunks(const uint8_t *data, size_t size) {
    DebugConsole.Output("initialise everything!\n");
    for (uint32_t tag : kResetOrder)
        if (const ChunkSlot *slot = FindSlot(tag); slot->reset)
            slot->reset();
    Options_Reset();
    if (Form_Hooks.createGlobalSlots)
        Form_Hooks.createGlobalSlots();

    // From LoadGameData this re-sets the view to itself.
    SetFile(data, size);
    bool result = RunWalk("asset file", g_loader.file,
                          [&](const FormChunk &chunk) { return SecondPassChunk(g_loader.file, chunk); });

    // Bytecode that will run is checked once, here, instead of by every instruction it runs.
    std::string refused;
    // Verification runs only after a clean walk and fills `refused` with the reason.
    if (result && !Form_FinishCode(refused)) {
        g_loader.error = "asset file " + refused;
        ErrorConsole.Output("Error loading %s\n", g_loader.error.c_str());
        result = false;
    }

    // The compiled code links its references whatever the walk found.
    if (Form_Hooks.linkCompiledCode && !Form_Hooks.linkCompiledCode(refused)) {
        g_loader.error = "compiled code: " + refused;
        ErrorConsole.Output("Error loading %s\n", g_loader.error.c_str());
        result = false;
    }
    return result;
}

bool LoadGameData() {
    DebugConsole.Output("LoadGameData()\n");
    // Re-walks whatever file Code_Load, Form_SetFile or Form_SetEmbeddedFile left in place.
    return Form_ProcessChunks(g_loader.file.Base(), g_loader.file.Size());
}

bool Form_ProcessDebugChunks(const uint8_t *data, size_t size) {
    CFormView file(data, size);
    CFormList lines, sources;
    bool read = RunWalk("debug file", file, [&](const FormChunk &chunk) {
        DebugConsole.Output("Process Chunk: %s   %d\n", Form_TagText(chunk.tag).c_str(), int(chunk.length));
        if (chunk.length == 0)
            return true;
        switch (chunk.tag) {
        case Form_Tag("STRG"):
            // Parsed and discarded: a malformed list fails the debug walk.
            CFormList(file.Payload(chunk), chunk.offset);
            break;
        case Form_Tag("DBGI"):
            lines = CFormList(file.Payload(chunk), chunk.offset);
            for (uint32_t i = 0; i < lines.Count(); i++)
                if (uint32_t table = lines.Entry(i))
                    file.Require(table + uint64_t(4), uint64_t(file.U32(table)) * 4, "line table");
            break;
        case Form_Tag("SCPT"):
            sources = CFormList(file.Payload(chunk), chunk.offset);
            for (uint32_t i = 0; i < sources.Count(); i++)
                file.String(sources.Entry(i));
            break;
        default:
            break;
        }
        return true;
    });
    // All three are kept only if the whole walk succeeded. Otherwise they are emptied, so no line
    // tables or sources reach the code objects.
    if (read) {
        g_loader.debugFile = file;
        g_loader.debugLines = lines;
        g_loader.debugSources = sources;
    } else {
        g_loader.debugFile = CFormView();
        g_loader.debugLines = CFormList();
        g_loader.debugSources = CFormList();
    }
    return read;
}

bool Form_LoadDebugFile(uint8_t *block, size_t size) {
    // Ownership is taken before processing, so the block is kept even when the walk fails; the
    // previous block is freed here.
    g_loader.debugData.reset(block);
    return Form_ProcessDebugChunks(block, size);
}

const std::string &Form_LastError() {
    return g_loader.error;
}

// Takes ownership and frees any block held before.
void Form_SetFile(uint8_t *block, size_t size) {
    g_loader.owned.reset(block);
    SetFile(block, size);
}

void Form_SetEmbeddedFile(const uint8_t *data, size_t size) {
    g_loader.owned.reset();
    SetFile(data, size);
}

void Form_Release() {
    // Code and textures go first: the VM's string table points into the file, which the reset
    // below frees.
    Form_FreeCode();
    Form_FreeTextures();
    g_loader = LoaderState();
    Form_Header = GameHeader(); // its strings pointed into the file
}

const CFormView &Form_File() {
    return g_loader.file;
}

uint32_t Form_StringCount() {
    return g_loader.strings.Count();
}

const char *Form_GetString(uint32_t index) {
    if (index >= g_loader.strings.Count())
        return nullptr;
    uint32_t record = g_loader.strings.Entry(index);
    // Null both for an index past the table and for a zero record.
    return record == 0 ? nullptr : g_loader.file.StringRecord(record);
}

bool Form_HasBytecode() {
    return g_loader.bytecode;
}
const CFormList &Form_CodeList() {
    return g_loader.code;
}
const FormChunk &Form_VariableChunk() {
    return g_loader.variables;
}
const CFormList &Form_TexturePages() {
    return g_loader.texturePages;
}
int Form_FormatLevel() {
    return g_loader.formatLevel;
}
void Form_SetFormatLevel(int level) {
    // A later GEN7 or GENL chunk in the second pass sets 700 over this value.
    g_loader.formatLevel = level;
}
const CFormView &Form_DebugFile() {
    // An empty view when no debug file was loaded or its walk failed.
    return g_loader.debugFile;
}
const CFormList &Form_DebugLineTables() {
    return g_loader.debugLines;
}
const CFormList &Form_DebugSources() {
    return g_loader.debugSources;
}
