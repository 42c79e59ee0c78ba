// The script face of the display, the game window and screen captures: two families, since the
// graphics registration puts draw_enable_drawevent between them.
#pragma once

#include "Files/Run/Variable_BuiltIn.h"

#include <cstdint>

void Display_RegisterBuiltins(); // display_get_width .. display_mouse_set
void Window_RegisterBuiltins();  // window_set_visible .. draw_getpixel_ext

// The screen rectangle, clipped to the window, as a PNG in the save area; false when nothing
// of it is inside or the write failed.
bool Screen_Save(const char *name, int x, int y, int width, int height);
// The pixel drawn at a room point of the view being drawn, 0xAABBGGRR.
uint32_t Screen_GetPixel(float x, float y);

// The built-in variables that the window, the views and the transitions answer
// (view_current, mouse_x, mouse_y, transition_steps, display_aa).
class CWindowVariableServices : public IBuiltinVariableServices {
public:
    int32_t DisplayAA() override;
    int32_t TransitionGetSteps() override;
    void TransitionSetSteps(int32_t steps) override;
    int32_t ViewCurrent() override;
    double MouseRoomX() override;
    double MouseRoomY() override;
};
