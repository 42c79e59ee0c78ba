// The debugger form: its life with the game, the toolbar's commands, the statistics, the watch
// list, "Debug.ini", and the message pump's part (drawing the window, dispatching what the user
// did there).
#include "Files/Debug/Debug_Form.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Error.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Host/Host_Events.h"
#include "Platform/CLocale.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

// The one live debugger form, or null. DebugForm_Start sets it and DebugForm_End deletes and
// clears it. Command, DialogProc, Dispatch, Pump and the host event filter all reach the form
// through it, not through a stored pointer.
CDebugForm *g_DebuggerForm = nullptr;
// Loaded in Create in debug mode, replacing any earlier one, and read by LoadSettings. Close
// writes it back, flushes it and deletes it, so a second Close writes nothing.
IniFile *g_DebugIni = nullptr;

namespace {

constexpr const char *kIniName = "Debug.ini";
constexpr const char *kFormSection = "DebugForm";
constexpr size_t kWatchTextLimit = 512; // characters a watch list row shows
// Stored on the list's first row, the "Expressions" row that Create inserts and selects.
constexpr int kExpressionsRowData = 10101;
// Key codes: MouseInstance checks Control while a mouse button is down, and PreTranslateMessage
// takes Delete in the watch lists and Ctrl+C in the Messages view.
constexpr int kVirtualKeyControl = 17;
constexpr int kVirtualKeyDelete = 46;
constexpr int kVirtualKeyC = 67;
// The window is drawn from the message pump, which the frame pacing spins on: at most this often.
constexpr auto kDrawInterval = std::chrono::milliseconds(15);

// ORDER TOOLBAR: the buttons as they stand, left to right.
constexpr HostToolButton kToolbar[] = {
    {DebugCommand::Run, "Run"},
    {DebugCommand::Pause, "Pause"},
    {DebugCommand::Step, "Step"},
    {DebugCommand::Restart, "Restart"},
    {DebugCommand::Stop, "Stop"},
    {DebugCommand::AddWatch, "Add Watch"},
    {DebugCommand::ChangeWatch, "Change Watch"},
    {DebugCommand::DeleteWatch, "Delete Watch"},
    {DebugCommand::ClearWatches, "Clear Watches"},
};
// Compilation stops if a button is added or removed and this count is left as it was.
static_assert(std::size(kToolbar) == 9);

// The View menu. Each entry's command is handled in Command, which shows that view or asks for the
// instance whose variables to show.
constexpr HostToolButton kViewMenu[] = {
    {DebugCommand::ShowGlobals, "Globals"},
    {DebugCommand::ShowInstances, "Instances"},
    {DebugCommand::ShowMessages, "Messages"},
    {DebugCommand::ShowLocals, "Instance Variables..."},
};

// The views' sections, titles and lists, in the form's order (the locals slots take the number).
struct ViewKind {
    // The ini section the view's settings live under. For the locals kind the text is not used:
    // MakeView builds "LocalsWindow" plus the slot number.
    const char *section;
    const char *title;
    // The control ids of the list boxes that MakeView gives the view's window, in order.
    std::vector<int> lists;
    // Passed to every list box of the view as it is made; only the Messages kind sets it.
    bool multi;
};
const ViewKind kGlobalsKind{
    "GlobalsWindow", "Globals", {DebugControl::WatchExpressions, DebugControl::GlobalValues}, false};
const ViewKind kInstancesKind{
    "InstancesWindow",
    "Instances",
    {DebugControl::InstanceIds, DebugControl::InstanceObjects, DebugControl::InstanceSprites},
    false};
const ViewKind kMessagesKind{"MessagesWindow", "Messages", {DebugControl::Messages}, true};
const ViewKind kLocalsKind{"LocalsWindow%d",
                           "Instance Var: Unknown (-1)",
                           {DebugControl::LocalNames, DebugControl::LocalValues},
                           false};

// Set while the pump dispatches, so that a command that runs frames (and pumps) is not re-entered.
bool g_dispatching = false;
// Counts the forms made: a restart ends the form while its messages are being dispatched, and
// the next one may take the same address.
uint64_t g_formGeneration = 0;
// When Pump last drew. Unless forced, a Pump within kDrawInterval of it returns without drawing or
// dispatching.
std::chrono::steady_clock::time_point g_lastDraw;

// The console listener in place before DebugForm_Start. OnConsole passes every line on to it, and
// DebugForm_End puts it back.
ConsoleListener g_previousListener = nullptr;
void *g_previousContext = nullptr;

// Worker threads log too: their lines wait here for the main thread.
std::thread::id g_mainThread;
// Guards g_pending, the lines that worker threads log, until the main thread takes them.
std::mutex g_pendingMutex;
std::vector<std::string> g_pending;

// The lock is held only for the swap, so the lines are shown with the mutex free. A worker that
// logs meanwhile adds to the emptied vector, and its line comes with the next call.
void TakePending() {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(g_pendingMutex);
        lines.swap(g_pending);
    }
    for (const std::string &line : lines)
        DebugForm_OnConsoleOutput(line.c_str());
}

