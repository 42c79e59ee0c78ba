// MP3 music and CD audio through the multimedia command strings, and `MCI_command` for scripts.
// The MP3 player serves the legacy layer's music: one file at a time, opened under the alias
// "MediaFile<n>". Every command goes through `Mci_Send` as a list of words, so a file name is
// always one word and cannot add to the command.
#pragma once

#include <span>
#include <string>

// Sends one command: the reply, or false with the reason. HostMci_Send unless a test puts a
// recorder in its place.
using MciSendFunction = bool (*)(std::span<const std::string> words, std::string &reply, std::string &error);
extern MciSendFunction Mci_Send;

void MP3_InitStub(); // start-up hook; nothing to do here
void MP3_Play(const char *name, bool loop);
void MP3_Stop();
void MP3_Pause();
void MP3_Resume();
bool MP3_IsPlaying();
bool MP3_IsActive(); // playing or paused
void MP3_SetVolume(float volume);
void MP3_Shutdown();
int MP3_AliasNumber(); // 0 while no file is open

// Fills the legacy layer's MP3 hooks and the audio system's legacy music pause and resume.
void MP3_InstallHooks();

void CD_Init();
bool CD_Present();
int CD_Count();
bool CD_IsPlaying();
bool CD_IsPaused();
int CD_Track();
int CD_Length();
int CD_TrackLength(int track);
int CD_Position();
int CD_TrackPosition();
void CD_Play(int first, int last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int ms);
void CD_SetTrackPosition(int ms);
void CD_OpenDoor();
void CD_CloseDoor();

std::string MCI_command(const char *command); // the reply, at most 255 characters
