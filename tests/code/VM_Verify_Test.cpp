/*
 * Checks that VM_VerifyCode accepts bytecode the interpreter can run and refuses the rest,
 * matching each refusal by a piece of its error text. Instructions are built as 32-bit words
 * through VMInstruction, copied byte for byte into a buffer, and handed to the verifier with the
 * buffer's byte length. Each table case pairs code with an expected message, and a null message
 * means the code must pass. Calls need a known builtin, so FloorId registers "floor" when it is
 * absent, and its id is written as the word after a call.
 */
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Verify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Code = std::vector<uint32_t>;

// Types and operand default to zero, so Op(opcode) alone gives the form with no type bits and no
// immediate. pushOne below puts 1 in the operand of a short-constant push.
constexpr uint32_t Op(uint8_t opcode, uint8_t type1 = 0, uint8_t type2 = 0, uint16_t operand = 0) {
    return VMInstruction::Make(opcode, type1, type2, operand).word;
}
// The offset is signed and, as the cases show, counted in words from the branch itself.
// Branch(VMOp_B, 0) at the first word jumps to itself, and Branch(VMOp_B, -3) at the third word
// lands one word before the start.
constexpr uint32_t Branch(uint8_t opcode, int32_t offset) {
    return VMInstruction::Branch(opcode, offset).word;
}

// Looks the builtin up first and adds it only when absent, so repeated calls reuse one id. The
// added body does nothing, because the verifier needs only the id and the declared count of one
// argument.
int FloorId() {
    int id = -1;
    if (!Function_FindId("floor", &id)) {
        Function_Add(
            "floor", [](ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}, 1);
        Function_FindId("floor", &id);
    }
    return id;
}

bool Verify(const std::vector<uint8_t> &bytes, std::string &error) {
    return VM_VerifyCode(bytes.data(), uint32_t(bytes.size()), error);
}