// Only the main thread touches the form: its lines are shown at once, and other threads' lines
// wait for TakePending in DebugForm_Refresh or DebugForm_Pump. Either way the line then goes to
// the previous listener.
void OnConsole(const tagIConsole *console, const char *text, void *context) {
    if (std::this_thread::get_id() == g_mainThread) {
        DebugForm_OnConsoleOutput(text);
    } else {
        std::lock_guard lock(g_pendingMutex);
        g_pending.emplace_back(text);
    }
    if (g_previousListener != nullptr)
        g_previousListener(console, text, context);
}

// A double's longest fixed form has 309 integer digits; with a sign, a point and at most 10
// decimals it fits the buffer. On any failure the text is empty.
std::string FixedText(double x, int decimals) {
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// A negative number keeps the kind's section; otherwise the section is "LocalsWindow" and the
// number. Each call makes a new window, with one list box per id in kind.lists.
void MakeView(CDebugView &view, const ViewKind &kind, int number) {
    view.section = kind.section;
    if (number >= 0)
        view.section = "LocalsWindow" + std::to_string(number);
    view.lists = kind.lists;
    view.multi = kind.multi;
    view.window = std::make_unique<CHostDialog>();
    view.window->title = kind.title;
    for (int id : kind.lists)
        view.window->lists.emplace_back(id, kind.multi);
}

} // namespace

// Reals print with the fewest of 0, 2, 4, 6, 8 or 10 decimals that hold them, strings print as
// their characters, and any other kind prints as empty text.
std::string Debug_ValueToText(const ScriptValue &value) {
    switch (ScriptValue_Kind(value)) {
    case kKindReal: {
        const double x = value.real;
        const double nearest = std::nearbyint(x);
        // Within 1e-12 of an integer counts as that integer: 2.9999999999999 gives "3".
        if (std::fabs(x - nearest) <= 1e-12)
            return FixedText(nearest + 0.0, 0); // + 0.0: no "-0"
        double scale = 1;
        // Each pass scales by another 100. For 0.25, 25 is whole at 2 decimals: "0.25". For 0.125,
        // 12.5 is not, but 1250 is at 4: "0.1250". For 1/3 none is, so 10 decimals:
        // "0.3333333333".
        for (int decimals = 2; decimals <= 8; decimals += 2) {
            scale *= 100;
            const double scaled = x * scale;
            if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-12)
                return FixedText(x, decimals);
        }
        return FixedText(x, 10);
    }
    case kKindString:
        return ScriptValue_Chars(value);
    default:
        return {};
    }
}

// Writes the four sides as decimal text, one key each, in the section given.
void Debug_WritePlacement(IniFile &ini, const char *section, const HostRect &rect) {
    ini.WriteString(section, "bottom", std::to_string(rect.bottom).c_str());
    ini.WriteString(section, "top", std::to_string(rect.top).c_str());
    ini.WriteString(section, "left", std::to_string(rect.left).c_str());
    ini.WriteString(section, "right", std::to_string(rect.right).c_str());
}

