/*
 * Tests FindStaticSymbols, which maps addresses to function names from an ELF file's symbol table,
 * against small images built in memory. An ElfFixture starts out valid; a test may alter its
 * fields, then turns it into bytes, writes them to a temporary file and looks up addresses there.
 * Damage to the headers or tables must leave addresses unnamed, while one bad name costs only its
 * own symbol. Paths that are not regular files must give the same empty result.
 */
#include "platform/log/internal/elfSymbols.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace logging {
namespace {

namespace fs = std::filesystem;

using Header = ElfW(Ehdr);
using Section = ElfW(Shdr);
using Symbol = ElfW(Sym);

// Index 0 is the empty name, as ELF string tables require. The names start at 1, 7, 12, 18, 25 and
// 35, and sizeof gives 40 with the final NUL.
constexpr char kNames[] = "\0alpha\0beta\0inner\0object\0undefined\0edge";  // the array's own NUL ends "edge"

uint32_t nameIndex(const char* name) {
  // Starts behind the empty name and steps over each name and its NUL: from alpha at 1, 5 + 1
  // leads to beta at 7.
  for (uint32_t i = 1; i < sizeof kNames; i += static_cast<uint32_t>(std::strlen(kNames + i)) + 1) {
    if (std::strcmp(kNames + i, name) == 0) return i;
  }
  // Marks the test as failed but does not stop it; the symbol then gets the empty name.
  ADD_FAILURE() << name;
  return 0;
}

// The default section 1 only has to differ from SHN_UNDEF to make the symbol defined; in this file
// it is the symbol table itself.
Symbol symbol(const char* name, unsigned type, uint64_t value, uint64_t size, uint16_t section = 1) {
  Symbol s{};
  s.st_name = nameIndex(name);
  s.st_info = ELF64_ST_INFO(STB_GLOBAL, type);
  s.st_shndx = section;
  s.st_value = value;
  s.st_size = size;
  return s;
}

// A small ELF file of this machine's kind: header, symbol table, string table,
// then the section headers last, so cutting the file anywhere loses some of them.
struct ElfFixture {
  Header header{};
  std::vector<Symbol> symbols;
  std::vector<Section> sections;

  static constexpr size_t kSymbolsAt = sizeof(Header);

  // Offsets and sizes are worked out once, here. A test that alters `symbols` afterwards may
  // change entries but not their number, or the header and sections no longer match the bytes.
  ElfFixture() {
    symbols = {Symbol{},
               symbol("alpha", STT_FUNC, 0x1000, 0x10),
               symbol("beta", STT_FUNC, 0x1010, 0x20),
               symbol("inner", STT_FUNC, 0x1018, 4),  // a symbol within another: the later start wins
               symbol("object", STT_OBJECT, 0x1040, 8),
               symbol("undefined", STT_FUNC, 0x1050, 0x10, SHN_UNDEF),
               symbol("edge", STT_GNU_IFUNC, 0x1060, 0)};
    // Class and byte order are taken from the running machine, since the reader refuses the other
    // kinds.
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Header);
    header.e_shentsize = sizeof(Section);
    header.e_shnum = 3;
    // On a 64-bit machine 64 header bytes, 7 symbols of 24 and 40 bytes of names put the section
    // headers at 272, and three of 64 bytes end the file at 464.
    header.e_shoff = kSymbolsAt + symbols.size() * sizeof(Symbol) + sizeof kNames;
    // Section 0 stays all zero, the null entry ELF reserves.
    sections.resize(3);
    sections[1].sh_type = SHT_SYMTAB;
    sections[1].sh_offset = kSymbolsAt;
    sections[1].sh_size = symbols.size() * sizeof(Symbol);
    sections[1].sh_entsize = sizeof(Symbol);
    // Links the symbol table to section 2, where its names are.
    sections[1].sh_link = 2;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = kSymbolsAt + sections[1].sh_size;
    sections[2].sh_size = sizeof kNames;
  }

  // The order written here has to agree with the offsets set in the constructor.
  std::string bytes() const {
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(reinterpret_cast<const char*>(symbols.data()), symbols.size() * sizeof(Symbol));
    out.append(kNames, sizeof kNames);
    out.append(reinterpret_cast<const char*>(sections.data()), sections.size() * sizeof(Section));
    return out;
  }
};

