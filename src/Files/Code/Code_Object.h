// Code objects: one unit of script code, made from source text or from a code index of the
// asset file, and the compile driver that runs the compiler phases over it.
#pragma once

#include "Files/Code/Code_Main.h"

#include <cstdint>

class VMBuffer;
struct CodeNode; // the parse tree; the compiler makes and releases it

constexpr int kCodeKindExpression = 2;
constexpr int kCodeKindConstant = 3; // an expression that compiled to one constant value
// kCodeKindProgram (1) is in Code_Error.h

extern uint8_t Code_NativeCode; // the loader sets it when code indices select compiled-code entries
extern uint8_t Code_UseVM;      // 1 at start; the "-oldexec" switch clears it

// An entry of the game's compiled-code table. Events are called as (self, other), scripts as
// (self, other, result, argument count, arguments); the caller knows which and casts.
using CompiledCodeFunction = void (*)();
struct CompiledCodeEntry {
    const char *name;
    CompiledCodeFunction function;
};

// A CODE entry as the loader resolved it. Everything points into the loaded files, which own it.
struct CodeIndexEntry {
    const char *name;
    uint8_t *bytecode;     // the words after the entry's name and size
    uint32_t bytecodeSize; // bytes
    const char *source;    // the entry's text when the file carries code texts, else null
    uint8_t *debug;        // the debug record's words after its count, or null without debug information
    uint32_t debugSize;    // count * 4 bytes
};

// What code objects made from an index point at; the asset-file loader sets it before any is made.
struct CodeIndexTables {
    const CompiledCodeEntry *native = nullptr; // with Code_NativeCode
    int32_t nativeCount = 0;
    const CodeIndexEntry *entries = nullptr;
    int32_t entryCount = 0;
};
void Code_SetIndexTables(const CodeIndexTables &tables);
const CodeIndexTables &Code_IndexTables(); // scripts take their native entries from it

// Code compiled from a game file's text takes code indices after the file's own code entries
// (CCode::TakeLoadIndex). Decided here: scripts by index, timelines by index with their moments in
// order, objects by index with their events by type and number, then rooms by index, each room's
// creation code before its instances' in order; the debug companion that assetc writes beside such
// a file follows the same order. Preparing a game starts the count again.
void Code_BeginLoadIndices();

class CCode;

// The compiler phases, in the order the compile driver runs them. Each phase clears
// Code_ErrorFlag when it starts, reports through Error_Compile and fails when a report set the
// flag. The front end and the code generator implement this and install it.
class ICodeCompiler {
public:
    virtual ~ICodeCompiler() = default;
    virtual bool Tokenize(CCode &code) = 0; // Code_Phase1_Tokenize over CCode::GetSource
    virtual bool Resolve(CCode &code) = 0;  // Code_Phase2_Resolve
    // Code_Phase3_ParseProgram / Code_Phase3_ParseExpression into the root, made when null.
    virtual bool ParseProgram(CCode &code, CodeNode *&root) = 0;
    virtual bool ParseExpression(CCode &code, CodeNode *&root) = 0;
    virtual bool Check(CCode &code, CodeNode *root) = 0; // Code_Phase4_Check
    virtual void FreeTokens() = 0;                       // Code_Phase1_FreeTokens and Code_Phase2_Free
    // True for a constant node (kind 5), whose value is then copied into *value.
    virtual bool ConstantValue(const CodeNode *root, ScriptValue *value) = 0;
    // VMCodeGen: Begin (16, 16), then for kind 1 GenerateProgram, for kind 2 GenerateExpression,
    // for kind 3 nothing, then Finish. The two buffers become the caller's.
    virtual void Generate(int kind, CodeNode *root, VMBuffer *&code, VMBuffer *&debug) = 0;
    virtual void FreeTree(CodeNode *root) = 0; // CodeNode_Free with the node itself
};
void Code_SetCompiler(ICodeCompiler *compiler); // null: none, and every compile fails
ICodeCompiler *Code_Compiler();

class CCode {
public:
    CCode(const char *source, bool expression); // the text is borrowed; compiled by Compile
    CCode(int codeIndex, bool expression);      // compiled already; chained when the index is not negative
    virtual ~CCode();
    CCode(const CCode &) = delete;
    CCode &operator=(const CCode &) = delete;

    // Runs the compiler phases; false with the error in Code_ErrorText. The name is kept with
    // its white space turned into "_".
    bool Compile(const char *name);
    // Code compiled from the game file's text takes the next code index and joins the chain, so
    // that the debugger finds it as it finds indexed code. Nothing for code that is not compiled,
    // was made from an index or has its index already.
    void TakeLoadIndex();
    bool CompileIndexed(const char *name); // Compile, then TakeLoadIndex
    const char *GetSource() const { return m_source; }

    int Kind() const { return m_kind; }
    bool IsCompiled() const { return m_compiled != 0; }
    CodeNode *Tree() const { return m_tree; } // null before parsing
    const ScriptValue &Constant() const { return m_constant; }
    VMBuffer *Code() const { return m_code; }   // bytecode, or null
    VMBuffer *Debug() const { return m_debug; } // bytecode positions to source positions, or null
    const char *DebugSource() const { return m_debugSource; }
    const char *Name() const { return m_name; } // may be null
    int CodeIndex() const { return m_codeIndex; }
    const CompiledCodeEntry *NativeEntry() const { return m_native; }
    bool IsStandalone() const { return m_standalone != 0; }

    // The chain of code objects that have a code index, newest first.
    static CCode *ChainHead();
    static int ChainCount();
    CCode *Next() const { return m_next; }

private:
    void SetName(const char *name);
    void JoinChain();

    bool m_chained = false;
    CCode *m_next = nullptr;
    CCode *m_previous = nullptr; // so that deleting one does not walk the chain
    int32_t m_kind;
    uint8_t m_compiled = 0;
    const char *m_source; // borrowed
    CodeNode *m_tree = nullptr;
    ICodeCompiler *m_treeOwner = nullptr; // the compiler that made the tree releases it
    ScriptValue m_constant{};
    VMBuffer *m_code = nullptr;
    VMBuffer *m_debug = nullptr;
    const char *m_debugSource; // the source itself, or an owned copy made for the bytecode
    bool m_debugSourceOwned = false;
    const char *m_name = nullptr;
    bool m_nameOwned = false; // index-made objects borrow their entry's name
    int32_t m_codeIndex = -1;
    const CompiledCodeEntry *m_native = nullptr;
    uint8_t m_standalone = 1;
};