// Words are copied in host byte order. The empty case skips memcpy because data() of an empty
// vector may be null, and it yields a zero-length buffer.
std::vector<uint8_t> Bytes(const Code &words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Only the shared prefix is checked, not which rule each byte string breaks.
TEST(VM_VerifyCode, RefusesBytesFoundByFuzzing) {
    const std::vector<std::vector<uint8_t>> cases = {
        {0x00, 0x00, 0x02, 0xc0, 0x41, 0x41, 0x41, 0x41, 0x00, 0x00, 0x06, 0x9f}, // push.i, popz.s
        {0xc0, 0x00, 0x0f, 0xc0, 0x02, 0x00, 0x0f, 0xc0}, // two ints left, the top read as the result
    };
    for (const auto &bytes : cases) {
        std::string error;
        EXPECT_FALSE(Verify(bytes, error));
        EXPECT_NE(error.find("invalid bytecode at "), std::string::npos) << error;
    }
}

// A with's environment is open from its pushenv to the popenv that ends it: code that enters a
// with again before leaving it (which would open environments without end) is refused, as is a
// popenv with none open or an entry of the body taken from under the environment.
TEST(VM_VerifyCode, EveryWithIsLeftBeforeItIsEnteredAgain) {
    const uint32_t pushOne = Op(VMOp_Push, VMType_ShortConst, 0, 1);
    const uint32_t dropInt = Op(VMOp_Popz, VMType_Int);
    struct Case {
        const char *what;
        Code code;
        const char *message; // null: accepted
    };
    // In the first case, the pushenv at word 1 with offset 3 points at the popenv at word 4, and
    // the popenv's offset -2 points back at the body at word 2. In the third case, the popenv at
    // word 2 points back to word 0, ahead of the pushenv, so word 0 is reached along two paths
    // with different stack types.
    const Case cases[] = {
        {"with (1) { 1; }",
         {pushOne, Branch(VMOp_PushEnv, 3), pushOne, dropInt, Branch(VMOp_PopEnv, -2)},
         nullptr},
        {"with left by break",
         {pushOne, Branch(VMOp_PushEnv, 2), Branch(VMOp_B, 3), Branch(VMOp_PopEnv, -1), Branch(VMOp_B, 2),
          VM_WithBreakOutWord},
         nullptr},
        {"popenv branching back before its pushenv",
         {pushOne, Branch(VMOp_PushEnv, 1), Branch(VMOp_PopEnv, -2)},
         "reached with other stack types"},
        {"a branch back over the pushenv",
         {pushOne, Branch(VMOp_PushEnv, 2), Branch(VMOp_B, -2), Branch(VMOp_PopEnv, -1)},
         "reached with other stack types"},
        {"popenv with no with", {Branch(VMOp_PopEnv, 0)}, "popenv without an open with"},
        {"the body takes an entry from under the with",
         {pushOne, pushOne, Branch(VMOp_PushEnv, 2), dropInt, Branch(VMOp_PopEnv, -1), dropInt},
         "not of the instruction's type"},
        {"with left open at the end", {pushOne, Branch(VMOp_PushEnv, 1)}, "entries left on the stack"},
    };
    // A null message demands acceptance and prints the verifier's error on refusal. Otherwise
    // refusal is required, and the message only has to appear somewhere in the error text.
    for (const Case &c : cases) {
        std::string error;
        const bool accepted = Verify(Bytes(c.code), error);
        if (c.message == nullptr) {
            EXPECT_TRUE(accepted) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(accepted) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(VM_VerifyCode, RefusesWhatTheInterpreterCannotRun) {
    // The builtin's id goes in the word after each call instruction, and the call's operand holds
    // the number of arguments.
    const uint32_t floorId = uint32_t(FloorId());
    const uint32_t pushOne = Op(VMOp_Push, VMType_ShortConst, 0, 1);
    const uint32_t toValue = Op(VMOp_Conv, VMType_Int, VMType_Variable);
    const uint32_t callOne = Op(VMOp_Call, VMType_Int, 0, 1);
    struct Case {
        const char *what;
        Code code;
        const char *message; // null: accepted
    };
    // Positions in the messages are byte offsets. "at 4" in the int-argument case is the call,
    // which is the second word. "at 8" for the branch before the start is the third word.
    const Case cases[] = {
        {"call floor(1)", {pushOne, toValue, callOne, floorId, Op(VMOp_Popz, VMType_Variable)}, nullptr},
        {"a result value left at the end", {pushOne, toValue}, nullptr},
        {"loop back to the start", {Branch(VMOp_B, 0)}, nullptr},
        {"floor with no arguments",
         {Op(VMOp_Call, VMType_Int, 0, 0), floorId, Op(VMOp_Popz, VMType_Variable)},
         "at 0: call of a builtin with a number of arguments"},
        {"an int as an argument",
         {pushOne, callOne, floorId, Op(VMOp_Popz, VMType_Variable)},
         "at 4: call with an argument that is not a value"},
        {"unknown builtin",
         {Op(VMOp_Call, VMType_Int), 0x7FFF, Op(VMOp_Popz, VMType_Variable)},
         "call of an unknown function"},
        {"unknown opcode", {0x01000000}, "at 0: unknown opcode"},
        {"branch past the end", {Branch(VMOp_B, 2)}, "at 0: branch out of the code"},
        {"branch before the start",
         {pushOne, Op(VMOp_Popz, VMType_Int), Branch(VMOp_B, -3)},
         "at 8: branch out of the code"},
        {"immediate cut off", {Op(VMOp_Push, VMType_Int)}, "at 0: the instruction's operand runs past"},
        {"immediate type that has none", {Op(VMOp_Push, 9)}, "invalid push type"},
        {"operator type without an entry",
         {pushOne, pushOne, Op(VMOp_Add, 7, VMType_Int)},
         "invalid operand"},
        {"paths disagree",
         {pushOne, Op(VMOp_Conv, VMType_Int, VMType_Bool), Branch(VMOp_Bt, 2), pushOne},
         "reached with other stack types"},
        {"pop of a missing value",
         {Op(VMOp_Pop, VMType_Variable, VMType_Variable), 0xA0000000 | 1},
         "does not hold the pop's"},
        {"pop form that does not exist",
         {pushOne, Op(VMOp_Pop, VMType_ShortConst, VMType_Int), 0xA0000001},
         "invalid pop types"},
        {"dup of a block holding a value", {pushOne, toValue, Op(VMOp_Dup, VMType_Int)}, "dup of a block"},
        {"unknown break", {Op(VMOp_Break, 0xF, 0xF, 7)}, "unknown break"},
        {"condition that is a text", {Op(VMOp_Push, VMType_String), 0, Branch(VMOp_Bt, 1)}, "not a number"},
        {"empty code", {}, nullptr},
    };
    for (const Case &c : cases) {
        std::string error;
        const bool accepted = Verify(Bytes(c.code), error);
        if (c.message == nullptr) {
            EXPECT_TRUE(accepted) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(accepted) << c.what;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
    std::string error;
    // Five bytes are refused because the length is not a multiple of the four-byte word.
    EXPECT_FALSE(Verify({0x00, 0x00, 0x0f, 0xc0, 0x00}, error));
    EXPECT_NE(error.find("not a whole number of words"), std::string::npos) << error;
}

} // namespace
