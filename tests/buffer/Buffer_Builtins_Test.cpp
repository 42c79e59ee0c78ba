/*
 * Drives the buffer builtins through the script function table, the way a script call would,
 * inside a files sandbox. Each call looks the builtin up by name, passes owned script values, and
 * captures the message of any runtime error from LastErrorText. The checks cover the order of
 * argument validation, reading and writing with alignment, slot reuse, fill, resize and copy,
 * digests, Base64, saving and loading files, and address handles. Every case starts and ends by
 * deleting all buffers, because the buffer table outlives a single case.
 */
#include "Files/Buffer/Buffer_Builtins.h"

#include "BufferTestValues.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "files/FilesSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One argument as a script passes it.
struct Arg {
    // Implicit constructors let one braced list mix numbers and strings; int and double both
    // become a real.
    Arg(double r) : real(r) {}
    Arg(int r) : real(r) {}
    Arg(const char *s) : text(s), isText(true) {}
    double real = 0;
    const char *text = nullptr;
    bool isText = false;
};

class BufferBuiltins : public FilesSandbox {
protected:
    // Registers the builtins only if buffer_create is not yet known, so a second suite does not
    // register them twice.
    static void SetUpTestSuite() {
        int id;
        if (!Function_FindId("buffer_create", &id))
            Buffer_RegisterBuiltins();
    }

    void SetUp() override {
        FilesSandbox::SetUp();
        DeleteAllBuffers();
        Error_ShowErrors = 0;
        GameQuitting = 0;
    }

    void TearDown() override {
        DeleteAllBuffers();
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        FilesSandbox::TearDown();
    }

    // Calls the builtin; `reported` holds the message of the runtime error it reported, if any.
    void Call(Value &result, const char *name, const std::vector<Arg> &args) {
        int id;
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        // owned keeps each argument's string block alive until the call returns. raw holds copies
        // of the same values in the array layout the builtin takes.
        std::vector<Value> owned(args.size());
        std::vector<ScriptValue> raw;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].isText) {
                // The swap moves the new string into owned[i] and leaves the temporary with an
                // empty value, so its destructor frees nothing still in use.
                Value text(args[i].text);
                std::swap(owned[i].v, text.v);
            } else {
                owned[i].v.real = args[i].real;
            }
            raw.push_back(owned[i].v);
        }
        // Clearing the last error first means reported reflects only this call.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        FunctionTable.entries[id].function(result.v, nullptr, nullptr, static_cast<int>(raw.size()),
                                           raw.data());
        reported = Reported();
    }

    double CallReal(const char *name, const std::vector<Arg> &args) {
        Value result;
        Call(result, name, args);
        EXPECT_FALSE(result.IsString()) << name;
        return result.v.real;
    }

    std::string CallText(const char *name, const std::vector<Arg> &args) {
        Value result;
        Call(result, name, args);
        EXPECT_TRUE(result.IsString()) << name;
        return result.Text();
    }

    std::string reported;

private:
    // The report shows the message after a blank line or two, on a line of its own.
    static std::string Reported() {
        if (LastErrorText == nullptr)
            return "";
        std::string text = LastErrorText;
        // For example, "head\n\n\nmessage\nmore" yields "message"; a report without the triple
        // newline is returned whole.
        size_t start = text.find("\n\n\n");
        if (start == std::string::npos)
            return text;
        start += 3;
        return text.substr(start, text.find('\n', start) - start);
    }
};

struct MessageCase {
    const char *name;
    std::vector<Arg> args;
    double result;
    const char *message;
};

