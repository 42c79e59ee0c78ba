// The command line: switches in their fixed order of comparison, and the usage text.
#include "Native/Run_CommandLine.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Option/Options_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Support/Support_DLL.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// The one switch state that Run_ParseCommandLine fills and the rest of the run reads. Only record,
// playback, noAudio, screenshots and problem are reset by the parser; steam, headless, unpaced,
// debugConsole, help, frameLimit and the file names keep whatever an earlier parse left in them.
RunSwitches Run_Switches;

// Each argument loses every '"', then is wrapped in quotes when it is empty or holds any character
// below 33, so Run_NextToken reads it back as one token. Example: the arguments `a b` and `"x"`
// join as `"a b" x`.
std::string Run_JoinCommandLine(int argc, const char *const *argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg;
        for (const char *c = argv[i]; *c != '\0'; ++c)
            if (*c != '"')
                arg += *c;
        // An empty argument becomes `""`, which the tokenizer returns as an empty token in its
        // place instead of skipping over it.
        bool quote = arg.empty();
        for (char c : arg)
            quote |= static_cast<unsigned char>(c) < 33;
        if (i > 0)
            line += ' ';
        line += quote ? '"' + arg + '"' : arg;
    }
    // The cut counts the added quotes and separating spaces too.
    if (line.size() > kCommandLineMax)
        line.resize(kCommandLineMax);
    return line;
}

// Example: from ` "a b"c d` the token is `a bc` and the returned position is the blank before `d`.
// A quote left open runs to the end of the text, and at the end the returned position is the
// terminator with an empty token.
const char *Run_NextToken(const char *at, std::string &token) {
    token.clear();
    // Characters below 33 are the space and every control character, tabs and newlines included.
    while (*at != '\0' && static_cast<unsigned char>(*at) < 33)
        ++at;
    bool quoted = false;
    for (; *at != '\0'; ++at) {
        if (*at == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && static_cast<unsigned char>(*at) < 33)
            break;
        token += *at;
    }
    return at;
}

namespace {

// The whole text as a count of at least `least`, or -1.
int64_t Count(const std::string &text, int64_t least) {
    int64_t count = 0;
    // from_chars takes no leading blanks and no '+', so the whole text must be digits (with an
    // optional '-'): "12x", "" and " 5" all give -1, and "-3" fails the `least` test.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < least)
        return -1;
    return count;
}

// Only the first problem is kept; later ones are dropped, so the report names the earliest wrong
// switch.
void NoteProblem(const std::string &problem) {
    if (Run_Switches.problem.empty())
        Run_Switches.problem = problem;
}

// A switch's file name: the next token, which is empty only at the end of the line.
std::string FileAfter(const char *name, const std::string &token) {
    // The token is returned even when empty, so the switch's field is still set, to the empty
    // name.
    if (token.empty())
        NoteProblem(std::string(name) + ": no file named after it");
    return token;
}

} // namespace

