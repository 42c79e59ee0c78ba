// Compile-error and runtime-error reports, the error message and the error dialog's text.
#include "Files/Code/Code_Error.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/Code_MessageBox.h"
#include "Files/Code/Code_Object.h"
#include "Platform/MemoryManager.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Set by the first compile error. While it is set, later compile errors are dropped and the first
// text is kept.
uint8_t Code_ErrorFlag = 0;
char *Code_ErrorText = nullptr;
// A MemoryManager copy of the last message reported, replaced on each report.
char *LastErrorText = nullptr;
uint8_t ErrorOccurred = 0;
// Set when a report aborts. After that, Error_Message drops every later report.
uint8_t GameQuitting = 0;
// When 0, reports skip the dialog but are still logged and recorded.
uint8_t Error_ShowErrors = 1;

namespace {

IErrorServices g_defaultServices;
// Error_SetServices falls back to this default when given null.
IErrorServices *g_services = &g_defaultServices;
void (*g_stopHook)() = nullptr;

const std::string kDashRule(92, '-');
const std::string kHashRule(92, '#');
const std::string kBoxRule(43, '_');

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Two passes: the first measures the text, and the second writes it. va_copy keeps a second
// argument list because the first pass uses up the original. size()+1 lets the terminator land in
// the byte std::string keeps after the text. A format error gives an empty string.
std::string Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

// The caller owns the block and frees it with MemoryManager::Free.
char *CopyToBlock(const std::string &text) {
    auto *block = static_cast<char *>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

const char *OrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

// Object event code is named "vtl_Object..." and ends in its action number.
void TakeActionNumber(const char *codeName, int &actionNumber) {
    // Only names of the form "vtl_Object…12" qualify; their trailing digits, 12 here, become the
    // action number.
    if (codeName == nullptr || std::strncmp(codeName, "vtl_Object", 10) != 0)
        return;
    size_t end = std::strlen(codeName);
    size_t digits = end;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(codeName[digits - 1])))
        --digits;
    // Decided here: a name without trailing digits keeps the number we had.
    if (digits < end)
        actionNumber = std::atoi(codeName + digits);
}

std::string ContextText(const ErrorEvent &event, const char *prefix, int actionNumber, const char *message) {
    IErrorServices &services = Error_Services();
    // Shader errors give the shader's name instead of an action and an object.
    if (event.type == kErrorEventShader) {
        const char *heading = event.fragmentShader
                                  ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                  : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        return Format("%s%s\n\n\n%s\n", heading, OrEmpty(event.shaderName), message);
    }
    if (event.type == kErrorEventTimeline)
        return Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix,
                      actionNumber, event.number, services.TimeLineName(event.objectIndex).c_str(), message);
    return Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, actionNumber,
                  services.EventDescription(event.type, event.number).c_str(),
                  services.ObjectName(event.objectIndex).c_str(), message);
}

// The error console keeps the game's log; standard error is where a user looks for what failed.
void LogReport(const char *text) {
    // Goes to both the error console and standard error.
    ErrorConsole.Output("ERROR!!! :: %s\n", OrEmpty(text));
    std::fprintf(stderr, "ERROR!!! :: %s\n", OrEmpty(text));
}

void DumpScope(ErrorScope scope, const char *heading) {
    IErrorServices &services = Error_Services();
    // A scope with no variables prints neither its rule nor its heading.
    if (services.VariableCount(scope) < 1)
        return;
    ErrorConsole.Output("%s\n", kDashRule.c_str());
    ErrorConsole.Output("%s", heading);
    services.DumpVariables(scope, ErrorConsole);
}

} // namespace

void Error_SetServices(IErrorServices *services) {
    g_services = services != nullptr ? services : &g_defaultServices;
}

void Error_SetStopHook(void (*stop)()) {
    g_stopHook = stop;
}

IErrorServices &Error_Services() {
    return *g_services;
}

void Error_Compile(int codeKind, const char *source, int position, const char *message) {
    // Fullscreen is left even when the error itself is dropped.
    Error_Services().LeaveFullscreen();
    if (Code_ErrorFlag != 0)
        return;
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    Code_ErrorFlag = 1;

    source = OrEmpty(source);
    message = OrEmpty(message);
    int length = static_cast<int>(std::strlen(source));
    if (position < 0)
        position = 0;
    if (position > length)
        position = length;

    int line = 1;
    int column = 0;
    int lineStart = 0;
    for (int i = 0; i < position; ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 0;
            lineStart = i + 1;
        } else if (source[i] != '\r') {
            ++column;
        }
    }
    const char *lineEnd = std::strchr(source + position, '\n');
    // The quoted line runs from its start to the next newline after position, or to the end of the
    // source.
    int lineLength = lineEnd != nullptr ? static_cast<int>(lineEnd - source) - lineStart : length - lineStart;
    std::string lineText(source + lineStart, static_cast<size_t>(lineLength));

    std::string text = codeKind == kCodeKindProgram
                           ? Format("Error in code at line %d:\n   %s\n\nat position %d: %s", line,
                                    lineText.c_str(), column + 1, message)
                           : Format("Error in expression: %s\n position %d: %s", source, column + 1, message);
    Code_ErrorText = CopyToBlock(text);
}

