// The parser: recursive descent from resolved tokens to the parse tree. Every routine takes the
// token index where it starts and returns the index where it stopped, and stops at once after a
// reported error.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"
#include "Platform/MemoryFaultIn.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <new>
#include <type_traits>

namespace {

constexpr int32_t kMaxArguments = 16;
constexpr int32_t kMaxIndices = 2;
constexpr int32_t kFirstUserVariable = 100000;

constexpr const char kUnexpectedEnd[] = "Unexpected end of code reached.";
constexpr const char kProgramEndsEarly[] = "Program ends before end of the code.";
constexpr const char kCloseBraceExpected[] = "Symbol  } expected.";
constexpr const char kOpenBraceExpected[] = "Symbol {  expected.";
constexpr const char kOpenParenExpected[] = "Symbol ( expected.";
constexpr const char kCloseParenExpected[] = "Symbol ) expected.";
constexpr const char kCommaOrParenExpected[] = "Symbol , or ) expected.";
constexpr const char kCommaOrBracketExpected[] = "Symbol , or ] expected.";
constexpr const char kCloseBracketExpected[] = "Symbol ] expected.";
constexpr const char kColonExpected[] = "Symbol : expected.";
constexpr const char kUntilExpected[] = "Keyword until expected.";
constexpr const char kFunctionExpected[] = "Function name expected.";
constexpr const char kVariableExpected[] = "Variable name expected.";
constexpr const char kAssignmentExpected[] = "Assignment operator expected.";
constexpr const char kBuiltinRedeclared[] = "Cannot redeclare a builtin variable.";
constexpr const char kUnexpectedSymbol[] = "Unexpected symbol in expression.";
constexpr const char kTooManyIndices[] = "Only 1- and 2-dimensional arrays are supported.";
constexpr const char kWrongArgumentCount[] = "Wrong number of arguments to function or script.";
constexpr const char kNestedTooDeeply[] = "Code is nested too deeply.";

// The binary levels, lowest precedence first; each is left-associative over the next.
struct BinaryLevel {
    int32_t ops[7];
    int32_t opCount;
};
constexpr BinaryLevel kLevels[] = {
    {{Token_LogicalAnd, Token_LogicalOr, Token_LogicalXor}, 3},
    // A single '=' inside an expression compares.
    {{Token_Less, Token_LessEqual, Token_Equal, Token_NotEqual, Token_Assign, Token_Greater,
      Token_GreaterEqual},
     7},
    {{Token_BitOr, Token_BitAnd, Token_BitXor}, 3},
    {{Token_ShiftLeft, Token_ShiftRight}, 2},
    {{Token_Plus, Token_Minus}, 2},
    {{Token_Times, Token_Divide, Token_Div, Token_Mod}, 4},
};
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

// By token kind: the level of its binary operator, or -1.
constexpr int kKindLimit = 256;
struct LevelTable {
    int8_t level[kKindLimit];
};
constexpr LevelTable kLevelOf = [] {
    LevelTable table{};
    for (int8_t &level : table.level)
        level = -1;
    for (int level = 0; level < kLevelCount; ++level)
        for (int32_t k = 0; k < kLevels[level].opCount; ++k)
            table.level[kLevels[level].ops[k]] = static_cast<int8_t>(level);
    return table;
}();

int LevelOf(int32_t kind) {
    return kind >= 0 && kind < kKindLimit ? kLevelOf.level[kind] : -1;
}

bool IsAssignmentOperator(int32_t kind) {
    switch (kind) {
    case Token_Assign:
    case Token_AddAssign:
    case Token_SubtractAssign:
    case Token_MultiplyAssign:
    case Token_DivideAssign:
    case Token_OrAssign:
    case Token_AndAssign:
    case Token_XorAssign:
        return true;
    default:
        return false;
    }
}

bool IsUnaryOperator(int32_t kind) {
    return kind == Token_LogicalNot || kind == Token_Plus || kind == Token_Minus || kind == Token_BitNot;
}

// Hands the subtree over to dest, leaving source empty.
void MoveNode(CodeNode *dest, CodeNode *source) {
    *dest = *source;
    *source = CodeNode{};
}

// What the parser reads of either token list: the records, and the value of a constant.
const ScriptValue &TokenValue(const CodeTokenList &, const CodeToken &token) {
    return token.value;
}

const ScriptValue &TokenValue(const CompactTokenList &list, const CompactToken &token) {
    return list.values[token.id];
}

template <class List> class Parser {
public:
    using Token = std::remove_cv_t<std::remove_pointer_t<decltype(List::tokens)>>;

    Parser(const CompileUnit &code, const List &tokens, CodeArena &arena)
        : m_code(code), m_tokens(tokens), m_arena(arena) {}
    ~Parser() { MemoryManager::Free(m_scratch); }
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    const Token &Tok(int32_t i) const {
        // A list without tokens (code without text) reads as the end of text.
        static const Token kEnd = [] {
            Token end{};
            end.kind = Token_End;
            return end;
        }();
        if (m_tokens.count <= 0)
            return kEnd;
        return m_tokens.tokens[i < m_tokens.count ? i : m_tokens.count - 1];
    }

    bool Failed() const { return Code_ErrorFlag != 0; }

    int32_t Program(int32_t i, CodeNode *root);
    int32_t Expression(int32_t i, CodeNode *node);

private:
    // Every nested statement, expression, operand and chained operator counts one level, so
    // the tree's depth, and with it the stack of every walk over it, stays bounded.
    class Nesting {
    public:
        Nesting(Parser &parser, int32_t i) : m_parser(parser) {
            if (++m_parser.m_depth > kParseNestingLimit)
                m_parser.Error(i, kNestedTooDeeply);
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };

    void Error(int32_t i, const char *message) {
        Error_Compile(m_code.kind, m_code.source, Tok(i).position, message);
    }
    // Consumes the expected token, or reports the message at the token found.
    bool Expect(int32_t &i, int32_t kind, const char *message) {
        if (Tok(i).kind != kind) {
            Error(i, message);
            return false;
        }
        ++i;
        return true;
    }
    void Start(CodeNode *node, int32_t kind, int32_t i) {
        node->kind = kind;
        node->position = Tok(i).position;
    }

    int32_t Statement(int32_t i, CodeNode *node);
    // Statements up to the closing '}' (taken) or, for the program, the end of the text.
    int32_t StatementList(int32_t i, CodeNode *node, int32_t close);
    void Push(const CodeNode &statement);
    int32_t Block(int32_t i, CodeNode *node);
    int32_t If(int32_t i, CodeNode *node);
    int32_t HeadAndBody(int32_t i, CodeNode *node, int32_t kind, int32_t optionalKeyword);
    int32_t While(int32_t i, CodeNode *node);
    int32_t DoUntil(int32_t i, CodeNode *node);
    int32_t For(int32_t i, CodeNode *node);
    int32_t Repeat(int32_t i, CodeNode *node);
    int32_t With(int32_t i, CodeNode *node);
    int32_t Return(int32_t i, CodeNode *node);
    int32_t Switch(int32_t i, CodeNode *node);
    int32_t Case(int32_t i, CodeNode *node);
    int32_t Default(int32_t i, CodeNode *node);
    int32_t Declaration(int32_t i, CodeNode *node);
    int32_t Assignment(int32_t i, CodeNode *node);

    int32_t Binary(int level, int32_t i, CodeNode *node);
    int32_t Postfix(int32_t i, CodeNode *node);
    int32_t Primary(int32_t i, CodeNode *node);
    int32_t Function(int32_t i, CodeNode *node);
    int32_t Variable(int32_t i, CodeNode *node);
    int32_t ExpressionList(int32_t i, CodeNode *node, int32_t close, const char *endMessage,
                           const char *separatorMessage);

    const CompileUnit &m_code;
    const List &m_tokens;
    CodeArena &m_arena; // the root takes it when parsing ends, with what failed parsing left
    int32_t m_depth = 0;
    // The statements of the lists being parsed, innermost last: a list's array is made once at
    // its end, at its size, rather than grown in the arena (which keeps what it outgrows).
    CodeNode *m_scratch = nullptr; // MemoryManager block
    int32_t m_scratchCount = 0;
    int32_t m_scratchRoom = 0;
    int32_t m_scratchPrefaulted = 0; // statements whose pages were asked for
};

template <class List> int32_t Parser<List>::Program(int32_t i, CodeNode *root) {
    CodeNode_Init(root, Tok(i).position);
    if (Tok(i).kind == Token_End) {
        root->kind = Node_EmptyProgram;
        return i;
    }
    if (Tok(i).kind == Token_Begin) {
        i = Block(i, root);
        if (!Failed() && Tok(i).kind != Token_End)
            Error(i, kProgramEndsEarly);
        return i;
    }
    root->kind = Node_List;
    return StatementList(i, root, Token_End);
}

template <class List> int32_t Parser<List>::Statement(int32_t i, CodeNode *node) {
    Nesting nesting(*this, i);
    if (Failed())
        return i;
    switch (Tok(i).kind) {
    case Token_End:
        Error(i, kUnexpectedEnd);
        return i;
    case Token_Function:
        i = Function(i, node);
        break;
    case Token_Begin:
        i = Block(i, node);
        break;
    case Token_If:
        i = If(i, node);
        break;
    case Token_While:
        i = While(i, node);
        break;
    case Token_Do:
        i = DoUntil(i, node);
        break;
    case Token_For:
        i = For(i, node);
        break;
    case Token_Repeat:
        i = Repeat(i, node);
        break;
    case Token_Exit:
    case Token_Break:
    case Token_Continue:
        Start(node, Tok(i).kind, i);
        ++i;
        break;
    case Token_With:
        i = With(i, node);
        break;
    case Token_Return:
        i = Return(i, node);
        break;
    case Token_Switch:
        i = Switch(i, node);
        break;
    case Token_Case:
        i = Case(i, node);
        break;
    case Token_Default:
        i = Default(i, node);
        break;
    case Token_Var:
    case Token_GlobalVar:
        i = Declaration(i, node);
        break;
    case Token_Semicolon:
        Start(node, Node_Empty, i);
        ++i;
        break;
    default:
        i = Assignment(i, node);
        break;
    }
    // Semicolons between statements are optional, and any number may follow one.
    while (!Failed() && Tok(i).kind == Token_Semicolon)
        ++i;
    return i;
}

template <class List> void Parser<List>::Push(const CodeNode &statement) {
    if (m_scratchCount == m_scratchRoom) {
        m_scratchRoom = m_scratchRoom == 0 ? 64 : 2 * m_scratchRoom;
        m_scratch = static_cast<CodeNode *>(MemoryManager::ReallocUncleared(
            m_scratch, size_t(m_scratchRoom) * sizeof(CodeNode), __FILE__, __LINE__));
    }
    if (m_scratchCount >= m_scratchPrefaulted) [[unlikely]] {
        // A small block's few pages are left to fault as they are met.
        constexpr int32_t kWindow = int32_t(kCodePrefaultWindow / sizeof(CodeNode));
        m_scratchPrefaulted =
            m_scratchRoom < 2 * kWindow ? m_scratchRoom : std::min(m_scratchRoom, m_scratchCount + kWindow);
        if (m_scratchRoom >= 2 * kWindow)
            Memory_FaultInPages(&m_scratch[m_scratchCount],
                                size_t(m_scratchPrefaulted - m_scratchCount) * sizeof(CodeNode));
    }
    new (&m_scratch[m_scratchCount++]) CodeNode(statement);
}

// Each statement is parsed in place and then pushed, as the lists inside it push and pop their
// own. Whatever happens, the statements made join the node, which owns their values from then.
template <class List> int32_t Parser<List>::StatementList(int32_t i, CodeNode *node, int32_t close) {
    const int32_t first = m_scratchCount;
    while (!Failed() && Tok(i).kind != close) {
        if (Tok(i).kind == Token_End) {
            Error(i, kCloseBraceExpected);
            break;
        }
        CodeNode statement;
        statement.kind = Node_Empty;
        statement.position = Tok(i).position;
        i = Statement(i, &statement);
        Push(statement);
    }
    CodeNode_AppendChildren(m_arena, node, m_scratch + first, m_scratchCount - first);
    m_scratchCount = first;
    return Failed() || close == Token_End ? i : i + 1;
}

template <class List> int32_t Parser<List>::Block(int32_t i, CodeNode *node) {
    Start(node, Node_List, i);
    return StatementList(i + 1, node, Token_EndBlock);
}

template <class List> int32_t Parser<List>::If(int32_t i, CodeNode *node) {
    Start(node, Node_If, i);
    CodeNode_ReserveChildren(m_arena, node, 3); // an else costs no second array
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed())
        return i;
    if (Tok(i).kind == Token_Then)
        ++i;
    i = Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
    if (!Failed() && Tok(i).kind == Token_Else)
        i = Statement(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    return i;
}

// while, with and repeat: the head expression, an optional keyword, then the body.
template <class List>
int32_t Parser<List>::HeadAndBody(int32_t i, CodeNode *node, int32_t kind, int32_t optionalKeyword) {
    Start(node, kind, i);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed())
        return i;
    if (Tok(i).kind == optionalKeyword)
        ++i;
    return Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
}

template <class List> int32_t Parser<List>::While(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_While, Token_Do);
}

