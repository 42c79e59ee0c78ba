// Writes the seed corpus of fuzz_ds_text: the text form of each kind of data structure holding
// a real, a string and an array, behind the byte that picks its reader.
#include "SampleValues.h"
#include "SeedFolder.h"

#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Text.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

std::string Taken(char *text) {
    std::string copy = text != nullptr ? text : "";
    MemoryManager::Free(text);
    return copy;
}

void WriteSeeds(SeedFolder &corpus) {
    std::vector<ScriptValue> values = SampleValues();
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    CDS_Priority priority;
    CDS_Map map;
    CDS_Grid grid(2, 2);
    for (size_t i = 0; i < values.size(); ++i) {
        stack.Push(values[i]);
        queue.Enqueue(values[i]);
        list.Add(values[i]);
        priority.Add(values[i], Real(double(i)));
        ScriptValue key = Text(("key" + std::to_string(i)).c_str());
        map.Set(key, values[i], nullptr);
        ScriptValue_Free(&key);
        grid.Cell(int32_t(i % 2), int32_t(i / 2)) = values[i];
        values[i] = ScriptValue{}; // the grid cell took it over
    }
    corpus.Add(0, Taken(DS_WriteText(stack)));
    corpus.Add(1, Taken(DS_WriteText(queue)));
    corpus.Add(2, Taken(DS_WriteText(list)));
    corpus.Add(3, Taken(DS_WriteText(priority)));
    corpus.Add(4, Taken(DS_WriteText(grid)));
    corpus.Add(5, Taken(map.WriteToString()));
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    WriteSeeds(seeds);
    DS_FreeAll();
    return 0;
}