TEST_F(BufferBuiltins, ChecksCountKindsIndexAndTheirOwnConditionsInOrder) {
    ASSERT_EQ(CallReal("buffer_create", {4, kBufferFixed, 1}), 0);
    // The first buffer made in an empty table takes index 0.
    const double B = 0; // the buffer just made
    // Each case gives the builtin, its arguments, the real it must return and the exact message
    // reported. The order shows which check wins when several fail. For example, buffer_write with
    // index 99 but only two arguments reports the count, and a string size reports the argument
    // type rather than an illegal size.
    const MessageCase cases[] = {
        {"buffer_create", {16, 1, 0.5}, -1, "buffer_create: Illegal alignment size"},
        {"buffer_create", {16, 1, 1025}, -1, "buffer_create: Illegal alignment size"},
        {"buffer_create", {0.9, 1, 1}, -1, "buffer_create: Illegal size"},
        {"buffer_create", {3e9, 1, 1}, -1, "buffer_create: Illegal size"},
        {"buffer_create", {NAN, 1, 1}, -1, "buffer_create: Illegal size"},
        {"buffer_create", {"16", 1, 1}, -1, "buffer_create: Illegal argument type"},
        {"buffer_create", {16, 1}, -1, "buffer_create: Illegal argument count"},
        {"buffer_write", {B, kBufferU8, "s"}, -1, "Wrong vtl type for buffer type"},
        {"buffer_write", {B, kBufferString, 5}, -1, "Wrong vtl type for buffer type"},
        {"buffer_write", {B, "1", 5}, -1, "Illegal argument type"},
        {"buffer_write", {99, kBufferU8, 5}, -1, "Illegal Buffer Index"},
        {"buffer_write", {-1, kBufferU8, 5}, -1, "Illegal Buffer Index"},
        {"buffer_write", {99, kBufferU8}, -1, "Illegal argument count"},
        {"buffer_read", {B}, 0, "Illegal argument count"},
        {"buffer_poke", {B, 0, kBufferU8, "x"}, 0, "Illegal argument type"},
        {"buffer_seek", {99, 0, 0}, -1, "Illegal Buffer Index"},
        {"buffer_copy", {B, 0, 4, 99, 0}, 0, "Illegal Source Buffer Index"},
        {"buffer_copy", {99, 0, 4, B, 0}, 0, "Illegal Source Buffer Index"},
        {"buffer_copy", {B, 0, 4, B, 0}, 0, "Source and Destination buffers can't be the same"},
        {"buffer_delete", {77}, 0, ""},
        {"buffer_get_size", {B}, 4, ""},
        {"buffer_tell", {99}, -1, "Illegal Buffer Index"},
        {"buffer_sizeof", {kBufferString}, 0, ""},
        {"buffer_sizeof", {kBufferF16}, 2, ""},
        {"buffer_sizeof", {"1"}, -1, "Illegal argument type"},
        {"buffer_load", {"missing.bin"}, -1, "Cannot load buffer file"},
        {"buffer_load", {5}, -1, "Illegal argument type"},
        {"buffer_base64_decode", {5}, -1, "Illegal argument type"},
        {"buffer_get_address", {99}, 0, "buffer_get_address: Illegal Buffer Index"},
        {"buffer_get_address", {}, 0, "buffer_get_address: Illegal argument count"},
        {"buffer_get_address", {"0"}, 0, "buffer_get_address: Illegal argument type"},
        {"buffer_get_surface", {1, 2, 3, 4, 5}, -1, "Error in buffer_get_surface(): Not yet implemented."},
        {"buffer_set_surface", {1, 2, 3, 4, "5"}, -1, "Error in buffer_set_surface(): Not yet implemented."},
    };
    for (const MessageCase &c : cases) {
        Value result;
        Call(result, c.name, c.args);
        EXPECT_EQ(result.v.real, c.result) << c.name;
        EXPECT_EQ(reported, c.message) << c.name;
    }
    // Slot 1 stays empty after the failed buffer_load, because only buffer 0 was created.
    EXPECT_EQ(BufferTable.slots[1], nullptr) << "a failed load takes no slot";
}

