// Giving memory the program no longer uses back to the system.
#pragma once

// Returns the free memory the allocator keeps for later back to the system, so that a big
// Bookset a run has let go of does not stay counted against the resident program. Any thread;
// it takes a moment in proportion to the memory kept.
void ReturnFreeMemory();
