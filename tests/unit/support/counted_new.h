// The test program's operator new and delete pass the core's allocation door
// (image/allocation.h), so an allocation-failure test refuses the standard
// containers' requests in turn with everything else.  Only the program's main
// thread is counted: the door's counters serve one thread, and the worker
// threads of a library (libjxl's) allocate beside it.
#pragma once

#include <cstdint>

// Objects from operator new not yet deleted, across the whole program.
int64_t liveObjectCount();

// While one lives, operator new serves the main thread too without counting
// or refusing, its objects still counted as live: libjxl allocates with new
// in code built without exceptions, so a refusal thrown through it would
// leave the library's state half made, which no caller can mend.
class UncountedNew {
 public:
  UncountedNew();
  ~UncountedNew();
  UncountedNew(const UncountedNew&) = delete;
  UncountedNew& operator=(const UncountedNew&) = delete;
};
