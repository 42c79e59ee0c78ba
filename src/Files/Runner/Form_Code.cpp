// CODE, VARI and FUNC. The file is never written: each code entry's bytecode is copied once, and
// the use chains are followed and patched in the copies, every use checked to lie inside an
// entry and every operand word patched at most once, so that a chain cannot leave the code or
// come back on itself.
#include "Files/Runner/Form_Code.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_String.h"
#include "Files/Code/VM_Verify.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct CodeEntry {
    const char *name = nullptr; // in the file; null for an empty slot
    uint32_t fileOffset = 0;    // of the bytecode
    uint32_t size = 0;
    size_t copyOffset = 0; // in CodeState::bytes
};

struct CodeState {
    std::vector<CodeEntry> entries;    // in list order
    std::vector<uint32_t> byOffset;    // entry indices, by file offset of their bytecode
    std::vector<uint8_t> bytes;        // the copies, back to back
    std::vector<bool> patched;         // by word of `bytes`: an operand a chain has written
    std::vector<const char *> strings; // the interpreter's string table
    std::vector<uint8_t> debug;        // the line tables' words, back to back
    std::vector<CodeIndexEntry> index; // what the code objects are given
};

CodeState g_code;

// The entry whose bytecode holds [offset, offset + length), or null. Entries do not overlap in a
// sound file; in another only the nearest before the offset is tried.
CodeEntry *EntryHolding(int64_t offset, uint32_t length) {
    if (offset < 0)
        return nullptr;
    auto after = std::upper_bound(g_code.byOffset.begin(), g_code.byOffset.end(), uint64_t(offset),
                                  [](uint64_t at, uint32_t i) { return at < g_code.entries[i].fileOffset; });
    if (after == g_code.byOffset.begin())
        return nullptr;
    CodeEntry &entry = g_code.entries[*(after - 1)];
    return uint64_t(offset) + length <= uint64_t(entry.fileOffset) + entry.size ? &entry : nullptr;
}

void RefuseName(const char *kind, const char *name) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error on load\nUnable to find %s %s\n", kind,
                  name != nullptr ? name : "");
    Error_Message(text, true);
    if (Form_Hooks.exitProcess == nullptr)
        std::exit(1);
    Form_Hooks.exitProcess(1);
    throw CFormError(0, std::string("unknown ") + kind + " " + (name != nullptr ? name : ""));
}

// Writes the id into each of `uses` operand words, from the use at `first` on. A variable's
// operand keeps its top 3 bits and its low 29 bits hold the signed distance to the next use; a
// function's whole word is the distance and becomes the id.
void PatchChain(const char *kind, const char *name, uint32_t uses, uint32_t first, bool variable,
                int32_t id) {
    int64_t at = first;
    for (uint32_t i = 0; i < uses; i++) {
        const CodeEntry *entry = EntryHolding(at, 8);
        if (entry == nullptr || (at - entry->fileOffset) % 4 != 0)
            throw CFormError(uint64_t(std::max<int64_t>(at, 0)),
                             std::string("use of ") + kind + " " + (name ? name : "") + " outside the code");
        const size_t operand = entry->copyOffset + size_t(at - entry->fileOffset) + 4;
        if (g_code.patched[operand / 4])
            throw CFormError(uint64_t(at), std::string("use chain of ") + kind + " " + (name ? name : "") +
                                               " comes back to a use already linked");
        g_code.patched[operand / 4] = true;
        uint8_t *word = g_code.bytes.data() + operand;
        const uint32_t old = VM_ReadWord(word);
        uint32_t linked;
        int64_t distance;
        if (variable) {
            linked = (old & ~VMVariableWord::IdMask) | (uint32_t(id) & VMVariableWord::IdMask);
            distance = int32_t(old << 3) >> 3;
        } else {
            linked = uint32_t(id);
            distance = int32_t(old);
        }
        std::memcpy(word, &linked, 4);
        at += distance;
    }
}

// Back-to-back 12-byte records {str name, u32 uses, u32 offset of the first use}.
template <typename Find>
void LinkChains(const CFormView &file, const FormChunk &chunk, const char *kind, bool variable, Find find) {
    for (uint64_t record = chunk.offset; record + 12 <= uint64_t(chunk.offset) + chunk.length; record += 12) {
        const char *name = file.String(file.U32(record));
        const int32_t id = name != nullptr && *name != '\0' ? find(name) : -1;
        if (id < 0)
            RefuseName(kind, name);
        PatchChain(kind, name, file.U32(record + 4), file.U32(record + 8), variable, id);
    }
}

} // namespace

// The entries, their bytecode checked to lie inside the chunk and copied.
void Form_ReadCodeList(const CFormView &file, const FormChunk &chunk) {
    Form_FreeCode();
    const CFormView payload = file.Payload(chunk);
    const CFormList &list = Form_CodeList();
    g_code.entries.resize(list.Count());
    size_t total = 0;
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        CodeEntry &entry = g_code.entries[i];
        entry.name = file.String(file.U32(record));
        entry.size = file.U32(record + uint64_t(4));
        entry.fileOffset = record + 8;
        payload.Require(entry.fileOffset, entry.size, "code entry's bytecode");
        // Words start on a multiple of 4 in the copy whatever the file's alignment.
        entry.copyOffset = total;
        total += (uint64_t(entry.size) + 3) & ~uint64_t(3);
        g_code.byOffset.push_back(i);
    }
    g_code.bytes.assign(total, 0);
    g_code.patched.assign(total / 4, false);
    for (const CodeEntry &entry : g_code.entries)
        if (entry.size != 0)
            std::memcpy(g_code.bytes.data() + entry.copyOffset, file.Bytes(entry.fileOffset, entry.size),
                        entry.size);
    std::stable_sort(g_code.byOffset.begin(), g_code.byOffset.end(), [](uint32_t a, uint32_t b) {
        return g_code.entries[a].fileOffset < g_code.entries[b].fileOffset;
    });
}