template <class List> int32_t Parser<List>::DoUntil(int32_t i, CodeNode *node) {
    Start(node, Node_DoUntil, i);
    i = Statement(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed() || !Expect(i, Token_Until, kUntilExpected))
        return i;
    return Expression(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
}

// The initial statement takes the ';' after it, so for (;;) reaches the condition at ')'.
template <class List> int32_t Parser<List>::For(int32_t i, CodeNode *node) {
    Start(node, Node_For, i);
    CodeNode_ReserveChildren(m_arena, node, 4);
    ++i;
    if (!Expect(i, Token_OpenParen, kOpenParenExpected))
        return i;
    i = Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
    if (Failed())
        return i;
    if (Tok(i).kind == Token_Semicolon)
        ++i;
    i = Expression(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
    if (Failed())
        return i;
    if (Tok(i).kind == Token_Semicolon)
        ++i;
    i = Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
    if (Failed() || !Expect(i, Token_CloseParen, kCloseParenExpected))
        return i;
    return Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
}

template <class List> int32_t Parser<List>::Repeat(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_Repeat, Token_Unknown); // no keyword between
}

template <class List> int32_t Parser<List>::With(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_With, Token_Do);
}

template <class List> int32_t Parser<List>::Return(int32_t i, CodeNode *node) {
    Start(node, Node_Return, i);
    CodeNode_ReserveChildren(m_arena, node, 1);
    return Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
}

