// The compiler that code objects run: tokens, names, parse tree, checks, then bytecode.
#include "Files/Code/Code_Compile.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_CodeGen.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Variable/Variable_Main.h"

#include <algorithm>

namespace {

// Holds the token lists of the compile in progress between the phases. Names are resolved over
// the source tokens' own array, so that a compile writes one token array rather than two.
class ScriptCompiler final : public ICodeCompiler {
public:
    bool Tokenize(CCode &code) override { return Code_Phase1_Tokenize(Unit(code), &m_source); }
    bool Resolve(CCode &code) override {
        return Code_Phase2_ResolveInPlace(Unit(code), &m_source, &m_tokens);
    }
    bool ParseProgram(CCode &code, CodeNode *&root) override {
        return Code_Phase3_ParseProgram(Unit(code), m_tokens, Root(root));
    }
    bool ParseExpression(CCode &code, CodeNode *&root) override {
        return Code_Phase3_ParseExpression(Unit(code), m_tokens, Root(root));
    }
    bool Check(CCode &code, CodeNode *root) override { return Code_Phase4_Check(Unit(code), root); }
    void FreeTokens() override {
        Code_Phase2_FreeCompact(&m_tokens);
        Code_Phase1_FreeTokens(&m_source);
    }
    bool ConstantValue(const CodeNode *root, ScriptValue *value) override {
        if (root == nullptr || root->kind != Node_Constant)
            return false;
        ScriptValue_Copy(value, &root->value);
        return true;
    }
    void Generate(int kind, CodeNode *root, VMBuffer *&code, VMBuffer *&debug) override {
        VMCodeGen generator;
        generator.Begin(FirstSize(m_tokens.count, kCodeQuartersPerToken),
                        FirstSize(m_tokens.count, kDebugQuartersPerToken));
        if (kind == kCodeKindProgram)
            generator.GenerateProgram(*root);
        else if (kind == kCodeKindExpression)
            generator.GenerateExpression(*root);
        generator.Finish(code, debug);
    }
    void FreeTree(CodeNode *root) override { CodeNode_Free(root, true); }

private:
    // Decided here: the code buffers' first sizes come from the token count, about 4 bytes of code
    // and 1 of positions to a token in our scripts, a little over so that most never double;
    // what a script leaves unused is given back when the generator finishes.
    static constexpr uint64_t kCodeQuartersPerToken = 20; // bytes a token, in quarters
    static constexpr uint64_t kDebugQuartersPerToken = 5;
    static uint32_t FirstSize(int32_t tokens, uint64_t quartersPerToken) {
        const uint64_t bytes = uint64_t(std::max(tokens, 0)) * quartersPerToken / 4 + 16;
        return static_cast<uint32_t>(std::min<uint64_t>(bytes, uint64_t(1) << 30));
    }

    static CompileUnit Unit(const CCode &code) { return {code.Kind(), code.GetSource()}; }
    static CodeNode *Root(CodeNode *&root) {
        if (root == nullptr)
            root = new CodeNode();
        return root;
    }

    SourceTokenList m_source;
    CompactTokenList m_tokens;
};

ScriptCompiler g_compiler;

} // namespace

void Code_InstallCompiler() {
    Code_SetCompiler(&g_compiler);
    Code_Phase2_SetVariableFinder(Variable_FindByName);
    VM_SetVariableNames(Variable_GetName);
}