CDebugForm::CDebugForm() = default;

// Frees the instance LoadSettings made. The host event filter is installed only when Create got a
// window, so it is only cleared then.
CDebugForm::~CDebugForm() {
    delete watchInstance;
    if (window)
        HostEvents_SetFilter(nullptr);
}

// In debug mode this first reloads "Debug.ini". It then builds the main dialog: the View menu, the
// toolbar, six statistics labels, the frame-rate check box set from the overlay flag, and the two
// watch lists. After that come the view dialogs and, last, the host window that draws them all.
void CDebugForm::Create() {
    if (Run_DebugMode) {
        delete g_DebugIni;
        g_DebugIni = new IniFile();
        g_DebugIni->Load(kIniName, false); // a missing file leaves it empty
    }
    // Makes the first Update call LoadSettings, once the game runs with a room.
    settingsLoaded = false;
    watches.clear();

    main = std::make_unique<CHostDialog>();
    main->title = "Debugger";
    main->menu.assign(std::begin(kViewMenu), std::end(kViewMenu));
    main->toolbar.assign(std::begin(kToolbar), std::end(kToolbar));
    for (int id : {DebugControl::RoomSpeed, DebugControl::Fps, DebugControl::TextureSwaps,
                   DebugControl::VertexBatches, DebugControl::InstanceCount, DebugControl::MouseInstance})
        main->labels.emplace_back(id, "");
    main->checkId = DebugControl::FpsVisible;
    main->checkLabel = "Show the frame rate";
    main->checked = (Run_DebugOverlay & kDebugOverlayFlag) != 0;
    main->lists.emplace_back(DebugControl::WatchExpressions, false);
    main->lists.emplace_back(DebugControl::WatchValues, false);
    // Taken after both lists are added, so no later insertion into main->lists moves it.
    CHostListBox &expressions = main->lists.front();
    expressions.Insert(0, "Expressions");
    expressions.SetData(0, kExpressionsRowData);
    expressions.SetCurSel(0);
    main->rect = {0, 0, 330, 440};
    main->placeNext = true;
    main->shown = true;

    MakeView(Globals(), kGlobalsKind, -1);
    MakeView(Instances(), kInstancesKind, -1);
    MakeView(Messages(), kMessagesKind, -1);
    // The locals slots take the numbers kDebugLocalsFirst onward, and these name their ini
    // sections.
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
        MakeView(Locals(slot), kLocalsKind, kDebugLocalsFirst + slot);

    std::string error;
    // Without a window the form and its dialogs still exist. Show, Pump and the destructor skip
    // the window, and nothing is drawn.
    window = CHostDebugWindow::Create("Debugger", 640, 440, error);
    if (!window)
        DebugConsole.Output("Debugger window: %s\n", error.c_str()); // the game goes on without it
    else
        HostEvents_SetFilter([](const void *event) {
            // Checked per event, since the form may be gone or have no window when an event
            // arrives.
            return g_DebuggerForm != nullptr && g_DebuggerForm->window &&
                   g_DebuggerForm->window->TakeEvent(event);
        });
}

void CDebugForm::Show(bool show) {
    main->shown = show;
    if (window)
        window->Show(show);
}

