/*
 * Interprets multimedia command word lists against g_files, a map of open MP3 files keyed by
 * lowercased alias. HostMci_Send lowercases the verb and hands open to Open, which reads the whole
 * file, decodes it through HostAudio_DecodeMp3 and an in-memory mpg123 reader, and keeps one
 * OpenAL buffer and one source per file. Every other known verb first finds its file by the second
 * word, then closes it or goes through Command. Each entry owns its audio objects, so erasing it,
 * by close or HostMci_CloseAll, releases them.
 */
#include "Host/Host_Mci.h"

#include <mpg123.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

namespace {

// Larger images are refused rather than decoded into memory.
constexpr size_t kMaxFileBytes = size_t(256) << 20;
// Decoding fails once the PCM would pass this size; it is not cut short.
constexpr size_t kMaxPcmBytes = size_t(1) << 30;

const char kNotRecognized[] = "The specified command is not recognized.";
const char kBadParameter[] = "A parameter of the command is not valid.";
const char kNotOpen[] = "The specified device is not open or is not recognized.";
const char kNoCdDevice[] = "There is no CD audio device.";

// One open alias: its decoded sound, the single source that plays it, and its length in ms. The
// destructor releases the source before deleting the buffer, because OpenAL will not delete a
// buffer still attached to a source.
struct OpenFile {
    ~OpenFile() {
        source.Release();
        if (buffer != 0)
            HostAudio_DeleteBuffer(buffer);
    }
    uint32_t buffer = 0;
    CHostSourceTable source; // one source
    int lengthMs = 0;
};

// Aliases are matched without regard to case, as the platform does.
std::map<std::string, std::unique_ptr<OpenFile>> g_files;

// The unsigned char cast keeps bytes above 0x7F from reaching std::tolower as negative values.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only word is lowered, so keyword must be written in lowercase.
bool Is(const std::string &word, const char *keyword) {
    return Lower(word) == keyword;
}

struct Mpg123Handle {
    ~Mpg123Handle() {
        if (handle != nullptr)
            mpg123_delete(handle);
    }
    mpg123_handle *handle = nullptr;
};

// The image as a seekable file, so that the decoder finds the encoder's delay and padding
// (gapless) and the stream's length.
struct MemoryReader {
    const unsigned char *data;
    size_t size;
    size_t at = 0;
};

mpg123_ssize_t ReadMemory(void *handle, void *destination, size_t count) {
    auto *reader = static_cast<MemoryReader *>(handle);
    // Copies what remains, at most count: with size 100, at 90 and count 16, 10 bytes are read. At
    // the end 0 is returned.
    size_t n = std::min(count, reader->size - reader->at);
    if (n > 0)
        std::memcpy(destination, reader->data + reader->at, n);
    reader->at += n;
    return mpg123_ssize_t(n);
}

off_t SeekMemory(void *handle, off_t offset, int origin) {
    auto *reader = static_cast<MemoryReader *>(handle);
    off_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? off_t(reader->at) : off_t(reader->size);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return -1;
    // Seeking to exactly size is allowed; before 0 or past size gives -1 and leaves at unchanged.
    // SEEK_END with -10 on 100 bytes gives 90.
    off_t to = base + offset;
    if (to < 0 || to > off_t(reader->size))
        return -1;
    reader->at = size_t(to);
    return to;
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "The file cannot be opened: " + path;
        return false;
    }
    // The size comes from seeking to the end; an empty file succeeds with no bytes.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaxFileBytes) {
        error = "The file is too large or cannot be read: " + path;
        return false;
    }
    in.seekg(0, std::ios::beg);
    bytes.resize(size_t(size));
    if (size > 0 && !in.read(reinterpret_cast<char *>(bytes.data()), size)) {
        error = "The file cannot be read: " + path;
        return false;
    }
    return true;
}

