/*
 * Checks how instruction words, variable words, function ids, type sizes and opcode names are
 * packed and unpacked, and how the code write buffer grows and lays out immediates. VMInstruction
 * is built either from a raw word, whose fields its accessors read, or through Make and Branch,
 * which pack fields into a word. VMWriteBuffer is filled through its Write methods and read back
 * through Data, WordAt and VM_ReadCode, so a layout change shows up in both directions.
 */
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Stack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each row pairs a word with the fields its accessors must give. The top byte is the opcode, the
// low nibble of the next byte is type1 and its high nibble is type2. Operand is the sign-extended
// low 16 bits and Offset the sign-extended low 24 bits, so 0xC00FFFFF gives operand -1 and
// 0xB8800000 gives offset -0x800000. In these rows ImmediateSize is nonzero only where the opcode
// has bit 6 (0x40) set, and then it equals the size of type1: 8 for a double push, 4 for call.i,
// and 0 for the short constant or type 7.
TEST(VMInstruction, DecodesFieldsOfTheWord) {
    struct Case {
        uint32_t word;
        uint8_t opcode, type1, type2;
        int32_t operand, offset;
        uint32_t immediate;
    };
    const Case cases[] = {
        {0xC00F7FFF, VMOp_Push, VMType_ShortConst, 0, 32767, 0x0F7FFF, 0}, // push.e 32767
        {0xC00FFFFF, VMOp_Push, VMType_ShortConst, 0, -1, 0x0FFFFF, 0},    // push.e -1
        {0xC0000000, VMOp_Push, VMType_Double, 0, 0, 0, 8},
        {0xC0030000, VMOp_Push, VMType_Int64, 0, 0, 0x30000, 8},
        {0xC0050000, VMOp_Push, VMType_Variable, 0, 0, 0x50000, 4},
        {0x41520000, VMOp_Pop, VMType_Int, VMType_Variable, 0, 0x520000, 4},
        {0x08250000, VMOp_Add, VMType_Variable, VMType_Int, 0, 0x250000, 0},
        {0xB7FFFFFF, VMOp_B, 0xF, 0xF, -1, -1, 0},              // b to the previous word
        {0xB7000000, VMOp_B, 0, 0, 0, 0, 0},                    // b to itself
        {0xB8800000, VMOp_Bt, 0, 8, 0, -0x800000, 0},           // the farthest branch back
        {0xDA020003, VMOp_Call, VMType_Int, 0, 3, 0x020003, 4}, // call.i with 3 arguments
        {0xFFFF0000, VMOp_Break, 0xF, 0xF, 0, -0x10000, 0},     // the debugger's break word
        {0x4F010000, 0x4F, VMType_Float, 0, 0, 0x10000, 4},     // unknown opcode with bit 6
        {0x4F070000, 0x4F, 7, 0, 0, 0x70000, 0},                // ... and a type without size
        {0x02000000, 2, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Tags every failure from this row with its word in hex, so a failing row can be told
        // apart from the others in the table.
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        VMInstruction in{c.word};
        EXPECT_EQ(in.Opcode(), c.opcode);
        EXPECT_EQ(in.Type1(), c.type1);
        EXPECT_EQ(in.Type2(), c.type2);
        EXPECT_EQ(in.Operand(), c.operand);
        EXPECT_EQ(in.Offset(), c.offset);
        EXPECT_EQ(in.ImmediateSize(), c.immediate);
    }
}

// Make and Branch must put each field where the accessors above read it. In 0x4125FFFF, for
// example, the byte 0x25 holds type2 Int (2) in the high nibble and type1 Variable (5) in the low
// nibble.
TEST(VMInstruction, EncodesWhatItDecodes) {
    EXPECT_EQ(VMInstruction::Make(VMOp_Push, VMType_ShortConst, 0, 0xFFFF).word, 0xC00FFFFFu);
    EXPECT_EQ(VMInstruction::Make(VMOp_Pop, VMType_Variable, VMType_Int, 0xFFFF).word, 0x4125FFFFu);
    EXPECT_EQ(VMInstruction::Make(VMOp_Ret, VMType_Variable).word, 0x9D050000u);
    EXPECT_EQ(VMInstruction::Make(VMOp_Exit, VMType_Int).word, 0x9E020000u);
    EXPECT_EQ(VMInstruction::Branch(VMOp_PopEnv, 0, 0xF0).word, VM_WithBreakOutWord);
    EXPECT_EQ(VMInstruction::Branch(VMOp_Bf, -1).word, 0xB9FFFFFFu);
    // WithOffset replaces the offset field. The expected word shows that the largest forward
    // offset is 0x7FFFFF, the top of the signed 24-bit range.
    EXPECT_EQ(VMInstruction::Branch(VMOp_Bf, 0).WithOffset(VM_MaxBranchOffset).word, 0xB97FFFFFu);
    // The most negative offset must survive the sign extension that Offset applies.
    EXPECT_EQ(VMInstruction::Branch(VMOp_B, VM_MinBranchOffset).Offset(), VM_MinBranchOffset);

    // Branch destinations are the branch's own position plus 4 x offset.
    EXPECT_EQ(VMInstruction::Branch(VMOp_B, 0).BranchTarget(40), 40);
    // Worked: from position 40 an offset of -1 gives 40 + 4 × -1 = 36, and the next line gives 40
    // + 4 × 3 = 52.
    EXPECT_EQ(VMInstruction::Branch(VMOp_B, -1).BranchTarget(40), 36);
    EXPECT_EQ(VMInstruction::Branch(VMOp_B, 3).BranchTarget(40), 52);
    // Env pushes count as branches, while push and exit, which carry no offset, do not.
    EXPECT_TRUE(VMInstruction::Branch(VMOp_PushEnv, 2).IsBranch());
    EXPECT_FALSE(VMInstruction::Make(VMOp_Push, VMType_Int).IsBranch());
    EXPECT_FALSE(VMInstruction::Make(VMOp_Exit, VMType_Int).IsBranch());
}

TEST(VMVariableWord, NamesIdTargetAndIndex) {
    VMInstruction in = VMInstruction::Make(VMOp_Push, VMType_Variable, 0, 5); // operand 5
    // With the top three bits set, the target comes from the instruction's operand and the word
    // carries no index.
    VMVariableWord all{0xE0000000u | 123};
    EXPECT_EQ(all.Id(), 123);
    EXPECT_TRUE(all.HasTargetOperand());
    EXPECT_FALSE(all.HasIndex());
    EXPECT_EQ(all.OperandTarget(in), 100005); // instance id written as id - 100000

    // A word with those top bits clear reports an index and no operand target, and the id is
    // unchanged.
    VMVariableWord popped{123};
    EXPECT_EQ(popped.Id(), 123);
    EXPECT_FALSE(popped.HasTargetOperand());
    EXPECT_TRUE(popped.HasIndex());

    VMVariableWord self{0xA0000000u | 100042};
    // An operand of 0xFFFF, read as -1, selects VMTarget_Self and not an instance id.
    VMInstruction selfIn = VMInstruction::Make(VMOp_Push, VMType_Variable, 0, 0xFFFF);
    EXPECT_EQ(self.Id(), 100042);
    EXPECT_EQ(self.OperandTarget(selfIn), VMTarget_Self);
    // Id keeps only the low 29 bits, so 0x3FFFFFFF gives 0x1FFFFFFF.
    EXPECT_EQ(VMVariableWord{0x3FFFFFFF}.Id(), 0x1FFFFFFF);
}

// Ids below 100000 are builtins indexed by the id itself. Ids from 100000 to 499999 are scripts
// indexed by id - 100000, and ids from 500000 up are extensions indexed by id - 500000. The rows
// sit on both edges of each range.
TEST(VM_DecodeFunctionId, SplitsBuiltinsScriptsAndExtensions) {
    struct Case {
        int32_t id;
        VMFunctionKind kind;
        int32_t index;
    };
    const Case cases[] = {
        {0, VMFunctionKind::Builtin, 0},        {99999, VMFunctionKind::Builtin, 99999},
        {100000, VMFunctionKind::Script, 0},    {499999, VMFunctionKind::Script, 399999},
        {500000, VMFunctionKind::Extension, 0}, {500007, VMFunctionKind::Extension, 7},
    };
    for (const Case &c : cases) {
        VMFunctionRef ref = VM_DecodeFunctionId(c.id);
        EXPECT_EQ(ref.kind, c.kind) << c.id;
        EXPECT_EQ(ref.index, c.index) << c.id;
    }
}

// Only 0 to 31999 are accepted, and nullptr means no error. Each side outside that range gets its
// own message.
TEST(VM_CheckArrayIndex, AcceptsOnlyOneRow) {
    EXPECT_EQ(VM_CheckArrayIndex(0), nullptr);
    EXPECT_EQ(VM_CheckArrayIndex(31999), nullptr);
    EXPECT_STREQ(VM_CheckArrayIndex(-1), "Array index must be +'ve");
    EXPECT_STREQ(VM_CheckArrayIndex(32000), "Array index must be < 32000");
}

// sizes[] gives the byte size of each type code. Codes 7 to 15 have no size.
TEST(VM_TypeSize, FollowsTheLowNibble) {
    const uint32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t type = 0; type < 16; ++type) {
        EXPECT_EQ(VM_TypeSize(type), sizes[type]) << type;
        // Setting the high nibble must not change the result, because only the low nibble selects
        // the type.
        EXPECT_EQ(VM_TypeSize(type | 0xF0), sizes[type]) << type;
    }
}

