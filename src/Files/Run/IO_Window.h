// The window's input messages into the pending input state.
#pragma once

struct HostInputMessage;

// Feeds one translated window message to the input handlers; focus changes go to the focus
// handler.
void IO_Window_Message(const HostInputMessage &message);

// The window installs this to keep its focus and application-active flags (and to raise the OS
// pause event when it loses them). Null drops focus messages.
void IO_Window_SetFocusHandler(void (*handler)(bool focused));
