/*
 * Drives MP3 music, the CD drive and script commands through one sender: Send passes a word list
 * to Mci_Send, cuts the reply to its buffer length and keeps the last failure's text for log
 * lines. The MP3 player opens each file under a fresh alias built from g_aliasNumber, so that
 * number is also the open-file state. The CD functions check for a disc before acting and leave
 * the drive's time format at tmsf, switching to milliseconds only around a query or seek.
 * MP3_InstallHooks connects the player to the legacy layer and the audio system.
 */
#include "Files/Sound/Sound_MCI.h"

#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Host/Host_Mci.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

MciSendFunction Mci_Send = HostMci_Send;

namespace {

constexpr size_t kErrorTextLength = 1024; // with its terminator, as the platform fills it
// A CD reply keeps at most 19 characters.
constexpr size_t kCdReplyLength = 20;
// Script replies keep at most 255 characters.
constexpr size_t kCommandReplyLength = 256;

// Goes up by one on each MP3_Play and back to 0 when the player stops or shuts down; 0 means no
// file is open.
int g_aliasNumber = 0;
// Remembered so that a file opened later starts at the last volume set.
float g_musicVolume = 1.0f;
std::string g_errorText;

// The reply is cut to replyLength - 1 characters, 19 by default, and the error to 1023.
// g_errorText changes only on failure, so it holds the latest failure's text.
bool Send(std::vector<std::string> words, std::string *reply = nullptr, size_t replyLength = kCdReplyLength) {
    std::string answer, error;
    bool ok = Mci_Send(words, answer, error);
    if (answer.size() >= replyLength)
        answer.resize(replyLength - 1);
    if (reply != nullptr)
        *reply = answer;
    if (!ok)
        g_errorText = error.substr(0, kErrorTextLength - 1);
    return ok;
}

// Number 3 gives "MediaFile3"; with nothing open, the alias is "MediaFile0".
std::string Alias() {
    return "MediaFile" + std::to_string(g_aliasNumber);
}

// Leading decimal digits (after blanks and a sign), 0 when there are none.
int Number(const std::string &text) {
    return int(std::strtol(text.c_str(), nullptr, 10));
}

// Every CD query opens the device first; its failures are not reported.
std::string CdQuery(std::vector<std::string> words) {
    std::string reply;
    Send(std::move(words), &reply);
    return reply;
}

// The wait word makes the command finish before Send returns; the seek paths leave it off when
// they restore the format.
void CdSetTmsf(bool wait = true) {
    if (wait)
        Send({"set", "cdaudio", "time", "format", "tmsf", "wait"});
    else
        Send({"set", "cdaudio", "time", "format", "tmsf"});
}

void CdSetMilliseconds() {
    Send({"set", "cdaudio", "time", "format", "milliseconds", "wait"});
}

} // namespace

void MP3_InitStub() {}

// A name that starts with neither a slash nor a backslash is looked up in the bundle directory.
// Each step is tried even when an earlier one failed, and each failure is logged. The remembered
// volume is applied once play has started.
void MP3_Play(const char *name, bool loop) {
    std::string path = name;
    if (path.empty() || (path[0] != '\\' && path[0] != '/'))
        path = LoadSave_GetBundleDirectory() + path;
    g_aliasNumber++;
    std::string alias = Alias();
    if (!Send({"open", path, "type", "mpegvideo", "alias", alias}))
        DebugConsole.Output("error opening mp3 file %s - %s\n", path.c_str(), g_errorText.c_str());
    if (!Send({"set", alias, "time", "format", "milliseconds"}))
        DebugConsole.Output("error opening set file time format for %s - %s\n", path.c_str(),
                            g_errorText.c_str());
    if (!Send({"set", alias, "seek", "exactly", "on"}))
        DebugConsole.Output("error opening set file seek exactly for %s - %s\n", path.c_str(),
                            g_errorText.c_str());
    // With repeat, the device loops the file until it is stopped.
    bool played = loop ? Send({"play", alias, "repeat"}) : Send({"play", alias});
    if (!played)
        DebugConsole.Output("error playing file for %s - %s\n", path.c_str(), g_errorText.c_str());
    MP3_SetVolume(g_musicVolume);
}

// The volume is kept for the next open as well.
void MP3_SetVolume(float volume) {
    g_musicVolume = volume;
    if (g_aliasNumber == 0)
        return;
    // A volume of 0.5 sends 500, and 1.0 sends 1000.
    int level = int(volume * 1000.0f);
    if (!Send({"setaudio", Alias(), "volume", "to", std::to_string(level)}))
        DebugConsole.Output("error setting mp3 volume to %g(%d) - %s\n", double(volume), level,
                            g_errorText.c_str());
}

// Asks the open alias for its mode and keeps up to 1023 characters; an empty reply, as after a
// failed query, counts as neither playing nor paused.
static std::string MP3_Mode() {
    std::string reply;
    if (!Send({"status", Alias(), "mode"}, &reply, kErrorTextLength))
        DebugConsole.Output("error getting mp3 status - %s\n", g_errorText.c_str());
    return reply;
}