// Every native type takes one 8-byte slot on the stack, even the 4-byte ones. A variable entry is
// at least a ScriptValue, rounded up to a multiple of 8, and codes 7 and up take no stack space.
TEST(VM_TypeStackSize, GivesNativeEntriesAlignedTo8) {
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 6u})
        EXPECT_EQ(VM_TypeStackSize(type), 8u) << type;
    EXPECT_GE(VM_TypeStackSize(VMType_Variable), sizeof(ScriptValue));
    EXPECT_EQ(VM_TypeStackSize(VMType_Variable) % 8, 0u);
    for (uint32_t type = 7; type < 16; ++type)
        EXPECT_EQ(VM_TypeStackSize(type), 0u) << type;
}

TEST(VM_OpcodeName, CoversTheTableAndNothingElse) {
    EXPECT_STREQ(VM_OpcodeName(0), "unknown");
    EXPECT_STREQ(VM_OpcodeName(2), "unknown");
    EXPECT_STREQ(VM_OpcodeName(3), "conv");
    EXPECT_STREQ(VM_OpcodeName(22), "sgt");
    EXPECT_STREQ(VM_OpcodeName(23), "unknown");
    EXPECT_STREQ(VM_OpcodeName(65), "pop");
    EXPECT_STREQ(VM_OpcodeName(186), "unknown");
    EXPECT_STREQ(VM_OpcodeName(188), "popenv");
    EXPECT_STREQ(VM_OpcodeName(218), "call");
    EXPECT_STREQ(VM_OpcodeName(255), "break");
    // 256 is outside the byte range and must fall back to "unknown", not read past the table.
    EXPECT_STREQ(VM_OpcodeName(256), "unknown");
    // Counts every byte value that has a name, so adding or dropping an entry in the name table
    // changes this total.
    int named = 0;
    for (uint32_t op = 0; op < 256; ++op)
        named += std::strcmp(VM_OpcodeName(op), "unknown") != 0;
    EXPECT_EQ(named, 33);

    EXPECT_STREQ(VM_TypeSuffix(0), ".d");
    EXPECT_STREQ(VM_TypeSuffix(6), ".s");
    // Type 7 has no suffix, while 15, the short constant, is written as ".e".
    EXPECT_STREQ(VM_TypeSuffix(7), "");
    EXPECT_STREQ(VM_TypeSuffix(15), ".e");
}