// Runs once per form, from Update. The instance made here is the self and other of every watch
// expression and the instance MouseInstance reads mouse_button through. Without "Debug.ini"
// nothing more is read. Only "false" turns the frame rate off. Each view the file marks visible is
// reset to hidden and opened again; a locals view is opened through ShowLocals with its saved
// InstanceID and stays hidden when no active instance matches.
void CDebugForm::LoadSettings() {
    settingsLoaded = true;
    shown = true;
    if (watchInstance == nullptr)
        watchInstance = new CInstance(0, 0, 0, 0, false);
    if (g_DebugIni == nullptr)
        return;
    const IniFile &ini = *g_DebugIni;
    if (const IniKey *fps = ini.FindKey(kFormSection, "FPSVisible");
        fps != nullptr && fps->value == "false") {
        Run_DebugOverlay &= ~kDebugOverlayFlag;
        main->checked = false;
    }
    for (CDebugView &view : views)
        view.LoadSettings(ini);
    for (CDebugView *view : {&Globals(), &Instances(), &Messages()})
        if (view->visible) {
            view->visible = false;
            view->Show();
        }
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot) {
        CDebugView &view = Locals(slot);
        if (!view.visible)
            continue;
        view.visible = false;
        const IniKey *id = ini.FindKey(view.section.c_str(), "InstanceID");
        ShowLocals(id != nullptr ? id->value.c_str() : "", &view);
    }
    // Every watch has a key of its own, so no more can be present than the section holds.
    const int count = ini.ReadInt(kFormSection, "NumWatches", 0);
    const IniSection *section = ini.FindSection(kFormSection);
    // With NumWatches=1000 and a section of 7 keys, only Watch0 to Watch6 are looked up. A missing
    // key is skipped, not added as an empty watch.
    const int limit = std::min(count, section != nullptr ? int(section->keys.size()) : 0);
    for (int i = 0; i < limit; ++i) {
        std::string key = "Watch" + std::to_string(i);
        if (const IniKey *watch = ini.FindKey(kFormSection, key.c_str()))
            AddWatch(watch->value.c_str());
    }
}

// Sets every label with that id; Label gives the first one's text, or empty text when none has it.
void CDebugForm::SetLabel(int control, std::string text) {
    for (auto &[id, label] : main->labels)
        if (id == control)
            label = std::move(text);
}

std::string CDebugForm::Label(int control) {
    for (const auto &[id, label] : main->labels)
        if (id == control)
            return label;
    return {};
}

void CDebugForm::Update() {
    // Runs only for the live form, in debug mode, while the game runs a room.
    if (Run_Running == 0 || Run_Room == nullptr || g_DebuggerForm != this || !Run_DebugMode)
        return;
    if (!settingsLoaded)
        LoadSettings();
    if (shown) {
        // The batcher and texture counters run on; a frame's figures are what it added.
        const uint32_t batches = Graphics_BatcherState().batches, swaps = g_TextureSwaps.count;
        SetLabel(DebugControl::RoomSpeed, "Room Speed: " + std::to_string(Run_Room->speed));
        SetLabel(DebugControl::Fps, "FPS: " + std::to_string(Run_Fps));
        SetLabel(DebugControl::TextureSwaps,
                 "Num Tex Swaps: " + std::to_string(int32_t(swaps - m_lastSwaps)));
        SetLabel(DebugControl::VertexBatches,
                 "Num Vertex Batches: " + std::to_string(int32_t(batches - m_lastBatches)));
        SetLabel(DebugControl::InstanceCount, "inst: " + std::to_string(Run_Room->active.count));
        m_lastBatches = batches;
        m_lastSwaps = swaps;
        MouseInstance();
        UpdateWatches();
    }
    if (Globals().visible)
        DebugForm_RefreshGlobals();
    if (Instances().visible)
        DebugForm_RefreshInstances();
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
        if (Locals(slot).visible)
            Locals(slot).RefreshInstanceVars();
}

// Finds the first active instance, not marked for deletion, whose collision covers the mouse in
// view 0. When mouse_button reads as a real above 0 while Control is down, that instance's
// variables are opened in a locals view. The label shows its id, or no id when nothing is under
// the mouse.
void CDebugForm::MouseInstance() {
    const float x = float(Window_ViewsMouseGetX(0)), y = float(Window_ViewsMouseGetY(0));
    CInstance *found = nullptr;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next)
        if (instance->markedForDeletion == 0 && instance->deactivated == 0 &&
            instance->CollisionPoint(x, y, true)) {
            found = instance;
            break;
        }
    if (found == nullptr) {
        SetLabel(DebugControl::MouseInstance, "mouse id: ");
        return;
    }
    ScriptValue button{};
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(Variable_FindBuiltin("mouse_button"));
    if (entry != nullptr)
        entry->getter(watchInstance, 0, button);
    if (ScriptValue_Kind(button) == kKindReal && button.real > 0 && IO_Key_Down(kVirtualKeyControl)) {
        CDebugView *slot = DebugForm_FindLocalsSlot(found);
        slot->SetInstance(found);
        slot->Show();
    }
    ScriptValue_Free(&button);
    SetLabel(DebugControl::MouseInstance, "mouse id: " + std::to_string(found->id));
}

