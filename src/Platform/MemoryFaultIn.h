// Faulting a block of memory in ahead of writing it whole, and giving back what is done with.
#pragma once

#include <cstddef>

// Faults the whole pages of `block` in with one call, on huge pages where they fit, when it is of
// kFaultInFrom bytes or more: written a page at a time, fresh memory takes one page fault every
// 4 KiB, which is costly on a virtual machine. The contents are unchanged; a kernel without the
// call leaves the block to fault in as before. Sanitized builds leave it alone.
constexpr size_t kFaultInFrom = size_t(4) << 20; // smaller blocks fault in cheaply enough
void Memory_FaultIn(void *block, size_t bytes);

// Faults in the pages of a range about to be written, in one call, up to the last whole page in
// it; the page holding `start` is the caller's. Writers of long arrays call it for a window ahead
// of what they fill. Nothing where the system lacks the call.
void Memory_FaultInPages(void *start, size_t bytes);

// Gives the whole pages inside `block` back to the system, for bytes that are never read again:
// they stop counting as resident. A later read finds zeros (or, in a mapped file, its bytes again);
// the partial pages at either end stay as they are. Nothing where the system lacks the call.
void Memory_Drop(const void *block, size_t bytes);
