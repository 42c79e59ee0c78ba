// The debugger's window under the offscreen video driver: the keys and the close box it turns
// into the debugger's messages, and list boxes that keep their selection with their rows.
#include "Host/Host_DebugWindow.h"
#include "Host/Host_Events.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test gets a shown dialog in a window made on the offscreen video driver: a toolbar button
// and a single-select list with id 7 holding rows a, b and c. If the window cannot be made, the
// test is skipped with the reason.
class HostDebugWindow : public ::testing::Test {
protected:
    void SetUp() override {
        HostVideo_UseOffscreen();
        std::string error;
        window = CHostDebugWindow::Create("debugger", 320, 240, error);
        if (!window)
            GTEST_SKIP() << error;
        dialog.title = "Main";
        dialog.toolbar = {{1, "Go"}};
        // The first argument is the list's control id, the one the key message below must name.
        dialog.lists.emplace_back(7, false);
        for (const char *row : {"a", "b", "c"})
            dialog.lists.back().Insert(-1, row);
        dialog.rect = {0, 0, 300, 200};
        dialog.placeNext = true;
        dialog.shown = true;
    }
    // Returns the dialog events the window posted during this frame. Events taken from SDL become
    // messages only at a later Draw.
    std::vector<HostDialogEvent> Draw() {
        std::vector<HostDialogEvent> posted;
        window->Draw({&dialog}, posted);
        return posted;
    }
    // Only the type and window id are filled, which is enough for TakeEvent to match the event to
    // this window.
    SDL_Event WindowEvent(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = window->Id();
        return event;
    }

    std::unique_ptr<CHostDebugWindow> window;
    CHostDialog dialog;
};

TEST_F(HostDebugWindow, DeleteInTheFocusedDialogAndTheCloseBoxBecomeMessages) {
    Draw(); // the first frame lays the dialog out and gives it the focus
    // Focus moves to the list after the first frame, so the Delete key is sent to control 7.
    dialog.focus = 7;
    SDL_Event key = WindowEvent(SDL_KEYDOWN);
    key.key.keysym.scancode = SDL_SCANCODE_DELETE;
    key.key.keysym.sym = SDLK_DELETE;
    ASSERT_TRUE(window->TakeEvent(&key));
    bool deleted = false;
    for (const HostDialogEvent &event : Draw())
        deleted |= event.message == HostDialogMessage::KeyDown && event.value == 46 && event.control == 7;
    EXPECT_TRUE(deleted);
    SDL_Event up = WindowEvent(SDL_KEYUP);
    up.key.keysym = key.key.keysym;
    // The matching key-up is sent so the key is not left held down.
    window->TakeEvent(&up);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window->Id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_TRUE(window->TakeEvent(&close));
    bool closed = false;
    for (const HostDialogEvent &event : Draw())
        closed |= event.message == HostDialogMessage::Close && event.dialog == &dialog;
    EXPECT_TRUE(closed);

    // Events of other windows are left for the game.
    SDL_Event other = WindowEvent(SDL_KEYDOWN);
    // No window in this test has this id, so the event is not taken.
    other.key.windowID = window->Id() + 1000;
    EXPECT_FALSE(window->TakeEvent(&other));
}

TEST(CHostListBox, SelectionMovesWithItsRow) {
    CHostListBox single(1, false);
    for (const char *row : {"a", "b", "c"})
        single.Insert(-1, row);
    single.SetCurSel(1);
    // Inserting above the selection moves it from 1 to 2, so it stays on row "b".
    single.Insert(0, "first");
    EXPECT_EQ(single.CurSel(), 2);
    // Deleting row 0 moves the selection back to 1. Deleting row 1 then removes the selected row
    // itself.
    single.Delete(0);
    EXPECT_EQ(single.CurSel(), 1);
    single.Delete(1);
    EXPECT_EQ(single.CurSel(), -1) << "the selected row went";
    // Index 9 is past the rows, so the selection stays -1.
    single.SetCurSel(9);
    EXPECT_EQ(single.CurSel(), -1);

    CHostListBox multi(2, true);
    for (const char *row : {"a", "b", "c"})
        multi.Insert(-1, row);
    multi.SetSelected(0, true);
    multi.SetSelected(2, true);
    // Each selected flag moves down with its row: 0 and 2 become 1 and 3, and the new row 0 starts
    // unselected.
    multi.Insert(0, "new");
    EXPECT_FALSE(multi.Selected(0));
    EXPECT_TRUE(multi.Selected(1));
    EXPECT_TRUE(multi.Selected(3));
}

} // namespace