// A null text is kept as an empty expression. The value stays empty until UpdateWatches runs.
void CDebugForm::AddWatch(const char *text) {
    watches.push_back({text != nullptr ? text : "", ""});
    RefreshWatchList();
}

// An empty or null text and an index outside the list are ignored, so a watch cannot be emptied
// this way.
void CDebugForm::ChangeWatch(int index, const char *text) {
    if (index < 0 || size_t(index) >= watches.size() || text == nullptr || *text == '\0')
        return;
    watches[size_t(index)].expression = text;
    RefreshWatchList();
}

void CDebugForm::DeleteWatch(int index) {
    if (index < 0 || size_t(index) >= watches.size())
        return;
    watches.erase(watches.begin() + index);
    RefreshWatchList();
}

// Also puts the selection back on row 0.
void CDebugForm::ClearWatches() {
    watches.clear();
    main->List(DebugControl::WatchExpressions)->SetCurSel(0);
    RefreshWatchList();
}

// While the watches run, errors are captured and not shown; both settings are restored afterwards.
// Each expression is compiled afresh on every update. The error flag is cleared after each watch,
// so one failing watch does not mark the next as failed.
void CDebugForm::UpdateWatches() {
    const bool capture = VM_CaptureErrors;
    const uint8_t showErrors = Error_ShowErrors;
    VM_CaptureErrors = true;
    Error_ShowErrors = 0;
    for (DebugWatch &watch : watches) {
        CCode code(watch.expression.c_str(), true);
        if (!code.Compile("watch")) {
            Code_ErrorFlag = 0;
            watch.value = "Unable to evaluate";
            continue;
        }
        ScriptValue result{};
        Code_ExecuteWithResult(watchInstance, watchInstance, &code, &result);
        watch.value = Code_ErrorFlag != 0 ? std::string("Unable to evaluate") : Debug_ValueToText(result);
        Code_ErrorFlag = 0;
        ScriptValue_Free(&result);
    }
    VM_CaptureErrors = capture;
    Error_ShowErrors = showErrors;
    if (!watches.empty())
        RefreshWatchList();
}

// Row i of both lists takes watch i, cut to kWatchTextLimit characters. Rows past the last watch
// are deleted from the bottom up, so the indices not yet visited stay valid; with no watches every
// row goes. The expressions list's selection is then given to both lists.
void CDebugForm::RefreshWatchList() {
    CHostListBox &expressions = *main->List(DebugControl::WatchExpressions);
    CHostListBox &values = *main->List(DebugControl::WatchValues);
    const int kept = expressions.CurSel();
    const int rows = int(watches.size());
    for (int i = 0; i < rows; ++i) {
        const DebugWatch &watch = watches[size_t(i)];
        ListBox_SetItemText(expressions, i, watch.expression.substr(0, kWatchTextLimit));
        ListBox_SetItemText(values, i, watch.value.substr(0, kWatchTextLimit));
    }
    for (int row = expressions.Count() - 1; row >= rows; --row)
        expressions.Delete(row);
    for (int row = values.Count() - 1; row >= rows; --row)
        values.Delete(row);
    expressions.SetCurSel(kept);
    values.SetCurSel(kept);
}

