// The compile driver over the real front end and code generator, and compiled code running on
// the interpreter: the corpus programs against their expected output.
#include "Code_CompileTestSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Unwind.h"
#include "Files/Code/VM_Verify.h"
#include "Files/Support/DS_Builtins.h"
#include "Files/Variable/Variable_Instances.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(TEST_SOURCE_DIR "/corpus"))
        if (entry.path().extension() == ".vtl")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A corpus program's .expect file: the lines it prints, or "# skip: why" when it needs what is
// not here; a script body gives "# arguments: 1, \"two\"" and "# result: 3".
struct Expectation {
    std::string skip;
    std::string before;    // code run first, on the same road, to set variables up
    std::string treeError; // a difference of the roads: the tree interpreter stops with this
    std::vector<std::string> arguments;
    std::string result;
    std::string output;
};

Expectation ReadExpectation(const std::string &name) {
    Expectation expect;
    std::istringstream lines(ReadFile(TEST_SOURCE_DIR "/corpus/" + name + ".expect"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("# skip: ", 0) == 0) {
            expect.skip = line.substr(8);
        } else if (line.rfind("# tree error: ", 0) == 0) {
            expect.treeError = line.substr(14);
        } else if (line.rfind("# before: ", 0) == 0) {
            expect.before = line.substr(10);
        } else if (line.rfind("# result: ", 0) == 0) {
            expect.result = line.substr(10);
        } else if (line.rfind("# arguments: ", 0) == 0) {
            std::istringstream list(line.substr(13));
            std::string argument;
            while (std::getline(list >> std::ws, argument, ','))
                expect.arguments.push_back(argument);
        } else {
            expect.output += line + "\n";
        }
    }
    return expect;
}

void SetArgument(ScriptValue &slot, const std::string &text) {
    ScriptValue_Free(&slot);
    if (!text.empty() && text.front() == '"') {
        ScriptValue value{};
        value.kind = kKindString;
        std::string inner = text.substr(1, text.size() - 2);
        value.string = const_cast<char *>(inner.c_str());
        ScriptValue_Copy(&slot, &value);
    } else {
        slot.real = CLocale_StrToD(text.c_str());
    }
}

// Builtins of areas not linked into these tests, so that every corpus program compiles; they
// do nothing and the programs that call them are not run.
void AddMissingBuiltins() {
    int id = -1;
    if (!Function_FindId("ds_list_create", &id))
        DS_RegisterBuiltins();
    // The runner's instance_number, over the test room.
    if (!Function_FindId("instance_number", &id))
        Function_Add(
            "instance_number",
            [](ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
                int count = 0;
                for (CInstance *instance : CodeCompileTest::Room())
                    count +=
                        args[0].real == -3 || Variable_Instances().ObjectIndex(instance) == int(args[0].real);
                result.real = count;
            },
            1);
}

using Code_Compile = CodeCompileTest;

TEST_F(Code_Compile, AssignmentOfAFoldedSumRunsToThree) {
    std::unique_ptr<CCode> code = Compile("a = 1 + 2");
    ASSERT_TRUE(code);
    ASSERT_NE(code->Code(), nullptr);
    EXPECT_EQ(code->Code()->Size(), 12u); // push.e 3, pop.v.i and its variable word
    ScriptValue result = Run(*code);
    ScriptValue_Free(&result);
    EXPECT_EQ(SelfReal("a"), 3);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Code_Compile, ExpressionsBecomeConstantsOrLeaveOneValue) {
    std::unique_ptr<CCode> constant = Compile("3 + 4", true);
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->Kind(), kCodeKindConstant);
    EXPECT_EQ(constant->Constant().real, 7);
    EXPECT_EQ(constant->Code(), nullptr);

    std::unique_ptr<CCode> sum = Compile("b * 2 + string_length(\"abc\")", true);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Kind(), kCodeKindExpression);
    std::unique_ptr<CCode> set = Compile("b = 5");
    ASSERT_TRUE(set);
    ScriptValue ignored = Run(*set);
    ScriptValue_Free(&ignored);
    ScriptValue result = Run(*sum);
    EXPECT_EQ(ValueText(result), "13");
    ScriptValue_Free(&result);
}

