// The front-end tests' fixture, phase driver and dumps.
#include "Code_PhaseTestSupport.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryManager.h"

#include <charconv>
#include <cstring>
#include <map>

namespace {

// User variable names in order of first use; a name's id is its index plus 100000. SetUp clears
// the list.
std::vector<std::string> g_userNames;

// Do-nothing bodies registered for the built-in functions and variables; the phases under test
// only need the names to exist.
void NoBuiltin(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}
bool GetNothing(CInstance *, int, ScriptValue &) {
    return true;
}

// Maps an operator token kind back to its spelling for dumps. Kinds not listed print as ?. % and
// mod share one kind, so both print as mod.
const char *TokenText(int32_t kind) {
    static const std::map<int32_t, const char *> kTexts = {
        {Token_Assign, "="},          {Token_AddAssign, "+="},    {Token_SubtractAssign, "-="},
        {Token_MultiplyAssign, "*="}, {Token_DivideAssign, "/="}, {Token_OrAssign, "|="},
        {Token_AndAssign, "&="},      {Token_XorAssign, "^="},    {Token_LogicalAnd, "&&"},
        {Token_LogicalOr, "||"},      {Token_LogicalNot, "!"},    {Token_Less, "<"},
        {Token_LessEqual, "<="},      {Token_Equal, "=="},        {Token_NotEqual, "!="},
        {Token_GreaterEqual, ">="},   {Token_Greater, ">"},       {Token_Plus, "+"},
        {Token_Minus, "-"},           {Token_Times, "*"},         {Token_Divide, "/"},
        {Token_Div, "div"},           {Token_Mod, "mod"},         {Token_LogicalXor, "^^"},
        {Token_BitOr, "|"},           {Token_BitAnd, "&"},        {Token_BitXor, "^"},
        {Token_BitNot, "~"},          {Token_ShiftLeft, "<<"},    {Token_ShiftRight, ">>"},
    };
    auto found = kTexts.find(kind);
    return found != kTexts.end() ? found->second : "?";
}

// Ids past the function table, such as a script's 100004, print as fn# followed by the id.
std::string FunctionName(int id) {
    if (id >= 0 && id < FunctionTable.count)
        return FunctionTable.entries[id].name;
    return "fn#" + std::to_string(id);
}

// Strings print in double quotes whatever quote the source used. Reals use std::to_chars, the
// shortest text that reads back exactly, so 255 prints as 255 and 0.5 as 0.5.
std::string ValueText(const ScriptValue &value) {
    if (ScriptValue_Kind(value) == kKindString)
        return std::string("\"") + ScriptValue_Chars(value) + "\"";
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.real).ptr;
    return std::string(buffer, end);
}

// Joins the dumps of the children from index from on, so callers can skip a leading target or
// switch value.
std::string Children(const CodeNode &node, int32_t from, const char *separator) {
    std::string text;
    for (int32_t i = from; i < node.childCount; ++i) {
        if (i > from)
            text += separator;
        text += DumpTree(node.children[i]);
    }
    return text;
}

// A target equal to kNodeTargetDefault is not printed, so a plain a shows no dotted prefix.
bool IsDefaultTarget(const CodeNode &target) {
    return target.kind == Node_Constant && ScriptValue_Kind(target.value) == kKindReal &&
           target.value.real == kNodeTargetDefault;
}

// Prints a leading space and then the names separated by commas, giving var a, b, c; with no
// children the keyword stands alone.
std::string Names(const CodeNode &node) {
    std::string text;
    for (int32_t i = 0; i < node.childCount; ++i)
        text += (i > 0 ? ", " : " ") + TestVariables_Name(node.children[i].id);
    return text;
}

} // namespace

