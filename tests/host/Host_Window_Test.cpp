// The window layer under the offscreen video driver.
#include "Host/Host_Window.h"

#include <gtest/gtest.h>

namespace {

// Sizes set at creation or through SetClientSize read back exactly.
TEST(CHostWindow, KeepsTheSizeAndPlaceItIsGiven) {
    std::string error;
    std::unique_ptr<CHostWindow> window =
        CHostWindow::Create("caption", 320, 200, WindowFlags::Hidden, error);
    if (!window)
        GTEST_SKIP() << error;
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    window->SetClientSize(256, 128);
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 128);
    window->Move(10, 20);
    int x = 0, y = 0;
    window->GetRect(x, y, width, height);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // The outer rectangle may include decorations, so only a lower bound holds.
    EXPECT_GE(width, 256);
    int cx = 5, cy = 6;
    window->ClientToDesktop(cx, cy);
    // The client point is offset by the window origin (10, 20) plus any border, so (5, 6) maps to
    // at least (15, 26).
    EXPECT_GE(cx, 15);
    EXPECT_GE(cy, 26);
    // These calls have no expectations; the test only checks that they return under the offscreen
    // driver.
    window->SetCaption(nullptr);
    window->SetCaption("Ünïcode caption");
    window->SetCursorShape(CursorShape::Hand);
    window->SetCursorShape(CursorShape::None);
    window->SetStyle(true, true);
    window->Show();
}

} // namespace
