// The debugger's views: their settings and placement, scrolling and the wheel, the fill routines
// of the globals, instances and instance-variable views, and the messages view.
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "Host/Host_Clipboard.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Row cuts each variable name to this many bytes. Values are not cut.
constexpr size_t kNameLimit = 1024;    // characters of a variable's name
// The instances view cuts each object name and sprite name to this many bytes.
constexpr size_t kInstanceLimit = 256; // of an instances view cell
// DebugForm_AddMessage cuts each message to this many bytes before inserting it.
constexpr size_t kMessageLimit = 4096;
// DebugForm_CopyMessages stops after this many selected rows. When no row is selected it copies
// every row with no limit.
constexpr int kCopyLimit = 512; // selected messages copied at most
// UpdateScrollBar sets scrollMax to rows + 3 - 1, so 10 rows give 12. KeepVisible treats the
// bottom three rows of a page as out of view.
constexpr int kSpareRows = 3;   // the lists are sized three rows past their last

// ORDER GLOBALS: the globals view's built-in rows ("mouse_button" stands twice).
constexpr const char *kGlobalRows[] = {
    "mouse_x",
    "mouse_y",
    "mouse_button",
    "mouse_button",
    "mouse_lastbutton",
    "keyboard_key",
    "keyboard_lastkey",
    "keyboard_lastchar",
    "keyboard_string",
    "score",
    "lives",
    "health",
    "room",
    "room_width",
    "room_height",
    "room_speed",
    "room_persistent",
    "cursor_sprite",
    "working_directory",
    "temp_directory",
    "program_directory",
    "secure_mode",
    "error_occurred",
    "error_last",
};
// The globals view writes these rows first, in this order, so its first user global lands on row
// 24. The repeated "mouse_button" gives two rows with the same text.
static_assert(std::size(kGlobalRows) == 24);

// ORDER LOCALS: an instance-variable view's built-in rows.
constexpr const char *kInstanceRows[] = {
    "x",
    "y",
    "direction",
    "speed",
    "hspeed",
    "vspeed",
    "friction",
    "gravity",
    "gravity_direction",
    "id",
    "object_index",
    "sprite_index",
    "image_index",
    "image_angle",
    "image_speed",
    "image_scale",
    "image_alpha",
    "mask_index",
    "solid",
    "visible",
    "persistent",
    "depth",
    "path_index",
    "path_position",
    "path_orientation",
    "path_scale",
    "phy_rotation",
    "phy_position_x",
    "phy_position_y",
    "phy_angular_velocity",
    "phy_linear_velocity_x",
    "phy_linear_velocity_y",
    "phy_speed_x",
    "phy_speed_y",
    "phy_bullet",
    "phy_fixed_rotation",
    "phy_active",
    "phy_mass",
    "phy_inertia",
    "phy_com_x",
    "phy_com_y",
    "phy_dynamic",
    "phy_kinematic",
    "phy_sleeping",
    "phy_collision_points",
    "phy_collision_x",
    "phy_collision_y",
    "phy_col_normal_x",
    "phy_col_normal_y",
};
// An instance-variable view writes these 49 rows before the instance's own variables, so its first
// user variable is on row 49.
static_assert(std::size(kInstanceRows) == 49);

// This test is shared by FindLive, DebugForm_RefreshInstances and the double-click walk. Because
// of that, the rows of the instances view and the rows counted on a double click stay the same.
bool Live(const CInstance *instance) {
    return instance->markedForDeletion == 0 && instance->deactivated == 0;
}

// Walks the current room's active list in order. Returns null when there is no room or when no
// live instance has the id, for example after the instance was destroyed or deactivated.
CInstance *FindLive(int32_t id) {
    if (Run_Room == nullptr)
        return nullptr;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next)
        if (Live(instance) && instance->id == id)
            return instance;
    return nullptr;
}