template <class List> int32_t Parser<List>::Switch(int32_t i, CodeNode *node) {
    Start(node, Node_Switch, i);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed() || !Expect(i, Token_Begin, kOpenBraceExpected))
        return i;
    return StatementList(i, node, Token_EndBlock);
}

template <class List> int32_t Parser<List>::Case(int32_t i, CodeNode *node) {
    Start(node, Node_Case, i);
    CodeNode_ReserveChildren(m_arena, node, 1);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (!Failed())
        Expect(i, Token_Colon, kColonExpected);
    return i;
}

template <class List> int32_t Parser<List>::Default(int32_t i, CodeNode *node) {
    Start(node, Node_Default, i);
    ++i;
    Expect(i, Token_Colon, kColonExpected);
    return i;
}

template <class List> int32_t Parser<List>::Declaration(int32_t i, CodeNode *node) {
    Start(node, Tok(i).kind == Token_Var ? Node_Var : Node_GlobalVar, i);
    ++i;
    int32_t names = 0;
    for (int32_t k = i; Tok(k).kind == Token_Variable; k += Tok(k + 1).kind == Token_Comma ? 2 : 1)
        ++names;
    CodeNode_ReserveChildren(m_arena, node, names);
    while (Tok(i).kind == Token_Variable) {
        const Token &name = Tok(i);
        if (name.id < kFirstUserVariable) {
            Error(i, kBuiltinRedeclared);
            return i;
        }
        CodeNode *child = CodeNode_AddChild(m_arena, node, name.position);
        child->kind = Node_Constant;
        child->id = name.id;
        ++i;
        if (Tok(i).kind == Token_Comma)
            ++i;
    }
    return i;
}