void CDebugForm::ShowLocals(const char *text, CDebugView *view) {
    if (Run_Room == nullptr || text == nullptr)
        return;
    // Decided here: the number is the text's leading integer, as the C library reads one.
    const long long number = CLocale_StrToLL(text);
    // "12abc" gives id 12, "0" gives id 0, and "obj_a" reads as 0 without a leading '0', so it is
    // taken as an object name. "-0" also reads as 0 and is matched by name.
    const bool byId = number != 0 || text[0] == '0';
    CInstance *found = nullptr;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next) {
        if (instance->markedForDeletion != 0 || instance->deactivated != 0)
            continue;
        // Only active instances not marked for deletion are considered, and the first match is
        // taken.
        if (byId ? instance->id == number : std::strcmp(Object_Name(instance->objectIndex), text) == 0) {
            found = instance;
            break;
        }
    }
    if (found == nullptr)
        return;
    // Without a view given, the slot comes from DebugForm_FindLocalsSlot.
    if (view == nullptr)
        view = DebugForm_FindLocalsSlot(found);
    view->SetInstance(found);
    view->Show();
}

CDebugView *CDebugForm::FindLocalsView(int32_t instanceId) {
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
        if (Locals(slot).instanceId == instanceId)
            return &Locals(slot);
    return nullptr;
}

// Counts the main form as one window, plus each visible view.
int CDebugForm::CountVisibleWindows() {
    int count = 1;
    for (const CDebugView &view : views)
        count += view.visible ? 1 : 0;
    return count;
}

// Hides the form and lets a paused game run on. It then saves the settings to "Debug.ini", frees
// it and destroys the views.
void CDebugForm::Close() {
    Show(false);
    shown = false;
    if (Run_Paused != 0) {
        Run_Paused = 0;
        Run_Running = 1;
    }
    if (g_DebugIni != nullptr) {
        IniFile &ini = *g_DebugIni;
        ini.WriteString(kFormSection, "FPSVisible",
                        (Run_DebugOverlay & kDebugOverlayFlag) != 0 ? "true" : "false");
        int written = 0;
        // Empty expressions are skipped and the rest renumbered without gaps, so LoadSettings
        // finds Watch0 to Watch(NumWatches-1). For "a", "", "b" it writes Watch0=a, Watch1=b,
        // NumWatches=2. Older keys past that number stay in the file but are not read.
        for (const DebugWatch &watch : watches) {
            if (watch.expression.empty())
                continue;
            std::string key = "Watch" + std::to_string(written++);
            ini.WriteString(kFormSection, key.c_str(), watch.expression.c_str());
        }
        ini.WriteString(kFormSection, "NumWatches", std::to_string(written).c_str());
        for (const CDebugView &view : views) {
            const char *section = view.section.c_str();
            // A hidden view writes only its Visible key. The placement and instance keys from an
            // earlier close stay as they were.
            if (!view.visible) {
                ini.WriteString(section, "Visible", "false");
                continue;
            }
            ini.WriteString(section, "Visible", "true");
            Debug_WritePlacement(ini, section, view.window ? view.window->rect : view.saved);
            ini.WriteString(section, "InstanceID", std::to_string(view.instanceId).c_str());
        }
        if (!ini.Flush())
            DebugConsole.Output("Debugger window: cannot write %s\n", kIniName);
        delete g_DebugIni;
        g_DebugIni = nullptr;
    }
    for (CDebugView &view : views)
        view.Destroy();
}

