// How the program's memory is taken from and given back to the system.
#include "platform/process_memory.h"

#include <malloc.h>

void GrowMemoryInLargeSteps() {
    // A thread's heap is reserved 64 MiB at a time and made usable whole when the padding covers
    // it; the main heap then grows by as much.
    constexpr int kTopPad = 64 << 20;
    mallopt(M_TOP_PAD, kTopPad);
}

void ReturnFreeMemory() {
    malloc_trim(0);
}
