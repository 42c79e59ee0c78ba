// The buffer_* builtins: scripts hold a buffer as a real, its index in the buffer table.
#include "Files/Buffer/Buffer_Builtins.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>
#include <memory>

namespace {

// The default index report; Messages uses it unless a builtin supplies its own.
constexpr const char *kBadIndex = "Illegal Buffer Index";
constexpr const char *kCannotLoad = "Cannot load buffer file";

// Every numeric script argument reaches the buffer calls through this truncation to 32 bits.
int32_t Int(const ScriptValue &v) {
    return Real_TruncInt32(v.real);
}

// The argument checks (Function_CheckArguments) and the buffer index check, each with its report.
struct Messages : ArgumentMessages {
    // The report for an index that names no buffer, beside the count and type reports that
    // ArgumentMessages carries.
    const char *index = kBadIndex;
};

// A null result follows the runtime error, so each caller has to stop on null rather than use the
// buffer.
IBuffer *CheckBuffer(const ScriptValue &arg, const Messages &messages = {}) {
    IBuffer *buffer = Buffer_Get(Int(arg));
    if (buffer == nullptr)
        Error_Runtime(messages.index, false);
    return buffer;
}

// Both checks for the common case of a buffer in the first argument.
IBuffer *Begin(int argc, const ScriptValue *args, const char *kinds) {
    // The lookup runs only when the argument check passes; either failure gives null and leaves
    // the preset result.
    return Function_CheckArguments(argc, args, kinds) ? CheckBuffer(args[0]) : nullptr;
}

void F_BufferCreate(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The result stays -1 unless the buffer is made.
    ScriptValue_SetReal(result, -1);
    const Messages messages{
        {"buffer_create: Illegal argument count", "buffer_create: Illegal argument type"}};
    if (!Function_CheckArguments(argc, args, "rrr", messages))
        return;
    // Checked as reals before truncation, so a size of 1.5 gives 1. A size beyond what a
    // buffer can hold (or NaN) is refused as well rather than truncated to nonsense.
    double size = args[0].real;
    double alignment = args[2].real;
    // The negated test also refuses NaN. The bound admits any size that truncates to
    // kBufferMaxSize, e.g. kBufferMaxSize + 0.5, and refuses kBufferMaxSize + 1 and above.
    if (!(size >= 1) || size >= double{kBufferMaxSize} + 1) {
        Error_Runtime("buffer_create: Illegal size", false);
        return;
    }
    // Checked as a real, so 0.5 and 1024.5 are both refused although they lie near the range.
    if (!(alignment >= 1 && alignment <= 1024)) {
        Error_Runtime("buffer_create: Illegal alignment size", false);
        return;
    }
    ScriptValue_SetReal(result, Buffer_Create(Int(args[0]), Int(args[1]), Int(args[2])));
}

void F_BufferDelete(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (Function_CheckArguments(argc, args, "r"))
        Buffer_Delete(Int(args[0])); // an index naming nothing is ignored
}

void F_BufferWrite(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    IBuffer *buffer = Begin(argc, args, "rr.");
    if (buffer == nullptr)
        return;
    int32_t type = Int(args[1]);
    // A kBufferString write needs a string value and every other type needs a real; a mismatch
    // reports and leaves the result at -1.
    if (ScriptValue_Kind(args[2]) != (type == kBufferString ? kKindString : kKindReal)) {
        Error_Runtime("Wrong vtl type for buffer type", false);
        return;
    }
    ScriptValue_SetReal(result, buffer->Write(type, args[2]));
}

void F_BufferRead(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // Read writes its value straight into result; it stays 0 when the checks fail.
    if (IBuffer *buffer = Begin(argc, args, "rr"))
        buffer->Read(Int(args[1]), result);
}

void F_BufferPoke(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (IBuffer *buffer = Begin(argc, args, "rrrr"))
        buffer->Poke(Int(args[1]), Int(args[2]), args[3]);
}

void F_BufferPeek(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (IBuffer *buffer = Begin(argc, args, "rrr"))
        buffer->Peek(Int(args[1]), Int(args[2]), result);
}

void F_BufferSeek(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Seek's answer replaces the -1 only once both checks pass.
    ScriptValue_SetReal(result, -1);
    if (IBuffer *buffer = Begin(argc, args, "rrr"))
        ScriptValue_SetReal(result, buffer->Seek(Int(args[1]), Int(args[2])));
}

// The saves answer 0 when written and -1 when the file could not be written, so that a
// failure is not taken for success; they report nothing.
void F_BufferSave(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The same Save as buffer_save_ext, with 0 and -1 fixed for its last two arguments.
    if (IBuffer *buffer = Begin(argc, args, "rs"))
        ScriptValue_SetReal(result, buffer->Save(ScriptValue_Chars(args[1]), 0, -1) ? 0 : -1);
}

void F_BufferSaveExt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (IBuffer *buffer = Begin(argc, args, "rsrr"))
        ScriptValue_SetReal(result,
                            buffer->Save(ScriptValue_Chars(args[1]), Int(args[2]), Int(args[3])) ? 0 : -1);
}

// A new empty grow buffer filled by `fill`; it takes a slot only when the fill succeeds.
template <typename Fill> void LoadNewBuffer(ScriptValue &result, Fill fill) {
    // The unique_ptr frees the buffer when the fill fails, so a failed load leaves no table entry
    // and the result keeps its preset value.
    auto buffer = std::make_unique<Buffer_Standard>();
    if (!fill(*buffer)) {
        Error_Runtime(kCannotLoad, false);
        return;
    }
    // Buffer_Add takes ownership and its answer becomes the script's buffer index.
    ScriptValue_SetReal(result, Buffer_Add(std::move(buffer)));
}

