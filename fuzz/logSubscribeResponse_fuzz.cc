// LogSubscribeResponse on arbitrary SubscribeResponse bytes, written to /dev/null.
#include <fcntl.h>

#include <cstdint>

#include "gnmiclient/operation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Invalid UTF-8 in string fields is an ordinary parse failure here, not news.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int devNull = open("/dev/null", O_WRONLY);
  gnmi::SubscribeResponse response;
  if (!response.ParseFromArray(data, static_cast<int>(size))) return 0;
  (void)gnmi::LogSubscribeResponse(response, devNull);
  return 0;
}