TEST_F(BufferBuiltins, WriteReadSeekPeekAndPokeAsScriptsUseThem) {
    // This is a 2-byte grow buffer aligned to 4. The u8 goes at 0, the s32 at 4 after alignment,
    // and "name" with its NUL at 8 to 12. Aligning for the next write grows it to 16.
    double b = CallReal("buffer_create", {2, kBufferGrow, 4});
    EXPECT_EQ(CallReal("buffer_write", {b, kBufferU8, 200}), 0);
    EXPECT_EQ(CallReal("buffer_write", {b, kBufferS32, -5}), 0);
    EXPECT_EQ(CallReal("buffer_write", {b, kBufferString, "name"}), 0);
    // The F16 write returns -1, but the position has already been aligned from 13 to 16.
    EXPECT_EQ(CallReal("buffer_write", {b, kBufferF16, 1}), -1);
    EXPECT_EQ(CallReal("buffer_tell", {b}), 16) << "a refused write still aligns";
    EXPECT_EQ(CallReal("buffer_get_size", {b}), 16);
    EXPECT_EQ(CallReal("buffer_seek", {b, kSeekStart, 0}), 0);
    EXPECT_EQ(CallReal("buffer_read", {b, kBufferU8}), 200);
    EXPECT_EQ(CallReal("buffer_read", {b, kBufferS32}), -5);
    EXPECT_EQ(CallText("buffer_read", {b, kBufferString}), "name");
    // Peeking reads the low byte of the s32 -5 as an s8, which is -5 again, and leaves the
    // position at 13.
    EXPECT_EQ(CallReal("buffer_peek", {b, 4, kBufferS8}), -5);
    CallReal("buffer_poke", {b, 1, kBufferU8, 7});
    EXPECT_EQ(CallReal("buffer_peek", {b, 1, kBufferU8}), 7);
    EXPECT_EQ(CallReal("buffer_tell", {b}), 13);
    EXPECT_EQ(reported, "");

    // A size of 1.5 becomes 1.
    double fixed = CallReal("buffer_create", {1.5, kBufferFixed, 1});
    EXPECT_EQ(CallReal("buffer_get_size", {fixed}), 1);
    EXPECT_EQ(CallReal("buffer_write", {fixed, kBufferU8, 1}), 0);
    // Once the fixed buffer is full, the second write returns -2 and a read at the end returns -3.
    EXPECT_EQ(CallReal("buffer_write", {fixed, kBufferU8, 1}), -2);
    EXPECT_EQ(CallReal("buffer_read", {fixed, kBufferU8}), -3);

    double fast = CallReal("buffer_create", {2, kBufferFast, 1});
    // A 2-byte fast buffer refuses a 4-byte s32 with -4.
    EXPECT_EQ(CallReal("buffer_write", {fast, kBufferS32, 1}), -4);
}

TEST_F(BufferBuiltins, DeletedIndexIsTheNextOneCreated) {
    CallReal("buffer_create", {1, kBufferFixed, 1});
    double second = CallReal("buffer_create", {1, kBufferFixed, 1});
    CallReal("buffer_create", {1, kBufferFixed, 1});
    // Deleting frees slot 1, which the next buffer_create takes before index 3.
    CallReal("buffer_delete", {second});
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(second)), nullptr);
    EXPECT_EQ(CallReal("buffer_create", {1, kBufferFixed, 1}), second);
    EXPECT_EQ(CallReal("buffer_create", {1, kBufferFixed, 1}), 3);
}

