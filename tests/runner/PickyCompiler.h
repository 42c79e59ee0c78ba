// A compiler that accepts any text but one containing "bad".
#pragma once

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"

#include <string>

class CPickyCompiler : public ICodeCompiler {
public:
    // Copies the source into a std::string and passes when it holds no "bad"; otherwise reports
    // "unexpected bad" through Error_Compile at position 0 and fails. So "x = 1" tokenizes, while
    // "bad room" stops compiling.
    bool Tokenize(CCode &code) override {
        if (std::string(code.GetSource()).find("bad") == std::string::npos)
            return true;
        Error_Compile(&code, 0, "unexpected bad");
        return false;
    }
    bool Resolve(CCode &) override { return true; }
    // Every later stage passes without building anything, and Generate hands back null buffers.
    bool ParseProgram(CCode &, CodeNode *&) override { return true; }
    bool ParseExpression(CCode &, CodeNode *&) override { return true; }
    bool Check(CCode &, CodeNode *) override { return true; }
    void FreeTokens() override {}
    bool ConstantValue(const CodeNode *, ScriptValue *) override { return false; }
    void Generate(int, CodeNode *, VMBuffer *&code, VMBuffer *&debug) override { code = debug = nullptr; }
    void FreeTree(CodeNode *) override {}
};
