// The test program's operator new and delete pass the core's allocation door
// (image/allocation.h), so an allocation-failure test refuses the standard
// containers' requests in turn with everything else.
#pragma once

#include <cstdint>

// Objects from operator new not yet deleted, across the whole program.
int64_t liveObjectCount();

// Whether operator new asks the door, and so counts and may be refused
// (true, the default), or only counts live objects.  For libraries that are
// not safe to refuse: their requests pass while ours are refused in turn.
void setObjectsRefusable(bool refusable);
