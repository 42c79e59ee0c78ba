// The system clipboard's text, over SDL.
#pragma once

#include <string>

// The clipboard needs the video system; the first call takes one count of it and
// HostClipboard_Shutdown gives it back. Without a video system there is no clipboard: nothing
// is held and nothing is set.
bool HostClipboard_HasText();             // true also when this program put an empty text there
std::string HostClipboard_GetText();      // "" when there is no text
void HostClipboard_SetText(const char *); // null puts an empty text
void HostClipboard_Shutdown();
