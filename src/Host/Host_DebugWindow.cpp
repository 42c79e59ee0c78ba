// The debugger's window: an SDL window with its own OpenGL context, its dialogs drawn by Dear
// ImGui (Debian's libimgui with its SDL2 and OpenGL 3 back-ends).
#include "Host/Host_DebugWindow.h"

#include "Host/Host_GL.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

// Values posted as KeyDown's value for Delete and for Ctrl+C.
constexpr int kVirtualKeyDelete = 46;
constexpr int kVirtualKeyC = 67;
// The magnitude of each Wheel message; only the sign of ImGui's wheel delta is kept.
constexpr int kWheelStep = 120; // one notch, as the platform reports it

// The context that was current, made current again when a scope ends.
class CKeepContext {
public:
    // Captures whatever window and context are current, and the destructor restores them; if none
    // was current, none is current afterwards.
    CKeepContext() : m_window(SDL_GL_GetCurrentWindow()), m_context(SDL_GL_GetCurrentContext()) {}
    ~CKeepContext() { SDL_GL_MakeCurrent(m_window, m_context); }
    CKeepContext(const CKeepContext &) = delete;
    CKeepContext &operator=(const CKeepContext &) = delete;

private:
    SDL_Window *m_window;
    SDL_GLContext m_context;
};

// Picks the window ID out of the event kinds that carry one; any other kind gives 0.
uint32_t WindowIdOf(const SDL_Event &event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTEDITING:
        return event.edit.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    default:
        return 0;
    }
}

} // namespace

// A row outside the list gets a reference to a static empty string, so the result never dangles.
const std::string &CHostListBox::Text(int row) const {
    static const std::string kNone;
    return row >= 0 && row < Count() ? m_rows[size_t(row)].text : kNone;
}

int32_t CHostListBox::Data(int row) const {
    return row >= 0 && row < Count() ? m_rows[size_t(row)].data : 0;
}

void CHostListBox::SetData(int row, int32_t data) {
    if (row >= 0 && row < Count())
        m_rows[size_t(row)].data = data;
}

// A row outside 0..Count() appends; the current row moves down when the insertion lands at or
// above it, e.g. current 2 with an insert at 1 becomes 3, while -1 stays -1.
void CHostListBox::Insert(int row, std::string text) {
    if (row < 0 || row > Count())
        row = Count();
    m_rows.insert(m_rows.begin() + row, Row{std::move(text), 0, false});
    if (m_current >= row)
        ++m_current;
}

// Deleting the current row clears it; deleting a row above it moves it up, e.g. current 5 with row
// 2 deleted becomes 4.
void CHostListBox::Delete(int row) {
    if (row < 0 || row >= Count())
        return;
    m_rows.erase(m_rows.begin() + row);
    if (m_current == row)
        m_current = -1;
    else if (m_current > row)
        --m_current;
}

void CHostListBox::Clear() {
    m_rows.clear();
    m_current = -1;
}

void CHostListBox::SetCurSel(int row) {
    if (row < 0 || row >= Count())
        row = -1;
    m_current = row;
}

// A multi-selection box keeps a flag per row; a single-selection box counts only m_current as
// selected.
bool CHostListBox::Selected(int row) const {
    if (row < 0 || row >= Count())
        return false;
    return m_multi ? m_rows[size_t(row)].selected : row == m_current;
}

// In a single-selection box, deselecting a row other than the current one changes nothing.
void CHostListBox::SetSelected(int row, bool selected) {
    if (row < 0 || row >= Count())
        return;
    if (m_multi)
        m_rows[size_t(row)].selected = selected;
    else if (selected)
        m_current = row;
    else if (m_current == row)
        m_current = -1;
}

// The first list with the id wins; null when none has it.
CHostListBox *CHostDialog::List(int id) {
    for (CHostListBox &list : lists)
        if (list.Id() == id)
            return &list;
    return nullptr;
}

struct CHostDebugWindow::State {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext *imgui = nullptr;
    HostGLTable gl;
    // Set only after both ImGui back-ends have started, so the destructor shuts them down only
    // then.
    bool backendsUp = false;
    bool closeRequested = false;
    bool keepFrames = false;
    // Opaque ARGB, top row first, copied from the last drawn frame while keepFrames is set.
    std::vector<uint32_t> lastFrame;
    int frameWidth = 0, frameHeight = 0;