// Names and argument counts registered in SetUp. min, max and ds_map_create are given -1; the
// parse tests show max taking 3 or 16 arguments and refusing 17.
const std::vector<TestBuiltin> &TestBuiltins() {
    static const std::vector<TestBuiltin> kBuiltins = {
        {"show_debug_message", 1},
        {"string", 1},
        {"real", 1},
        {"floor", 1},
        {"round", 1},
        {"abs", 1},
        {"sign", 1},
        {"sqrt", 1},
        {"power", 2},
        {"min", -1},
        {"max", -1},
        {"string_length", 1},
        {"string_copy", 3},
        {"string_char_at", 2},
        {"string_pos", 2},
        {"string_upper", 1},
        {"string_repeat", 2},
        {"chr", 1},
        {"ord", 1},
        {"is_string", 1},
        {"is_real", 1},
        {"array_length_1d", 1},
        {"array_height_2d", 1},
        {"array_length_2d", 2},
        {"ds_list_create", 0},
        {"ds_list_add", 2},
        {"ds_list_size", 1},
        {"ds_list_find_value", 2},
        {"ds_list_destroy", 1},
        {"ds_map_create", -1},
        {"ds_map_add", 3},
        {"ds_map_find_value", 2},
        {"ds_map_destroy", 1},
        {"instance_number", 1},
    };
    return kBuiltins;
}

// Built-in names win; any other name is found or appended. This finder never fails, so phase 2
// treats every unknown name without '(' as a variable.
int TestVariables_Find(const char *name) {
    int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0)
        return builtin;
    for (size_t i = 0; i < g_userNames.size(); ++i) {
        if (g_userNames[i] == name)
            return static_cast<int>(i) + 100000;
    }
    g_userNames.emplace_back(name);
    return static_cast<int>(g_userNames.size()) - 1 + 100000;
}

// The inverse of TestVariables_Find. An id past the recorded names prints as <unknown variable>.
std::string TestVariables_Name(int id) {
    if (id < 100000)
        return Variable_GetBuiltinName(id);
    size_t index = static_cast<size_t>(id - 100000);
    return index < g_userNames.size() ? g_userNames[index] : "<unknown variable>";
}

// Each token prints as its kind, then /text when it has text, then @position when asked, separated
// by single spaces.
std::string DumpTokens(const SourceTokenList &tokens, bool positions) {
    std::string text;
    for (int32_t i = 0; i < tokens.count; ++i) {
        const SourceToken &token = tokens.tokens[i];
        if (i > 0)
            text += ' ';
        text += std::to_string(token.kind);
        if (token.text != nullptr)
            text += std::string("/") + token.text;
        if (positions)
            text += "@" + std::to_string(token.position);
    }
    return text;
}

std::string DumpTree(const CodeNode &node) {
    // Missing children print as ? instead of reading past the array, so half-built trees can be
    // dumped.
    auto child = [&](int32_t i) {
        return i < node.childCount ? DumpTree(node.children[i]) : std::string("?");
    };
    switch (node.kind) {
    case Node_EmptyProgram:
        return "<empty>";
    case Node_Empty:
        return ";";
    case Node_Constant:
        return ValueText(node.value);
    case Node_Call:
        return FunctionName(node.id) + "(" + Children(node, 0, ", ") + ")";
    case Node_Variable: {
        std::string text = TestVariables_Name(node.id);
        // Child 0 is the target, and any further children are the indices, as in -7.a[2].
        if (node.childCount > 0 && !IsDefaultTarget(node.children[0]))
            text = child(0) + "." + text;
        if (node.childCount > 1)
            text += "[" + Children(node, 1, ", ") + "]";
        return text;
    }
    case Node_TargetVariable:
        return TestVariables_Name(node.id) + "@" + std::to_string(node.target);
    case Node_If:
        // An if shows its else only when a third child exists.
        return "if " + child(0) + " then " + child(1) + (node.childCount > 2 ? " else " + child(2) : "");
    case Node_While:
        return "while " + child(0) + " do " + child(1);
    case Node_DoUntil:
        return "do " + child(0) + " until " + child(1);
    case Node_For:
        return "for (" + child(0) + "; " + child(1) + "; " + child(2) + ") " + child(3);
    case Node_Repeat:
        return "repeat " + child(0) + " " + child(1);
    case Node_Exit:
        return "exit";
    case Node_Break:
        return "break";
    case Node_Continue:
        return "continue";
    case Node_With:
        return "with " + child(0) + " do " + child(1);
    case Node_Return:
        return "return " + child(0);
    case Node_Switch:
        // Child 0 is the switch value; the labels and statements after it are flat siblings.
        return "switch " + child(0) + " {" + Children(node, 1, "; ") + "}";
    case Node_Case:
        return "case " + child(0) + ":";
    case Node_ConstantCase:
        return "case* " + child(0) + ":";
    case Node_Default:
        return "default:";
    case Node_Var:
        return "var" + Names(node);
    case Node_GlobalVar:
        return "globalvar" + Names(node);
    case Node_Assignment:
        return child(0) + " " + TokenText(node.id) + " " + child(1);
    case Node_List:
        return "{" + Children(node, 0, "; ") + "}";
    case Node_Unary:
        return std::string("(") + TokenText(node.id) + child(0) + ")";
    case Node_Binary:
        return "(" + child(0) + " " + TokenText(node.id) + " " + child(1) + ")";
    // Any node kind not listed prints its number.
    default:
        return "<kind " + std::to_string(node.kind) + ">";
    }
}

