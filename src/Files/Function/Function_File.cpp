// File handle builtins: binary files, text files, the implicit file of the older builtins and
// whole-file operations. Every name resolves into the save area or the bundle.
#include "Files/Function/Function_File.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_File_Builtins.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_MemFile.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Support/Support_File.h"
#include "Host/Host_Files.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Binary and text handles are counted separately, so handle 1 can name a binary file and a text
// file at the same time.
constexpr int kHandleCount = 32; // handle 0 is never handed out
// Caps the characters one read returns. A 3000-character line read by F_FileTextReadln comes back
// as 1024 characters, and the next call continues from there.
constexpr size_t kLineLimit = 1024;
constexpr size_t kCopyBlock = 4096;
const char *const kLineEnd = "\r\n"; // the original platform's text streams wrote CR LF

// The mode is the rounded script value. Mode 0 reads from memory, mode 1 truncates and writes, and
// any other value opens the file for update.
enum BinaryMode { kRead = 0, kWrite = 1 }; // any other mode reads and writes
enum TextState { kClosed = 0, kReading = 1, kWriting = 2 };

// Once a slot is open, it holds either memory (mode 0) or stream (every other mode). Closing
// resets every field to its default.
struct BinaryFile {
    std::string path;
    std::string name;      // as given, so that a rewrite of a bundle file goes to the save area
    bool inBundle = false; // path is the bundle's copy, which is never written
    int mode = kRead;
    MemFile *memory = nullptr; // mode 0
    FILE *stream = nullptr;    // other modes
    // This is read by Switch to decide whether a seek is needed before the next operation.
    bool wrote = false;        // the last stream operation was a write
    // This flag marks the slot as in use. FreeHandle scans for it.
    bool open = false;
};

// Handle readers read through memory, while the implicit file reads from stream. Writers always
// use stream. The state doubles as the slot's in-use mark.
struct TextFile {
    std::string path; // or the text itself for file_text_open_from_string
    MemFile *memory = nullptr;
    FILE *stream = nullptr;
    int state = kClosed;
};

BinaryFile g_binary[kHandleCount];
TextFile g_text[kHandleCount]; // entry 0 is the implicit file

// Returns null for any non-string value. Callers either check for that or pass it on to the path
// functions.
const char *NameOf(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString ? ScriptValue_Chars(v) : nullptr;
}

