// The process-wide handler for failed allocations.
#pragma once

// Writes "Out of Memory!" and ends the process with exit code -1. Both `new` and
// MemoryManager come here when the C heap refuses a request.
[[noreturn]] void OutOfMemory_Handle();

// Makes OutOfMemory_Handle the handler of failed `new`; done once before the program's entry.
void OutOfMemory_Install();
