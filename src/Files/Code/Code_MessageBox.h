// A modal message with an OK button, for start-up and internal errors.
#pragma once

void ShowMessageBox(const char *text); // leaves full screen first; caption is the window's