TEST_F(BufferBuiltins, FillResizeCopyAndDigests) {
    double b = CallReal("buffer_create", {8, kBufferFixed, 2});
    // This fills from offset 0 with the u8 9 at alignment 2, so each value is followed by one byte
    // of padding. A size of -1 covers all 8 bytes.
    CallReal("buffer_fill", {b, 0, kBufferU8, 9, -1});
    EXPECT_EQ(Bytes(*Buffer_Get(0)), (std::vector<uint8_t>{9, 0, 9, 0, 9, 0, 9, 0}));
    CallReal("buffer_resize", {b, 3});
    EXPECT_EQ(CallReal("buffer_get_size", {b}), 3);
    CallReal("buffer_resize", {b, -4});
    EXPECT_EQ(CallReal("buffer_get_size", {b}), 3) << "an impossible size changes nothing";

    double dest = CallReal("buffer_create", {4, kBufferGrow, 1});
    // Copies the 3 bytes 9, 0, 9 to offset 2 of the grow buffer, which grows from 4 to 5 bytes.
    CallReal("buffer_copy", {b, 0, 3, dest, 2});
    EXPECT_EQ(Bytes(*Buffer_Get(1)), (std::vector<uint8_t>{0, 0, 9, 0, 9}));

    double abc = CallReal("buffer_create", {3, kBufferFixed, 1});
    ::Put(*Buffer_Get(static_cast<int32_t>(abc)), {'a', 'b', 'c'});
    // Offset 0 with size -1 takes all 3 bytes, and the digests are the published values for "abc".
    EXPECT_EQ(CallText("buffer_md5", {abc, 0, -1}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CallText("buffer_sha1", {abc, 0, -1}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(CallText("buffer_base64_encode", {abc, 0, -1}), "YWJj");

    Value none;
    // An illegal index returns a string value with no block, whose real part is -1.
    Call(none, "buffer_md5", {99, 0, -1});
    EXPECT_TRUE(none.IsString());
    EXPECT_EQ(none.v.string, nullptr);
    EXPECT_EQ(none.v.real, -1);
}

TEST_F(BufferBuiltins, Base64DecodeMakesABufferOfTheDecodedBytes) {
    double b = CallReal("buffer_base64_decode", {"QUJD"});
    ASSERT_GE(b, 0);
    // The decoded bytes and the zeros of the decode block behind them.
    EXPECT_EQ(Bytes(*Buffer_Get(static_cast<int32_t>(b))), (std::vector<uint8_t>{'A', 'B', 'C', 0, 0, 0, 0}));
    EXPECT_EQ(Buffer_Get(static_cast<int32_t>(b))->Type(), kBufferGrow);
    // The decoded bytes land at offset 1, and the buffer grows by one byte, from 7 to 8.
    CallReal("buffer_base64_decode_ext", {b, "WFk=", 1});
    EXPECT_EQ(Bytes(*Buffer_Get(static_cast<int32_t>(b))),
              (std::vector<uint8_t>{'A', 'X', 'Y', 0, 0, 0, 0, 0}));
    EXPECT_EQ(reported, "");
}

TEST_F(BufferBuiltins, SaveAnswersWhetherTheFileWasWritten) {
    double b = CallReal("buffer_create", {4, kBufferFixed, 1});
    CallReal("buffer_write", {b, kBufferS32, 0x64636261});
    EXPECT_EQ(CallReal("buffer_save", {b, "out.bin"}), 0);
    // The s32 is stored little-endian, so the file reads back as "abcd".
    EXPECT_EQ(Get(save + "/out.bin"), "abcd");
    // An offset of 1 and a size of 2 save bytes 1 and 2 only.
    EXPECT_EQ(CallReal("buffer_save_ext", {b, "part.bin", 1, 2}), 0);
    EXPECT_EQ(Get(save + "/part.bin"), "bc");

    // A plain file named blocked stands where a directory is needed, so both saves return -1.
    Put(save + "/blocked", "a file in the way");
    EXPECT_EQ(CallReal("buffer_save", {b, "blocked/out.bin"}), -1);
    EXPECT_EQ(CallReal("buffer_save_ext", {b, "blocked/out.bin", 0, -1}), -1);
    EXPECT_EQ(reported, "") << "failures are answered, not reported";

    double loaded = CallReal("buffer_load", {"out.bin"});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(CallReal("buffer_read", {loaded, kBufferS32}), 0x64636261);
    // Loads part.bin into b at offset 2, so the u16 peeked there reads the two saved bytes
    // little-endian.
    CallReal("buffer_load_ext", {b, "part.bin", 2});
    EXPECT_EQ(CallReal("buffer_peek", {b, 2, kBufferU16}), 0x6362);
    CallReal("buffer_load_ext", {b, "missing.bin", 0});
    EXPECT_EQ(reported, "");
}

TEST_F(BufferBuiltins, GetAddressAnswersAHandleNotAnAddress) {
    double b = CallReal("buffer_create", {4, kBufferFixed, 1});
    // The handle is a positive number below 2^32 that Buffer_ResolveAddress maps back to the data
    // pointer, and asking again gives the same handle.
    double handle = CallReal("buffer_get_address", {b});
    ASSERT_GT(handle, 0);
    ASSERT_LT(handle, 4294967296.0);
    int32_t size = 0;
    EXPECT_EQ(Buffer_ResolveAddress(static_cast<uint32_t>(handle), &size), Buffer_Get(0)->Data());
    EXPECT_EQ(CallReal("buffer_get_address", {b}), handle);
    CallReal("buffer_delete", {b});
    // After deletion the handle no longer resolves.
    EXPECT_EQ(Buffer_ResolveAddress(static_cast<uint32_t>(handle), &size), nullptr);
}

} // namespace
