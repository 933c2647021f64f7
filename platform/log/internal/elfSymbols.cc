/*
 * Finds the function symbol covering each of a batch of link-time addresses by reading an ELF
 * file's symbol table straight from disk. A BoundedReader opens the file and checks each range
 * against its size, and findTables uses it to pick the symbol section and the string section
 * linked to it. The scan then keeps the best symbol per address and fetches names for the winners
 * alone. A check that fails leaves empty slots in the result, whose length and order match the
 * addresses.
 */
#include "platform/log/internal/elfSymbols.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace logging {
namespace {

using Header = ElfW(Ehdr);
using Section = ElfW(Shdr);
using Symbol = ElfW(Sym);

// Headers and symbols are read straight into this build's own structs, so a file of the other
// class or byte order is refused, not converted.
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kNativeByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
constexpr size_t kSymbolsPerRead = 1024;

// A regular file opened for reading whose reads never go past its size, so a
// header that points anywhere reads nothing rather than something else.
class BoundedReader {
 public:
  explicit BoundedReader(const std::string& path)
      // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
      size_ = static_cast<uint64_t>(status.st_size);
    }
  }
  ~BoundedReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoundedReader(const BoundedReader&) = delete;
  BoundedReader& operator=(const BoundedReader&) = delete;

  // Compares by subtraction because offset + length could wrap around. In a file of 100 bytes,
  // offset 90 with length 20 fails since 20 > 10, while offset 100 with length 0 passes.
  bool holds(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

  // Exactly length bytes at offset, or false.
  bool read(uint64_t offset, void* out, size_t length) const {
    if (!holds(offset, length)) return false;
    auto* bytes = static_cast<char*>(out);
    // pread may return fewer bytes than asked for, so the loop moves on by what it got until
    // length reaches 0.
    while (length > 0) {
      const ssize_t got = ::pread(fd_, bytes, length, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file shrank since it was opened
      bytes += got;
      offset += static_cast<uint64_t>(got);
      length -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_ = 0;  // stays 0 for anything but a regular file, so every read fails
};

struct SymbolTables {
  Section symbols;
  Section names;
};

std::optional<SymbolTables> findTables(const BoundedReader& file) {
  Header header;
  if (!file.read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeByteOrder ||
      header.e_shentsize != sizeof(Section)) {
    return std::nullopt;
  }
  // e_shnum is a 16-bit field, which bounds this allocation before the section table has been
  // checked against the file's size.
  std::vector<Section> sections(header.e_shnum);
  if (sections.empty() || !file.read(header.e_shoff, sections.data(), sections.size() * sizeof(Section))) {
    return std::nullopt;
  }
  const auto table = std::find_if(sections.begin(), sections.end(),
                                  [](const Section& section) { return section.sh_type == SHT_SYMTAB; });
  // The entry size must match because the table is later read as an array of Symbol, and sh_link
  // is checked because it indexes sections just below.
  if (table == sections.end() || table->sh_entsize != sizeof(Symbol) || table->sh_size > kSymbolTableLimit ||
      !file.holds(table->sh_offset, table->sh_size) || table->sh_link >= sections.size()) {
    return std::nullopt;
  }
  const Section& names = sections[table->sh_link];
  if (names.sh_type != SHT_STRTAB || !file.holds(names.sh_offset, names.sh_size)) return std::nullopt;
  return SymbolTables{*table, names};
}

// An undefined symbol merely refers to a function defined in another object, so it covers no
// address here.
bool isFunction(const Symbol& symbol) {
  const unsigned type = ELF64_ST_TYPE(symbol.st_info);
  return (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF;
}

// With st_value 0x1000 and st_size 0x20, address 0x101f is held and 0x1020 is not. The first test
// keeps the unsigned subtraction from wrapping.
bool holds(const Symbol& symbol, uint64_t address) {
  if (address < symbol.st_value) return false;
  return symbol.st_size == 0 ? address == symbol.st_value : address - symbol.st_value < symbol.st_size;
}

std::optional<std::string> nameAt(const BoundedReader& file, const Section& names, uint64_t index) {
  if (index >= names.sh_size) return std::nullopt;
  std::string text(std::min<uint64_t>(kSymbolNameLimit, names.sh_size - index), '\0');
  if (!file.read(names.sh_offset + index, text.data(), text.size())) return std::nullopt;
  const size_t end = text.find('\0');
  if (end == 0 || end == std::string::npos) return std::nullopt;
  text.resize(end);
  return text;
}

}  // namespace

std::vector<std::optional<SymbolName>> FindStaticSymbols(const std::string& path,
                                                         std::span<const uint64_t> addresses) {
  std::vector<std::optional<SymbolName>> found(addresses.size());
  const BoundedReader file(path);
  const std::optional<SymbolTables> tables = findTables(file);
  if (!tables) return found;

  // One pass over the table in fixed-size reads keeps memory small whatever
  // the table's size; the caller asks for a few dozen addresses at most.
  std::vector<std::optional<Symbol>> best(addresses.size());
  std::vector<Symbol> chunk(kSymbolsPerRead);
  const uint64_t count = tables->symbols.sh_size / sizeof(Symbol);
  for (uint64_t first = 0; first < count; first += kSymbolsPerRead) {
    // The last read is shorter: 2500 symbols are read as 1024, 1024 and 452.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kSymbolsPerRead, count - first));
    if (!file.read(tables->symbols.sh_offset + first * sizeof(Symbol), chunk.data(), length * sizeof(Symbol))) {
      // Names are filled in after the scan, so a read that fails midway yields no symbol at all
      // instead of a best match from part of the table.
      return found;
    }
    for (const Symbol& symbol : std::span(chunk).first(length)) {
      if (!isFunction(symbol)) continue;
      for (size_t i = 0; i < addresses.size(); ++i) {
        // If symbols starting at 0x1000 and 0x1008 both hold 0x1010, the second wins. Among
        // symbols with the same start, the strict comparison keeps the one met first.
        if (holds(symbol, addresses[i]) && (!best[i] || symbol.st_value > best[i]->st_value)) best[i] = symbol;
      }
    }
  }
  for (size_t i = 0; i < addresses.size(); ++i) {
    if (!best[i]) continue;
    // A winner without a readable name leaves its slot empty; the next best symbol is not tried.
    if (std::optional<std::string> name = nameAt(file, tables->names, best[i]->st_name)) {
      found[i] = SymbolName{std::move(*name), addresses[i] - best[i]->st_value};
    }
  }
  return found;
}

}  // namespace logging