// Static. It acts on whichever form is live, and a command arriving without one is ignored.
void CDebugForm::Command(int command) {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr)
        return;
    CHostListBox &expressions = *form->main->List(DebugControl::WatchExpressions);
    switch (command) {
    case DebugCommand::Run:
        if (Run_Running != 0 && Run_Paused != 0) {
            Run_Continue();
            // The game can end while continuing; the run is then stopped.
            if (Run_Running == 0)
                Run_Stop(Run_DebugMode);
        }
        break;
    case DebugCommand::Pause:
        if (Run_Running != 0 && Run_Paused == 0)
            Run_Pause();
        break;
    case DebugCommand::Step:
        if (Run_Running != 0 && Run_Paused != 0)
            Run_StepPaused();
        break;
    case DebugCommand::Restart:
        // The restart ends the game, and with it this form; a new one comes with the new game.
        if (Run_Running != 0) {
            form->Show(false);
            // Nothing after this touches form, which may already be deleted.
            Game_Restart();
            if (Run_Paused != 0) {
                Run_Continue();
                Run_Frame();
                if (Run_Running == 0)
                    EndGame();
            }
        }
        break;
    case DebugCommand::Stop:
        if (Run_Running != 0)
            Run_Stop(Run_DebugMode);
        break;
    case DebugCommand::AddWatch: {
        std::string text;
        if (Dialog_Backend().InputText("Provide an expression", "Please type in the expression", text) &&
            !text.empty())
            form->AddWatch(text.c_str());
        form->Update();
        break;
    }
    case DebugCommand::ChangeWatch: {
        const int row = expressions.CurSel();
        // Without a selected row that holds a watch, nothing is asked.
        if (row < 0 || size_t(row) >= form->watches.size())
            break;
        std::string text = form->watches[size_t(row)].expression;
        if (Dialog_Backend().InputText("Provide an expression.", "Please type in the expression", text))
            form->ChangeWatch(row, text.c_str());
        form->Update();
        break;
    }
    case DebugCommand::DeleteWatch:
        form->DeleteWatch(expressions.CurSel());
        break;
    case DebugCommand::ClearWatches:
        form->ClearWatches();
        break;
    case DebugCommand::ShowGlobals:
        form->Globals().Show();
        break;
    case DebugCommand::ShowInstances:
        form->Instances().Show();
        break;
    case DebugCommand::ShowMessages:
        form->Messages().Show();
        break;
    case DebugCommand::ShowLocals: {
        std::string text;
        if (Dialog_Backend().InputText("Showing Local Variables.",
                                       "Please provide the instance id or object name.", text))
            form->ShowLocals(text.c_str(), nullptr);
        break;
    }
    case DebugControl::FpsVisible:
        // The check box's state, as main->checked holds it, sets or clears the overlay flag.
        if (form->main->checked)
            Run_DebugOverlay |= kDebugOverlayFlag;
        else
            Run_DebugOverlay &= ~kDebugOverlayFlag;
        break;
    default:
        break;
    }
}

void CDebugForm::DialogProc(const HostDialogEvent &event) {
    CDebugForm *form = g_DebuggerForm;
    switch (event.message) {
    case HostDialogMessage::Close:
        // Deletes the form; nothing after this uses it.
        DebugForm_End();
        break;
    case HostDialogMessage::Command:
        Command(event.control);
        break;
    case HostDialogMessage::SelChange:
        // The two lists select alike.
        if (event.control == DebugControl::WatchExpressions || event.control == DebugControl::WatchValues) {
            form->main->List(DebugControl::WatchExpressions)->SetCurSel(event.value);
            form->main->List(DebugControl::WatchValues)->SetCurSel(event.value);
        }
        break;
    default:
        break;
    }
}

// Only key-down and wheel events are handled here. Every one of them is consumed, so the dialog
// procedures never see keys or the wheel.
bool CDebugForm::PreTranslateMessage(const HostDialogEvent &event) {
    CDebugForm *form = g_DebuggerForm;
    if (event.message != HostDialogMessage::KeyDown && event.message != HostDialogMessage::Wheel)
        return false;
    if (event.message == HostDialogMessage::KeyDown && event.value == kVirtualKeyC && event.ctrl &&
        event.dialog == form->Messages().window.get()) {
        DebugForm_CopyMessages();
        return true;
    }
    if (event.dialog == form->main.get() &&
        (event.control == DebugControl::WatchExpressions || event.control == DebugControl::WatchValues)) {
        CHostListBox &expressions = *form->main->List(DebugControl::WatchExpressions);
        CHostListBox &values = *form->main->List(DebugControl::WatchValues);
        if (event.message == HostDialogMessage::KeyDown && event.value == kVirtualKeyDelete) {
            form->DeleteWatch(expressions.CurSel());
            return true;
        }
        if (event.message == HostDialogMessage::Wheel) {
            // The wheel moves the selection by one row, and a negative value moves it down: row 2
            // with a value of -120 becomes row 3. The row is kept between 0 and Count.
            const int row =
                std::clamp(expressions.CurSel() + (event.value < 0 ? 1 : -1), 0, expressions.Count());
            expressions.SetCurSel(row);
            values.SetCurSel(row);
        }
    }
    if (event.message == HostDialogMessage::Wheel)
        for (CDebugView &view : form->views)
            if (view.window && event.dialog == view.window.get())
                view.OnMouseWheel(event.value);
    return true;
}

