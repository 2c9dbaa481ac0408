// The memory the process holds in RAM: how a test sees that a loader left the
// pages of a huge picture untouched, which a byte count of its allocations
// cannot tell.
#pragma once

#include <cstdint>

// Bytes resident now, from /proc/self/statm; -1 when it cannot be read.
int64_t residentBytes();