TEST_F(Code_Compile, StopsAtTheFirstFailingPhaseWithItsMessage) {
    const std::pair<const char *, const char *> cases[] = {
        {"a = 1 @", "Unexpected symbol."},                  // tokenizer
        {"a = ;", "Unexpected symbol in expression."},      // parser
        {"a = 1 + \"x\"", "Wrong type of arguments to +."}, // tree checks, folding
    };
    for (const auto &[text, message] : cases) {
        CCode code(text, false);
        EXPECT_FALSE(code.Compile("broken")) << text;
        ASSERT_NE(Code_ErrorText, nullptr);
        EXPECT_NE(std::string(Code_ErrorText).find(message), std::string::npos) << Code_ErrorText;
        EXPECT_EQ(code.Code(), nullptr) << text;
        EXPECT_FALSE(code.IsCompiled()) << text;
    }
}

// The value stack is empty at the end when the run's result is left as it was.
TEST_F(Code_Compile, LoopsLeaveTheValueStackBalanced) {
    const std::pair<const char *, double> cases[] = {
        {"n = 0; repeat (0) n += 1; repeat (-2) n += 1", 0},
        {"n = 0; repeat (3) n += 1", 3},
        {"n = 0; repeat (5) { n += 1; if n == 2 break }", 2},
        {"n = 0; repeat (4) { if n >= 2 { n += 10; continue } n += 1 }", 22},
        // continue from inside switches must not leave their values where the count lies
        {"n = 0; repeat (3) { switch (1) { case 1: switch (\"s\") { default: n += 1; continue } } n += 100 }",
         3},
        {"n = 0; for (i = 0; i < 4; i += 1) switch (i) { case 1: continue; default: n += 1 }", 3},
        {"n = 0; do { n += 1; switch n { case 2: continue } } until n >= 3", 3},
    };
    for (const auto &[text, expected] : cases) {
        std::unique_ptr<CCode> code = Compile(text);
        ASSERT_TRUE(code) << text;
        ScriptValue result{};
        result.real = -12345;
        VM_Execute("balance", self, other, code->Code(), &result, code->Debug(), code->DebugSource());
        EXPECT_EQ(result.real, -12345) << text << ": the stack kept an entry";
        EXPECT_EQ(SelfReal("n"), expected) << text;
        ScriptValue_Free(&result);
    }
    EXPECT_TRUE(Errors().empty());
}

// A return or exit inside switch or repeat leaves their entries below the result: they are freed.
TEST_F(Code_Compile, ReturnAndExitInsideSwitchAndRepeatFreeTheirEntries) {
    const char *const texts[] = {
        "s = \"a\"; switch (s + \"b\") { case \"ab\": return 1 }",
        "s = \"a\"; repeat (2) switch (s + \"b\") { default: exit }",
    };
    for (const char *text : texts) {
        std::unique_ptr<CCode> code = Compile(text);
        ASSERT_TRUE(code) << text;
        // The second run finds `s` stored already: only what the run leaks can change the count.
        uint32_t blocks = 0;
        for (int run = 0; run < 2; ++run) {
            blocks = MemoryManager::BlocksInUse();
            ScriptValue result{};
            VM_Execute("leave", self, other, code->Code(), &result, code->Debug(), code->DebugSource());
            ScriptValue_Free(&result);
        }
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << text;
    }
    EXPECT_TRUE(Errors().empty());
}

