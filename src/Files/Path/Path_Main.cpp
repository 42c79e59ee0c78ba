// The path list.
#include "Files/Path/Path_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/Path/Path_Class.h"
#include "Files/Runner/Form_Main.h"

#include <string>
#include <vector>

namespace {

// Each entry owns its path. An empty entry has a null path, and Path_Exists and Path_Find pass
// over it, so the indices of later paths never move.
struct PathSlot {
    std::unique_ptr<CPath> path;
    std::string name;
};

// A path's index in this vector is the number scripts use for it. Path_Set grows the vector, and
// only Path_Init and Path_Free clear it.
std::vector<PathSlot> g_paths;

} // namespace

void Path_RegisterChunk() {
    // The PATH reader is registered for the second loader pass. The reset empties the list, so
    // loading again starts from nothing.
    Form_RegisterChunkReader(Form_Tag("PATH"), FormPass::Second, Path_Load);
    Form_RegisterChunkReset(Form_Tag("PATH"), Path_Free);
}

void Path_Init() {
    g_paths.clear();
}

void Path_Free() {
    g_paths.clear();
}

int Path_Count() {
    return int(g_paths.size());
}

bool Path_Exists(int index) {
    return Path_Data(index) != nullptr;
}

CPath *Path_Data(int index) {
    if (index < 0 || size_t(index) >= g_paths.size())
        return nullptr;
    return g_paths[size_t(index)].path.get();
}

const char *Path_GetName(int index) {
    return Path_Exists(index) ? g_paths[size_t(index)].name.c_str() : "<undefined>";
}

int Path_Find(const char *name) {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < g_paths.size(); ++i)
        if (g_paths[i].path != nullptr && g_paths[i].name == name)
            return int(i);
    return -1;
}

// A negative index is ignored. Resizing to index + 1 fills any gap with empty entries: Path_Set(5,
// ...) on a list of 2 gives 6 entries, with 2 to 4 empty. Storing into an entry destroys the path
// it held before.
void Path_Set(int index, std::unique_ptr<CPath> path, const char *name) {
    if (index < 0)
        return;
    if (size_t(index) >= g_paths.size())
        g_paths.resize(size_t(index) + 1);
    g_paths[size_t(index)].path = std::move(path);
    g_paths[size_t(index)].name = name != nullptr ? name : "";
}

int Path_Add() {
    int index = Path_Count();
    // The name comes from the count taken before the entry exists. With 3 entries, the new path is
    // index 3, named "__newpath3". The temporary string lives until Path_Set returns, and Path_Set
    // copies it into the slot.
    Path_Set(index, std::make_unique<CPath>(), ("__newpath" + std::to_string(index)).c_str());
    return index;
}

int Path_Duplicate(int index) {
    const CPath *source = Path_Data(index);
    if (source == nullptr)
        return -1;
    int copy = Path_Add();
    // Path_Add may have moved the list, but not the path itself.
    Path_Data(copy)->Assign(*source);
    return copy;
}

bool Path_Assign(int target, int source) {
    const CPath *from = Path_Data(source);
    // The source must hold a path. The target only has to lie inside the list, and an empty target
    // entry gets a fresh path below.
    if (from == nullptr || target < 0 || target >= Path_Count())
        return false;
    if (target == source) {
        Error_Runtime("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    if (g_paths[size_t(target)].path == nullptr)
        g_paths[size_t(target)].path = std::make_unique<CPath>();
    g_paths[size_t(target)].path->Assign(*from);
    return true;
}

bool Path_Delete(int index) {
    if (!Path_Exists(index))
        return false;
    // A default slot destroys the path and clears the name. The entry stays in place, so the list
    // does not shrink.
    g_paths[size_t(index)] = PathSlot();
    return true;
}