bool MP3_IsActive() {
    std::string mode = MP3_Mode();
    return mode == "playing" || mode == "paused";
}

bool MP3_IsPlaying() {
    return MP3_Mode() == "playing";
}

// A file that ended by itself stays open: the next play takes the next alias.
void MP3_Stop() {
    // Nothing is sent when no file is open or the file has ended, so the alias number then stays
    // where it is.
    if (g_aliasNumber == 0 || !MP3_IsActive())
        return;
    std::string alias = Alias();
    // Rewinds, stops and closes in that order, then marks the player as having nothing open.
    if (!Send({"seek", alias, "to", "start"}))
        DebugConsole.Output("error stopping mp3 file seeking - %s\n", g_errorText.c_str());
    if (!Send({"stop", alias}))
        DebugConsole.Output("error stopping mp3 - %s\n", g_errorText.c_str());
    if (!Send({"close", alias}))
        DebugConsole.Output("error closing mp3 - %s\n", g_errorText.c_str());
    g_aliasNumber = 0;
}

void MP3_Pause() {
    if (!Send({"pause", Alias()}))
        DebugConsole.Output("error pausing mp3 file - %s\n", g_errorText.c_str());
}

void MP3_Resume() {
    if (!Send({"resume", Alias()}))
        DebugConsole.Output("error resuming mp3 file - %s\n", g_errorText.c_str());
}

// Files left open (ended by themselves) are closed too; the device itself is the legacy
// layer's to close.
void MP3_Shutdown() {
    MP3_Stop();
    HostMci_CloseAll();
    // Cleared even when MP3_Stop found nothing active.
    g_aliasNumber = 0;
}

int MP3_AliasNumber() {
    return g_aliasNumber;
}

void MP3_InstallHooks() {
    Sound_MP3.play = MP3_Play;
    Sound_MP3.stop = MP3_Stop;
    Sound_MP3.isPlaying = MP3_IsPlaying;
    // A lambda without captures converts to the plain function pointer the hook needs, and the
    // volume is narrowed to float here.
    Sound_MP3.setVolume = [](double volume) { MP3_SetVolume(float(volume)); };
    Sound_MP3.shutdown = MP3_Shutdown;
    Audio_Hooks.legacyPauseMusic = MP3_Pause;
    Audio_Hooks.legacyResumeMusic = MP3_Resume;
}

// Closing before opening leaves the drive newly opened whatever state it was in; failures are
// ignored.
void CD_Init() {
    Send({"close", "cdaudio"});
    Send({"open", "cdaudio"});
}

bool CD_Present() {
    Send({"open", "cdaudio"});
    // The drive is opened before asking, and only a reply of exactly "true" counts as a disc.
    return CdQuery({"status", "cdaudio", "media", "present"}) == "true";
}

int CD_Count() {
    if (!CD_Present())
        return 0;
    // Missing or unreadable digits give 0 tracks.
    return Number(CdQuery({"status", "cdaudio", "number", "of", "tracks"}));
}

bool CD_IsPlaying() {
    return CD_Present() && CdQuery({"status", "cdaudio", "mode"}) == "playing";
}

bool CD_IsPaused() {
    if (!CD_Present())
        return false;
    std::string mode = CdQuery({"status", "cdaudio", "mode"});
    // A stopped drive counts as paused as well.
    return mode == "paused" || mode == "stopped";
}

int CD_Track() {
    // The format is set before the presence check so the position comes back as tmsf; its first
    // two characters are the track, so "03:01:20:00" gives 3.
    CdSetTmsf();
    if (!CD_Present())
        return 0;
    return Number(CdQuery({"status", "cdaudio", "position"}).substr(0, 2));
}

int CD_Length() {
    int length = 0;
    if (CD_Present()) {
        // The whole disc's length is read in ms, and tmsf is restored even when no disc is found.
        Send({"set", "cdaudio", "time", "format", "ms", "wait"});
        length = Number(CdQuery({"status", "cdaudio", "length", "wait"}));
    }
    CdSetTmsf();
    return length;
}

int CD_TrackLength(int track) {
    // Tracks count from 1. Outside 1 to the count the answer is 0, and with no disc every track
    // gives 0, since the count is then 0.
    if (track < 1 || track > CD_Count())
        return 0;
    CdSetMilliseconds();
    int length = Number(CdQuery({"status", "cdaudio", "length", "track", std::to_string(track)}));
    CdSetTmsf();
    return length;
}

int CD_Position() {
    if (!CD_Present())
        return 0;
    // Position in milliseconds from the disc's start, after which tmsf is restored.
    CdSetMilliseconds();
    int position = Number(CdQuery({"status", "cdaudio", "position"}));
    CdSetTmsf();
    return position;
}

