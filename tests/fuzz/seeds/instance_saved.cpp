// Writes the seed corpus of fuzz_instance_saved into the folder named on the command line:
// saved instances with slots and with a variable list.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <fstream>
#include <string>

namespace {

// The slot count is set before the instances are built, so that they are created with slots. Both
// instances go into one buffer after a leading form byte, and the count is reset to 0 when done.
void Save(const std::string &folder, const char *name, uint8_t form, int slots) {
    Instance_SlotCount = slots;
    IBuffer buffer(64, kBufferGrow, 1);
    for (int n = 0; n < 2; ++n) {
        CInstance instance(float(10 * n), 20, 100001 + n, -1, false);
        instance.SetSpeed(3);
        instance.EditExtra().alarm[2] = 30;
        // With a slot count of 0 the instance has no slots, so a named variable goes into its
        // variable list instead.
        if (instance.slots != nullptr) {
            ScriptValue_SetString(instance.slots[0], "slot text");
            // slots - 1 is the last slot; with 3 slots the text goes into slot 0 and 7.5 into slot
            // 2.
            instance.slots[slots - 1] = ScriptValue_MakeReal(7.5);
        } else {
            ScriptValue v = ScriptValue_MakeReal(4);
            instance.variables->SetVar(Variable_FindOrAddUser("lives_left"), -1, &v);
        }
        instance.WriteSaved(buffer);
    }
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(form));
    // Only the Position() bytes that were actually written are saved, not the whole buffer
    // capacity.
    out.write(reinterpret_cast<const char *>(buffer.Data()), buffer.Position());
    Instance_SlotCount = 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return 1;
    Variable_Init();
    // "slots" gets form 3 with three slots per instance, while "list" gets form 0 with no slots.
    Save(argv[1], "slots", 3, 3);
    Save(argv[1], "list", 0, 0);
    Variable_Shutdown();
    return 0;
}