// A built-in variable's value through its getter; a name the table lacks reads as no text.
std::string BuiltinText(const char *name, CInstance *instance) {
    // Maps the name to a built-in index and then to its table entry. A missing entry or a missing
    // getter returns an empty string, so that row shows no value.
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(Variable_FindBuiltin(name));
    if (entry == nullptr || entry->getter == nullptr)
        return {};
    ScriptValue value{};
    // Always reads array index 0. The value is freed once it has been turned into text, so the
    // getter's result is not kept.
    entry->getter(instance, 0, value);
    std::string text = Debug_ValueToText(value);
    ScriptValue_Free(&value);
    return text;
}

// Fills a names and a values list row by row, then drops the rows past the last one written.
class CTwoColumnFill {
public:
    // Dereferences both lists without checking, so each caller first checks that the view has
    // them. The starting count is saved so the destructor can tell whether the row count changed.
    CTwoColumnFill(CDebugView &view) : m_view(view), m_names(*view.List(0)), m_values(*view.List(1)) {
        m_before = m_names.Count();
    }
    // Writes the same row in both columns. Rows are numbered in the order Row is called, and
    // unchanged text is left as it is.
    void Row(std::string_view name, const std::string &value) {
        ListBox_SetItemText(m_names, m_row, std::string(name.substr(0, kNameLimit)));
        ListBox_SetItemText(m_values, m_row, value);
        ++m_row;
    }
    // Runs when the fill goes out of scope, after every Row call. It deletes from the end
    // backwards so the indices stay valid. For example, 60 rows before and 55 written means rows
    // 59 down to 55 are deleted and the view is invalidated.
    ~CTwoColumnFill() {
        for (int row = m_names.Count() - 1; row >= m_row; --row)
            m_names.Delete(row);
        for (int row = m_values.Count() - 1; row >= m_row; --row)
            m_values.Delete(row);
        if (m_names.Count() != m_before)
            m_view.Invalidate();
    }

private:
    CDebugView &m_view;
    CHostListBox &m_names;
    CHostListBox &m_values;
    int m_row = 0;
    int m_before = 0;
};

// A null list adds no rows. Each variable becomes a name row and a value row, in the order ForEach
// visits them.
void FillVariables(CTwoColumnFill &fill, const CVariableList *variables) {
    if (variables == nullptr)
        return;
    variables->ForEach(
        [&](int id, const ScriptValue &value) { fill.Row(Variable_GetName(id), Debug_ValueToText(value)); });
}

// Identifies a view by comparing its address against the six instance-variable slots.
bool IsLocalsView(const CDebugView &view) {
    CDebugForm *form = g_DebuggerForm;
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
        if (&form->Locals(slot) == &view)
            return true;
    return false;
}

} // namespace

// Compares text only when the row exists. A row at Count() or beyond is always written. The
// selection is read before the delete and set again after the insert, so a refresh does not drop
// it. Each row's data is set to its own index.
void ListBox_SetItemText(CHostListBox &list, int row, const std::string &text) {
    if (row < list.Count() && list.Text(row) == text)
        return;
    const bool selected = list.Selected(row);
    list.Delete(row);
    list.Insert(row, text);
    list.SetData(row, row);
    if (selected)
        list.SetSelected(row, true);
}

// Visible only when the value is exactly "true". The placement is replaced only when all four keys
// are present, so a partial entry leaves saved unchanged.
void CDebugView::LoadSettings(const IniFile &ini) {
    const IniKey *shown = ini.FindKey(section.c_str(), "Visible");
    visible = shown != nullptr && shown->value == "true";
    const IniKey *left = ini.FindKey(section.c_str(), "left"), *top = ini.FindKey(section.c_str(), "top"),
                 *right = ini.FindKey(section.c_str(), "right"),
                 *bottom = ini.FindKey(section.c_str(), "bottom");
    if (left != nullptr && top != nullptr && right != nullptr && bottom != nullptr)
        saved = {ini.ReadInt(section.c_str(), "left", 0), ini.ReadInt(section.c_str(), "top", 0),
                 ini.ReadInt(section.c_str(), "right", 0), ini.ReadInt(section.c_str(), "bottom", 0)};
}

