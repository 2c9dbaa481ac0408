/*
 * Reads the resident page count, the second field of /proc/self/statm, and multiplies it by the
 * page size to give bytes. It returns -1 when the file cannot be opened or both fields cannot be
 * parsed.
 */
#include "support/resident_memory.h"

#include <unistd.h>

#include <cstdio>

int64_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  long long size = 0, resident = -1;
  const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}