void Error_Compile(const CCode *code, int position, const char *message) {
    // A null code object is reported as a program with empty source.
    if (code == nullptr)
        Error_Compile(kCodeKindProgram, nullptr, position, message);
    else
        Error_Compile(code->Kind(), code->GetSource(), position, message);
}

void Error_Runtime(const char *message, bool fatal) {
    IErrorServices &services = Error_Services();
    message = OrEmpty(message);
    const char *prefix = fatal ? "FATAL " : "";

    // Made 1-based. A code frame named "vtl_Object…" with trailing digits replaces the number
    // below.
    int actionNumber = services.CurrentActionNumber() + 1;
    int frameCount = services.FrameCount();
    ErrorFrame current = frameCount > 0 ? services.Frame(0) : ErrorFrame{};

    std::string stack;
    if (frameCount > 0) {
        TakeActionNumber(current.name, actionNumber);
        stack += kDashRule + "\n";
        stack += Format("stack frame is\n%s (line %d)\n", OrEmpty(current.name), current.line);
        // Frames run outward from the innermost, so the outermost frame with a number sets the
        // action number.
        for (int depth = 1; depth < frameCount; ++depth) {
            ErrorFrame caller = services.Frame(depth);
            TakeActionNumber(caller.name, actionNumber);
            if (caller.runsCode)
                stack += Format("called from - %s (line %d) - %s\n", OrEmpty(caller.name), caller.line,
                                OrEmpty(caller.sourceLine));
            else
                stack += Format("%s\n", OrEmpty(caller.name));
        }
    }

    std::string text = kHashRule + "\n";
    text += ContextText(services.CurrentEvent(), prefix, actionNumber, message);
    text += "\n";
    // Decided here: with no frame at all (native game code) there is no location line.
    if (current.runsCode && current.hasDebugInfo)
        text += Format(" at %s (line %d) - %s\n", OrEmpty(current.name), current.line,
                       OrEmpty(current.sourceLine));
    else if (frameCount > 0)
        text += Format("at %s\n", OrEmpty(current.name));
    text += kHashRule + "\n";
    text += stack;

    // The variable dumps go to the console after the message, local, then self, then global. They
    // are written even when the message itself is dropped.
    Error_Message(text.c_str(), fatal);

    DumpScope(ErrorScope::Local, "Local Variables : \n");
    DumpScope(ErrorScope::Self, "Self Variables : \n");
    DumpScope(ErrorScope::Global, "Global Variables : \n");
}

void Error_Message(const char *text, bool abort) {
    // The game is already stopping on a report: a later one is not given.
    if (GameQuitting != 0)
        return;
    IErrorServices &services = Error_Services();
    // The services can turn every report into an aborting one.
    if (services.AbortOnEveryError())
        abort = true;
    services.LeaveFullscreen();
    services.RefreshDebugger();
    if (Error_ShowErrors != 0) {
        // An aborting report offers no way to continue. Otherwise the box allows continuing, and a
        // dialog result of 1 ends the game.
        if (abort)
            Error_ShowBox(text, false);
        else if (Error_ShowBox(text, true))
            abort = true;
    }
    services.ClearInput();

    MemoryManager::Free(LastErrorText);
    LastErrorText = text != nullptr ? CopyToBlock(text) : nullptr;
    // When the services capture errors, nothing is logged here.
    if (!services.CaptureErrors())
        LogReport(text);
    ErrorOccurred = 1;

    if (abort) {
        // Set before the stop hook runs, so any report the hook raises is dropped.
        GameQuitting = 1;
        if (g_stopHook != nullptr)
            g_stopHook();
        services.PostQuit();
    }
}

void Error_StackOverflow(const char *text) {
    // When the user can be asked, a plain message box and standard error are used, and the game is
    // not stopped here. Otherwise the report aborts.
    if (Error_Services().CanAskUser()) {
        ShowMessageBox(text);
        std::fprintf(stderr, "%s\n", OrEmpty(text));
    } else {
        Error_Message(text, true);
    }
}

bool Error_ShowBox(const char *text, bool canContinue) {
    std::string box = "\r\n" + kBoxRule + "\r\n";
    for (const char *p = OrEmpty(text); *p != '\0'; ++p) {
        // CR, LF and CRLF all become one CRLF. Tabs become seven spaces, and the text follows a
        // rule line.
        if (*p == '\r' || *p == '\n') {
            if (p[0] == '\r' && p[1] == '\n')
                ++p;
            box += "\r\n";
        } else if (*p == '\t') {
            box += "       ";
        } else {
            box += *p;
        }
    }
    ErrorDialog.text = std::move(box);
    ErrorDialog.ignoreAllowed = canContinue ? 1 : 0;
    // True only when the dialog returns 1.
    return ErrorDialog_Show() == 1;
}
