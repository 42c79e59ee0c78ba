#include "Code_CompileTestSupport.h"
#include "VM_Execute_Fixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Quick.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

class VM_Quick_Test : public CodeCompileTest {
protected:
    void TearDown() override {
        VM_QuickRuns = true;
        CodeCompileTest::TearDown();
    }

    struct Outcome {
        std::string result;
        std::vector<std::string> errors;
        uint32_t branches;
    };

    // A code decodes at its first run: each way has its own copy of the program.
    Outcome RunWith(const char *program, bool quick) {
        VM_QuickRuns = quick;
        auto code = Compile(program);
        if (code == nullptr) {
            ADD_FAILURE() << "does not compile";
            return {};
        }
        Code_ErrorFlag = 0; // a run whose error stops it drops its result only when the flag was clear
        const uint32_t branches = VM_BranchCount;
        const size_t errors = Errors().size();
        ScriptValue value = Run(*code);
        Outcome outcome{ValueText(value),
                        {Errors().begin() + std::ptrdiff_t(errors), Errors().end()},
                        VM_BranchCount - branches};
        ScriptValue_Free(&value);
        return outcome;
    }
};

// Each program runs with the code's straight runs taken as one step and again instruction by
// instruction: the results, the runtime errors (and their order) and the branch count agree.
TEST_F(VM_Quick_Test, RunsGiveWhatTheInstructionsGive) {
    const char *const programs[] = {
        // Loops, their tests and steps, and `x op= expression`.
        "var i, j, s; s = 0; for (i = 0; i < 30; i += 1) for (j = 0; j < 20; j += 1) s += i * j + 1; return "
        "s;",
        "var i, s; s = 0; for (i = 0; i < 50; i += 1) s += (i * 7) mod 5; return s;",
        "var i, x; x = 1; for (i = 1; i < 20; i += 1) { x *= 1.5; x -= i / 4; } return x;",
        "var i, x; x = 100; for (i = 10; i >= 0; i -= 2) x = x - i * 0.5; return x;",
        "var i, n, s; n = 7; s = 0; for (i = 0; i <= n; i += 1) if (i != 3) s += i; return s;",
        "var i, s; s = 0; for (i = 0; i < 10000; i += 1) s += 1; return s;", // past a message pump
        "var a; a = 0.1 + 0.2; if (a == 0.3) return 1; return 2;",
        "var a, b; a = 2; b = a * 0.5 + 1.25; return b;",
        "var a, b; a = 3; b = (a > 2) + 1; return b;",
        "var a, b; a = 7; b = a div 2 + a mod 2; return b;",
        // Divisors near 0: the instructions report them.
        "var a, b; a = 5; b = 0; a = a / b; return a;",
        "var a, b; a = 5; b = 0; a = a mod b; return a;",
        "var a, b; a = 5; b = 0.00000000001; a += 1 / b; return a;",
        // Constant divisors: whole, negative, fractional, near 0; dividends negative, fractional,
        // past 2^53.
        "var i, s; s = 0; for (i = -7; i < 30; i += 1) s = s * 0.5 + i mod 7 + i mod -3 + i mod 2.5 + i / 4;"
        " return s;",
        "var a, b; a = -14; b = a mod 7; return string(b) + \" \" + string(1 / b);",
        "var a, b; a = 7.75; b = a mod 2 + a mod 0.5; return b;",
        "var a, b; a = 20000000000000000; b = a mod 7 + (a + 1) mod 3; return b;",
        "var a; a = 5; a = a / 0.00000000001; return a;",
        "var a; a = 5; a = a mod 0.00000000001; return a;",
        // Locals that are not reals, or not set.
        "var a, b; b = a + 1; return b;",
        "var a, b; a = 1; b += a; return b;",
        "var i, t; for (i = 0; i < 4; i += 1) t += i; return t;",
        "var s, t; s = \"x\"; t = s + \"y\"; s = t; return s;",
        "var a, b; a = \"4\"; b = 1; b += a; return b;",
        "var a, b; a[0] = 1; b = 2; b = a + 1; return b;",
        // Array elements: written, grown, read, shared, out of range, negative, not reals.
        "var a, i, j, s; for (i = 0; i < 10; i += 1) for (j = 0; j < 5; j += 1) a[i, j] = i * j;"
        " s = 0; for (i = 0; i < 10; i += 1) for (j = 0; j < 5; j += 1) s += a[i, j]; return s;",
        "var a, i; for (i = 0; i < 100; i += 1) a[i] = i; return a[99] + array_length_1d(a);",
        "var a, b, i; a[0] = 1; b = a; i = 0; b[i] = i + 2; return a[0] * 10 + b[0];",
        "var a, i, s; a[0] = 1; i = 5; s = a[i]; return s;",
        "var a, i; a[0] = 1; i = -1; a[i] = 2; return a[0];",
        "var a, i, s; a[0] = \"t\"; a[1] = 2; i = 0; s = a[i]; return s;",
        "var a, i, s; a[0] = \"t\"; i = 0; a[i] = 3; s = a[i] + 1; return s;",
        "var a, i; i = 70000; a[i, 1] = 5; return 0;",
        "var a, i, s; a[2, 3] = 4; i = 2; s = a[i, 3] + a[i, 2]; return s;",
        "var a, i, s; i = 0; s = a[i]; return s;",
        // Loops run as units: a divisor, an index or an element that fails partway, a local that
        // turns into a string or is set only inside, more locals than a unit takes.
        "var i, s; s = 0; for (i = 0; i < 10; i += 1) s += 10 / (i - 5); return s;",
        "var i, s; s = 0; for (i = 0; i < 10; i += 1) s += i mod (i - 4); return s;",
        "var a, i; for (i = 3; i >= -2; i -= 1) a[i] = i * 2; return a[0] + a[3];",
        "var a, i, s; a[6] = \"t\"; s = 0; for (i = 0; i < 10; i += 1) s += a[i]; return s;",
        "var a, i, s; for (i = 0; i < 5; i += 1) a[i] = i; s = 0; for (i = 0; i < 8; i += 1) s += a[i]; "
        "return s;",
        "var i, s; s = 0; for (i = 0; i < 10; i += 1) { s += i; if (i == 5) s = \"x\"; } return s;",
        "var i, j, t; for (i = 0; i < 6; i += 1) for (j = 0; j < 3; j += 1) t = i * j + t * 0.5; return t;",
        "var a, b, c, d, e, f, g, h, i, s; a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8; s = 0;"
        " for (i = 0; i < 20; i += 1) s += a * b + c * d + e * f + g * h + i; return s;",
        "var i, j, s; s = 0; for (i = 0; i < 3; i += 1) for (j = 0; j < 3000; j += 1) s += j - i; return s;",
        // Each comparison of a loop's test.
        "var i, s; s = 0; for (i = 0; i <= 20; i += 2) s += i; for (i = 30; i > 1; i *= 0.5) s += i;"
        " for (i = 9; i >= 0.5; i -= 1.5) s += i; for (i = 0; i != 10; i += 1) s += 1; return s;",
        "var i, s; s = 0; for (i = 0; i < 1; i += 0.1) s += 1; for (i = 1; i == 1; i += 1) s += 1; return s;",
        // A run followed by a b to another: a loop's step back to its test, an if's way past its
        // else, 4096 of them and more.
        "var i, n, s; n = 9000; s = 0; for (i = 0; i < n; i += 1) s += i; return s;",
        "var i, n, s; n = 30; s = 0; for (i = 0; i < n; i += 1) { if (i < 10) s += i; else s -= 1; } return "
        "s;",
        "var i, n, s; n = 5000; s = 0; i = 0; while (i < n) { if (i > 2500) s += 2; else s += 1; i += 1; }"
        " return s;",
        "var i, n, s; n = 20; s = 0; for (i = 0; i <= n; i += 2) s += i; for (i = n; i > 1; i *= 0.5) s += i;"
        " for (i = n; i >= 0.5; i -= 1.5) s += i; for (i = 0; i != n; i += 1) s += 1; return s;",
        "var i, n, s; n = \"9\"; s = 0; for (i = 0; i < n; i += 1) s += i; return s;",
        // Indices made of locals: fractions, negatives, a product past 32 bits, not reals.
        "var a, i, j, s; i = 1.7; j = 2.9; a[i, j] = 3; s = a[i, j] + a[1, 2]; return s;",
        "var a, i, j; i = -1; j = 2; a[i, j] = 1; return 0;",
        "var a, i, j, s; a[0, 0] = 1; i = 0; j = -3; s = a[i, j]; return s;",
        "var a, i, j; i = 70000; j = 1; a[i, j] = 5; return 0;",
        "var a, i, s; a[0] = 5; i = \"0\"; s = a[i]; return s;",
        "var a, i, j, s; a[0, 0] = 5; i = 0; j = \"0\"; s = a[i, j]; return s;",
    };
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const Outcome quick = RunWith(program, true);
        const Outcome apart = RunWith(program, false);
        EXPECT_EQ(quick.result, apart.result);
        EXPECT_EQ(quick.errors, apart.errors);
        EXPECT_EQ(quick.branches, apart.branches);
    }
}