// Every operator over every operand type the generator can meet: the result must be the one the
// same operator gives on plain variables holding the same values (a refusal at compile time or
// at run time counts as one). A generator expecting another type than the handler leaves reads
// the result's bytes as the wrong type.
TEST_F(Code_Compile, EveryOperatorAgreesWithItsOperandTypes) {
    struct Operand {
        const char *name;
        const char *left, *right;       // typed forms of 6 and 1 (true and true, "ab" and "cd")
        const char *leftRef, *rightRef; // the same values in variables
    };
    const Operand operands[] = {
        {"int", "(six | 0)", "(one | 0)", "six", "one"},
        {"int64", "((six | 0) * 3000000000 - 17999999994)", "((one | 0) * 3000000000 - 2999999999)", "six",
         "one"},
        {"double", "((six | 0) * 1.5 - 3)", "((one | 0) * 1.5 - 0.5)", "six", "one"},
        {"bool", "(six > 0)", "(one > 0)", "one", "one"},
        {"variable", "six", "one", "six", "one"},
        {"string", "\"ab\"", "\"cd\"", "sab", "scd"},
    };
    const char *operators[] = {"+",  "-",  "*",  "/",  "div", "mod", "&",  "|",  "^",  "&&",
                               "||", "^^", "<<", ">>", "<",   "<=",  "==", "!=", ">=", ">"};
    std::unique_ptr<CCode> setup = Compile("six = 6; one = 1; sab = \"ab\"; scd = \"cd\"");
    ASSERT_TRUE(setup);
    ScriptValue ignored = Run(*setup);
    ScriptValue_Free(&ignored);

    // The value of x after the statement, or "error" when the compiler or the run refused it.
    auto outcome = [&](const std::string &text) -> std::string {
        CCode code(text.c_str(), false);
        if (!code.Compile("mix"))
            return "error";
        size_t errors = Errors().size();
        ScriptValue result = Run(code);
        ScriptValue_Free(&result);
        return Errors().size() != errors ? "error" : SelfText("x");
    };
    for (const char *op : operators)
        for (const Operand &left : operands)
            for (const Operand &right : operands) {
                std::string typed =
                    std::string("x = 0; x = (") + left.left + " " + op + " " + right.right + ")";
                std::string plain =
                    std::string("x = 0; x = (") + left.leftRef + " " + op + " " + right.rightRef + ")";
                std::string pair = std::string(left.name) + " " + op + " " + right.name;
                if (pair == "string " + std::string(op) + " string")
                    continue; // two constants: folded on the tree path, whose rules differ
                // Only a double or an int repeats a text, and a bool compares with no int64;
                // a variable holds a real.
                bool comparison = std::strchr("<=!>", op[0]) != nullptr && std::strcmp(op, "<<") != 0 &&
                                  std::strcmp(op, ">>") != 0;
                bool refused = pair == "int64 * string" ||
                               (comparison && (pair == "int64 " + std::string(op) + " bool" ||
                                               pair == "bool " + std::string(op) + " int64"));
                EXPECT_EQ(outcome(typed), refused ? "error" : outcome(plain)) << pair;
            }

    // The two mixes of the first reports.
    EXPECT_EQ(outcome("a = 1; x = 3000000000 * ((a > 0) / 2.5)"), "1200000000");
    EXPECT_EQ(outcome("a = 1; x = (a > 0) * \"ab\""), "ab");
}

// Folding stops short of long texts, even in code that never runs; the run then makes the
// same text the fold would have.
TEST_F(Code_Compile, LongFoldedTextsAreLeftToRunTime) {
    std::unique_ptr<CCode> dead = Compile("if (false) { x = 20000 * (20000 * \"abcd\"); }");
    ASSERT_TRUE(dead);
    EXPECT_LT(dead->Code()->Size(), 1024u);

    const std::string half(40000, 'h');
    const std::pair<std::string, std::string> cases[] = {
        {"x = 16384.6 * \"abcd\"",
         [] {
             std::string text;
             for (int i = 0; i < 16385; ++i)
                 text += "abcd";
             return text;
         }()},
        {"x = \"" + half + "\" + \"" + half + "\"", half + half},
        {"x = 3.5 * \"ab\"", "abababab"}, // short: folded, rounded to even
    };
    for (const auto &[text, expected] : cases) {
        std::unique_ptr<CCode> code = Compile(text.c_str());
        ASSERT_TRUE(code);
        ScriptValue result = Run(*code);
        ScriptValue_Free(&result);
        EXPECT_EQ(SelfText("x"), expected) << text.substr(0, 20);
    }
    EXPECT_TRUE(Errors().empty());
}