// Does nothing when the view is already visible or has no window. The placement is set before
// showing, and the scroll bar is then rebuilt for the current rows.
void CDebugView::Show() {
    if (visible || !window)
        return;
    RestorePlacement();
    window->shown = true;
    visible = true;
    UpdateScrollBar();
}

// The width is worked out in 64 bits so that extreme saved values cannot overflow. placeNext tells
// the host window to apply rect.
void CDebugView::RestorePlacement() {
    if (!window)
        return;
    if (int64_t(saved.right) - saved.left >= 1) {
        window->rect = saved;
    } else {
        // New views cascade from the form.
        CDebugForm *form = g_DebuggerForm;
        const HostRect &at = form->main->rect;
        const int n = form->CountVisibleWindows();
        const int width = window->rect.right - window->rect.left,
                  height = window->rect.bottom - window->rect.top;
        // Each window already visible moves a new view 8 right and 32 down. With the form at
        // (100,50) and two visible windows, the view starts at (116,114) and is at least 280 by
        // 300.
        window->rect.left = at.left + 8 * n;
        window->rect.top = at.top + 32 * n;
        window->rect.right = window->rect.left + std::max(width, 280);
        window->rect.bottom = window->rect.top + std::max(height, 300);
    }
    window->placeNext = true;
}

// Needs the reference list. page comes from the host's pageRows, and the Other code only clamps
// the current position to the new limits.
void CDebugView::UpdateScrollBar() {
    const CHostListBox *reference = List(0);
    if (reference == nullptr)
        return;
    scrollMax = reference->Count() + kSpareRows - 1;
    page = window->pageRows;
    OnVScroll(DebugScroll::Other);
}

// Moves from the stored position by the scroll code, clamps the result, and passes it to the host
// window.
void CDebugView::OnVScroll(DebugScroll code, int thumb) {
    if (!window)
        return;
    int position = scrollPosition;
    switch (code) {
    case DebugScroll::LineUp:
        position -= 1;
        break;
    case DebugScroll::LineDown:
        position += 1;
        break;
    case DebugScroll::PageUp:
        position -= page;
        break;
    case DebugScroll::PageDown:
        position += page;
        break;
    case DebugScroll::ThumbTrack:
        position = thumb;
        break;
    case DebugScroll::Top:
        position = 0;
        break;
    case DebugScroll::Bottom:
        position = scrollMax;
        break;
    case DebugScroll::Other:
        break;
    }
    // As a scroll bar keeps it: the last page ends on the last row.
    position = std::clamp(position, 0, std::max(0, scrollMax - std::max(page, 1) + 1));
    // Also pushes the position when only the host's row differs. scrollNext asks the host to
    // scroll on its next drawing.
    if (position != scrollPosition || window->scrollRow != position) {
        scrollPosition = position;
        window->scrollRow = position;
        window->scrollNext = true;
    }
}

// Moves at most one line per call. With position 5 and a page of 10, row 12 meets 5 + 10 - 3 = 12
// and scrolls down by one.
void CDebugView::KeepVisible(int row) {
    if (row < scrollPosition)
        OnVScroll(DebugScroll::LineUp);
    else if (row >= scrollPosition + page - kSpareRows)
        OnVScroll(DebugScroll::LineDown);
}

