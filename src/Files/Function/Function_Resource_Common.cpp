// The rules every resource builtin shares, the name and existence builtins of every kind, the
// lookups by name and the stubs.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_ReadBack.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <iterator>
#include <string>
#include <vector>

// Sets the result to a string value holding name.
void resource::SetName(ScriptValue &result, const char *name) {
    ScriptValue_SetString(result, name);
}

bool resource::SavePNG(const char *name, const uint32_t *pixels, int32_t width, int32_t height) {
    // Rejects null pixels and non-positive sizes before anything is copied, and returns false for
    // them.
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // Copies width times height pixels, multiplied in size_t so that large sizes do not overflow
    // int32_t; a 2 by 3 image copies 6 pixels. The copy lets the swap below leave the caller's
    // bitmap untouched.
    std::vector<uint32_t> rgba(pixels, pixels + size_t(width) * size_t(height));
    Image_SwapRedBlue(rgba.data(), uint32_t(rgba.size()));
    // Returns what write_png_file returns.
    return write_png_file(name, reinterpret_cast<const uint8_t *>(rgba.data()), uint32_t(width),
                          uint32_t(height));
}

namespace {

using resource::Index;

// Takes the kind's name getter as a template argument, giving one instantiation per kind.
template <const char *(*GetName)(int)> void NameOf(ScriptValue &result, const ScriptValue *args) {
    resource::SetName(result, GetName(Index(args[0])));
}

// Reports existence as 1 or 0 for the rounded index.
template <bool (*Exists)(int)> void ExistsOf(ScriptValue &result, const ScriptValue *args) {
    ScriptValue_SetReal(result, Exists(Index(args[0])) ? 1.0 : 0.0);
}

// Lists whose functions take int32_t rather than int are the same type on our platforms.
const char *BackgroundName(int index) {
    return Background_GetName(index);
}
bool BackgroundExists(int index) {
    return Background_Exists(index);
}
int BackgroundFind(const char *name) {
    return Background_Find(name);
}

// A finder and the kind code asset_get_type answers for it, in the order names are looked up.
struct AssetFinder {
    // Returns a non-negative index when the name is known.
    ConstantResourceFinder find;
    int kind;
};
// Order matters twice: asset_get_type reports the first finder that knows a name, so a name that
// is both an object and a sprite gives 0; and entry i must match kKinds[i] in
// Resource_InstallConstantFinders.
constexpr AssetFinder kAssetFinders[] = {
    {Object_Find, 0}, {Sprite_Find, 1}, {Sound_Find, 2},    {Audio_Find, 2},  {BackgroundFind, 4},
    {Path_Find, 5},   {Font_Find, 7},   {TimeLine_Find, 8}, {Script_Find, 6}, {Room_Find, 3},
};

// The name argument of the lookups: exactly one string with text.
const char *LookupName(int argc, const ScriptValue *args) {
    // Any other count or a non-string gives null, which both lookups treat as no name; a string
    // value whose text pointer is null is passed on as null too.
    if (argc != 1 || ScriptValue_Kind(args[0]) != kKindString)
        return nullptr;
    return args[0].string;
}

} // namespace

void Resource_InstallConstantFinders() {
    // One finder a kind; the legacy sound list and the audio assets both answer for sounds.
    constexpr ConstantResource kKinds[] = {
        ConstantResource::Object, ConstantResource::Sprite,     ConstantResource::Sound,
        ConstantResource::Audio,  ConstantResource::Background, ConstantResource::Path,
        ConstantResource::Font,   ConstantResource::TimeLine,   ConstantResource::Script,
        ConstantResource::Room,
    };
    // Checks only that the counts match, not that the two lists are in the same order.
    static_assert(std::size(kKinds) == std::size(kAssetFinders));
    for (size_t i = 0; i < std::size(kKinds); i++)
        Code_Constant_SetResourceFinder(kKinds[i], kAssetFinders[i].find);
}

void F_BackgroundName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<BackgroundName>(result, args);
}
void F_BackgroundExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<BackgroundExists>(result, args);
}
// The names come from the list the sound chunk was read into.
void F_SoundName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // The std::string temporary lives to the end of this statement, so the pointer from c_str
    // stays valid while SetName runs.
    resource::SetName(result, (Audio_Wanted() ? Audio_GetName(index) : Sound_GetName(index)).c_str());
}
void F_SoundExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = Index(args[0]);
    // Chooses the list by Audio_SystemEnabled, while sound_get_name chooses by Audio_Wanted.
    const bool exists = Audio_SystemEnabled() != 0 ? Audio_Exists(index) : Sound_Exists(index);
    ScriptValue_SetReal(result, exists ? 1.0 : 0.0);
}
void F_FontName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<Font_GetName>(result, args);
}
void F_FontExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<Font_Exists>(result, args);
}
void F_ScriptName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<Script_GetName>(result, args);
}
void F_ScriptExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<Script_Exists>(result, args);
}
void F_PathName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<Path_GetName>(result, args);
}
void F_PathExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<Path_Exists>(result, args);
}
void F_TimeLineName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<TimeLine_GetName>(result, args);
}
void F_TimeLineExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<TimeLine_Exists>(result, args);
}
void F_ObjectName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<Object_Name>(result, args);
}
void F_ObjectExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<Object_Exists>(result, args);
}
void F_RoomName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    NameOf<Room_GetName>(result, args);
}
void F_RoomExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ExistsOf<Room_Exists>(result, args);
}

void F_AssetGetIndex(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Preset to -1, so a bad argument or an unknown name answers -1.
    ScriptValue_SetReal(result, -1.0);
    const char *name = LookupName(argc, args);
    if (name == nullptr)
        return;
    // The routine that resolves a constant in script text, so both agree.
    ScriptValue found;
    if (Code_Constant_Find(name, &found)) {
        // Frees the -1 placeholder before found is assigned over it.
        ScriptValue_Free(&result);
        result = found;
    }
}

void F_AssetGetType(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1.0);
    const char *name = LookupName(argc, args);
    if (name == nullptr)
        return;
    // Tries the finders in table order and stops at the first match; a name known only as a room
    // reaches Room_Find last and gives 3.
    for (const AssetFinder &finder : kAssetFinders) {
        if (finder.find(name) >= 0) {
            ScriptValue_SetReal(result, finder.kind);
            return;
        }
    }
}

void F_Unsupported(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Logs without a trailing newline and answers -1.
    DebugConsole.Output("unsupported function");
    ScriptValue_SetReal(result, -1.0);
}

// Leaves the result as the caller set it.
void F_Nothing(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

void F_TimeLineMomentAdd(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    // Ignores its arguments and only logs; the result is not set.
    DebugConsole.Output("timeline_moment_add :: deprecated function\n");
}

void F_ObjectEventAdd(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    // Like timeline_moment_add, this only logs and leaves the result unset.
    DebugConsole.Output("object_event_add :: deprecated function\n");
}