void F_BufferLoad(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (Function_CheckArguments(argc, args, "s"))
        LoadNewBuffer(result, [&](IBuffer &b) { return b.Load(ScriptValue_Chars(args[0]), 0, -1, 0); });
}

void F_BufferLoadExt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // Loads into an existing buffer; the result stays 0 whatever Load answers.
    if (IBuffer *buffer = Begin(argc, args, "rsr"))
        buffer->Load(ScriptValue_Chars(args[1]), 0, -1, Int(args[2]));
}

void F_BufferCopy(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "rrrrr"))
        return;
    // The count and type reports keep their defaults; only the index report is replaced, and both
    // lookups use it.
    const Messages messages{{}, "Illegal Source Buffer Index"};
    IBuffer *source = CheckBuffer(args[0], messages);
    if (source == nullptr)
        return;
    IBuffer *dest = CheckBuffer(args[3], messages);
    if (dest == nullptr)
        return;
    // Compared as pointers, so two indices naming the same buffer are refused as well.
    if (source == dest) {
        Error_Runtime("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(Int(args[1]), Int(args[2]), dest, Int(args[4]));
}

void F_BufferFill(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The call order differs from the script order: argument 4 is passed before argument 2, and
    // argument 3 is the value.
    if (IBuffer *buffer = Begin(argc, args, "rrrrr"))
        buffer->Fill(Int(args[1]), Int(args[4]), Int(args[2]), args[3], -1, true);
}

void F_BufferGetSize(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (IBuffer *buffer = Begin(argc, args, "r"))
        ScriptValue_SetReal(result, buffer->Size());
}

void F_BufferTell(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (IBuffer *buffer = Begin(argc, args, "r"))
        ScriptValue_SetReal(result, buffer->Position());
}

// A size outside what a buffer can hold leaves the buffer as it was.
void F_BufferResize(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (IBuffer *buffer = Begin(argc, args, "rr"))
        buffer->Resize(Int(args[1]));
}

// The failure value for the digest builtins: the real -1, with the kind then switched to string.
void ReturnNoText(ScriptValue &result) {
    ScriptValue_SetReal(result, -1);
    result.kind = kKindString;
}

void F_BufferMD5(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // This preset is what the script gets when either check fails.
    ReturnNoText(result);
    if (IBuffer *buffer = Begin(argc, args, "rrr"))
        buffer->MD5(result, Int(args[1]), Int(args[2]));
}

void F_BufferSHA1(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ReturnNoText(result);
    if (IBuffer *buffer = Begin(argc, args, "rrr"))
        buffer->SHA1(result, Int(args[1]), Int(args[2]));
}

void F_BufferBase64Encode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    // Encoding writes into result; on a failed check the real -1 stands.
    if (IBuffer *buffer = Begin(argc, args, "rrr"))
        buffer->Base64Encode(result, Int(args[1]), Int(args[2]));
}

void F_BufferBase64Decode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    // Decoding fills a new buffer, so a failed decode reports kCannotLoad like buffer_load and
    // adds nothing to the table.
    if (Function_CheckArguments(argc, args, "s"))
        LoadNewBuffer(result, [&](IBuffer &b) { return b.Base64Decode(ScriptValue_Chars(args[0]), 0, -1); });
}

void F_BufferBase64DecodeExt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // Decodes into an existing buffer at the offset from argument 2; the result stays 0.
    if (IBuffer *buffer = Begin(argc, args, "rsr"))
        buffer->Base64Decode(ScriptValue_Chars(args[1]), Int(args[2]), -1);
}

void F_BufferSizeof(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    // The argument goes straight to Buffer_SizeOf with no buffer lookup, so an index check does
    // not apply here.
    if (Function_CheckArguments(argc, args, "r"))
        ScriptValue_SetReal(result, Buffer_SizeOf(Int(args[0])));
}

// A handle from the address registry, never the address itself.
void F_BufferGetAddress(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // All three reports are replaced, each prefixed with the builtin's name.
    const Messages messages{
        {"buffer_get_address: Illegal argument count", "buffer_get_address: Illegal argument type"},
        "buffer_get_address: Illegal Buffer Index"};
    if (!Function_CheckArguments(argc, args, "r", messages))
        return;
    if (IBuffer *buffer = CheckBuffer(args[0], messages))
        ScriptValue_SetReal(result, Buffer_GetAddressHandle(buffer));
}

void F_BufferGetSurface(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    // Five arguments of any kind are checked, so a wrong count is reported before the
    // not-implemented error; the result stays -1.
    if (Function_CheckArguments(argc, args, "....."))
        Error_Runtime("Error in buffer_get_surface(): Not yet implemented.", false);
}

void F_BufferSetSurface(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (Function_CheckArguments(argc, args, "....."))
        Error_Runtime("Error in buffer_set_surface(): Not yet implemented.", false);
}

// Registration order fixes the function ids.
constexpr BuiltinRow kBuiltins[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_md5", F_BufferMD5, 3},
    {"buffer_sha1", F_BufferSHA1, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_get_surface", F_BufferGetSurface, 5},
    {"buffer_set_surface", F_BufferSetSurface, 5},
};
// Since the row order fixes the ids, adding or removing a row fails to compile until this count is
// changed.
static_assert(std::size(kBuiltins) == 25);

} // namespace

void Buffer_RegisterBuiltins() {
    // Adds the rows in table order, which is what assigns their ids.
    Function_AddTable(kBuiltins);
}