// The reply reads tt:mm:ss:ff.
int CD_TrackPosition() {
    if (!CD_Present())
        return 0;
    CdSetTmsf();
    std::string reply = CdQuery({"status", "cdaudio", "position"});
    // The minutes and seconds fields start at characters 3 and 6 and frames are dropped, so
    // "02:01:30:40" gives 90000 ms; a field that the reply is too short to hold counts as 0.
    int minutes = reply.size() > 4 ? Number(reply.substr(3, 2)) : 0;
    int seconds = reply.size() > 7 ? Number(reply.substr(6, 2)) : 0;
    return (minutes * 60 + seconds) * 1000;
}

void CD_Play(int first, int last) {
    if (!CD_Present())
        return;
    CdSetTmsf();
    // When last < first nothing plays, and a first below 1 starts at track 1. Playing to track
    // last + 1 stops at its start, so track last plays whole: 2 to 4 on a ten-track disc sends
    // "from 2 to 5". When last is the final track or beyond, no end is given and play runs to the
    // end of the disc.
    if (last < first)
        return;
    if (first < 1)
        first = 1;
    if (last >= CD_Count())
        Send({"play", "cdaudio", "from", std::to_string(first)});
    else
        Send({"play", "cdaudio", "from", std::to_string(first), "to", std::to_string(last + 1)});
}

void CD_Stop() {
    if (CD_Present())
        Send({"stop", "cdaudio"});
}

void CD_Pause() {
    if (CD_Present())
        Send({"pause", "cdaudio"});
}

void CD_Resume() {
    // A plain play resumes from where the drive was paused.
    if (CD_Present())
        Send({"play", "cdaudio"});
}

void CD_SetPosition(int ms) {
    if (!CD_Present())
        return;
    CdSetMilliseconds();
    // A playing drive restarts from the new place; an idle one only moves there.
    if (CD_IsPlaying())
        Send({"play", "cdaudio", "from", std::to_string(ms)});
    else
        Send({"seek", "cdaudio", "to", std::to_string(ms)});
    CdSetTmsf(false);
}

void CD_SetTrackPosition(int ms) {
    if (!CD_Present())
        return;
    int track = CD_Track();
    if (track <= 0)
        return;
    // Builds track:minutes:seconds on the current track: 125000 ms on track 3 gives "3:2:5", and
    // leftover milliseconds are dropped.
    std::string position =
        std::to_string(track) + ":" + std::to_string(ms / 60000) + ":" + std::to_string(ms % 60000 / 1000);
    CdSetTmsf();
    if (CD_IsPlaying())
        Send({"play", "cdaudio", "from", position});
    else
        Send({"seek", "cdaudio", "to", position});
    CdSetTmsf(false);
}

void CD_OpenDoor() {
    // The drive is opened before the door command is sent.
    Send({"open", "cdaudio"});
    Send({"set", "cdaudio", "door", "open"});
}

void CD_CloseDoor() {
    Send({"open", "cdaudio"});
    Send({"set", "cdaudio", "door", "closed"});
}

// A script's own command: its text is split into words here, quotes keeping a word whole.
namespace {

// Case-insensitive equality with lower, which must itself be lowercase: "OPEN" matches "open".
bool IsWord(const std::string &word, const char *lower) {
    if (word.size() != std::strlen(lower))
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != lower[i])
            return false;
    return true;
}

// A script's file name is found in the save area or the bundle, as every other script file name
// is, and never outside them; it keeps its own name as the alias when the command gives none.
// False when there is no such file there.
bool ResolveOpenedFile(std::vector<std::string> &words) {
    // Only open commands that name a file are changed; every other command, cdaudio included,
    // passes through unchanged.
    if (words.size() < 2 || !IsWord(words[0], "open") || IsWord(words[1], "cdaudio"))
        return true;
    std::string path = LoadSave_FindFile(words[1].c_str());
    if (path.empty()) {
        DebugConsole.Output("MCI_command: no file %s in the game's folder or save area\n", words[1].c_str());
        return false;
    }
    bool aliased = false;
    // Looks for an alias keyword at option positions 2, 4, 6 and so on, reading the words after
    // the name as keyword and value pairs.
    for (size_t i = 2; i < words.size(); i += 2)
        aliased |= IsWord(words[i], "alias");
    // The alias is added only when those words pair off evenly, and it is the name as the script
    // wrote it: "open a.mid type sequencer" gets "alias a.mid" before the name becomes the found
    // path.
    if (!aliased && words.size() % 2 == 0) {
        std::string name = words[1];
        words.push_back("alias");
        words.push_back(std::move(name));
    }
    words[1] = path;
    return true;
}

} // namespace

std::string MCI_command(const char *command) {
    // A null command is sent as empty text; a file that is not found sends nothing and gives an
    // empty reply.
    std::vector<std::string> words = HostMci_Split(command != nullptr ? command : "");
    std::string reply;
    if (ResolveOpenedFile(words))
        Send(std::move(words), &reply, kCommandReplyLength);
    return reply;
}
