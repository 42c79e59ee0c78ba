// What the platform-service builtins ask of the operating system: its version, the user's
// locale, whether a network is up, and the desktop's handler for a URL.
#pragma once

#include <string>

// Major × 65536 + minor of the kernel release; -1 when it cannot be read.
int Host_OsVersion();
// The user's locale from the environment (LC_ALL, then LC_MESSAGES, then LANG): the language
// part in lower case and the territory in upper case ("en", "GB"); empty when not named.
void Host_UserLocale(std::string &language, std::string &territory);
// True when an interface other than loopback is up and carries an address.
bool Host_NetworkConnected();
// Hands the URL to the desktop's opener (xdg-open) as one argument, without a shell, in the
// current folder; false when it could not be started.
bool Host_OpenUrl(const char *url);