    // The back-ends shut down and the ImGui context is destroyed while this window's GL context is
    // current; then the GL context, the window and the video-system count taken in Create go.
    // CKeepContext puts the caller's context back afterwards.
    ~State() {
        if (imgui != nullptr) {
            CKeepContext keep;
            SDL_GL_MakeCurrent(window, context);
            ImGui::SetCurrentContext(imgui);
            if (backendsUp) {
                ImGui_ImplOpenGL3_Shutdown();
                ImGui_ImplSDL2_Shutdown();
            }
            ImGui::DestroyContext(imgui);
        }
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
};

std::unique_ptr<CHostDebugWindow> CHostDebugWindow::Create(const char *title, int width, int height,
                                                           std::string &error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("video system unavailable: ") + SDL_GetError();
        return nullptr;
    }
    // From here host owns the state, so each early return below lets State's destructor release
    // whatever has been made, including the video-system count.
    std::unique_ptr<CHostDebugWindow> host(new CHostDebugWindow());
    host->m_state = std::make_unique<State>();
    State &state = *host->m_state;
    // Asks for a double-buffered 3.3 core context, matching the "#version 330 core" given to the
    // OpenGL 3 back-end below; the attributes must be set before the window and context are
    // created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    state.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (state.window == nullptr) {
        error = std::string("cannot create the debugger window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Whichever way Create returns, the caller's current GL context is restored.
    CKeepContext keep;
    state.context = SDL_GL_CreateContext(state.window);
    const char *missing = nullptr;
    // The message prefers the name left in missing by HostGL_Load over SDL's error text.
    if (state.context == nullptr || SDL_GL_MakeCurrent(state.window, state.context) != 0 ||
        !HostGL_Load(state.gl, missing)) {
        error = std::string("no OpenGL context for the debugger window: ") +
                (missing != nullptr ? missing : SDL_GetError());
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    state.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(state.imgui);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr; // placements are the debugger's own, kept in its settings file
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 1; // dialogs overlap: each hides what is under it
    // If the input back-end fails, backendsUp stays false, so the destructor destroys only the
    // ImGui context.
    if (!ImGui_ImplSDL2_InitForOpenGL(state.window, state.context)) {
        error = "the debugger window's input back-end failed";
        return nullptr;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        // Shut down by hand: backendsUp is still false, so the destructor would skip it.
        ImGui_ImplSDL2_Shutdown();
        error = "the debugger window's drawing back-end failed";
        return nullptr;
    }
    state.backendsUp = true;
    return host;
}

CHostDebugWindow::~CHostDebugWindow() = default;

uint32_t CHostDebugWindow::Id() const {
    return SDL_GetWindowID(m_state->window);
}

// Events for another window return false so the caller can route them; a close request is only
// flagged, and is posted at the next Draw. The ImGui context is swapped around processing so any
// other current context is kept.
bool CHostDebugWindow::TakeEvent(const void *sdlEvent) {
    const SDL_Event &event = *static_cast<const SDL_Event *>(sdlEvent);
    if (WindowIdOf(event) != Id())
        return false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        m_state->closeRequested = true;
        return true;
    }
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(m_state->imgui);
    ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui::SetCurrentContext(previous);
    return true;
}

void CHostDebugWindow::Show(bool shown) {
    if (shown)
        SDL_ShowWindow(m_state->window);
    else
        SDL_HideWindow(m_state->window);
}

// Screen coordinates with exclusive right and bottom, e.g. a 400x300 window at (100,50) gives
// {100,50,500,350}.
void CHostDebugWindow::GetRect(HostRect &rect) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(m_state->window, &x, &y);
    SDL_GetWindowSize(m_state->window, &width, &height);
    rect = {x, y, x + width, y + height};
}

