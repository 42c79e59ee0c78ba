// The platform's multimedia command strings, interpreted here. MP3 files open under an alias and
// play on one OpenAL source of the current context, decoded whole with mpg123 when they open;
// "cdaudio" has no device, so every command to it fails. A command is a list of words: a path is
// one word, so no file name can add words to the command it stands in.
#pragma once

#include "Host/Host_Audio.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Words are separated by blanks; a word that starts with a double quote runs to the next one
// (the quotes dropped), or to the end of the text when none follows.
std::vector<std::string> HostMci_Split(std::string_view text);

// Carries out one command. The reply is "" unless the command answers one; false with the
// reason in `error` when the command fails.
//   open <path> [type mpegvideo] [alias <name>]      (the alias is the path when none is given)
//   set <alias> time format milliseconds|ms|tmsf [wait], set <alias> seek exactly on|off
//   play <alias> [repeat], pause, resume, stop, close <alias>, seek <alias> to start
//   status <alias> mode|length, setaudio <alias> volume to <0..1000>
bool HostMci_Send(std::span<const std::string> words, std::string &reply, std::string &error);

// Closes every open file, releasing its source and buffer while the context is still current.
void HostMci_CloseAll();

// An MP3 (or MPEG layer 1 or 2) image decoded whole to 16-bit PCM; false with the reason.
bool HostAudio_DecodeMp3(const void *data, size_t size, HostPcm &out, std::string *error);