// A run stopped by a captured error (the debugger's evaluation) gives back what its value stack
// held.
TEST_F(Code_Compile, AStoppedRunGivesBackItsValueStack) {
    const char *programs[] = {
        "var a, s; a[0] = 1; s = \"abc\" + string(a[5]);",
        "var s, t; s = \"abc\"; t = \"x\" + string(-s);",
        "var a, s; a[0] = 1; s = string(a) + (\"abc\" + string(a[1, 7]));",
    };
    for (const char *text : programs) {
        std::unique_ptr<CCode> code = Compile(text);
        ASSERT_TRUE(code);
        const size_t errors = Errors().size();
        const uint32_t blocks = MemoryManager::BlocksInUse();
        ScriptValue result = Run(*code);
        ScriptValue_Free(&result);
        EXPECT_EQ(Errors().size(), errors + 1) << text;
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << text;
    }
}

TEST_F(Code_Compile, EmptyProgramHasNoBytecode) {
    std::unique_ptr<CCode> code = Compile("// nothing but a comment\n");
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->IsCompiled());
    EXPECT_EQ(code->Code(), nullptr);
    EXPECT_NE(code->Debug(), nullptr);
}

class Code_Compile_Corpus : public CodeCompileTest, public ::testing::WithParamInterface<std::string> {};

// Every program runs on both roads, the bytecode and the tree interpreter, in a room of three
// instances of object 2, with the same expectation. Where the roads differ by design the file
// says so with "# tree error: message": empty_statements, whose leading ";" the tree
// interpreter refuses as "Statement expected." (the code generator emits nothing for it).
TEST_P(Code_Compile_Corpus, CompilesAndRunsToItsExpectation) {
    std::string source = ReadFile(TEST_SOURCE_DIR "/corpus/" + GetParam() + ".vtl");
    Expectation expect = ReadExpectation(GetParam());
    for (const uint8_t useVM : {1, 0}) {
        SCOPED_TRACE(useVM != 0 ? "bytecode" : "tree interpreter");
        if (useVM == 0) {
            TearDown();
            SetUp();
        }
        Code_UseVM = useVM;
        AddMissingBuiltins();
        for (int i = 0; i < 3; ++i)
            AddInstance(2);
        std::unique_ptr<CCode> code = Compile(source.c_str(), false, GetParam().c_str());
        ASSERT_TRUE(code);
        if (useVM != 0) {
            ASSERT_NE(code->Code(), nullptr);
            // A stopped run reads its value stack by these types: every path must agree on them.
            std::vector<uint8_t> types;
            EXPECT_TRUE(VM_StackTypesAt(code->Code()->Data(), code->Code()->Size(), 0, types));
            // What our compiler writes passes the check that bytecode from a file must pass.
            std::string refused;
            EXPECT_TRUE(VM_VerifyCode(code->Code()->Data(), code->Code()->Size(), refused)) << refused;
        }
        if (!expect.skip.empty())
            GTEST_SKIP() << "compiled, not run: " << expect.skip;
        if (!expect.before.empty()) {
            std::unique_ptr<CCode> before = Compile(expect.before.c_str());
            ASSERT_TRUE(before);
            ScriptValue ignored = RunEither(*before);
            ScriptValue_Free(&ignored);
        }

        for (size_t i = 0; i < expect.arguments.size(); ++i)
            SetArgument(ArgumentSlots[i], expect.arguments[i]);
        VM_ArgumentCount = int32_t(expect.arguments.size());
        ScriptValue result = RunEither(*code);
        VM_ArgumentCount = 0;
        if (useVM == 0 && !expect.treeError.empty()) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_NE(Errors()[0].find(expect.treeError), std::string::npos) << Errors()[0];
            ScriptValue_Free(&result);
            continue;
        }
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        EXPECT_EQ(Output(), expect.output);
        if (!expect.result.empty()) {
            EXPECT_EQ(ValueText(result), expect.result);
        }
        ScriptValue_Free(&result);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Code_Compile_Corpus, ::testing::ValuesIn(CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