// Rounds the value, so 2.4 names handle 2.
int HandleOf(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// Handles run from 1 to 31, so text slot 0, the implicit file, can never be reached through a
// handle.
bool InRange(int handle) {
    return handle >= 1 && handle < kHandleCount;
}

// Text to numbers and back in the C locale, whatever the host process runs in.
class CLocaleScope {
public:
    // uselocale switches only the calling thread. The old locale is kept and restored by the
    // destructor, and copying is deleted so that the restore happens exactly once.
    CLocaleScope() : m_old(uselocale(CLocale_Get())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_old;
};

// Formats with '.' as the decimal point. snprintf returns the length it needed, which can exceed
// the buffer, so the text is cut to 511 characters. A negative return gives an empty string.
std::string FormatReal(const char *format, double value) {
    CLocaleScope c;
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// An empty path, or a failure to create the file's folders, gives null without opening anything.
FILE *OpenForWriting(const std::string &path, const char *mode) {
    if (path.empty() || !File_CreateDirectoryForFile(path.c_str()))
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

// Opens a text file for writing into a slot, which is left as it was when the file will not open.
bool OpenTextWriter(TextFile &slot, const std::string &path, const char *mode) {
    FILE *stream = OpenForWriting(path, mode);
    if (stream == nullptr)
        return false;
    // The slot is replaced only after the stream has opened.
    slot = TextFile{path, nullptr, stream, kWriting};
    return true;
}

// Copies a bundle file to its save-area path, so that a writer changes the copy only.
bool CopyToSaveArea(const std::string &bundlePath, const std::string &savePath) {
    // Both failure paths and the success path free the loaded buffer.
    int32_t size = 0;
    uint8_t *data = LoadSave_LoadFile(bundlePath.c_str(), &size);
    if (data == nullptr || savePath.empty() || !File_CreateDirectoryForFile(savePath.c_str())) {
        MemoryManager::Free(data);
        return false;
    }
    bool written = File_WriteWhole(savePath.c_str(), data, static_cast<size_t>(size), true);
    MemoryManager::Free(data);
    return written;
}

// The save-area path of a file that is about to be written: when the save area does not hold
// the file yet but the bundle does, the bundle's bytes are copied there first.
std::string SaveCopyOf(const char *name) {
    // For example, appending to a file found only in the bundle first copies the bundle's bytes
    // into the save area, so the appended text follows them. An empty save path skips the copy and
    // is returned as it is.
    std::string save = LoadSave_SafeSavePath(name);
    if (!save.empty() && !Host_IsReadableFile(save)) {
        std::string bundle = LoadSave_SafeBundlePath(name);
        if (Host_IsReadableFile(bundle))
            CopyToSaveArea(bundle, save);
    }
    return save;
}

// Returns the lowest free slot from 1 upward. When all slots are taken, it raises a runtime error
// and returns -1.
int FreeHandle(bool binary) {
    for (int h = 1; h < kHandleCount; h++)
        if (binary ? !g_binary[h].open : g_text[h].state == kClosed)
            return h;
    Error_Runtime("Cannot open another file (maximum exceeded).", false);
    return -1;
}

// Mode 0 owns the memory file, and the other modes own the stream. Assigning the default clears
// open, which frees the slot.
void CloseBinary(BinaryFile &f) {
    if (f.mode == kRead)
        MemFile_Close(f.memory);
    else if (f.stream != nullptr)
        std::fclose(f.stream);
    f = BinaryFile{};
}

// Releases whichever of memory and stream is set, then resets the slot to closed.
void CloseText(TextFile &f) {
    MemFile_Close(f.memory);
    if (f.stream != nullptr)
        std::fclose(f.stream);
    f = TextFile{};
}

// On a bad handle, callers return at once and leave the script result untouched.
BinaryFile *OpenBinary(const ScriptValue &handle) {
    int h = HandleOf(handle);
    if (InRange(h) && g_binary[h].open)
        return &g_binary[h];
    Error_Runtime("File is not opened.", false);
    return nullptr;
}

// A C stream opened for update needs a seek between a read and a write.
void Switch(BinaryFile &f, bool write) {
    // wrote starts false, so a first write after opening also seeks to the current position.
    if (f.wrote != write)
        std::fseek(f.stream, 0, SEEK_CUR);
    f.wrote = write;
}

// The slot must be in exactly the requested state, so reading from a writer's handle raises the
// reading error.
TextFile *TextFor(const ScriptValue &handle, int state) {
    int h = HandleOf(handle);
    if (InRange(h) && g_text[h].state == state)
        return &g_text[h];
    Error_Runtime(state == kReading ? "File is not opened for reading." : "File not opened for writing.",
                  false);
    return nullptr;
}

TextFile *Implicit(int state) {
    if (g_text[0].state == state)
        return &g_text[0];
    Error_Runtime(state == kReading ? "File not opened for reading." : "File not opened for writing.", false);
    return nullptr;
}

// Zero-length writes are skipped.
void WriteText(FILE *stream, const char *text, size_t length) {
    if (length > 0)
        std::fwrite(text, 1, length, stream);
}

// The implicit file is read as the original platform's text streams read: CR LF comes out as
// one LF.
int GetTextChar(FILE *stream) {
    // For example, "\r\n" yields '\n', while "\rX" yields '\r' and leaves 'X' for the next call.
    int c = std::fgetc(stream);
    if (c != '\r')
        return c;
    int next = std::fgetc(stream);
    if (next == '\n')
        return '\n';
    if (next != EOF)
        std::ungetc(next, stream);
    return '\r';
}

} // namespace

// Every slot of both tables is closed, including the implicit file in text slot 0.
void File_ResetHandles() {
    for (BinaryFile &f : g_binary)
        CloseBinary(f);
    for (TextFile &f : g_text)
        CloseText(f);
}

void File_CloseAll() {
    // Text files and the implicit file are closed as well: a fatal end of the run must not
    // leave their last bytes in a stream buffer.
    File_ResetHandles();
    // The INI and registry state are dropped only after every file handle is closed.
    Ini_Close();
    Registry_Clear();
}

// Binary files

void F_FileBinOpen(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The result stays -1 unless a file opens, including when no handle is free.
    ScriptValue_SetReal(result, -1);
    int h = FreeHandle(true);
    if (h < 0)
        return;
    const char *name = NameOf(args[0]);
    BinaryFile &f = g_binary[h];
    // The slot is cleared before it is filled, so nothing from an earlier file survives.
    f = BinaryFile{};
    f.name = name != nullptr ? name : "";
    // The save area is tried first, then the bundle. A name found in neither gets the save path,
    // so that a writer can create it.
    std::string save = LoadSave_SafeSavePath(name);
    std::string bundle = LoadSave_SafeBundlePath(name);
    if (Host_IsReadableFile(save)) {
        f.path = save;
    } else if (Host_IsReadableFile(bundle)) {
        f.path = bundle;
        f.inBundle = true;
    } else {
        f.path = save;
    }
    f.mode = Real_RoundInt32(args[1].real);
    if (f.mode == kRead) {
        f.memory = MemFile_OpenPath(f.path.c_str(), "rb");
    } else {
        // The bundle is never written in place: a writer works on the save area's copy, which
        // for an update starts as the bundle's bytes.
        if (f.inBundle) {
            // Mode 1 truncates anyway, so only update mode needs the bundle's bytes copied across.
            if (f.mode != kWrite)
                CopyToSaveArea(f.path, save);
            f.path = save;
            f.inBundle = false;
        }
        // Update mode keeps an existing file's contents with "r+b" and creates a missing one with
        // "w+b".
        if (f.mode == kWrite) {
            f.stream = OpenForWriting(f.path, "wb");
        } else if (Host_IsReadableFile(f.path)) {
            f.stream = std::fopen(f.path.c_str(), "r+b");
        } else {
            f.stream = OpenForWriting(f.path, "w+b");
        }
    }
    // A failed open only prints to the debug console. The slot is cleared and the result stays -1.
    if (f.memory == nullptr && f.stream == nullptr) {
        DebugConsole.Output("Error opening binary file %s\n", f.name.c_str());
        f = BinaryFile{};
        return;
    }
    f.open = true;
    ScriptValue_SetReal(result, h);
}

// Truncates the file at the same path and turns the handle into a writer. If the reopen fails, the
// slot is cleared, which closes the handle.
void F_FileBinRewrite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int h = HandleOf(args[0]);
    if (!InRange(h) || !g_binary[h].open) {
        Error_Runtime("Trying to rewrite unopened file.", false);
        return;
    }
    BinaryFile &f = g_binary[h];
    if (f.mode == kRead)
        MemFile_Close(f.memory);
    else
        std::fclose(f.stream);
    f.memory = nullptr;
    f.stream = nullptr;
    // A file read from the bundle is rewritten as the save area's copy.
    if (f.inBundle) {
        f.path = LoadSave_SafeSavePath(f.name.c_str());
        f.inBundle = false;
    }
    f.mode = kWrite;
    // Set to true so that the first write needs no seek.
    f.wrote = true;
    f.stream = OpenForWriting(f.path, "w+b");
    if (f.stream == nullptr) {
        DebugConsole.Output("Error opening binary file %s\n", f.name.c_str());
        f = BinaryFile{};
    }
}

void F_FileBinClose(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int h = HandleOf(args[0]);
    if (!InRange(h) || !g_binary[h].open) {
        Error_Runtime("Trying to close unopened file.", false);
        return;
    }
    CloseBinary(g_binary[h]);
}

// A reader's size is the memory file's size. For a stream, the position is saved, the end is
// measured, and the position is restored so that reads and writes carry on in place.
void F_FileBinSize(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    BinaryFile *f = OpenBinary(args[0]);
    if (f == nullptr)
        return;
    if (f->mode == kRead) {
        ScriptValue_SetReal(result, f->memory->size);
        return;
    }
    long position = std::ftell(f->stream);
    std::fseek(f->stream, 0, SEEK_END);
    long size = std::ftell(f->stream);
    std::fseek(f->stream, position, SEEK_SET);
    ScriptValue_SetReal(result, static_cast<double>(size));
}

void F_FileBinPosition(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    BinaryFile *f = OpenBinary(args[0]);
    if (f == nullptr)
        return;
    ScriptValue_SetReal(result, f->mode == kRead ? static_cast<double>(MemFile_Tell(f->memory))
                                                 : static_cast<double>(std::ftell(f->stream)));
}

// Both branches seek to an absolute position from the start of the file.
void F_FileBinSeek(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    BinaryFile *f = OpenBinary(args[0]);
    if (f == nullptr)
        return;
    int32_t position = Real_RoundInt32(args[1].real);
    if (f->mode == kRead)
        MemFile_Seek(f->memory, position, 0);
    else
        std::fseek(f->stream, position, SEEK_SET);
}

// A handle in mode 1 cannot read, so byte stays EOF, just as it does at the end of the file. Both
// cases raise "Error reading byte." and return 0.
void F_FileBinReadByte(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    BinaryFile *f = OpenBinary(args[0]);
    if (f == nullptr)
        return;
    int byte = EOF;
    if (f->mode == kRead) {
        uint8_t b = 0;
        if (MemFile_Read(&b, 1, 1, f->memory) == 1)
            byte = b;
    } else if (f->mode != kWrite) {
        Switch(*f, false);
        byte = std::fgetc(f->stream);
    }
    if (byte == EOF) {
        Error_Runtime("Error reading byte.", false);
        byte = 0;
    }
    ScriptValue_SetReal(result, byte);
}

void F_FileBinWriteByte(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    BinaryFile *f = OpenBinary(args[0]);
    if (f == nullptr || f->mode == kRead)
        return;
    Switch(*f, true);
    // Only the low 8 bits are written, so 256 writes 0 and -1 writes 255. A read-mode handle
    // ignores the write without reporting anything.
    std::fputc(Real_RoundInt32(args[1].real) & 0xFF, f->stream);
}

// Text files

void F_FileTextOpenRead(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Failures here go to the debug console rather than raising runtime errors. The handle is
    // taken only after the path resolves.
    ScriptValue_SetReal(result, -1);
    const char *name = NameOf(args[0]);
    if (name == nullptr) {
        DebugConsole.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    std::string path = LoadSave_FindFile(name);
    if (path.empty()) {
        DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    int h = FreeHandle(false);
    if (h < 0)
        return;
    MemFile *memory = MemFile_OpenPath(path.c_str(), "rt");
    if (memory == nullptr) {
        DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    // If MemFile fails to open, the slot is never marked, so the free handle stays free.
    g_text[h] = TextFile{path, memory, nullptr, kReading};
    ScriptValue_SetReal(result, h);
}

void F_FileTextOpenWrite(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    int h = FreeHandle(false);
    if (h < 0)
        return;
    // An unresolved name gives an empty path, which makes OpenTextWriter fail and leaves the
    // result at -1.
    std::string path = LoadSave_SafeSavePath(NameOf(args[0]));
    if (!path.empty())
        DebugConsole.Output("Output file is %s\n", path.c_str());
    if (OpenTextWriter(g_text[h], path, "wb"))
        ScriptValue_SetReal(result, h);
}

void F_FileTextOpenAppend(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    int h = FreeHandle(false);
    if (h < 0)
        return;
    // SaveCopyOf keeps a bundle file's contents ahead of the appended text.
    std::string path = SaveCopyOf(NameOf(args[0]));
    if (OpenTextWriter(g_text[h], path, "ab"))
        ScriptValue_SetReal(result, h);
}

// Decided here: the text is read as the file's contents, from its first byte.
void F_FileTextOpenFromString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    int h = FreeHandle(false);
    if (h < 0)
        return;
    const char *text = NameOf(args[0]);
    if (text == nullptr) {
        DebugConsole.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    // Only the text up to its first NUL becomes the file's contents.
    g_text[h] = TextFile{text, MemFile_FromText(text, std::strlen(text)), nullptr, kReading};
    ScriptValue_SetReal(result, h);
}

// Any in-range handle is reset, whether it was reading, writing or already closed.
void F_FileTextClose(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int h = HandleOf(args[0]);
    if (!InRange(h)) {
        Error_Runtime("Trying to close unexisting text file.", false);
        return;
    }
    CloseText(g_text[h]);
}

// For example, with "ab\r\ncd" this returns "ab" and leaves the position at '\r'. Unlike
// F_FileTextReadln, it has no length cap.
void F_FileTextReadString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = TextFor(args[0], kReading);
    if (f == nullptr)
        return;
    std::string line;
    while (!MemFile_Eof(f->memory)) {
        char c = static_cast<char>(MemFile_GetChar(f->memory));
        if (c == '\r' || c == '\n') {
            MemFile_Seek(f->memory, -1, 1); // the line end stays for file_text_readln
            break;
        }
        line += c;
    }
    ScriptValue_SetString(result, line.c_str());
}

void F_FileTextReadReal(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = TextFor(args[0], kReading);
    if (f == nullptr)
        return;
    // The value starts at 0, which is returned if MemFile_ReadReal leaves it unset.
    double value = 0;
    MemFile_ReadReal(f->memory, &value);
    ScriptValue_SetReal(result, value);
}

// Keeps the line end: "ab\r\ncd" gives "ab\r\n". A line longer than kLineLimit comes back in
// pieces.
void F_FileTextReadln(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = TextFor(args[0], kReading);
    if (f == nullptr)
        return;
    std::string line;
    while (line.size() < kLineLimit && !MemFile_Eof(f->memory)) {
        char c = static_cast<char>(MemFile_GetChar(f->memory));
        line += c;
        if (c == '\n')
            break;
    }
    ScriptValue_SetString(result, line.c_str());
}

// On a handle not open for reading, it raises an error and leaves the result untouched.
void F_FileTextEof(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (TextFile *f = TextFor(args[0], kReading))
        ScriptValue_SetReal(result, MemFile_Eof(f->memory) ? 1 : 0);
}

void F_FileTextEoln(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (TextFile *f = TextFor(args[0], kReading))
        ScriptValue_SetReal(result, MemFile_Eoln(f->memory) ? 1 : 0);
}

// A non-string value writes nothing and raises no error. No line end is added.
void F_FileTextWriteString(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = TextFor(args[0], kWriting);
    if (f != nullptr && ScriptValue_Kind(args[1]) == kKindString)
        WriteText(f->stream, ScriptValue_Chars(args[1]), std::strlen(ScriptValue_Chars(args[1])));
}

void F_FileTextWriteReal(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = TextFor(args[0], kWriting);
    if (f == nullptr)
        return;
    // %g keeps six significant digits and the trailing space separates values: 3.14159265 gives
    // "3.14159 " and 1e7 gives "1e+07 ".
    std::string text = FormatReal("%g ", args[1].real);
    WriteText(f->stream, text.data(), text.size());
}

// Writes CR LF whatever the host's convention is.
void F_FileTextWriteln(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (TextFile *f = TextFor(args[0], kWriting))
        WriteText(f->stream, kLineEnd, 2);
}

// The implicit file. Its names resolve like every other file name: the working folder is only
// reached through the bundle.

void F_FileOpenRead(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The previous implicit file is always closed first. A failed open leaves the slot closed
    // without a message, so later reads raise "File not opened for reading."
    CloseText(g_text[0]);
    std::string path = LoadSave_FindFile(NameOf(args[0]));
    FILE *stream = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (stream != nullptr)
        g_text[0] = TextFile{path, nullptr, stream, kReading};
}

void F_FileOpenWrite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CloseText(g_text[0]);
    std::string path = LoadSave_SafeSavePath(NameOf(args[0]));
    // "w+b" truncates the file.
    OpenTextWriter(g_text[0], path, "w+b");
}

void F_FileOpenAppend(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CloseText(g_text[0]);
    std::string path = SaveCopyOf(NameOf(args[0]));
    // The bundle's bytes are copied first, so appending extends them.
    OpenTextWriter(g_text[0], path, "a+b");
}

void F_FileClose(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    CloseText(g_text[0]);
}

// Decided here: asked of no open file, it answers 0 and reports nothing.
void F_FileEof(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // stdio sets the end flag only once a read has hit the end. After the final line is read, this
    // still answers 0 until another read is attempted.
    FILE *stream = g_text[0].stream;
    ScriptValue_SetReal(result, stream != nullptr && std::feof(stream) ? 1 : 0);
}

// Unlike F_FileTextReadString, this consumes the line end: "ab\r\ncd" returns "ab", and the next
// read starts at "cd".
void F_FileReadString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    TextFile *f = Implicit(kReading);
    if (f == nullptr)
        return;
    std::string line;
    while (line.size() < kLineLimit) {
        int c = GetTextChar(f->stream);
        if (c == EOF || c == '\r' || c == '\n')
            break;
        line += static_cast<char>(c);
    }
    ScriptValue_SetString(result, line.c_str());
}

void F_FileReadReal(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    TextFile *f = Implicit(kReading);
    if (f == nullptr)
        return;
    // fscanf skips leading whitespace and leaves the rest of the line unread. When nothing parses,
    // the result is 0.
    double value = 0;
    {
        CLocaleScope c;
        if (std::fscanf(f->stream, "%lf", &value) != 1)
            value = 0;
    }
    ScriptValue_SetReal(result, value);
}

// CR LF is folded, so "ab\r\n" comes back as "ab\n". At most kLineLimit characters are returned
// per call.
void F_FileReadln(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    TextFile *f = Implicit(kReading);
    if (f == nullptr)
        return;
    std::string line;
    while (line.size() < kLineLimit) {
        int c = GetTextChar(f->stream);
        if (c == EOF)
            break;
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    ScriptValue_SetString(result, line.c_str());
}

void F_FileWriteString(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = Implicit(kWriting);
    if (f != nullptr && ScriptValue_Kind(args[0]) == kKindString)
        WriteText(f->stream, ScriptValue_Chars(args[0]), std::strlen(ScriptValue_Chars(args[0])));
}

void F_FileWriteReal(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    TextFile *f = Implicit(kWriting);
    if (f == nullptr)
        return;
    // Right-aligned in 10 columns with four decimals and no separator: 3.14159 gives "    3.1416",
    // and wider values simply overflow the width.
    std::string text = FormatReal("%10.4f", args[0].real);
    WriteText(f->stream, text.data(), text.size());
}

void F_FileWriteln(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    if (TextFile *f = Implicit(kWriting))
        WriteText(f->stream, kLineEnd, 2);
}

// Whole files

void F_FileExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *name = NameOf(args[0]);
    // A non-string name answers 0. Otherwise the answer is 1 whenever LoadSave_FindFile resolves
    // the name to any path.
    ScriptValue_SetReal(result, name != nullptr && !LoadSave_FindFile(name).empty() ? 1 : 0);
}

void F_FileDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Only the save-area copy can be deleted, so a name that exists only in the bundle answers 0.
    std::string path = LoadSave_SafeSavePath(NameOf(args[0]));
    bool removed = File_Exists(path.c_str()) && std::remove(path.c_str()) == 0;
    ScriptValue_SetReal(result, removed ? 1 : 0);
}

// An existing destination is kept: the original platform's rename refuses to replace a file.
void F_FileRename(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string from = LoadSave_SafeSavePath(NameOf(args[0]));
    std::string to = LoadSave_SafeSavePath(NameOf(args[1]));
    // The source may be any existing path kind, directories included, but the destination must be
    // missing. The answer is 1 only when rename succeeds.
    bool renamed = Host_GetPathKind(from) != HostPathKind::Missing && !to.empty() &&
                   Host_GetPathKind(to) == HostPathKind::Missing &&
                   std::rename(from.c_str(), to.c_str()) == 0;
    ScriptValue_SetReal(result, renamed ? 1 : 0);
}

void F_FileCopy(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The source may resolve into the bundle, but the destination is always in the save area. The
    // answer is 0 on success and -1 on failure.
    const char *source = NameOf(args[0]);
    const char *dest = NameOf(args[1]);
    ScriptValue_SetReal(result, -1);
    std::string from = LoadSave_FindFile(source);
    FILE *in = from.empty() ? nullptr : std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        DebugConsole.Output("Unable to open source file %s\n", source != nullptr ? source : "");
        return;
    }
    std::string to = LoadSave_SafeSavePath(dest);
    // Opening the destination would empty a source that is the same file.
    struct stat a, b;
    // A matching device and inode mean both names are the same file, so the copy is skipped and 0
    // is returned.
    if (!to.empty() && stat(to.c_str(), &b) == 0 && fstat(fileno(in), &a) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        std::fclose(in);
        ScriptValue_SetReal(result, 0);
        return;
    }
    FILE *out = to.empty() ? nullptr : std::fopen(to.c_str(), "wb");
    if (out == nullptr) {
        std::fclose(in);
        DebugConsole.Output("Unable to open destination file %s\n", dest != nullptr ? dest : "");
        return;
    }
    char block[kCopyBlock];
    bool ok = true;
    size_t n;
    // The loop stops at the end of the input or at the first short write.
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0)
        ok = std::fwrite(block, 1, n, out) == n;
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    // A read error, or a close that fails while flushing the output, turns the result into -1.
    ok = std::fclose(out) == 0 && ok;
    ScriptValue_SetReal(result, ok ? 0 : -1);
}