// Runs phases 1 to lastPhase in order, each only when every earlier one succeeded. The token dump
// is taken even after a failed tokenize, and the tree dump even after a failed parse or check, so
// partial results can be seen.
CompileResult CompileText(const char *text, bool expression, int lastPhase) {
    CompileResult result;
    CompileUnit unit{expression ? 2 : kCodeKindProgram, text};
    SourceTokenList source;
    CodeTokenList tokens;
    CodeNode root;
    bool ok = Code_Phase1_Tokenize(unit, &source);
    result.tokens = DumpTokens(source, false);
    if (ok && lastPhase >= 2)
        ok = Code_Phase2_Resolve(unit, source, &tokens);
    if (ok && lastPhase >= 3) {
        ok = expression ? Code_Phase3_ParseExpression(unit, tokens, &root)
                        : Code_Phase3_ParseProgram(unit, tokens, &root);
        if (ok && lastPhase >= 4)
            ok = Code_Phase4_Check(unit, &root);
        result.tree = DumpTree(root);
    }
    result.ok = ok;
    // The error text is copied only on failure, since Code_ErrorText keeps a message from an
    // earlier compile.
    if (!ok && Code_ErrorText != nullptr)
        result.error = Code_ErrorText;
    // Everything is freed in reverse order of building, including a tree left by a failed parse,
    // which the string-release test counts on.
    CodeNode_Free(&root, false);
    Code_Phase2_Free(&tokens);
    Code_Phase1_FreeTokens(&source);
    return result;
}

std::string ErrorTail(const std::string &error) {
    // Keeps the text from the last "position " on; a message without one is returned whole.
    size_t at = error.rfind("position ");
    return at == std::string::npos ? error : error.substr(at);
}

void CodePhaseTest::SetUp() {
    // Rebuilds every global table the phases read. Each test then starts with the same built-ins,
    // the three built-in variables x, y and id, no user names, no script lookup and a cleared
    // error flag. The function table is emptied before the built-ins are added again.
    Function_Shutdown();
    Function_SetLookups({});
    for (const TestBuiltin &builtin : TestBuiltins())
        Function_Add(builtin.name, NoBuiltin, builtin.argCount);
    Variable_FreeBuiltins();
    Variable_RegisterBuiltin("x", GetNothing, nullptr);
    Variable_RegisterBuiltin("y", GetNothing, nullptr);
    Variable_RegisterBuiltin("id", GetNothing, nullptr);
    g_userNames.clear();
    Code_Phase2_SetVariableFinder(TestVariables_Find);
    Code_Constant_Init(false);
    Code_ErrorFlag = 0;
}

void CodePhaseTest::TearDown() {
    // Undoes SetUp, so tests outside this fixture do not see its finder, built-ins or error state.
    Code_Constant_Free();
    Code_Phase2_SetVariableFinder(nullptr);
    Variable_FreeBuiltins();
    Function_Shutdown();
    Function_SetLookups({});
    Code_ErrorFlag = 0;
}
