// Little CMS as the colour code uses it: one context per conversion, whose
// memory comes through the allocation door and whose first complaint is kept
// for the one line a failed conversion writes, and owners for what it makes.
#pragma once

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "image/allocation.h"

struct ContextRelease {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileRelease {
  void operator()(cmsHPROFILE profile) const { cmsCloseProfile(profile); }
};
struct TransformRelease {
  void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
};
struct ToneCurveRelease {
  void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
using ContextOwner = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextRelease>;
using ProfileOwner = std::unique_ptr<void, ProfileRelease>;
using TransformOwner = std::unique_ptr<void, TransformRelease>;
using ToneCurveOwner = std::unique_ptr<cmsToneCurve, ToneCurveRelease>;

// A context of the library and what it said, for one thread.  It stays where
// it was made: the library holds its address.  Whatever the context made
// must be released before it.
//
// The library's memory is kept in a list, so that what it leaks on a failure
// path (lcms2 2.14 does, after a refused request) goes with the session; and
// a refused request is served from a small reserve when it fits, because
// the library uses a few without checking them (a matrix stage's copy, a
// profile's lock).  Either way the refusal is counted and the session fails.
class LcmsSession {
 public:
  LcmsSession();
  ~LcmsSession();
  LcmsSession(const LcmsSession&) = delete;
  LcmsSession& operator=(const LcmsSession&) = delete;

  // Nothing when memory was short.
  cmsContext context() const { return context_.get(); }

  // True once a request for memory has been refused since the session
  // began.  The library may carry on without a part (an optimisation, a tag
  // it could not read), so nothing it made since is to be trusted.
  bool memoryWasShort() const;

  // The library's first complaint, or "".
  const char* complaint() const { return complaint_; }

 private:
  // Ahead of each block the library holds: its place in the session's list
  // (none for the context's own record, made before the session is known).
  struct alignas(16) Block {
    Block* previous;
    Block* next;
    size_t size;
    bool reserved;  // carved from the reserve, which releases it
  };

  static void* allocate(cmsContext context, cmsUInt32Number bytes);
  static void release(cmsContext context, void* memory);
  static void* reallocate(cmsContext context, void* memory, cmsUInt32Number bytes);
  static void keepComplaint(cmsContext context, cmsUInt32Number code, const char* text);
  static cmsPluginMemHandler doorMemory_;
  Block* take(size_t bytes);

  uint64_t failuresBefore_;
  char complaint_[160] = "";
  Block blocks_;  // the list's ends
  std::unique_ptr<uint8_t, BlockRelease> reserve_;
  size_t reserveUsed_ = 0;
  ContextOwner context_;
};

// Writes "colour: what" and the library's complaint, if it made one, as one
// line on stderr, and returns false.
bool reportColourFailure(const LcmsSession& session, const char* what);
