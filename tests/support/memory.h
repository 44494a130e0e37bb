// Running out of memory on purpose, for the tests of what the stacks, the
// tree and the engine do when an allocation fails.
#pragma once

// False where the allocator cannot be made to fail: the sanitizers reserve
// address space and do not return null, so these tests run only in
// ordinary builds.
bool low_memory_supported();

// Limits the address space to what is mapped now and uses up the free memory
// of the heap, so that the next allocation of any size fails. Meant for a
// death test's child process: nothing is ever given back.
void exhaust_memory();
