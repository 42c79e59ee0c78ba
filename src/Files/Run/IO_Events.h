// The step's keyboard and mouse stages: the events this step's input state raises.
#pragma once

// Keys 8 to 255: Keyboard while held or pressed, Key Press when pressed, Key Release when
// released; then "any key" (1) or "no key" (0) of each kind. One pass per dispatch.
void Keyboard_StepEvents();

// The mouse room position of this step (device 0 through the active views). Button, pressed and
// released events under the mouse and global, No Button, Enter and Leave against the previous
// position, then the wheel.
void Mouse_StepEvents(int roomX, int roomY);
