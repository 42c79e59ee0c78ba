/*
 * Checks the disassembler by printing hand-encoded instruction words and comparing the whole text
 * with expected lines of offset, raw bytes, mnemonic with type suffixes and operand. Before each
 * test the fixture registers one builtin function, one builtin variable and a two-entry string
 * table, so call, push.v and push.s operands print as names. Afterwards it clears them all,
 * including any variable-name lookup a test installed. Other tests cover that lookup, code cut
 * short inside an instruction, and a string index past the table.
 */
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_ErrStream.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_BuiltinTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// These do nothing; only their registration matters, so the disassembler has a function and a
// variable to name.
void NoBuiltin(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}
bool NoGetter(CInstance *, int, ScriptValue &) {
    return false;
}

class VM_DisassembleTest : public testing::Test {
protected:
    void SetUp() override {
        // Shutting down first leaves show_message as the only function, which the call.i with
        // immediate 0 prints by name.
        Function_Shutdown();
        Function_Add("show_message", NoBuiltin, 1);
        Variable_FreeBuiltins();
        Variable_RegisterBuiltin("x", NoGetter, nullptr);
        // Entry 1 is "hello", which push.s with immediate 1 prints; index 77 later lies past both
        // entries and prints as <string 77>.
        const char *strings[] = {"unused", "hello"};
        VM_SetStringTable(strings, 2);
    }
    void TearDown() override {
        Function_Shutdown();
        Variable_FreeBuiltins();
        VM_ClearStrings();
        // Without this reset a lookup installed by one test would still name user variables in the
        // next.
        VM_SetVariableNames(nullptr);
    }
};

// Low and High split a double's bit pattern into the two words push.d stores after its opcode, low
// first: 0.5 is 0x3FE0000000000000, so Low is 0 and High is 0x3FE00000, shown as bytes 0000e03f.
uint32_t Low(double v) {
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(v));
}
uint32_t High(double v) {
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(v) >> 32);
}

TEST_F(VM_DisassembleTest, PrintsEveryFormInItsColumns) {
    VMWriteBuffer code(16);
    code.Write(0xC00FFFFF);        // push.e -1
    code.Write(0xC0020000, 40000); // push.i
    code.Write(0xC0030000);        // push.l 3000000000
    code.WriteInt64(3000000000LL);
    code.Write(0xC0000000, Low(0.5)); // push.d
    code.Write(High(0.5));
    code.Write(0xC0040000, 1);                             // push.b
    code.Write(0xC0060000, 1);                             // push.s "hello"
    code.Write(0xC005FFFF, 0xA0000000u);                   // push.v self.x
    code.Write(0x03450000);                                // conv.v.b
    code.Write(0x08520000);                                // add.i.v
    code.Write(0x4125FFFF, 0xA0000000u | 100003);          // pop.v.i to a user variable
    code.Write(0xB9000003);                                // bf +3
    code.Write(0xB7FFFFFF);                                // b -1
    code.Write(0xDA020001, 0);                             // call.i show_message
    code.Write(0xDA020000, 100001);                        // call.i a script
    code.Write(0x9F050000);                                // popz.v
    code.Write(0x82020000);                                // dup.i 0
    code.Write(0x9D050000);                                // ret.v
    code.Write(0x9E020000);                                // exit.i
    code.Write(VM_WithBreakOutWord);                       // popenv, break out
    code.Write(VM_BreakpointWord);                         // break
    code.Write(0x02000000);                                // an opcode outside the table
    code.Write(0xC0010000, std::bit_cast<uint32_t>(2.5f)); // push.f

    TErrStreamConsole out;
    VM_DisassembleBlock(&code, &out);
    // Bytes appear in memory order, so the word 0xC00FFFFF shows as ffff0fc0. Branch targets are
    // the branch's offset plus four times its signed word count: bf +3 at 0x4c gives 0x58, and b
    // -1 at 0x50 gives 0x4c. With no lookup installed, pop.v.i's user variable prints as <unknown
    // variable>. The call to 100001 prints as a bare number.
    const char *expected = "00000000 : ffff0fc0                 push.e    -1\n"
                           "00000004 : 000002c0409c0000         push.i    40000\n"
                           "0000000c : 000003c0005ed0b200000000 push.l    3000000000\n"
                           "00000018 : 000000c0000000000000e03f push.d    0.500000\n"
                           "00000024 : 000004c001000000         push.b    true\n"
                           "0000002c : 000006c001000000         push.s    \"hello\"\n"
                           "00000034 : ffff05c0000000a0         push.v    $x$\n"
                           "0000003c : 00004503                 conv.v.b  \n"
                           "00000040 : 00005208                 add.i.v   \n"
                           "00000044 : ffff2541a38601a0         pop.v.i   $<unknown variable>$\n"
                           "0000004c : 030000b9                 bf        0x00000058\n"
                           "00000050 : ffffffb7                 b         0x0000004c\n"
                           "00000054 : 010002da00000000         call.i    show_message\n"
                           "0000005c : 000002daa1860100         call.i    100001\n"
                           "00000064 : 0000059f                 popz.v    \n"
                           "00000068 : 00000282                 dup.i     \n"
                           "0000006c : 0000059d                 ret.v     \n"
                           "00000070 : 0000029e                 exit.i    \n"
                           "00000074 : 0000f0bc                 popenv    0xffc00074\n"
                           "00000078 : 0000ffff                 break     0\n"
                           "0000007c : 00000002                 unknown.d.d\n"
                           "00000080 : 000001c000002040         push.f    2.500000\n";
    EXPECT_EQ(std::string(out.Text()), expected);
}

TEST_F(VM_DisassembleTest, NamesUserVariablesThroughTheInstalledLookup) {
    // The lookup maps 100003 (bytes a3860100) to "score". The call returns 8, the bytes taken by
    // the one two-word push.v.
    VM_SetVariableNames([](int id) { return id == 100003 ? "score" : "?"; });
    const uint32_t words[] = {0xC0050000, 100003};
    TErrStreamConsole out;
    EXPECT_EQ(VM_Disassemble(reinterpret_cast<const uint8_t *>(words), 8, 0, &out), 8u);
    EXPECT_EQ(std::string(out.Text()), "00000000 : 000005c0a3860100         push.v    $score$\n");
}

TEST_F(VM_DisassembleTest, StopsAtTheEndOfTruncatedCode) {
    // push.d needs three words but only two are given, so the operand stays blank and the return
    // is the buffer's 8 bytes.
    const uint32_t words[] = {0xC0000000, 0}; // push.d whose immediate is cut short
    TErrStreamConsole out;
    EXPECT_EQ(VM_Disassemble(reinterpret_cast<const uint8_t *>(words), 8, 0, &out), 8u);
    EXPECT_EQ(std::string(out.Text()), "00000000 : 000000c000000000         push.d    \n");
    // Starting at offset 4 of a 6-byte buffer, the return is 6: decoding stops at the buffer's
    // end.
    EXPECT_EQ(VM_Disassemble(reinterpret_cast<const uint8_t *>(words), 6, 4, &out), 6u);
    const uint32_t strings[] = {0xC0060000, 77}; // an index past the string table
    TErrStreamConsole unknown;
    VM_Disassemble(reinterpret_cast<const uint8_t *>(strings), 8, 0, &unknown);
    EXPECT_EQ(std::string(unknown.Text()), "00000000 : 000006c04d000000         push.s    <string 77>\n");
}

} // namespace