// A wheel turned down (delta below zero) moves the selection down one row, and turned up moves it
// up one row. All lists of the view get the same row.
void CDebugView::OnMouseWheel(int delta) {
    CHostListBox *reference = List(0);
    if (reference == nullptr || reference->Count() == 0)
        return;
    const int step = delta < 0 ? 1 : -1;
    if (!multi) {
        // From no selection (-1), moving down picks row 0. Moving up from row 0 stays on row 0.
        const int row = std::clamp(reference->CurSel() + step, 0, reference->Count() - 1);
        for (size_t i = 0; i < lists.size(); ++i)
            List(i)->SetCurSel(row);
        KeepVisible(row);
        return;
    }
    // In a multi-select list the move starts from the first selected row, or from row 0 when none
    // is selected. A move past the last row does nothing.
    int old = -1;
    for (int row = 0; row < reference->Count() && old < 0; ++row)
        if (reference->Selected(row))
            old = row;
    const int row = std::max((old < 0 ? 0 : old) + step, 0);
    if (row > reference->Count() - 1)
        return;
    for (size_t i = 0; i < lists.size(); ++i) {
        List(i)->SetSelected(old, false);
        List(i)->SetSelected(row, true);
        List(i)->SetCurSel(row);
    }
    KeepVisible(row);
}

// A null instance gives id -1 and the title "Unknown (-1)". The rows are refilled at once, so the
// view never shows the previous instance's values.
void CDebugView::SetInstance(CInstance *instance) {
    instanceId = instance != nullptr ? instance->id : -1;
    if (window)
        window->title = "Instance Var: " +
                        std::string(instance != nullptr ? Object_Name(instance->objectIndex) : "Unknown") +
                        " (" + std::to_string(instanceId) + ")";
    RefreshInstanceVars();
}

// When the instance is no longer live, both columns are cleared. The view is invalidated only if
// it had rows.
void CDebugView::RefreshInstanceVars() {
    if (List(0) == nullptr || List(1) == nullptr)
        return;
    CInstance *instance = FindLive(instanceId);
    if (instance == nullptr) {
        const bool changed = List(0)->Count() != 0;
        List(0)->Clear();
        List(1)->Clear();
        if (changed)
            Invalidate();
        return;
    }
    CTwoColumnFill fill(*this);
    for (const char *name : kInstanceRows)
        fill.Row(name, BuiltinText(name, instance));
    FillVariables(fill, instance->variables);
}

// Built-in rows are read with the watch instance as the instance. User globals follow them.
void DebugForm_RefreshGlobals() {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr || form->Globals().List(1) == nullptr)
        return;
    CTwoColumnFill fill(form->Globals());
    for (const char *name : kGlobalRows)
        fill.Row(name, BuiltinText(name, form->watchInstance));
    FillVariables(fill, Variable_Globals());
}

// Writes one row per live instance in active-list order, in three columns: id, object and sprite.
// Surplus rows are then trimmed from each column.
void DebugForm_RefreshInstances() {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr || form->Instances().List(2) == nullptr || Run_Room == nullptr)
        return;
    CDebugView &view = form->Instances();
    CHostListBox &ids = *view.List(0), &objects = *view.List(1), &sprites = *view.List(2);
    const int before = ids.Count();
    int row = 0;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next) {
        if (!Live(instance))
            continue;
        ListBox_SetItemText(ids, row, std::to_string(instance->id));
        ListBox_SetItemText(objects, row,
                            std::string(Object_Name(instance->objectIndex)).substr(0, kInstanceLimit));
        ListBox_SetItemText(sprites, row,
                            std::string(Sprite_GetName(instance->spriteIndex)).substr(0, kInstanceLimit));
        ++row;
    }
    for (CHostListBox *list : {&ids, &objects, &sprites})
        for (int surplus = list->Count() - 1; surplus >= row; --surplus)
            list->Delete(surplus);
    if (ids.Count() != before)
        view.Invalidate();
}

// First looks for any slot whose instanceId matches, visible or not. Then it takes the first
// hidden slot. When all six are visible, the last slot is reused.
CDebugView *DebugForm_FindLocalsSlot(CInstance *instance) {
    CDebugForm *form = g_DebuggerForm;
    if (instance != nullptr)
        for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
            if (form->Locals(slot).instanceId == instance->id)
                return &form->Locals(slot);
    for (int slot = 0; slot < kDebugLocalsSlots; ++slot)
        if (!form->Locals(slot).visible)
            return &form->Locals(slot);
    return &form->Locals(kDebugLocalsSlots - 1);
}