bool Open(std::span<const std::string> words, std::string &error) {
    // Each option adds a keyword and its value to open and the path, so an odd count means a
    // missing value: open a.mp3 alias music is four words.
    if (words.size() < 2 || (words.size() % 2) != 0) {
        error = kBadParameter;
        return false;
    }
    std::string path = words[1];
    // The default alias is copied before backslashes become slashes, so it keeps the path as
    // written.
    std::string alias = path;
    for (size_t i = 2; i < words.size(); i += 2) {
        if (Is(words[i], "type")) {
            if (!Is(words[i + 1], "mpegvideo")) {
                error = "The specified device type is not supported.";
                return false;
            }
        } else if (Is(words[i], "alias")) {
            alias = words[i + 1];
        } else {
            error = kBadParameter;
            return false;
        }
    }
    if (Is(path, "cdaudio")) {
        error = kNoCdDevice;
        return false;
    }
    // Aliases clash regardless of case. This check and the context check come before the file is
    // read.
    std::string key = Lower(alias);
    if (g_files.count(key) != 0) {
        error = "The specified alias is already being used.";
        return false;
    }
    if (!HostAudio_HasContext()) {
        error = "There is no audio output device.";
        return false;
    }
    std::replace(path.begin(), path.end(), '\\', '/'); // folder separators of the game's names
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    HostPcm pcm;
    std::string reason;
    if (!HostAudio_DecodeMp3(bytes.data(), bytes.size(), pcm, &reason)) {
        error = "The file cannot be played: " + reason;
        return false;
    }
    auto file = std::make_unique<OpenFile>();
    int code = 0;
    file->buffer = HostAudio_CreateBuffer(pcm, &code);
    // On failure file goes out of scope, and its destructor frees whatever was created.
    if (file->buffer == 0 || file->source.Create(1) != 0) {
        error = "The audio device refused the file (OpenAL error " + std::to_string(code) + ").";
        return false;
    }
    // A frame is channels times two bytes: 176400 bytes of 44100 Hz stereo are 44100 frames, or
    // 1000 ms. The division truncates.
    size_t frames = pcm.bytes.size() / size_t(pcm.channels * 2);
    file->lengthMs = int(frames * 1000 / size_t(pcm.rate));
    HostAudio_SetSourceRelative(file->source[0], true);
    HostAudio_SetSourceBuffer(file->source[0], file->buffer);
    g_files[key] = std::move(file);
    return true;
}

// The file a command names, or null with the error set (the CD has no device).
OpenFile *Find(std::span<const std::string> words, std::string &error) {
    if (words.size() < 2) {
        error = kBadParameter;
        return nullptr;
    }
    if (Is(words[1], "cdaudio")) {
        error = kNoCdDevice;
        return nullptr;
    }
    auto it = g_files.find(Lower(words[1]));
    if (it == g_files.end()) {
        error = kNotOpen;
        return nullptr;
    }
    return it->second.get();
}

// True only when the words from index from on match the pattern word for word, ignoring case;
// extra or missing words fail. from must not exceed words.size().
bool Matches(std::span<const std::string> words, size_t from, std::initializer_list<const char *> pattern) {
    if (words.size() - from != pattern.size())
        return false;
    size_t i = from;
    for (const char *keyword : pattern)
        if (!Is(words[i++], keyword))
            return false;
    return true;
}

bool Set(OpenFile *, std::span<const std::string> words, std::string &error) {
    size_t n = words.size();
    // A trailing wait is dropped before matching. Every accepted form has no effect; lengths stay
    // in milliseconds whatever format is set.
    bool wait = n > 2 && Is(words[n - 1], "wait");
    auto args = words.first(wait ? n - 1 : n);
    for (const char *format : {"milliseconds", "ms", "tmsf"})
        if (Matches(args, 2, {"time", "format", format}))
            return true;
    if (Matches(args, 2, {"seek", "exactly", "on"}) || Matches(args, 2, {"seek", "exactly", "off"}))
        return true;
    error = kBadParameter;
    return false;
}

const char *Mode(const OpenFile &file) {
    // Any other state, including a source never played, reports stopped.
    switch (HostAudio_GetSourceState(file.source[0])) {
    case HostSourceState::Playing:
        return "playing";
    case HostSourceState::Paused:
        return "paused";
    default:
        return "stopped";
    }
}

// verb arrives lowered from HostMci_Send, and words[1] has already named this file. Each verb
// accepts only its listed word count; anything else is a bad parameter.
bool Command(OpenFile *file, const std::string &verb, std::span<const std::string> words, std::string &reply,
             std::string &error) {
    uint32_t source = file->source[0];
    if (verb == "set")
        return Set(file, words, error);
    if (verb == "play" && (words.size() == 2 || Matches(words, 2, {"repeat"}))) {
        // Looping is set on every play, so a play without repeat turns off an earlier repeat.
        HostAudio_SetSourceLooping(source, words.size() == 3);
        HostAudio_Play(source); // a paused file goes on from where it stood
        return true;
    }
    if (verb == "pause" && words.size() == 2) {
        // Pause acts only on a playing source and resume only on a paused one; otherwise each
        // succeeds without effect.
        if (HostAudio_GetSourceState(source) == HostSourceState::Playing)
            HostAudio_Pause(source);
        return true;
    }
    if (verb == "resume" && words.size() == 2) {
        if (HostAudio_GetSourceState(source) == HostSourceState::Paused)
            HostAudio_Play(source);
        return true;
    }
    if ((verb == "stop" && words.size() == 2) || (verb == "seek" && Matches(words, 2, {"to", "start"}))) {
        HostAudio_Stop(source); // the next play starts at the beginning
        return true;
    }
    if (verb == "status" && Matches(words, 2, {"mode"})) {
        reply = Mode(*file);
        return true;
    }
    if (verb == "status" && Matches(words, 2, {"length"})) {
        reply = std::to_string(file->lengthMs);
        return true;
    }
    if (verb == "setaudio" && words.size() == 5 && Is(words[2], "volume") && Is(words[3], "to")) {
        int volume = 0;
        const std::string &text = words[4];
        // The whole word must be a decimal int, a leading minus allowed. It is then clamped: 250
        // gives a gain of 0.25, 1500 gives 1.0 and -5 gives 0.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), volume);
        if (ec != std::errc() || end != text.data() + text.size()) {
            error = kBadParameter;
            return false;
        }
        HostAudio_SetSourceFloat(source, HostSourceFloat::Gain, float(std::clamp(volume, 0, 1000)) / 1000.0f);
        return true;
    }
    error = kBadParameter;
    return false;
}

} // namespace

