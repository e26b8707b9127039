// Memory handles and pointer blocks. Every live handle is tracked: sizes are exact, blocks are
// zero-filled, a double release or a write past the end is caught (a strict-mode failure).
#pragma once
#include "GS/Types.hpp"

GSHandle BMAllocateHandle(GSSize size, Int32 flags = 0, Int32 reserved = 0);
GSHandle BMhAll(GSSize size);       // same as BMAllocateHandle(size)
GSHandle BMhAllClear(GSSize size);  // same as BMAllocateHandle(size)
GSHandle BMReallocHandle(GSHandle handle, GSSize newSize, Int32 flags = 0, Int32 reserved = 0);
GSErrCode BMhSetSize(GSHandle handle, GSSize newSize);  // resize in place (new bytes zero)
GSSize BMGetHandleSize(GSHandle handle);
GSSize BMhGetSize(GSHandle handle);
void BMKillHandle(GSHandle* handle);                     // releases and sets *handle to nullptr
void BMhKill(GSHandle* handle);
GSErrCode BMHandleToHandle(GSHandle source, GSHandle* target);  // allocates *target as a copy
GSErrCode BMPtrToHandle(GSConstPtr source, GSHandle* target, GSSize size);
GSErrCode BMHandleAndHandle(GSHandle source, GSHandle target);   // appends source to target
bool BMIsHandleLive(GSHandle handle);

GSPtr BMAllocatePtr(GSSize size, Int32 flags = 0, Int32 reserved = 0);
GSPtr BMpAll(GSSize size);
GSPtr BMpAllClear(GSSize size);
GSSize BMGetPtrSize(GSPtr ptr);
void BMKillPtr(GSPtr* ptr);
void BMpKill(GSPtr* ptr);
GSErrCode BMError();  // error of the last allocation (0 or ErrMemoryFull)

// Emulator control of the memory manager (tests).
namespace HostEmu {
Int32 LiveHandleCount();
Int32 LivePtrCount();
// The next `countdown`-th allocation (1 = the very next) fails; 0 switches failures off.
void FailAllocationAfter(Int32 countdown);
// Verifies the guard bytes of every live block; returns false and reports on the first overwrite.
bool CheckAllBlocks();
}  // namespace HostEmu