namespace {

// Events reach the caller in the order they were posted during the frame.
void Post(std::vector<HostDialogEvent> &posted, CHostDialog &dialog, HostDialogMessage message,
          int control = 0, int value = 0, bool ctrl = false) {
    posted.push_back({&dialog, message, control, value, ctrl});
}

// The list boxes side by side: a click selects as a list box does (Ctrl toggles a row of a
// multi-selection box) and is posted; the dialog's own scroll bar moves the content.
void DrawLists(CHostDialog &dialog, std::vector<HostDialogEvent> &posted, float rowHeight) {
    // There are as many table rows as the longest list has; shorter lists leave empty cells.
    const int columns = int(dialog.lists.size());
    int rows = 0;
    for (const CHostListBox &list : dialog.lists)
        rows = std::max(rows, list.Count());
    if (!ImGui::BeginTable("lists", columns, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_Resizable))
        return;
    const bool ctrl = ImGui::GetIO().KeyCtrl;
    ImGuiListClipper clipper;
    // The clipper submits only the visible rows, each rowHeight high.
    clipper.Begin(rows + 3, rowHeight); // three spare rows below the last, as the lists are sized
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            ImGui::TableNextRow(ImGuiTableRowFlags_None, rowHeight);
            for (int column = 0; column < columns; ++column) {
                CHostListBox &list = dialog.lists[size_t(column)];
                ImGui::TableSetColumnIndex(column);
                if (row >= list.Count())
                    continue;
                // Mixing column and row gives each cell its own ImGui ID, even when two rows show
                // the same text.
                ImGui::PushID(column * 1000003 + row);
                if (ImGui::Selectable(list.Text(row).c_str(), list.Selected(row),
                                      ImGuiSelectableFlags_AllowDoubleClick)) {
                    // Ctrl-click in a multi-selection box toggles that row; any other click clears
                    // every row and selects the clicked one. Either way the row becomes current,
                    // the list takes focus, and SelChange is posted before any DoubleClick.
                    if (list.Multi() && ctrl) {
                        list.SetSelected(row, !list.Selected(row));
                    } else {
                        for (int other = 0; other < list.Count(); ++other)
                            list.SetSelected(other, false);
                        list.SetSelected(row, true);
                    }
                    list.SetCurSel(row);
                    dialog.focus = list.Id();
                    Post(posted, dialog, HostDialogMessage::SelChange, list.Id(), row);
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                        Post(posted, dialog, HostDialogMessage::DoubleClick, list.Id(), row);
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::EndTable();
}

void DrawDialog(CHostDialog &dialog, std::vector<HostDialogEvent> &posted) {
    // The stored rectangle is applied once, grown to the minimum size, e.g. a rect 150 wide with
    // minWidth 200 opens 200 wide.
    if (dialog.placeNext) {
        ImGui::SetNextWindowPos(ImVec2(float(dialog.rect.left), float(dialog.rect.top)));
        ImGui::SetNextWindowSize(
            ImVec2(float(std::max(dialog.rect.right - dialog.rect.left, dialog.minWidth)),
                   float(std::max(dialog.rect.bottom - dialog.rect.top, dialog.minHeight))));
        dialog.placeNext = false;
    }
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_AlwaysVerticalScrollbar;
    if (!dialog.menu.empty())
        flags |= ImGuiWindowFlags_MenuBar;
    bool open = true;
    // The dialog's address keeps its ImGui identity while its title changes.
    std::string name = dialog.title + "###" + std::to_string(reinterpret_cast<uintptr_t>(&dialog));
    const bool drawn = ImGui::Begin(name.c_str(), &open, flags);
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    if (dialog.scrollNext) {
        // A requested row becomes pixels, e.g. row 10 with 17-pixel rows scrolls to 170.
        ImGui::SetScrollY(float(dialog.scrollRow) * rowHeight);
        dialog.scrollNext = false;
    }
    if (drawn) {
        if (!dialog.menu.empty() && ImGui::BeginMenuBar()) {
            if (ImGui::BeginMenu("View")) {
                for (const HostToolButton &item : dialog.menu)
                    if (ImGui::MenuItem(item.label))
                        Post(posted, dialog, HostDialogMessage::Command, item.command);
                ImGui::EndMenu();
            }
            ImGui::EndMenuBar();
        }
        // The toolbar wraps onto as many rows as the dialog's width needs.
        const ImGuiStyle &style = ImGui::GetStyle();
        // The right edge of the content region in screen coordinates, compared with the button's
        // right edge below.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        for (size_t i = 0; i < dialog.toolbar.size(); ++i) {
            const float width = ImGui::CalcTextSize(dialog.toolbar[i].label).x + style.FramePadding.x * 2;
            // A button stays on the previous line only if it fits after the last item plus
            // spacing; otherwise it starts a new row.
            if (i > 0 && ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right)
                ImGui::SameLine();
            if (ImGui::Button(dialog.toolbar[i].label))
                Post(posted, dialog, HostDialogMessage::Command, dialog.toolbar[i].command);
        }
        for (const auto &[id, text] : dialog.labels) {
            (void)id;
            ImGui::TextUnformatted(text.c_str());
        }
        if (dialog.checkId != 0 && ImGui::Checkbox(dialog.checkLabel.c_str(), &dialog.checked))
            Post(posted, dialog, HostDialogMessage::Command, dialog.checkId);
        if (!dialog.lists.empty())
            DrawLists(dialog, posted, rowHeight);

        const ImGuiIO &io = ImGui::GetIO();
        // Keys count only while this dialog or one of its children has focus; they are posted
        // against the control that last took focus.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false))
                Post(posted, dialog, HostDialogMessage::KeyDown, dialog.focus, kVirtualKeyDelete, io.KeyCtrl);
            if (io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false))
                Post(posted, dialog, HostDialogMessage::KeyDown, dialog.focus, kVirtualKeyC, true);
        }
        // ImGuiWindowFlags_NoScrollWithMouse stops ImGui scrolling on the wheel, so the dialog's
        // handler decides what a notch does.
        if (io.MouseWheel != 0 && ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows))
            Post(posted, dialog, HostDialogMessage::Wheel, dialog.focus,
                 io.MouseWheel > 0 ? kWheelStep : -kWheelStep);
        // The scroll offset becomes whole rows, e.g. 172 pixels at 17 per row gives 10; scrollRow
        // is not written here, so VScroll is posted every frame until it is set to match.
        const int scrolled = int(std::lround(ImGui::GetScrollY() / rowHeight));
        if (scrolled != dialog.scrollRow)
            Post(posted, dialog, HostDialogMessage::VScroll, 0, scrolled);
        // The rows that fit the window's height, e.g. 400 pixels at 17 per row gives 23; Size is
        // posted only when that count changes.
        const int page = int(ImGui::GetWindowHeight() / rowHeight);
        if (page != dialog.pageRows) {
            dialog.pageRows = page;
            Post(posted, dialog, HostDialogMessage::Size);
        }
    }
    // The rectangle is read back every frame, even when the contents were not drawn, so a moved or
    // resized dialog keeps its placement.
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    dialog.rect = {int32_t(at.x), int32_t(at.y), int32_t(at.x + size.x), int32_t(at.y + size.y)};
    ImGui::End();
    // The title bar's close button cleared open; Close is posted after End.
    if (!open)
        Post(posted, dialog, HostDialogMessage::Close);
}

} // namespace