// New messages go in at row 0, so the list is newest first. Invalidate makes the next drawing
// rebuild the scroll bar for the extra row.
void DebugForm_AddMessage(const char *text) {
    CDebugForm *form = g_DebuggerForm;
    if (form == nullptr || text == nullptr)
        return;
    CDebugView &view = form->Messages();
    CHostListBox *list = view.List(0);
    if (list == nullptr)
        return;
    list->Insert(0, std::string(text).substr(0, kMessageLimit));
    list->SetData(0, 0);
    view.Invalidate();
}

// Selected rows are copied top down, so the newest comes first, and each ends with '\n'. Without a
// form or a list nothing is copied and the result is empty.
std::string DebugForm_CopyMessages() {
    CDebugForm *form = g_DebuggerForm;
    CHostListBox *list = form != nullptr ? form->Messages().List(0) : nullptr;
    if (list == nullptr)
        return {};
    std::string text;
    int copied = 0;
    for (int row = 0; row < list->Count() && copied < kCopyLimit; ++row)
        if (list->Selected(row)) {
            text += list->Text(row) + '\n';
            ++copied;
        }
    if (copied == 0)
        for (int row = 0; row < list->Count(); ++row)
            text += list->Text(row) + '\n';
    HostClipboard_SetText(text.c_str());
    return text;
}

// All trailing '\n' and '\r' characters are stripped, so "hp=3\r\n" becomes "hp=3". A null or
// blank line still adds an empty row.
void DebugForm_OnConsoleOutput(const char *text) {
    // A row holds one line: the console's line end is not shown.
    std::string line = text != nullptr ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    DebugForm_AddMessage(line.c_str());
}

// Close only hides the view. Its window and instanceId stay, so FindLocalsSlot can find the slot
// again.
void DebugView_DialogProc(CDebugView &view, const HostDialogEvent &event) {
    CDebugForm *form = g_DebuggerForm;
    switch (event.message) {
    case HostDialogMessage::Size:
        view.UpdateScrollBar();
        break;
    case HostDialogMessage::Close:
        view.window->shown = false;
        view.visible = false;
        break;
    case HostDialogMessage::VScroll:
        view.OnVScroll(DebugScroll::ThumbTrack, event.value);
        break;
    // The messages view is left out so its multi-selection stays its own. Other lists follow the
    // changed column, and the row is kept for a later double click.
    case HostDialogMessage::SelChange:
        if (&view == &form->Messages())
            break;
        for (size_t i = 0; i < view.lists.size(); ++i)
            if (view.lists[i] != event.control)
                view.List(i)->SetCurSel(event.value);
        view.selectedRow = event.value;
        break;
    case HostDialogMessage::DoubleClick: {
        // Counts live instances the same way DebugForm_RefreshInstances does, so selectedRow
        // points to the instance shown on that row.
        if (&view == &form->Instances()) {
            int row = 0;
            for (CInstance *instance = Run_Room != nullptr ? Run_Room->active.head : nullptr;
                 instance != nullptr; instance = instance->next) {
                if (!Live(instance))
                    continue;
                if (row++ == view.selectedRow) {
                    CDebugView *slot = DebugForm_FindLocalsSlot(instance);
                    slot->SetInstance(instance);
                    slot->Show();
                    break;
                }
            }
        } else if (&view == &form->Globals()) {
            form->AddWatch(view.List(0)->Text(event.value).c_str());
        } else if (IsLocalsView(view)) {
            // Builds a watch such as "(100042).speed" from the view's instance id and the clicked
            // name.
            std::string watch = "(";
            watch.append(std::to_string(view.instanceId))
                .append(").")
                .append(view.List(0)->Text(event.value));
            form->AddWatch(watch.c_str());
        }
        break;
    }
    default:
        break;
    }
}