void Form_LinkVariables(const CFormView &file, const FormChunk &chunk) {
    LinkChains(file, chunk, "variable", true, [](const char *name) { return Variable_FindByName(name); });
}

void Form_LinkFunctions(const CFormView &file, const FormChunk &chunk) {
    LinkChains(file, chunk, "function", false, [](const char *name) {
        int id = -1;
        Function_FindId(name, &id);
        return id;
    });
}

// Form_PatchCodeChunk: the file's string table becomes the interpreter's, and every string
// operand must name one of its entries.
void Form_PatchCodeChunk(const CFormView &, const FormChunk &) {
    const uint32_t count = Form_StringCount();
    g_code.strings.resize(count);
    for (uint32_t i = 0; i < count; i++)
        g_code.strings[i] = Form_GetString(i);
    VM_SetStringTable(g_code.strings.data(), count);
    for (const CodeEntry &entry : g_code.entries) {
        uint32_t badAt = 0;
        if (entry.name != nullptr &&
            !Code_PatchStringOperands(g_code.bytes.data() + entry.copyOffset, entry.size, count, badAt))
            throw CFormError(entry.fileOffset + uint64_t(badAt),
                             std::string("code entry ") + entry.name +
                                 ": string operand past the string table");
    }
}

bool Code_PatchStringOperands(const uint8_t *code, uint32_t size, uint32_t stringCount, uint32_t &badAt) {
    uint32_t pc = 0;
    while (size - pc >= 4) {
        const VMInstruction in{VM_ReadWord(code + pc)};
        const uint32_t immediate = in.ImmediateSize();
        if (size - pc - 4 < immediate)
            return true; // cut off: the bytecode check refuses it
        // One past the table is the null text.
        if (in.HasImmediate() && in.Type1() == VMType_String && VM_ReadWord(code + pc + 4) > stringCount) {
            badAt = pc;
            return false;
        }
        pc += 4 + immediate;
    }
    return true;
}

bool Form_FinishCode(std::string &error) {
    if (g_code.entries.empty())
        return true;
    if (Code_NativeCode == 0) {
        for (const CodeEntry &entry : g_code.entries) {
            std::string refused;
            if (entry.name != nullptr &&
                !VM_VerifyCode(g_code.bytes.data() + entry.copyOffset, entry.size, refused)) {
                error = std::string("code entry ") + entry.name + ": " + refused;
                return false;
            }
        }
    }
    const CFormView &debugFile = Form_DebugFile();
    const CFormList &lines = Form_DebugLineTables();
    const CFormList &sources = Form_DebugSources();
    // The line tables are copied too: code objects hold them as writable buffers.
    std::vector<std::pair<size_t, uint32_t>> debugAt(g_code.entries.size(), {0, 0});
    g_code.debug.clear();
    for (uint32_t i = 0; i < g_code.entries.size() && i < lines.Count(); i++) {
        if (const uint32_t table = lines.Entry(i)) {
            const uint32_t bytes = debugFile.U32(table) * 4;
            debugAt[i] = {g_code.debug.size(), bytes};
            const uint8_t *words = debugFile.Bytes(table + uint64_t(4), bytes);
            g_code.debug.insert(g_code.debug.end(), words, words + bytes);
        }
    }
    g_code.index.assign(g_code.entries.size(), CodeIndexEntry{});
    for (uint32_t i = 0; i < g_code.entries.size(); i++) {
        const CodeEntry &entry = g_code.entries[i];
        CodeIndexEntry &out = g_code.index[i];
        if (entry.name == nullptr)
            continue;
        out.name = entry.name;
        out.bytecode = g_code.bytes.data() + entry.copyOffset;
        out.bytecodeSize = entry.size;
        if (i < sources.Count())
            out.source = debugFile.String(sources.Entry(i));
        if (debugAt[i].second != 0) {
            out.debug = g_code.debug.data() + debugAt[i].first;
            out.debugSize = debugAt[i].second;
        }
    }
    CodeIndexTables tables = Code_IndexTables();
    tables.entries = g_code.index.data();
    tables.entryCount = int32_t(g_code.index.size());
    Code_SetIndexTables(tables);
    return true;
}

void Form_FreeCode() {
    if (!g_code.strings.empty())
        VM_SetStringTable(nullptr, 0);
    CodeIndexTables tables = Code_IndexTables();
    if (tables.entries == g_code.index.data() && tables.entries != nullptr) {
        tables.entries = nullptr;
        tables.entryCount = 0;
        Code_SetIndexTables(tables);
    }
    g_code = CodeState();
}

const uint8_t *Form_CodeBytes(uint32_t index, uint32_t *size) {
    if (index >= g_code.entries.size() || g_code.entries[index].name == nullptr)
        return nullptr;
    *size = g_code.entries[index].size;
    return g_code.bytes.data() + g_code.entries[index].copyOffset;
}
