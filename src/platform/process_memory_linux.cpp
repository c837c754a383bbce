// Giving memory the program no longer uses back to the system.
#include "platform/process_memory.h"

#include <malloc.h>

void ReturnFreeMemory() {
    malloc_trim(0);
}
