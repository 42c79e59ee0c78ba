// Writes the seed corpus of fuzz_ds_text: the text form of each kind of data structure holding
// a real, a string and an array, behind the byte that picks its reader.
#include "SeedFolder.h"

#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Text.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

namespace {

ScriptValue Real(double real) {
    ScriptValue value{};
    value.real = real;
    return value;
}

ScriptValue Text(const char *text) {
    ScriptValue value{};
    ScriptValue_SetString(value, text);
    return value;
}

// A real, a string and a 2 x 2 array holding both, as the values structures and saves hold.
std::vector<ScriptValue> SampleValues() {
    std::vector<ScriptValue> values = {Real(42.5), Text("hello"), ScriptValue{}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            ScriptValue item = column == 0 ? Real(row) : Text("cell");
            ScriptValue_SetElement(&values[2], &item, row * kArrayRowStride + column);
            ScriptValue_Free(&item);
        }
    return values;
}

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
