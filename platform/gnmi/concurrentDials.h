#pragma once

namespace gnmi {

// Call once, on one thread, before several threads dial at the same time.
//
// The first contended lock inside gRPC 1.51 has Abseil measure the CPU's
// clock, which tries a /sys file most machines lack and leaves errno at
// ENOENT. When that lands between a non-blocking connect and gRPC's look at
// its errno, the connect in progress is reported as failed ("No such file or
// directory"), and that device fails its call. Measuring here, before any
// connect, leaves nothing to do later. It costs a few milliseconds, so runs
// that dial one device at a time skip it.
void PrepareForConcurrentDials();

}  // namespace gnmi
