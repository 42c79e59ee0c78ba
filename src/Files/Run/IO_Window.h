// The window's input messages into the pending input state.
#pragma once

struct HostInputMessage;

// Feeds one translated window message to the input handlers. Focus is no input: it reaches the
// window by its own path (Window_HostEvent).
void IO_Window_Message(const HostInputMessage &message);
