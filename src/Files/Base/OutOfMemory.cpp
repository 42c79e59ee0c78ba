// What the process does when the C heap runs dry.
#include "Files/Base/OutOfMemory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Installed before the program's entry; MemoryManager calls the handler directly, which also
// keeps this file linked in.
const bool g_installed = (OutOfMemory_Install(), true);

} // namespace

void OutOfMemory_Handle() {
    // A topmost "Fatal Memory Error" message box joins this once the dialog layer exists.
    // Nothing here may allocate, and nothing at exit may run: the heap is exhausted.
    std::fputs("Out of Memory!\n", stderr);
    std::_Exit(-1);
}

void OutOfMemory_Install() {
    std::set_new_handler(OutOfMemory_Handle);
}
