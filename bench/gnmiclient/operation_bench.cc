// LogSubscribeResponse: lines per second for a streamed counters update of
// 100 interfaces (target, prefix, keyed paths, uint values), written to
// /dev/null so the figure is the formatting, not the terminal.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "gnmiclient/operation.h"

namespace {

// The prefix carries the target and the leading "interfaces" element, so each update's path starts
// at "interface". For i = 2 the path is interface[name=Ethernet2]/state/counters/in-octets.
gnmi::SubscribeResponse countersResponse(int n) {
  gnmi::SubscribeResponse response;
  gnmi::Notification& notification = *response.mutable_update();
  notification.set_timestamp(1'700'000'000'123'456'789);
  notification.mutable_prefix()->set_target("dev1");
  notification.mutable_prefix()->add_elem()->set_name("interfaces");
  for (int i = 1; i <= n; ++i) {
    gnmi::Update& update = *notification.add_update();
    gnmi::PathElem& interface = *update.mutable_path()->add_elem();
    interface.set_name("interface");
    (*interface.mutable_key())["name"] = "Ethernet" + std::to_string(i);
    for (const char* name : {"state", "counters", "in-octets"}) update.mutable_path()->add_elem()->set_name(name);
    // The ULL factor makes the product unsigned 64-bit. At i = 100 it is 123,456,789,012,300, far
    // beyond 32 bits.
    update.mutable_val()->set_uint_val(1234567890123ULL * i);
  }
  return response;
}

// The descriptor and the response are made once before the loop, so the timing covers only the
// formatting and the writes.
void BM_LogSubscribeResponse(benchmark::State& state) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return state.SkipWithError("cannot open /dev/null");
  const gnmi::SubscribeResponse response = countersResponse(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // SkipWithError does not leave the loop by itself, hence the break, which still reaches the
    // close below.
    if (base::Error err = gnmi::LogSubscribeResponse(response, fd)) {
      state.SkipWithError(err.message().c_str());
      break;
    }
  }
  ::close(fd);
  // Items are updates, not responses: with Arg(100) each iteration counts 100.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LogSubscribeResponse)->Arg(100);

}  // namespace
