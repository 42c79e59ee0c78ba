// Code objects and the compile driver.
#include "Files/Code/Code_Object.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_String.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

// Read only by the index constructor: nonzero takes the entry from the native table, zero takes
// bytecode from the CODE entries.
uint8_t Code_NativeCode = 0;
// Read by Compile: with 0 the tree is still built and checked, but no bytecode, debug buffer or
// owned source copy is made.
uint8_t Code_UseVM = 1;

namespace {

// Copied by value, but the pointers inside still point into the loaded files.
CodeIndexTables g_tables;
// Read once at the start of each Compile, so the phases of one compilation all go to the same
// compiler.
ICodeCompiler *g_compiler = nullptr;

// The code objects that have a code index; the debugger walks them.
CCode *g_chainHead = nullptr;
// Kept equal to the number of chained objects: JoinChain adds one and the destructor of a chained
// object takes one away.
int g_chainCount = 0;
int32_t g_loadIndices = 0; // code indices given to code compiled from text at load

// The six characters of the C locale's isspace; SetName turns each into "_".
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

void Code_SetIndexTables(const CodeIndexTables &tables) {
    g_tables = tables;
}

const CodeIndexTables &Code_IndexTables() {
    return g_tables;
}

void Code_BeginLoadIndices() {
    g_loadIndices = 0;
}

void Code_SetCompiler(ICodeCompiler *compiler) {
    g_compiler = compiler;
}

ICodeCompiler *Code_Compiler() {
    return g_compiler;
}

CCode *CCode::ChainHead() {
    return g_chainHead;
}

int CCode::ChainCount() {
    return g_chainCount;
}

CCode::CCode(const char *source, bool expression)
    : m_kind(expression ? kCodeKindExpression : kCodeKindProgram), m_source(source), m_debugSource(source) {}

// m_standalone is 0 and m_compiled is 1, so TakeLoadIndex does nothing for this object and Compile
// refuses it.
CCode::CCode(int codeIndex, bool expression)
    : m_kind(expression ? kCodeKindExpression : kCodeKindProgram), m_source(""), m_debugSource(nullptr) {
    m_codeIndex = codeIndex;
    m_standalone = 0;
    // An index outside the tables gives an object without code, as for a missing CODE entry.
    if (Code_NativeCode != 0) {
        // A native entry gives no bytecode, so m_code stays null; the name is borrowed from the
        // table, with m_nameOwned left false.
        if (codeIndex >= 0 && codeIndex < g_tables.nativeCount) {
            m_native = &g_tables.native[codeIndex];
            m_name = m_native->name;
        }
    } else if (codeIndex >= 0 && codeIndex < g_tables.entryCount) {
        const CodeIndexEntry &entry = g_tables.entries[codeIndex];
        m_code = new VMBuffer(entry.bytecode, entry.bytecodeSize);
        m_name = entry.name;
        // Without a text in the entry, m_source keeps "".
        if (entry.source != nullptr)
            m_source = entry.source;
        if (entry.debug != nullptr)
            m_debug = new VMBuffer(entry.debug, entry.debugSize);
    }
    m_debugSource = m_source;
    m_compiled = 1;
    // A negative index leaves the object unchained, so the destructor skips the unlinking.
    if (codeIndex >= 0)
        JoinChain();
}

// Pushes at the head, so the chain runs newest first. Both callers call it only while m_chained is
// false, so no object joins twice.
void CCode::JoinChain() {
    m_chained = true;
    m_next = g_chainHead;
    if (g_chainHead != nullptr)
        g_chainHead->m_previous = this;
    g_chainHead = this;
    ++g_chainCount;
}

// Everything the object made is released here, whether or not it compiled: the tree (also a
// partial one), the constant, both buffers, the name and the source copy.
CCode::~CCode() {
    // Unlinks in constant time through m_previous; a null m_previous means this object is the
    // head.
    if (m_chained) {
        if (m_previous != nullptr)
            m_previous->m_next = m_next;
        else
            g_chainHead = m_next;
        if (m_next != nullptr)
            m_next->m_previous = m_previous;
        --g_chainCount;
    }
    // Compile sets m_treeOwner before any phase can make the tree, so a tree always has an owner
    // to free it.
    if (m_tree != nullptr)
        m_treeOwner->FreeTree(m_tree);
    ScriptValue_Free(&m_constant);
    delete m_code;
    delete m_debug;
    if (m_debugSourceOwned)
        MemoryManager::Free(const_cast<char *>(m_debugSource));
    if (m_nameOwned)
        MemoryManager::Free(const_cast<char *>(m_name));
}

void CCode::SetName(const char *name) {
    // Only an owned block is reused or freed; a borrowed entry name is left alone.
    char *held = m_nameOwned ? const_cast<char *>(m_name) : nullptr;
    if (name == nullptr) {
        MemoryManager::Free(held);
        m_name = nullptr;
        m_nameOwned = false;
        return;
    }
    size_t size = std::strlen(name) + 1;
    char *block = held;
    // An owned block that is already big enough is reused: a 16-byte block takes "a b" (4 bytes)
    // in place.
    if (MemoryManager::GetSize(held) < size)
        block = static_cast<char *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memmove(block, name, size); // the name may be this object's own
    if (block != held)
        MemoryManager::Free(held);
    // For example "my script" becomes "my_script".
    for (char *c = block; *c != '\0'; ++c)
        if (IsWhiteSpace(*c))
            *c = '_';
    m_name = block;
    m_nameOwned = true;
}

bool CCode::Compile(const char *name) {
    SetName(name);
    // A new compilation: the error it reports is the one kept, whatever an earlier one left.
    Code_ErrorFlag = 0;
    if (m_compiled != 0) {
        Error_Compile(this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    ICodeCompiler *compiler = g_compiler;
    if (compiler == nullptr) {
        Error_Compile(this, 0, "Internal Error: No compiler.");
        return false;
    }
    // A tree made by another compiler is freed by that compiler before this one takes over.
    if (m_tree != nullptr && m_treeOwner != compiler) {
        m_treeOwner->FreeTree(m_tree);
        m_tree = nullptr;
    }
    m_treeOwner = compiler;

    // The && stops at the first failing phase. On failure a partial tree stays in m_tree until the
    // next compile or the destructor.
    bool parsed = compiler->Tokenize(*this) && compiler->Resolve(*this) &&
                  (m_kind == kCodeKindProgram ? compiler->ParseProgram(*this, m_tree)
                                              : compiler->ParseExpression(*this, m_tree)) &&
                  compiler->Check(*this, m_tree);
    if (parsed) {
        // A constant expression becomes kind 3, and Generate gets that kind too.
        if (m_kind == kCodeKindExpression && compiler->ConstantValue(m_tree, &m_constant))
            m_kind = kCodeKindConstant;
        m_compiled = 1;
        if (Code_UseVM != 0) {
            if (m_debugSourceOwned)
                MemoryManager::Free(const_cast<char *>(m_debugSource));
            // An owned copy, freed in the destructor; a copy from an earlier compile is freed
            // first.
            m_debugSource = VM_StrDup(m_source != nullptr ? m_source : "");
            m_debugSourceOwned = true;
            compiler->Generate(m_kind, m_tree, m_code, m_debug);
            // An empty bytecode buffer is dropped, so Code() returns null rather than an empty
            // buffer.
            if (m_code != nullptr && m_code->Size() == 0) {
                delete m_code;
                m_code = nullptr;
            }
        }
    }
    // Runs whether the phases passed or failed.
    compiler->FreeTokens();
    return parsed;
}

void CCode::TakeLoadIndex() {
    if (m_standalone == 0 || m_compiled == 0 || m_chained)
        return;
    // Indices follow the larger table. With 120 entries, no native entries and two earlier loads,
    // this object gets 122.
    m_codeIndex = std::max(g_tables.entryCount, g_tables.nativeCount) + g_loadIndices++;
    JoinChain();
}

bool CCode::CompileIndexed(const char *name) {
    if (!Compile(name))
        return false;
    TakeLoadIndex();
    return true;
}
