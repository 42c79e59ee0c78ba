/*
 * Tests the second phase, which turns phase 1's source tokens into resolved tokens: names become
 * functions, constants or variables with ids, and numbers and strings become values. The fixture's
 * Resolve runs both phases and flattens each token to kind, id, value text and position. Number
 * returns the value of the first token when it is a constant, and FunctionId reads a built-in's id
 * from the function table. Both helpers free the lists of both phases before returning.
 */
#include "Code_PhaseTestSupport.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Resolved {
    int32_t kind;
    int32_t id;
    std::string value; // a string's text, or the real in decimal
    int32_t position;
};

class Code_Phase2_Resolve_Test : public CodePhaseTest {
protected:
    bool ok = false;
    std::vector<Resolved> Resolve(const char *text) {
        CompileUnit unit{kCodeKindProgram, text};
        SourceTokenList source;
        CodeTokenList tokens;
        std::vector<Resolved> out;
        // Phase 2 runs only when phase 1 succeeded. The loop still copies whatever tokens the
        // resolve left, so the records of a failed resolve can be inspected.
        ok = Code_Phase1_Tokenize(unit, &source) && Code_Phase2_Resolve(unit, source, &tokens);
        for (int32_t i = 0; i < tokens.count; ++i) {
            const CodeToken &t = tokens.tokens[i];
            // Strings are shown in single quotes, with a null string pointer shown as ''. Reals go
            // through std::to_string, so 255 reads as 255.000000, which is why the tests compare
            // against std::to_string too.
            std::string value = ScriptValue_Kind(t.value) == kKindString
                                    ? std::string("'") + (t.value.string ? t.value.string : "") + "'"
                                    : std::to_string(t.value.real);
            out.push_back({t.kind, t.id, value, t.position});
        }
        Code_Phase2_Free(&tokens);
        Code_Phase1_FreeTokens(&source);
        return out;
    }
    double Number(const char *text) {
        CompileUnit unit{kCodeKindProgram, text};
        SourceTokenList source;
        CodeTokenList tokens;
        // -1 is returned when either phase fails or the first token is not a constant.
        double value = -1;
        if (Code_Phase1_Tokenize(unit, &source) && Code_Phase2_Resolve(unit, source, &tokens) &&
            tokens.tokens[0].kind == Token_Constant)
            value = tokens.tokens[0].value.real;
        Code_Phase2_Free(&tokens);
        Code_Phase1_FreeTokens(&source);
        return value;
    }
    int FunctionId(const char *name) {
        int id = -1;
        Function_FindId(name, &id);
        return id;
    }
};

// A script lookup that knows one name, string, at index 4; every other name gives -1.
int FindScript(const char *name) {
    return std::strcmp(name, "string") == 0 ? 4 : -1;
}

// An object lookup that knows only obj_wall, at index 7.
int FindObject(const char *name) {
    return std::strcmp(name, "obj_wall") == 0 ? 7 : -1;
}

} // namespace

TEST_F(Code_Phase2_Resolve_Test, ReadsNumbersDigitByDigit) {
    EXPECT_EQ(Number("$1F"), 31);
    EXPECT_EQ(Number("$ff"), 255);
    EXPECT_EQ(Number("0.25"), 0.25);
    EXPECT_EQ(Number(".5"), 0.5);
    // $ with no digits reads as 0, and 5. reads as 5. The next case shows that the value is held
    // as a double beyond 32 bits.
    EXPECT_EQ(Number("$"), 0);
    EXPECT_EQ(Number("5."), 5);
    EXPECT_EQ(Number("4294967296"), 4294967296.0);
    // The fraction adds 3 x 0.1, which is not the double nearest to 0.3.
    EXPECT_EQ(Number("0.3"), 3 * 0.1);
    EXPECT_NE(Number("0.3"), 0.3);
}

TEST_F(Code_Phase2_Resolve_Test, SortsNamesIntoFunctionsConstantsAndVariables) {
    std::vector<Resolved> tokens = Resolve("show_debug_message(c_red + x + score + 'hi')");
    ASSERT_TRUE(ok);
    // The eleven tokens are the name, (, c_red, +, x, +, score, +, 'hi', ) and the end token. 'hi'
    // opens its quote at 39, so position 40 is its first character inside.
    ASSERT_EQ(tokens.size(), 11u);
    EXPECT_EQ(tokens[0].kind, Token_Function);
    EXPECT_EQ(tokens[0].id, FunctionId("show_debug_message"));
    EXPECT_EQ(tokens[1].kind, Token_OpenParen);
    EXPECT_EQ(tokens[2].kind, Token_Constant);
    EXPECT_EQ(tokens[2].value, std::to_string(255.0));
    EXPECT_EQ(tokens[4].kind, Token_Variable);
    EXPECT_EQ(tokens[4].id, 0); // the built-in x
    EXPECT_EQ(tokens[6].kind, Token_Variable);
    EXPECT_EQ(tokens[6].id, 100000); // a new user name
    EXPECT_EQ(tokens[8].kind, Token_Constant);
    EXPECT_EQ(tokens[8].value, "'hi'");
    EXPECT_EQ(tokens[8].position, 40);
    EXPECT_EQ(tokens[10].kind, Token_End);
}

