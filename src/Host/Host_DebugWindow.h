// The debugger's own window: dialogs, list boxes and a toolbar kept as plain records by the
// debugger and drawn here with Dear ImGui, in an SDL window beside the game's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HostRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A list box: rows of text, each with a data word, one selection (or several in a
// multi-selection box, whose current row is then only the caret).
class CHostListBox {
public:
    CHostListBox(int id, bool multi) : m_id(id), m_multi(multi) {}

    int Id() const { return m_id; }
    bool Multi() const { return m_multi; }
    int Count() const { return int(m_rows.size()); }
    const std::string &Text(int row) const; // "" out of range
    int32_t Data(int row) const;            // 0 out of range
    void SetData(int row, int32_t data);
    // At row (past the end, or -1: appended); the selection below moves down with its rows.
    void Insert(int row, std::string text);
    void Delete(int row);
    void Clear();
    int CurSel() const { return m_current; } // -1 when none
    void SetCurSel(int row);                 // out of range: none; only the caret of a multi box
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);

private:
    struct Row {
        std::string text;
        int32_t data = 0;
        bool selected = false;
    };
    int m_id;
    bool m_multi;
    std::vector<Row> m_rows;
    int m_current = -1;
};

// What the user did in a dialog, for its owner to act on after the frame is drawn.
enum class HostDialogMessage : uint8_t {
    Command,     // control: a toolbar, menu or check box command
    SelChange,   // control: the list; value: the row clicked
    DoubleClick, // control: the list; value: the row
    Close,       // the dialog's close box (the debugger window's own close box: the main dialog's)
    KeyDown,     // value: the virtual key; control: the list with the keyboard focus, or 0
    Wheel,       // value: the wheel delta (positive away from the user); control as KeyDown
    VScroll,     // value: the row the user scrolled the content to
    Size,        // the dialog's size changed (its page of rows)
};

struct HostDialogEvent {
    class CHostDialog *dialog;
    HostDialogMessage message;
    int control = 0;
    int value = 0;
    bool ctrl = false; // Ctrl held
};

struct HostToolButton {
    int command;
    const char *label;
};

// One dialog: a toolbar, text labels, one check box and list boxes drawn side by side as the
// columns of one table. Its placement is in the debugger window's pixels.
class CHostDialog {
public:
    std::string title;
    std::vector<HostToolButton> toolbar;
    std::vector<HostToolButton> menu; // the main dialog's "View" menu
    std::vector<std::pair<int, std::string>> labels;
    int checkId = 0; // 0: no check box
    std::string checkLabel;
    bool checked = false;
    std::vector<CHostListBox> lists;

    bool shown = false;
    HostRect rect;           // kept up to date while the user moves the dialog
    bool placeNext = false;  // the next frame puts the dialog at rect
    int scrollRow = 0;       // the first row in view; set by the owner, reported by VScroll
    bool scrollNext = false; // the next frame scrolls to scrollRow
    int pageRows = 0;        // rows that fit, written by the drawing (Size when it changes)
    int focus = 0;           // the list with the keyboard focus, 0 none
    int minWidth = 160, minHeight = 120;

    CHostListBox *List(int id);
};

class CHostDebugWindow {
public:
    // Null with the reason in error when the video system or the window cannot be had.
    static std::unique_ptr<CHostDebugWindow> Create(const char *title, int width, int height,
                                                    std::string &error);
    ~CHostDebugWindow();
    CHostDebugWindow(const CHostDebugWindow &) = delete;
    CHostDebugWindow &operator=(const CHostDebugWindow &) = delete;

    // Takes an SDL event meant for this window before the game sees it (true when taken).
    bool TakeEvent(const void *sdlEvent);
    // One frame of the shown dialogs; what the user did goes to posted. The game's OpenGL
    // context is current again afterwards.
    void Draw(const std::vector<CHostDialog *> &dialogs, std::vector<HostDialogEvent> &posted);
    // With keep set every frame is copied as it is drawn, for ReadPixels (tests).
    void KeepFrames(bool keep);
    // The last frame kept, 0xAARRGGBB, top row first.
    bool ReadPixels(std::vector<uint32_t> &argb, int &width, int &height);
    void Show(bool shown);
    void GetRect(HostRect &rect); // the window's frame on the desktop
    uint32_t Id() const;

private:
    CHostDebugWindow() = default;
    struct State;
    static void KeepFrame(State &state, int width, int height);
    std::unique_ptr<State> m_state;
};
