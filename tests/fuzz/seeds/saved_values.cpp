// Writes the seed corpus of fuzz_saved_values: one value, a variable list and the globals as a
// saved game holds them, behind the byte that picks the reader.
#include "SampleValues.h"
#include "SeedFolder.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Variable/Variable_Main.h"

namespace {

void WriteSeeds(SeedFolder &corpus) {
    // Byte 0 reads one value, 1 a variable list, 2 the globals.
    std::vector<ScriptValue> values = SampleValues();
    auto bytes = [](auto write) {
        Buffer_Standard buffer(16, kBufferGrow, 1);
        write(buffer);
        return std::string(reinterpret_cast<const char *>(buffer.Data()), size_t(buffer.Position()));
    };
    for (const ScriptValue &value : values)
        corpus.Add(0, bytes([&](IBuffer &b) { ScriptValue_WriteToBuffer(&value, &b); }));

    Variable_Init();
    CVariableList list;
    const char *names[] = {"score", "name", "grid"};
    for (size_t i = 0; i < values.size(); ++i)
        list.SetVar(Variable_FindOrAddUser(names[i]), -1, &values[i]);
    corpus.Add(1, bytes([&](IBuffer &b) { list.Save(b); }));
    Variable_Globals()->SetVar(Variable_FindOrAddUser("a"), -1, &values[0]);
    corpus.Add(2, bytes([&](IBuffer &b) { Variable_SaveGlobals(b); }));
    list.Clear();
    Variable_Shutdown();
    for (ScriptValue &value : values)
        ScriptValue_Free(&value);
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
