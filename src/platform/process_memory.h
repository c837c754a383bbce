// How the program's memory is taken from and given back to the system.
#pragma once

// Has the allocator take memory from the system in large steps. Without it, the heap of every
// thread but the first grows a page at a time, each step a system call that also holds up the
// page faults of the other threads: a file read in a thread of its own makes thousands. Only
// address space is taken ahead: a page still counts once it is used. For start-up, before
// threads allocate.
void GrowMemoryInLargeSteps();

// Returns the free memory the allocator keeps for later back to the system, so that a big
// Bookset a run has let go of does not stay counted against the resident program. Any thread;
// it takes a moment in proportion to the memory kept.
void ReturnFreeMemory();