// open "my song.mp3" alias x splits into open, my song.mp3, alias and x. A quote counts only at
// the start of a word, and "" gives an empty word.
std::vector<std::string> HostMci_Split(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        while (i < text.size() && blank(text[i]))
            i++;
        if (i == text.size())
            break;
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            size_t end = close == std::string_view::npos ? text.size() : close;
            words.emplace_back(text.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            size_t start = i;
            while (i < text.size() && !blank(text[i]))
                i++;
            words.emplace_back(text.substr(start, i - start));
        }
    }
    return words;
}

bool HostMci_Send(std::span<const std::string> words, std::string &reply, std::string &error) {
    reply.clear();
    error.clear();
    if (words.empty()) {
        error = kNotRecognized;
        return false;
    }
    std::string verb = Lower(words[0]);
    if (verb == "open")
        return Open(words, error);
    static const char *const kVerbs[] = {"set",  "play",   "pause",    "resume", "stop",
                                         "seek", "status", "setaudio", "close"};
    // Unknown verbs fail before the alias lookup, so they report not recognized even for an alias
    // that is not open.
    if (std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const char *v) { return verb == v; }) ==
        std::end(kVerbs)) {
        error = kNotRecognized;
        return false;
    }
    OpenFile *file = Find(words, error);
    if (file == nullptr)
        return false;
    if (verb == "close") {
        if (words.size() != 2) {
            error = kBadParameter;
            return false;
        }
        // Erasing destroys the OpenFile and with it its source and buffer; file is not used
        // afterwards.
        g_files.erase(Lower(words[1]));
        return true;
    }
    return Command(file, verb, words, reply, error);
}

void HostMci_CloseAll() {
    g_files.clear();
}

bool HostAudio_DecodeMp3(const void *data, size_t size, HostPcm &out, std::string *error) {
    auto fail = [&](const std::string &text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    out = HostPcm();
    int code = MPG123_OK;
    Mpg123Handle decoder;
    decoder.handle = mpg123_new(nullptr, &code);
    if (decoder.handle == nullptr)
        return fail(mpg123_plain_strerror(code));
    mpg123_handle *h = decoder.handle;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Always 16-bit signed samples, at the stream's own rate and channel count.
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    mpg123_format_none(h);
    for (size_t i = 0; i < rateCount; i++)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    MemoryReader reader{static_cast<const unsigned char *>(data), data == nullptr ? 0 : size};
    // The reader must be replaced before the handle opens. reader lives in this frame, which
    // outlasts every read.
    if (mpg123_replace_reader_handle(h, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, &reader) != MPG123_OK)
        return fail(mpg123_strerror(h));
    unsigned char block[16384];
    for (;;) {
        size_t done = 0;
        int result = mpg123_read(h, block, sizeof block, &done);
        // The first NEW_FORMAT fixes rate and channels; out.rate of 0 means none has been seen
        // yet.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
            if (out.rate != 0 && (rate != out.rate || channels != out.channels))
                break; // a stream that changes its form ends there
            out.rate = int(rate);
            out.channels = channels;
            out.bits = 16;
            continue;
        }
        // Bytes are appended before the result is examined, so data returned with any result is
        // kept.
        if (done > 0) {
            if (out.bytes.size() + done > kMaxPcmBytes)
                return fail("the decoded sound is too long");
            out.bytes.insert(out.bytes.end(), block, block + done);
        }
        if (result == MPG123_OK)
            continue;
        if (result == MPG123_DONE)
            break;
        return fail(mpg123_strerror(h));
    }
    if (out.rate <= 0 || (out.channels != 1 && out.channels != 2))
        return fail("no MPEG audio frames");
    size_t frame = size_t(out.channels) * 2;
    // Drops a trailing partial frame: with 4-byte stereo frames, 10 bytes become 8.
    out.bytes.resize(out.bytes.size() / frame * frame);
    if (out.bytes.empty())
        return fail("no MPEG audio frames");
    return true;
}