void Run_ParseCommandLine(const char *commandLine, std::string &dataFileName) {
    // The per-parse state goes back to its defaults first; Code_UseVM = 1 makes bytecode the
    // default unless -oldexec follows.
    Run_DebugMode = false;
    DLL_CallsDisabled = 0;
    Run_Switches.record = false;
    Run_Switches.playback = false;
    Run_Switches.noAudio = false;
    Run_Switches.screenshots.clear();
    Run_Switches.problem.clear();
    Run_InAWindow = false;
    Run_DebugOverlay = 0;
    Code_UseVM = 1;

    // A value-taking switch at the very end takes the empty token, as it always has.
    std::string token;
    const char *at = commandLine;
    auto next = [&] {
        at = Run_NextToken(at, token);
        return token;
    };
    // Each pass reads one token; the first is the program name and matches nothing, and unknown
    // tokens are skipped without a problem. Value-taking switches call next() themselves, so their
    // value is consumed and never tested as a switch. Trailing blanks give one last empty token,
    // which also matches nothing.
    while (*at != '\0') {
        next();
        if (token == "-debug") {
            // The order of switches matters: in `-game x -debug` the name is already filled when
            // -debug is read, so -debug is ignored, while `-debug -game x` honours it.
            if (dataFileName.empty())
                Options_SetDebugMode(true);
        } else if (token == "-trace") {
            Run_Trace = true;
        } else if (token == "-ext") {
            DLL_CallsDisabled = 1;
        } else if (token == "-noerrors") {
            Error_ShowErrors = 0;
        } else if (token == "-oldexec") {
            Code_UseVM = 0;
        } else if (token == "-noaudio") {
            Run_Switches.noAudio = true;
        } else if (token == "-inawindow") {
            Run_InAWindow = true;
        } else if (token == "-game") {
            std::string file = FileAfter("-game", next());
            // Only the first -game fills the name; a later one finds it set and is dropped.
            if (dataFileName.empty())
                dataFileName = file;
        } else if (token == "-record") {
            Run_Switches.record = true;
            // -record and -playback write the same recordFile, and both flags can end up set.
            Run_Switches.recordFile = FileAfter("-record", next());
        } else if (token == "-steam") {
            Run_Switches.steam = true;
            Run_ExternalCallsForbidden = true;
        } else if (token == "-software") {
            Graphics_Switches.software = true;
        } else if (token == "-intel") {
            Graphics_Switches.intel = true;
        } else if (token == "-vanillaGFX") {
            Graphics_Switches.vanillaGFX = true;
        } else if (token == "-playback") {
            Run_Switches.playback = true;
            Run_Switches.recordFile = FileAfter("-playback", next());
        } else if (token == "-output") {
            Run_Switches.outputFile = FileAfter("-output", next());
            // The console file is set at once, while parsing, not after the whole line has been
            // read.
            Console_SetOutputFile(Run_Switches.outputFile);
        } else if (token == "-debugoutput") {
            Run_Switches.debugOutputFile = FileAfter("-debugoutput", next());
            Console_SetDebugOutputFile(Run_Switches.debugOutputFile);
        } else if (token == "-frames") {
            // Example: "-frames 600" limits the run to 600 frames; "-frames abc" notes a problem
            // and the clamp turns the -1 into 0, which means no limit.
            const int64_t frames = Count(next(), 0);
            if (frames < 0)
                NoteProblem(token.empty() ? "-frames: no count named after it"
                                          : "-frames: \"" + token + "\" is not a count of frames");
            Run_Switches.frameLimit = std::max<int64_t>(frames, 0);
        } else if (token == "-screenshot") {
            // With least 1, "0" also fails. The second next() always consumes the file token, even
            // after a bad frame, so the file is not read as a switch. Example: "-screenshot 30
            // shot.png" adds (30, "shot.png"). At the end of the line both tokens are empty and
            // only the first problem is kept.
            const int64_t frame = Count(next(), 1);
            if (token.empty())
                NoteProblem("-screenshot: no frame number and file named after it");
            else if (frame < 0)
                NoteProblem("-screenshot: \"" + token + "\" is not a frame number (frames count from 1)");
            std::string file = FileAfter("-screenshot", next());
            if (frame > 0 && !file.empty())
                Run_Switches.screenshots.emplace_back(frame, std::move(file));
        } else if (token == "-headless") {
            Run_Switches.headless = true;
        } else if (token == "-unpaced") {
            Run_Switches.unpaced = true;
        } else if (token == "-debugconsole") {
            Run_Switches.debugConsole = true;
        } else if (token == "--help" || token == "-help" || token == "-h") {
            Run_Switches.help = true;
        }
    }
    // Audio learns the final noAudio value once the whole line has been read.
    Audio_SetNoAudioSwitch(Run_Switches.noAudio);
}

void Run_PrintUsage(std::FILE *to) {
    std::fputs(
        "usage: runner [switches]\n"
        "Runs data.win beside the program, or the game file named by -game.\n"
        "\n"
        "  -game FILE         the game's asset file (ignored when data.win is beside the program)\n"
        "  -debug             debug mode and the debug overlay (not with data.win beside the program)\n"
        "  -trace             log every builtin and script call\n"
        "  -ext               calls of external libraries do nothing\n"
        "  -noerrors          runtime errors are not shown in a dialog\n"
        "  -oldexec           run code with the tree interpreter instead of bytecode\n"
        "  -noaudio           no sound at all\n"
        "  -inawindow         start in a window even when the game asks for full screen\n"
        "  -record FILE       record every step's input into FILE\n"
        "  -playback FILE     play the input of every step back from FILE\n"
        "  -steam             the Steam flag (external library calls are left out)\n"
        "  -software          software vertex processing\n"
        "  -intel             clear the targets by drawing, not by the device's clear\n"
        "  -vanillaGFX        no adapter-based choice of how targets are cleared\n"
        "  -output FILE       write console output (the game's log and error reports) to FILE too\n"
        "  -debugoutput FILE  write debug console output (start-up and loading log) to FILE too\n"
        "  -debugconsole      show the debug console on standard output\n"
        "  -frames N          end the run after N frames\n"
        "  -screenshot N FILE save frame N of the window as FILE (a PNG in the save area)\n"
        "  -headless          draw offscreen: no window on the desktop\n"
        "  -unpaced           run frames as fast as possible, without pacing\n"
        "  --help             print this text and exit\n",
        to);
}