// The locals a run names are found once per call: one set by an instruction after a run first
// missed it is found then, and each run of the code has its own locals.
TEST_F(VM_Quick_Test, LocalsAreFoundAgainForEachCall) {
    auto code = Compile("var i, t; for (i = 0; i < 4; i += 1) t += i; t *= 2; return t;");
    ASSERT_NE(code, nullptr);
    for (int run = 0; run < 3; ++run) {
        ScriptValue value = Run(*code);
        EXPECT_EQ(ValueText(value), "12");
        ScriptValue_Free(&value);
    }
    EXPECT_TRUE(Errors().empty());
}

} // namespace

// A word changed after the code ran (as the debugger writes its break words) is run as written.
TEST_F(VMExecuteTest, PatchedCodeIsDecodedAgain) {
    const int x = Id("x");
    Asm code;
    code.PushReal(2).PopV(VMTarget_Local, x);
    const uint32_t constant = code.buffer.Size() + 8; // the push.e after the push.v
    code.PushV(VMTarget_Local, x).PushE(3).Op(VMOp_Add, VMType_Int, VMType_Variable).PopV(VMTarget_Local, x);
    code.PushV(VMTarget_Local, x).Ret();
    ScriptValue value = Run(code);
    EXPECT_EQ(value.real, 5.0);
    code.buffer.PatchWord(constant, VMInstruction::Make(VMOp_Push, VMType_ShortConst, 0, 10).word);
    value = Run(code);
    EXPECT_EQ(value.real, 12.0);
}
