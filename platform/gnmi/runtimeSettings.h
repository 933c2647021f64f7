#pragma once

namespace gnmi {

// Settles two of abseil's process-wide settings before gRPC's threads need
// them: a run that dials several devices at once calls it before the first,
// and a server before it starts (idempotent, cheap after the first call; the
// first costs a few milliseconds of measuring, which runs that dial one
// device do without).
//  - abseil's first contended mutex reads the CPU frequency from a sysfs file
//    that many kernels lack, leaving ENOENT in that thread's errno. gRPC
//    reads errno after a non-blocking connect() only once it has registered
//    the new descriptor, which may take that first contended lock, so the
//    in-progress connect was taken for a failure ("ipv4:HOST:PORT: No such
//    file or directory"). The frequency is read here instead, once.
//  - Its lock-order (deadlock) graph, on in Debian's build, takes a global
//    lock on every contended lock of gRPC's: with many calls in flight it
//    cost a tenth of the client's CPU time. It checks gRPC's locking only.
void SettleRuntime();

// Picks gRPC's "poll" poller for a run whose calls each wait on a queue of
// their own, on many threads at once (a unary call per device, dozens in
// flight). Its default, "epoll1", lets one thread at a time wait on every
// connection of the process and wakes each call's thread from there, so
// such threads mostly wait for each other; with "poll" each waits on its own
// call's sockets. A run whose streams all share one driver's queue keeps the
// default: poll would scan every stream's socket at each wake-up. gRPC reads
// the choice once, when its runtime first starts, so call this before any
// channel is made; an operator's own GRPC_POLL_STRATEGY stays.
void PreferPollPerCall();

}  // namespace gnmi