// Makes this window's GL context and ImGui context current, builds and renders one frame of every
// shown dialog into the default framebuffer, optionally copies it, presents it, then restores the
// previous ImGui context; CKeepContext restores the GL context on return.
void CHostDebugWindow::Draw(const std::vector<CHostDialog *> &dialogs, std::vector<HostDialogEvent> &posted) {
    State &state = *m_state;
    CKeepContext keep;
    SDL_GL_MakeCurrent(state.window, state.context);
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(state.imgui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    for (CHostDialog *dialog : dialogs)
        if (dialog->shown)
            DrawDialog(*dialog, posted);
    // A window close request becomes Close for the first dialog; while there are no dialogs it
    // stays pending.
    if (state.closeRequested && !dialogs.empty()) {
        state.closeRequested = false;
        Post(posted, *dialogs.front(), HostDialogMessage::Close);
    }
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(state.window, &width, &height);
    state.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    state.gl.Viewport(0, 0, width, height);
    state.gl.ClearColor(0.16f, 0.16f, 0.18f, 1.0f);
    state.gl.Clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    // The copy is taken before the swap, while the back buffer still holds the frame.
    if (state.keepFrames)
        KeepFrame(state, width, height);
    SDL_GL_SwapWindow(state.window);
    ImGui::SetCurrentContext(previous);
}

void CHostDebugWindow::KeepFrames(bool keep) {
    m_state->keepFrames = keep;
}

// The back buffer is undefined once it is presented, so a frame to be read back is copied first.
void CHostDebugWindow::KeepFrame(State &state, int width, int height) {
    // glReadPixels returns rows bottom first in RGBA, so each row is flipped and packed as opaque
    // ARGB; e.g. output row 0 comes from read row height-1. Pack alignment 1 keeps the rows tight
    // for any width.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    state.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    state.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    state.lastFrame.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = &rgba[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            state.lastFrame[size_t(y) * size_t(width) + size_t(x)] =
                0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    state.frameWidth = width;
    state.frameHeight = height;
}

// False until a frame has been kept; after KeepFrames(false) the last kept frame is still
// returned.
bool CHostDebugWindow::ReadPixels(std::vector<uint32_t> &argb, int &width, int &height) {
    if (m_state->lastFrame.empty())
        return false;
    argb = m_state->lastFrame;
    width = m_state->frameWidth;
    height = m_state->frameHeight;
    return true;
}