// A buffer of 16 bytes takes exactly four words, and the fifth write finds 20 > 16 and doubles the
// capacity to 32.
TEST(VMWriteBuffer, DoublesWhenAWriteWouldNotFit) {
    VMWriteBuffer buffer(16);
    for (uint32_t i = 0; i < 4; ++i)
        buffer.Write(0x11111111u * (i + 1));
    EXPECT_EQ(buffer.Capacity(), 16u);
    buffer.Write(0x55555555u);
    EXPECT_EQ(buffer.Capacity(), 32u);
    EXPECT_EQ(buffer.Size(), 20u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer.WordAt(4 * i), 0x11111111u * (i + 1));

    // A wide write past several doublings grows in one step.
    uint32_t words[40] = {};
    // 40 words add 160 bytes, so the size must reach 180. The capacity doubles 32 → 64 → 128 →
    // 256, the first value that holds 180.
    buffer.WriteWords(words, 40);
    EXPECT_EQ(buffer.Capacity(), 256u);
    EXPECT_EQ(buffer.Size(), 180u);
}

// Immediates are stored raw at their natural width: the double at 0, the int64 at 8, and the bool
// widened to a 4-byte word at 16. The float sits at 20, and the two-argument Write places the word
// and then its immediate at 24 and 28. That is 32 bytes, one doubling of the initial 16.
TEST(VMWriteBuffer, WritesImmediatesInTheirFormat) {
    VMWriteBuffer buffer(16);
    buffer.WriteDouble(0.5);
    buffer.WriteInt64(-3000000000LL);
    buffer.WriteBool(true);
    buffer.WriteFloat(1.5f);
    buffer.Write(0xC0020000u, 40000);
    const uint8_t *data = buffer.Data();
    EXPECT_EQ(VM_ReadCode<double>(data), 0.5);
    EXPECT_EQ(VM_ReadCode<int64_t>(data + 8), -3000000000LL);
    EXPECT_EQ(VM_ReadWord(data + 16), 1u);
    EXPECT_EQ(VM_ReadCode<float>(data + 20), 1.5f);
    EXPECT_EQ(VM_ReadWord(data + 24), 0xC0020000u);
    EXPECT_EQ(VM_ReadWord(data + 28), 40000u);
    EXPECT_EQ(buffer.Size(), 32u);

    // PatchWord rewrites a word in place at a byte offset without changing Size, which is how an
    // already written branch can get its offset later.
    buffer.PatchWord(24, 0xB7000003u);
    EXPECT_EQ(buffer.WordAt(24), 0xB7000003u);
}

} // namespace
