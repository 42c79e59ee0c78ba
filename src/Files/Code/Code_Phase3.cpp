// The parser: recursive descent from resolved tokens to the parse tree. Every routine takes the
// token index where it starts and returns the index where it stopped, and stops at once after a
// reported error.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"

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

class Parser {
public:
    Parser(const CompileUnit &code, const CodeTokenList &tokens, CodeArena &arena)
        : m_code(code), m_tokens(tokens), m_arena(arena) {}

    const CodeToken &Tok(int32_t i) const {
        // A list without tokens (code without text) reads as the end of text.
        static const CodeToken kEnd{Token_End, 0, ScriptValue{}, 0};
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
    int32_t StatementList(int32_t i, CodeNode *node); // up to and over the closing '}'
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
    const CodeTokenList &m_tokens;
    CodeArena &m_arena; // the root takes it when parsing ends, with what failed parsing left
    int32_t m_depth = 0;
};

int32_t Parser::Program(int32_t i, CodeNode *root) {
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
    while (!Failed() && Tok(i).kind != Token_End)
        i = Statement(i, CodeNode_AddChild(m_arena, root, Tok(i).position));
    return i;
}

int32_t Parser::Statement(int32_t i, CodeNode *node) {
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

int32_t Parser::StatementList(int32_t i, CodeNode *node) {
    while (!Failed() && Tok(i).kind != Token_EndBlock) {
        if (Tok(i).kind == Token_End) {
            Error(i, kCloseBraceExpected);
            return i;
        }
        i = Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
    }
    return Failed() ? i : i + 1;
}

int32_t Parser::Block(int32_t i, CodeNode *node) {
    Start(node, Node_List, i);
    return StatementList(i + 1, node);
}

int32_t Parser::If(int32_t i, CodeNode *node) {
    Start(node, Node_If, i);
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
int32_t Parser::HeadAndBody(int32_t i, CodeNode *node, int32_t kind, int32_t optionalKeyword) {
    Start(node, kind, i);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed())
        return i;
    if (Tok(i).kind == optionalKeyword)
        ++i;
    return Statement(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
}

int32_t Parser::While(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_While, Token_Do);
}

int32_t Parser::DoUntil(int32_t i, CodeNode *node) {
    Start(node, Node_DoUntil, i);
    i = Statement(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed() || !Expect(i, Token_Until, kUntilExpected))
        return i;
    return Expression(i, CodeNode_AddChild(m_arena, node, Tok(i).position));
}

// The initial statement takes the ';' after it, so for (;;) reaches the condition at ')'.
int32_t Parser::For(int32_t i, CodeNode *node) {
    Start(node, Node_For, i);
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

int32_t Parser::Repeat(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_Repeat, Token_Unknown); // no keyword between
}

int32_t Parser::With(int32_t i, CodeNode *node) {
    return HeadAndBody(i, node, Node_With, Token_Do);
}

int32_t Parser::Return(int32_t i, CodeNode *node) {
    Start(node, Node_Return, i);
    return Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
}

int32_t Parser::Switch(int32_t i, CodeNode *node) {
    Start(node, Node_Switch, i);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (Failed() || !Expect(i, Token_Begin, kOpenBraceExpected))
        return i;
    return StatementList(i, node);
}

int32_t Parser::Case(int32_t i, CodeNode *node) {
    Start(node, Node_Case, i);
    i = Expression(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
    if (!Failed())
        Expect(i, Token_Colon, kColonExpected);
    return i;
}

int32_t Parser::Default(int32_t i, CodeNode *node) {
    Start(node, Node_Default, i);
    ++i;
    Expect(i, Token_Colon, kColonExpected);
    return i;
}

int32_t Parser::Declaration(int32_t i, CodeNode *node) {
    Start(node, Tok(i).kind == Token_Var ? Node_Var : Node_GlobalVar, i);
    ++i;
    while (Tok(i).kind == Token_Variable) {
        const CodeToken &name = Tok(i);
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

int32_t Parser::Assignment(int32_t i, CodeNode *node) {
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

int32_t Parser::Expression(int32_t i, CodeNode *node) {
    Nesting nesting(*this, i);
    if (Failed())
        return i;
    return Binary(0, i, node);
}

// Operators of the given level and above, each level left-associative: the operand, then while
// an operator of such a level follows, it and its right side (operators above its level) join
// what came before. Within one call the levels met never rise, as the right side takes the
// higher ones; each operator counts one nesting level until one of a lower level ends its chain.
int32_t Parser::Binary(int level, int32_t i, CodeNode *node) {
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
int32_t Parser::Postfix(int32_t i, CodeNode *node) {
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
int32_t Parser::Primary(int32_t i, CodeNode *node) {
    const CodeToken &token = Tok(i);
    switch (token.kind) {
    case Token_Constant:
        Start(node, Node_Constant, i);
        ScriptValue_Copy(&node->value, &token.value);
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
    return Postfix(i + 1, CodeNode_AddChild(m_arena, node, Tok(i + 1).position));
}

int32_t Parser::Function(int32_t i, CodeNode *node) {
    if (Tok(i).kind != Token_Function) {
        Error(i, kFunctionExpected);
        return i;
    }
    Start(node, Node_Call, i);
    node->id = Tok(i).id;
    ++i;
    if (!Expect(i, Token_OpenParen, kOpenParenExpected))
        return i;
    i = ExpressionList(i, node, Token_CloseParen, kCloseParenExpected, kCommaOrParenExpected);
    if (Failed())
        return i;
    // Scripts and builtins of any count (negative) take up to 16 arguments.
    int32_t expected = Function_GetArgCount(node->id);
    if (node->childCount > kMaxArguments || (expected >= 0 && node->childCount != expected)) {
        Error(i, kWrongArgumentCount);
        return i;
    }
    return i + 1;
}

// Arguments or indices: expressions, each followed by ',' or the closing token, appended to the
// node's children. Stops at the closing token without taking it.
int32_t Parser::ExpressionList(int32_t i, CodeNode *node, int32_t close, const char *endMessage,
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

int32_t Parser::Variable(int32_t i, CodeNode *node) {
    if (Tok(i).kind != Token_Variable) {
        Error(i, kVariableExpected);
        return i;
    }
    Start(node, Node_Variable, i);
    node->id = Tok(i).id;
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

bool Code_Phase3_ParseProgram(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root) {
    Code_ErrorFlag = 0;
    CodeArena *arena = CodeNode_NewArena();
    Parser(code, tokens, *arena).Program(0, root);
    root->arena = arena;
    return Code_ErrorFlag == 0;
}

bool Code_Phase3_ParseExpression(const CompileUnit &code, const CodeTokenList &tokens, CodeNode *root) {
    Code_ErrorFlag = 0;
    CodeArena *arena = CodeNode_NewArena();
    Parser parser(code, tokens, *arena);
    CodeNode_Init(root, parser.Tok(0).position);
    if (parser.Tok(0).kind == Token_End) {
        root->kind = Node_Constant; // an empty expression is the real 0
    } else {
        parser.Expression(0, root);
    }
    root->arena = arena;
    return Code_ErrorFlag == 0;
}
