// A small window of our own that asks for one or two lines of text: input dialogs, logins and
// file names. SDL has no such dialog.
#pragma once

#include <string>

struct HostTextField {
    std::string *text; // the proposed text in, the entered text out (at most 8194 bytes)
    bool secret;       // shown as dots
};

// Return is OK, Escape or closing the window Cancel, Tab moves to the next field. False after
// Cancel. A window that cannot be made answers OK on the proposed texts.
bool Host_RunTextWindow(const char *title, const char *prompt, HostTextField *fields, int count);
