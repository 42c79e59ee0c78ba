// The built-in debugger window: the form with its toolbar, statistics and watch list, its views
// of globals, instances, messages and instance variables, and their settings in "Debug.ini".
#pragma once

#include "Host/Host_DebugWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class IniFile;
struct ScriptValue;

// Controls of the form and its views.
namespace DebugControl {
constexpr int WatchExpressions = 1059; // also the globals view's names
constexpr int WatchValues = 1060;
constexpr int RoomSpeed = 1062;
constexpr int InstanceCount = 1063;
constexpr int MouseInstance = 1064;
constexpr int Fps = 1080;
constexpr int FpsVisible = 1081; // the frame-rate overlay check box
constexpr int VertexBatches = 1082;
constexpr int TextureSwaps = 1083;
constexpr int GlobalValues = 1008;
constexpr int InstanceIds = 1075;
constexpr int InstanceObjects = 1076;
constexpr int InstanceSprites = 1074;
constexpr int Messages = 1077;
constexpr int LocalNames = 1078;
constexpr int LocalValues = 1079;
} // namespace DebugControl

// Commands of the toolbar and the "View" menu.
namespace DebugCommand {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Run = 32771;
constexpr int Pause = 32772;
constexpr int Step = 32773;
constexpr int Restart = 32774;
constexpr int Stop = 32775;
constexpr int AddWatch = 32776;
constexpr int DeleteWatch = 32777;
constexpr int ClearWatches = 32778;
constexpr int ChangeWatch = 32779;
constexpr int ShowGlobals = 32786;
constexpr int ShowLocals = 32787;
constexpr int ShowInstances = 32788;
constexpr int ShowMessages = 32789;
} // namespace DebugCommand

// Scroll-bar codes of CDebugView::OnVScroll.
enum class DebugScroll { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Top, Bottom, Other };

constexpr int kDebugLocalsFirst = 3; // views[3] to views[8] are the instance-variable slots
constexpr int kDebugLocalsSlots = 6;
constexpr int kDebugViewCount = 10;  // the tenth never gets a window
constexpr int kDebugOverlayFlag = 2; // of Run_DebugOverlay: the frame-rate overlay

// One tool window of the form.
class CDebugView {
public:
    HostRect saved;                      // from "Debug.ini"; right - left < 1: none
    std::vector<int> lists;              // control ids that scroll together; the first is the reference
    std::string section;                 // its "Debug.ini" section, empty for the tenth view
    std::unique_ptr<CHostDialog> window; // null until created, and for the tenth view
    int32_t scrollPosition = 0;          // the first row in view
    int32_t scrollMax = 0;               // rows + 3 - 1
    int32_t page = 0;                    // rows in view
    int32_t instanceId = -1;             // an instance-variable view's instance
    int32_t selectedRow = -1;            // of a two- or three-column view
    bool visible = false;
    bool refresh = false; // the next drawing rebuilds the scroll bar
    bool multi = false;

    void LoadSettings(const IniFile &ini);
    void Show();
    void RestorePlacement();
    void Invalidate() { refresh = true; }
    void Destroy() { window.reset(); }
    void UpdateScrollBar();
    void OnVScroll(DebugScroll code, int thumb = 0);
    void OnMouseWheel(int delta);
    void RefreshInstanceVars();
    void SetInstance(CInstance *instance);
    CHostListBox *List(size_t i) { return window && i < lists.size() ? window->List(lists[i]) : nullptr; }

private:
    void KeepVisible(int row);
};

struct DebugWatch {
    std::string expression; // UTF-8
    std::string value;      // "" until evaluated
};

class CDebugForm {
public:
    CDebugForm();
    ~CDebugForm();
    CDebugForm(const CDebugForm &) = delete;
    CDebugForm &operator=(const CDebugForm &) = delete;

    std::vector<DebugWatch> watches;
    std::unique_ptr<CHostDialog> main;
    CDebugView views[kDebugViewCount];
    bool settingsLoaded = false;
    bool shown = false;
    CInstance *watchInstance = nullptr; // owned; watches run on it as self and other
    // The window that holds the dialogs; null when the system gives none (the form works on).
    std::unique_ptr<CHostDebugWindow> window;

    CDebugView &Globals() { return views[0]; }
    CDebugView &Instances() { return views[1]; }
    CDebugView &Messages() { return views[2]; }
    CDebugView &Locals(int slot) { return views[kDebugLocalsFirst + slot]; }

    void Create();
    void Update();
    void Close();
    void Show(bool shown);
    void LoadSettings();
    void AddWatch(const char *text);
    void ChangeWatch(int index, const char *text); // an empty text keeps the old expression
    void DeleteWatch(int index);
    void ClearWatches();
    void UpdateWatches();
    void RefreshWatchList();
    void ShowLocals(const char *text, CDebugView *view);
    CDebugView *FindLocalsView(int32_t instanceId);
    int CountVisibleWindows();
    std::string Label(int control); // a statistics text

    // What the message pump does for the form: the user's messages, the keyboard and wheel
    // filter first. A message that ends the form (restart, close) ends the dispatch.
    static void Dispatch(const HostDialogEvent &event);
    static bool PreTranslateMessage(const HostDialogEvent &event);
    static void DialogProc(const HostDialogEvent &event);
    static void Command(int command);

private:
    void SetLabel(int control, std::string text);
    void MouseInstance();
    uint32_t m_lastBatches = 0, m_lastSwaps = 0;
};

extern CDebugForm *g_DebuggerForm; // null while the debugger window is off
extern IniFile *g_DebugIni;        // "Debug.ini" while the form is open

// The runner's calls: StartGame's (creates the form in debug mode), EndGame's (closes and frees
// it), the step's refresh and the message pump's (draws the window and acts on what the user did
// there, at most once per frame's worth of time unless forced).
void DebugForm_Start();
void DebugForm_End();
void DebugForm_Refresh();
void DebugForm_Pump(bool force = false);
void Debug_InstallWindow(); // the hooks above, and the event filter

// The value formatter of the watches and views; arrays and other kinds give no text.
std::string Debug_ValueToText(const ScriptValue &value);
void Debug_WritePlacement(IniFile &ini, const char *section, const HostRect &rect);

// Replaces a row's text only when it differs, so that a refresh every step keeps the list still.
void ListBox_SetItemText(CHostListBox &list, int row, const std::string &text);

// The views' dialog procedure: selections kept in step across the columns, double clicks, closing.
void DebugView_DialogProc(CDebugView &view, const HostDialogEvent &event);
void DebugForm_RefreshGlobals();
void DebugForm_RefreshInstances();
CDebugView *DebugForm_FindLocalsSlot(CInstance *instance);
void DebugForm_AddMessage(const char *text);
std::string DebugForm_CopyMessages(); // also put on the clipboard
void DebugForm_OnConsoleOutput(const char *text);