// Events of the main dialog go to DialogProc and those of a view window to its view's procedure,
// unless PreTranslateMessage consumed them first.
void CDebugForm::Dispatch(const HostDialogEvent &event) {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr || PreTranslateMessage(event))
        return;
    if (event.dialog == form->main.get()) {
        DialogProc(event);
        return;
    }
    for (CDebugView &view : form->views)
        if (view.window && event.dialog == view.window.get())
            DebugView_DialogProc(view, event);
}

// Makes at most one form, and only in debug mode. The generation changes with each form, so Pump
// sees a replacement even at the same address. The thread calling this becomes the one OnConsole
// shows lines on directly.
void DebugForm_Start() {
    if (!Run_DebugMode || g_DebuggerForm != nullptr)
        return;
    DebugConsole.Output("Create Debug Form\n");
    g_DebuggerForm = new CDebugForm();
    ++g_formGeneration;
    g_DebuggerForm->Create();
    g_mainThread = std::this_thread::get_id();
    Console_GetListener(g_previousListener, g_previousContext);
    Console_SetListener(OnConsole, g_previousContext);
}

void DebugForm_End() {
    if (g_DebuggerForm == nullptr)
        return;
    // The previous listener is put back before Close, so what Close logs does not come back into
    // the form being closed. Lines still waiting are dropped.
    Console_SetListener(g_previousListener, g_previousContext);
    g_previousListener = nullptr;
    g_previousContext = nullptr;
    {
        std::lock_guard lock(g_pendingMutex);
        g_pending.clear();
    }
    g_DebuggerForm->Close();
    delete g_DebuggerForm;
    g_DebuggerForm = nullptr;
}

// The step hook: shows waiting log lines, then updates the statistics, watches and views.
void DebugForm_Refresh() {
    if (g_DebuggerForm == nullptr || !Run_DebugMode)
        return;
    TakePending();
    g_DebuggerForm->Update();
}

// Nothing happens while dispatching is under way, since a command that runs frames pumps again,
// and nothing happens during Step_Running. Views flagged for refresh have their scroll bars
// updated before drawing. Events the window reports are dispatched after the draw, and dispatching
// stops once the form is closed or replaced.
void DebugForm_Pump(bool force) {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr || !form->window || g_dispatching || Step_Running != 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - g_lastDraw < kDrawInterval)
        return;
    g_lastDraw = now;
    TakePending();
    for (CDebugView &view : form->views)
        if (view.refresh && view.visible) {
            view.UpdateScrollBar();
            view.refresh = false;
        }
    std::vector<CHostDialog *> dialogs{form->main.get()};
    for (CDebugView &view : form->views)
        if (view.window)
            dialogs.push_back(view.window.get());
    std::vector<HostDialogEvent> posted;
    form->window->Draw(dialogs, posted);
    g_dispatching = true;
    const uint64_t generation = g_formGeneration;
    for (const HostDialogEvent &event : posted) {
        if (g_DebuggerForm == nullptr || g_formGeneration != generation)
            break; // the form went with a restart or its close box
        CDebugForm::Dispatch(event);
    }
    g_dispatching = false;
}

// Hooks the form into the run: created at start, ended at close, refreshed each step.
void Debug_InstallWindow() {
    Run_Hooks.debugFormCreate = DebugForm_Start;
    Run_Hooks.debugFormClose = DebugForm_End;
    Step_Hooks.debugRefresh = DebugForm_Refresh;
}