class ElfSymbolsTest : public ::testing::Test {
 protected:
  // Each call replaces the same file. The temporary stream closes at the end of its statement, so
  // the bytes are on file before the path is returned.
  std::string write(const std::string& bytes) {
    const std::string path = (fs::path(::testing::TempDir()) / "image.elf").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  // The text "name+0xoffset" for each address, or "-" where none is found.
  static std::vector<std::string> look(const std::string& path, std::vector<uint64_t> addresses) {
    std::vector<std::string> out;
    // One result per address, in the order asked, which lets tests compare whole lists.
    for (const auto& found : FindStaticSymbols(path, addresses)) {
      char offset[32];
      // The zero only keeps an empty result from being dereferenced; the next line then drops the
      // text.
      std::snprintf(offset, sizeof offset, "+0x%llx", found ? static_cast<unsigned long long>(found->offset) : 0ull);
      out.push_back(found ? found->name + offset : "-");
    }
    return out;
  }
};

// Chosen around the edges of the fixture's symbols: just before a start, at it, on the last byte
// and one past the end.
const std::vector<uint64_t> kAddresses = {0x0fff, 0x1000, 0x100f, 0x1010, 0x1018, 0x101c,
                                          0x102f, 0x1030, 0x1040, 0x1050, 0x1060, 0x1061};

// Ranges exclude their end: beta covers 0x1010 to 0x102f, so 0x1030 has no name. 0x101c lies past
// inner, which ends at 0x101b, and falls back to beta at 0xc. Data and undefined symbols are
// passed over, and edge with size 0 matches its start alone.
TEST_F(ElfSymbolsTest, NamesTheFunctionThatHoldsEachAddress) {
  EXPECT_EQ(look(write(ElfFixture().bytes()), kAddresses),
            (std::vector<std::string>{"-", "alpha+0x0", "alpha+0xf", "beta+0x0", "inner+0x0", "beta+0xc",
                                      "beta+0x1f", "-", "-", "-", "edge+0x0", "-"}));
}

TEST_F(ElfSymbolsTest, DamagedOrStrippedFilesNameNothing) {
  // Close enough to the top that adding a table's size wraps: with 192 bytes of section headers
  // the sum is 183, inside the file, so a plain check of offset plus size would accept it.
  constexpr uint64_t kFar = std::numeric_limits<uint64_t>::max() - 8;
  // Each entry breaks one thing in an otherwise valid fixture. The XOR cases swap class or byte
  // order for the other kind whichever machine runs the test.
  const struct {
    const char* damage;
    std::function<void(ElfFixture&)> apply;
  } cases[] = {
      {"magic", [](ElfFixture& f) { f.header.e_ident[EI_MAG1] = 'X'; }},
      {"other class", [](ElfFixture& f) { f.header.e_ident[EI_CLASS] ^= ELFCLASS32 ^ ELFCLASS64; }},
      {"other byte order", [](ElfFixture& f) { f.header.e_ident[EI_DATA] ^= ELFDATA2LSB ^ ELFDATA2MSB; }},
      {"section header size", [](ElfFixture& f) { f.header.e_shentsize = sizeof(Section) - 8; }},
      {"no sections", [](ElfFixture& f) { f.header.e_shnum = 0; }},
      {"more sections than the file holds", [](ElfFixture& f) { f.header.e_shnum = 0xffff; }},
      {"section headers past the end", [](ElfFixture& f) { f.header.e_shoff += 8; }},
      {"section header offset wraps", [kFar](ElfFixture& f) { f.header.e_shoff = kFar; }},
      {"stripped", [](ElfFixture& f) { f.sections[1].sh_type = SHT_PROGBITS; }},
      {"symbol size", [](ElfFixture& f) { f.sections[1].sh_entsize = sizeof(Symbol) + 8; }},
      {"symbol table past the end", [](ElfFixture& f) { f.sections[1].sh_size += 1024; }},
      {"symbol table offset wraps", [kFar](ElfFixture& f) { f.sections[1].sh_offset = kFar; }},
      {"string table index out of range", [](ElfFixture& f) { f.sections[1].sh_link = 3; }},
      {"string table of the wrong type", [](ElfFixture& f) { f.sections[1].sh_link = 0; }},
      {"string table past the end", [](ElfFixture& f) { f.sections[2].sh_offset += 4096; }},
  };
  const std::vector<std::string> nothing(kAddresses.size(), "-");
  for (const auto& c : cases) {
    ElfFixture fixture;
    c.apply(fixture);
    EXPECT_EQ(look(write(fixture.bytes()), kAddresses), nothing) << c.damage;
  }
  const std::string whole = ElfFixture().bytes();
  // Tries each shorter length, the empty file included. Even one missing byte cuts into the last
  // section header.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(look(write(whole.substr(0, length)), kAddresses), nothing) << "cut at " << length;
  }
}

TEST_F(ElfSymbolsTest, NameOutsideTheStringTableLeavesOnlyThatSymbolUnnamed) {
  ElfFixture outside;
  // 40 is the first index outside the table.
  outside.symbols[1].st_name = sizeof kNames;  // alpha's name starts past the table
  ElfFixture unterminated;
  // Edge's letters still fit at 35 to 38, but no NUL follows within the 39 bytes left, so the name
  // must be refused rather than read on.
  --unterminated.sections[2].sh_size;  // the table ends before edge's NUL
  const std::vector<uint64_t> addresses = {0x1000, 0x1010, 0x1060};
  EXPECT_EQ(look(write(outside.bytes()), addresses), (std::vector<std::string>{"-", "beta+0x0", "edge+0x0"}));
  EXPECT_EQ(look(write(unterminated.bytes()), addresses),
            (std::vector<std::string>{"alpha+0x0", "beta+0x0", "-"}));
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends. A reader that
// gets this wrong hangs the test instead of failing it.
TEST_F(ElfSymbolsTest, WhatIsNotARegularFileIsNotReadAndDoesNotBlock) {
  const fs::path dir = ::testing::TempDir();
  const std::string fifo = (dir / "fifo").string();
  // An earlier run that stopped midway may have left the FIFO, and mkfifo fails on an existing
  // path.
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.string(), (dir / "absent").string()}) {
    EXPECT_EQ(look(path, {0x1000}), std::vector<std::string>{"-"}) << path;
  }
  fs::remove(fifo);
}

}  // namespace
}  // namespace logging