template <class List> int32_t Parser<List>::Assignment(int32_t i, CodeNode *node) {
    Start(node, Node_Assignment, i);
    CodeNode *target = CodeNode_AddChild(m_arena, node, Tok(i).position);
    i = Postfix(i, target);
    if (Failed())
        return i;
    if (target->kind != Node_Variable) {
        Error(i, kVariableExpected);
        return i;
    }
    if (!IsAssignmentOperator(Tok(i).kind)) {
        Error(i, kAssignmentExpected);
        return i;
    }
    node->id = Tok(i).kind;
    return Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
}

template <class List> int32_t Parser<List>::Expression(int32_t i, CodeNode *node) {
    Nesting nesting(*this, i);
    if (Failed())
        return i;
    return Binary(0, i, node);
}

// Operators of the given level and above, each level left-associative: the operand, then while
// an operator of such a level follows, it and its right side (operators above its level) join
// what came before. Within one call the levels met never rise, as the right side takes the
// higher ones; each operator counts one nesting level until one of a lower level ends its chain.
template <class List> int32_t Parser<List>::Binary(int level, int32_t i, CodeNode *node) {
    i = Postfix(i, node);
    int32_t links[kLevelCount] = {};
    int32_t open = kLevelCount; // no level from here up holds links
    while (!Failed()) {
        const int32_t kind = Tok(i).kind;
        const int at = LevelOf(kind);
        if (at < level)
            break;
        for (; open > at + 1; --open) {
            m_depth -= links[open - 1];
            links[open - 1] = 0;
        }
        ++links[at];
        if (++m_depth > kParseNestingLimit) {
            Error(i, kNestedTooDeeply);
            break;
        }
        CodeNode left;
        MoveNode(&left, node);
        Start(node, Node_Binary, i);
        node->id = kind;
        MoveNode(CodeNode_AddChild(m_arena, node, left.position), &left);
        i = Binary(at + 1, i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    }
    for (int32_t count : links)
        m_depth -= count;
    return i;
}

// a.b.c is variable c whose target is variable b whose target is a.
template <class List> int32_t Parser<List>::Postfix(int32_t i, CodeNode *node) {
    Nesting nesting(*this, i);
    if (Failed())
        return i;
    i = Primary(i, node);
    int32_t links = 0;
    while (!Failed() && Tok(i).kind == Token_Dot) {
        ++links;
        if (++m_depth > kParseNestingLimit) {
            Error(i, kNestedTooDeeply);
            break;
        }
        CodeNode variable;
        CodeNode_Init(&variable, Tok(i + 1).position);
        i = Variable(i + 1, &variable);
        if (Failed()) {
            CodeNode_Free(&variable, false);
            break;
        }
        CodeNode_Free(&variable.children[0], false);
        MoveNode(&variable.children[0], node);
        MoveNode(node, &variable);
    }
    m_depth -= links;
    return i;
}

// Unary operators bind below '.': -a.b negates a.b.
template <class List> int32_t Parser<List>::Primary(int32_t i, CodeNode *node) {
    const Token &token = Tok(i);
    switch (token.kind) {
    case Token_Constant:
        Start(node, Node_Constant, i);
        ScriptValue_Copy(&node->value, &TokenValue(m_tokens, token));
        return i + 1;
    case Token_Function:
        return Function(i, node);
    case Token_Variable:
        return Variable(i, node);
    case Token_OpenParen:
        i = Expression(i + 1, node);
        if (!Failed())
            Expect(i, Token_CloseParen, kCloseParenExpected);
        return i;
    default:
        break;
    }
    if (!IsUnaryOperator(token.kind)) {
        Error(i, kUnexpectedSymbol);
        return i;
    }
    Start(node, Node_Unary, i);
    node->id = token.kind;
    CodeNode_ReserveChildren(m_arena, node, 1);
    return Postfix(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
}

template <class List> int32_t Parser<List>::Function(int32_t i, CodeNode *node) {
    if (Tok(i).kind != Token_Function) {
        Error(i, kFunctionExpected);
        return i;
    }
    Start(node, Node_Call, i);
    node->id = Tok(i).id;
    ++i;
    if (!Expect(i, Token_OpenParen, kOpenParenExpected))
        return i;
    // Scripts and builtins of any count (negative) take up to 16 arguments.
    int32_t expected = Function_GetArgCount(node->id);
    CodeNode_ReserveChildren(m_arena, node, expected);
    i = ExpressionList(i, node, Token_CloseParen, kCloseParenExpected, kCommaOrParenExpected);
    if (Failed())
        return i;
    if (node->childCount > kMaxArguments || (expected >= 0 && node->childCount != expected)) {
        Error(i, kWrongArgumentCount);
        return i;
    }
    return i + 1;
}

// Arguments or indices: expressions, each followed by ',' or the closing token, appended to the
// node's children. Stops at the closing token without taking it.
template <class List>
int32_t Parser<List>::ExpressionList(int32_t i, CodeNode *node, int32_t close, const char *endMessage,
                                     const char *separatorMessage) {
    while (Tok(i).kind != close) {
        if (Tok(i).kind == Token_End) {
            Error(i, endMessage);
            return i;
        }
        i = Expression(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
        if (Failed())
            return i;
        if (Tok(i).kind == Token_Comma) {
            ++i;
        } else if (Tok(i).kind != close) {
            // The end of the text inside the list asks for the closing symbol alone.
            Error(i, Tok(i).kind == Token_End ? endMessage : separatorMessage);
            return i;
        }
    }
    return i;
}

template <class List> int32_t Parser<List>::Variable(int32_t i, CodeNode *node) {
    if (Tok(i).kind != Token_Variable) {
        Error(i, kVariableExpected);
        return i;
    }
    Start(node, Node_Variable, i);
    node->id = Tok(i).id;
    if (Tok(i + 1).kind != Token_OpenBracket)
        CodeNode_ReserveChildren(m_arena, node, 1);
    CodeNode *target = CodeNode_AddChild(m_arena, node, Tok(i).position);
    target->kind = Node_Constant;
    target->value.real = kNodeTargetDefault;
    ++i;
    if (Tok(i).kind != Token_OpenBracket)
        return i;
    i = ExpressionList(i + 1, node, Token_CloseBracket, kCloseBracketExpected, kCommaOrBracketExpected);
    if (Failed())
        return i;
    ++i;
    if (node->childCount - 1 > kMaxIndices)
        Error(i, kTooManyIndices);
    return i;
}

} // namespace

namespace {

template <class List> bool ParseProgram(const CompileUnit &code, const List &tokens, CodeNode *root) {
    Code_ErrorFlag = 0;
    CodeArena *arena = CodeNode_NewArena();
    Parser<List>(code, tokens, *arena).Program(0, root);
    root->arena = arena;
    return Code_ErrorFlag == 0;
}

template <class List> bool ParseExpression(const CompileUnit &code, const List &tokens, CodeNode *root) {
    Code_ErrorFlag = 0;
    CodeArena *arena = CodeNode_NewArena();
    Parser<List> parser(code, tokens, *arena);
    CodeNode_Init(root, parser.Tok(0).position);
    if (parser.Tok(0).kind == Token_End) {
        root->kind = Node_Constant; // an empty expression is the real 0
    } else {
        parser.Expression(0, root);
    }
    root->arena = arena;
    return Code_ErrorFlag == 0;
}

} // namespace

bool Code_Phase3_ParseProgram(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root) {
    return ParseProgram(code, tokens, root);
}

bool Code_Phase3_ParseExpression(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root) {
    return ParseExpression(code, tokens, root);
}

bool Code_Phase3_ParseProgram(const CompileUnit &code, const CompactTokenList &tokens, CodeNode *root) {
    return ParseProgram(code, tokens, root);
}

bool Code_Phase3_ParseExpression(const CompileUnit &code, const CompactTokenList &tokens, CodeNode *root) {
    return ParseExpression(code, tokens, root);
}