TEST_F(Code_Phase2_Resolve_Test, AFunctionNameWithoutParenthesisIsAVariable) {
    // The first string, with no '(' after it, is a variable; the second, followed by '(', is the
    // call.
    std::vector<Resolved> tokens = Resolve("string = string(1)");
    ASSERT_TRUE(ok);
    EXPECT_EQ(tokens[0].kind, Token_Variable);
    EXPECT_EQ(tokens[2].kind, Token_Function);
}

TEST_F(Code_Phase2_Resolve_Test, ANameMetAgainResolvesAsBeforeInEachRole) {
    std::vector<Resolved> tokens = Resolve("t = t + abs(t) + c_red; abs = abs(abs) + c_red; u = t");
    ASSERT_TRUE(ok);
    const struct {
        size_t token;
        int32_t kind;
        int32_t id;
    } expected[] = {
        {0, Token_Variable, 100000},
        {2, Token_Variable, 100000},
        {4, Token_Function, FunctionId("abs")},
        {6, Token_Variable, 100000},
        {9, Token_Constant, 0},
        {11, Token_Variable, 100001},
        {13, Token_Function, FunctionId("abs")},
        {15, Token_Variable, 100001},
        {18, Token_Constant, 0},
        {20, Token_Variable, 100002},
        {22, Token_Variable, 100000},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(tokens[e.token].kind, e.kind) << e.token;
        EXPECT_EQ(tokens[e.token].id, e.id) << e.token;
    }
    EXPECT_EQ(tokens[18].value, std::to_string(255.0));
}

TEST_F(Code_Phase2_Resolve_Test, ACallToAConstantNameIsStillACall) {
    // Registers a function under the constant's name. c_red( then resolves as the call (token 2),
    // while a bare c_red stays the constant (token 6).
    Function_Add("c_red", nullptr, 0);
    std::vector<Resolved> tokens = Resolve("a = c_red() + c_red");
    ASSERT_TRUE(ok);
    EXPECT_EQ(tokens[2].kind, Token_Function);
    EXPECT_EQ(tokens[6].kind, Token_Constant);
}

TEST_F(Code_Phase2_Resolve_Test, ScriptsShadowBuiltins) {
    FunctionLookups lookups;
    lookups.findScript = FindScript;
    // With a script lookup set, string resolves to the script instead of the built-in; its id is
    // the index 4 plus 100000.
    Function_SetLookups(lookups);
    std::vector<Resolved> tokens = Resolve("string(1)");
    ASSERT_TRUE(ok);
    EXPECT_EQ(tokens[0].id, 100004);
}

TEST_F(Code_Phase2_Resolve_Test, ResourceNamesAreConstantsOfTheirIndex) {
    Code_Constant_SetResourceFinder(ConstantResource::Object, FindObject);
    std::vector<Resolved> tokens = Resolve("obj_wall");
    // Removed before the asserts, since a failed ASSERT returns at once and would leave the finder
    // installed for later tests.
    Code_Constant_SetResourceFinder(ConstantResource::Object, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(tokens[0].kind, Token_Constant);
    EXPECT_EQ(tokens[0].value, std::to_string(7.0));
}

TEST_F(Code_Phase2_Resolve_Test, StopsAtAnUnknownFunction) {
    std::vector<Resolved> tokens = Resolve("a = 1; no_such_thing(a); b = 2");
    EXPECT_FALSE(ok);
    // The unknown name begins at 0-based 7, reported as position 8. The list keeps all 13 slots:
    // the failing token is marked Token_Unknown, and the records after it stay zeroed.
    EXPECT_EQ(ErrorTail(Code_ErrorText), "position 8: Unknown function or script: no_such_thing");
    ASSERT_EQ(tokens.size(), 13u);
    EXPECT_EQ(tokens[4].kind, Token_Unknown);
    EXPECT_EQ(tokens[6].kind, 0); // beyond the failure: cleared records
    // The same unknown name without '(' is a new variable.
    tokens = Resolve("no_such_thing = 1");
    EXPECT_TRUE(ok);
    EXPECT_EQ(tokens[0].kind, Token_Variable);
}
