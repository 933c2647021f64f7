#include "platform/log/callTrace.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/log/internal/elfSymbols.h"

namespace logging {

namespace {

constexpr int kMaxTraceFrames = 64;
// The running program's own file, whatever name it was started under.
constexpr char kProgramFile[] = "/proc/self/exe";

// Where the main program lies in memory. Its functions are named from its
// static symbol table, since the program exports almost none of them.
struct ProgramImage {
  uintptr_t bias = 0;
  std::vector<std::pair<uintptr_t, uintptr_t>> segments;  // [start, end) of each loaded segment

  bool holds(uintptr_t address) const {
    for (const auto& [start, end] : segments) {
      if (address >= start && address < end) return true;
    }
    return false;
  }
};

ProgramImage programImage() {
  ProgramImage image;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& image = *static_cast<ProgramImage*>(data);
        image.bias = info->dlpi_addr;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const uintptr_t start = image.bias + segment.p_vaddr;
          image.segments.emplace_back(start, start + segment.p_memsz);
        }
        return 1;  // the first object visited is the main program
      },
      &image);
  return image;
}

struct Frame {
  uintptr_t address = 0;
  const char* object = nullptr;  // the file it was loaded from, as the dynamic linker names it
  uintptr_t objectBias = 0;
  std::optional<SymbolName> symbol;
};

// A frame's address is where its call returns to. The byte before it lies in
// the calling function even when the call was that function's last
// instruction (a call that never returns), so look-ups use that byte.
Frame dynamicFrame(void* address) {
  Frame frame{.address = reinterpret_cast<uintptr_t>(address)};
  Dl_info info{};
  link_map* map = nullptr;
  if (frame.address == 0 ||
      ::dladdr1(reinterpret_cast<void*>(frame.address - 1), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0) {
    return frame;
  }
  frame.object = info.dli_fname;
  frame.objectBias = map != nullptr ? map->l_addr : reinterpret_cast<uintptr_t>(info.dli_fbase);
  if (info.dli_sname != nullptr) {
    frame.symbol = SymbolName{info.dli_sname, frame.address - reinterpret_cast<uintptr_t>(info.dli_saddr)};
  }
  return frame;
}

// Frames of the main program get their names from its static symbol table.
void nameProgramFrames(std::vector<Frame>& frames) {
  const ProgramImage program = programImage();
  std::vector<uint64_t> addresses;
  std::vector<Frame*> programFrames;
  for (Frame& frame : frames) {
    if (frame.address == 0 || !program.holds(frame.address - 1)) continue;
    addresses.push_back(frame.address - 1 - program.bias);
    programFrames.push_back(&frame);
  }
  std::vector<std::optional<SymbolName>> found = FindStaticSymbols(kProgramFile, addresses);
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) continue;
    ++found[i]->offset;  // from the return address, as for every other frame
    programFrames[i]->symbol = std::move(found[i]);
  }
}

// In backtrace_symbols' form: "object(symbol+0xoffset) [0xaddress]"; without a
// symbol the offset is from the object's load address, and without an object
// only the address is left.
std::string formatFrame(const Frame& frame) {
  char text[64];
  std::snprintf(text, sizeof text, "[0x%" PRIxPTR "]", frame.address);
  const std::string address = text;
  if ((frame.object == nullptr || frame.object[0] == '\0') && !frame.symbol) return address;
  std::string out = frame.object != nullptr ? frame.object : "";
  out += '(';
  if (frame.symbol) out += frame.symbol->name;
  std::snprintf(text, sizeof text, "+0x%" PRIx64 ") ",
                frame.symbol ? frame.symbol->offset : uint64_t{frame.address - frame.objectBias});
  out += text;
  return out + address;
}

}  // namespace

std::string CallTrace() {
  void* addresses[kMaxTraceFrames];
  const int count = ::backtrace(addresses, kMaxTraceFrames);
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) frames.push_back(dynamicFrame(addresses[i]));
  nameProgramFrames(frames);
  std::string out;
  for (const Frame& frame : frames) {
    out += formatFrame(frame);
    out += '\n';
  }
  return out;
}

}  // namespace logging
