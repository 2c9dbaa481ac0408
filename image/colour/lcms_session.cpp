#include "image/colour/lcms_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The library's own allocator refuses blocks above this; ours replaces it, so
// keeps the same guard against sizes a hostile profile claims.
constexpr size_t kLargestBlock = size_t{512} << 20;
// Enough for the requests the library makes while it unwinds after a refusal.
constexpr size_t kReserveBytes = size_t{64} << 10;

}  // namespace

// Read only, though the library's signature asks for a mutable plug-in.
cmsPluginMemHandler LcmsSession::doorMemory_ = {{cmsPluginMagicNumber, LCMS_VERSION, cmsPluginMemHandlerSig, nullptr},
                                                allocate,
                                                release,
                                                reallocate,
                                                nullptr,
                                                nullptr,
                                                nullptr};

LcmsSession::LcmsSession() : failuresBefore_(allocationFailureCount()), blocks_{&blocks_, &blocks_, 0, false} {
  reserve_.reset(static_cast<uint8_t*>(allocateBlock(kReserveBytes)));
  if (!reserve_) return;
  context_.reset(cmsCreateContext(&doorMemory_, this));
  // The context is of no use once a request was refused in the making, and
  // the complaint handler could then be set for every context.
  if (memoryWasShort()) context_.reset();
  if (context_) cmsSetLogErrorHandlerTHR(context_.get(), keepComplaint);
}

LcmsSession::~LcmsSession() {
  context_.reset();
  while (blocks_.next != &blocks_) release(nullptr, blocks_.next + 1);
}

bool LcmsSession::memoryWasShort() const { return allocationFailureCount() != failuresBefore_; }

LcmsSession::Block* LcmsSession::take(size_t bytes) {
  const size_t blockBytes = sizeof(Block) + (bytes + sizeof(Block) - 1) / sizeof(Block) * sizeof(Block);
  Block* block = nullptr;
  if (bytes <= kLargestBlock) {
    block = static_cast<Block*>(allocateBlock(blockBytes));
  } else {
    noteAllocationFailure();
  }
  const bool reserved = !block && reserve_ && blockBytes <= kReserveBytes - reserveUsed_;
  if (reserved) {
    block = reinterpret_cast<Block*>(reserve_.get() + reserveUsed_);
    reserveUsed_ += blockBytes;
  }
  if (!block) return nullptr;
  *block = {&blocks_, blocks_.next, bytes, reserved};
  blocks_.next->previous = block;
  blocks_.next = block;
  return block;
}

void* LcmsSession::allocate(cmsContext context, cmsUInt32Number bytes) {
  // The context's own record is asked for before the context is known.
  if (auto* session = static_cast<LcmsSession*>(cmsGetContextUserData(context))) {
    Block* block = session->take(bytes);
    return block ? block + 1 : nullptr;
  }
  auto* block = static_cast<Block*>(allocateBlock(sizeof(Block) + bytes));
  if (!block) return nullptr;
  *block = {nullptr, nullptr, bytes, false};
  return block + 1;
}

void LcmsSession::release(cmsContext, void* memory) {
  if (!memory) return;
  Block* block = static_cast<Block*>(memory) - 1;
  if (block->next) {
    block->previous->next = block->next;
    block->next->previous = block->previous;
  }
  if (!block->reserved) releaseBlock(block);
}

void* LcmsSession::reallocate(cmsContext context, void* memory, cmsUInt32Number bytes) {
  void* moved = allocate(context, bytes);
  if (!moved || !memory) return moved;  // on failure the old block stays, as realloc's does
  std::memcpy(moved, memory, std::min<size_t>(bytes, (static_cast<Block*>(memory) - 1)->size));
  release(context, memory);
  return moved;
}

void LcmsSession::keepComplaint(cmsContext context, cmsUInt32Number, const char* text) {
  auto* session = static_cast<LcmsSession*>(cmsGetContextUserData(context));
  if (!session || session->complaint_[0] != '\0') return;
  std::snprintf(session->complaint_, sizeof session->complaint_, "%s", text);
  // One line, whatever the text holds.
  for (char* c = session->complaint_; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
}

bool reportColourFailure(const LcmsSession& session, const char* what) {
  const char* complaint = session.complaint();
  std::fprintf(stderr, "colour: %s%s%s\n", what, complaint[0] ? ": " : "", complaint);
  return false;
}
