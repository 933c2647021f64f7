// Where schema loading spends its time: inflating, checking the inflated text's
// CRC, parsing the JSON text, and the whole load (inflate, parse, build), for
// both built-in documents.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <simdjson.h>

#include <chrono>
#include <string_view>

#include "generated/arista/yang.h"
#include "generated/openconfig/yang.h"
#include "platform/yang/internal/crc32.h"
#include "platform/yang/internal/inflate.h"
#include "platform/yang/schemaTree.h"

namespace {

// Asks for the same spare bytes after the text that parsing needs, so the allocation measured is
// the one a parse would use.
void inflate(benchmark::State& state, std::string_view document) {
  size_t size = 0;
  for (auto _ : state) {
    auto text = yang::Inflate(document, simdjson::SIMDJSON_PADDING);
    if (!text.ok()) state.SkipWithError(text.error().message().c_str());
    size = text->size;
    benchmark::DoNotOptimize(text);
  }
  // Counts the inflated bytes, not the compressed ones, so the rate can be set beside those of the
  // checksum and the parse.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The CRC the load checks, and libdeflate's own for comparison.
template <typename Checksum>
void checksum(benchmark::State& state, std::string_view document, Checksum sum) {
  // Inflated once, outside the time. No padding is asked for, as a checksum reads exactly the
  // given size.
  auto text = yang::Inflate(document, 0);
  for (auto _ : state) benchmark::DoNotOptimize(sum(text->bytes.get(), text->size));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size));
}
void crc32(benchmark::State& state, std::string_view document) { checksum(state, document, yang::Crc32); }
void crc32Libdeflate(benchmark::State& state, std::string_view document) {
  // The leading 0 is the start value of a new CRC in libdeflate. The lambda fits its three
  // arguments to the two that checksum passes.
  checksum(state, document, [](const void* data, size_t size) { return libdeflate_crc32(0, data, size); });
}

void parse(benchmark::State& state, std::string_view document) {
  auto text = yang::Inflate(document, simdjson::SIMDJSON_PADDING);
  // One parser serves all rounds, so its buffers are allocated in the first and reused afterwards.
  // The difference from parseFresh is the cost of making them anew.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    // The false tells simdjson that the buffer already has its padding, so it makes no copy. This
    // holds only because the text was inflated with SIMDJSON_PADDING; without it the parser could
    // read past the end.
    if (parser.parse(text->bytes.get(), text->size, false).get(root)) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size));
}

// A parser per document, as loading makes one.
void parseFresh(benchmark::State& state, std::string_view document) {
  auto text = yang::Inflate(document, simdjson::SIMDJSON_PADDING);
  for (auto _ : state) {
    // Made inside the loop, so its allocations and their release count in each round.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text->bytes.get(), text->size, false).get(root)) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size));
}

// Times the whole load and also reports how long releasing the result takes, as a counter of its
// own.
void load(benchmark::State& state, std::string_view document) {
  double freeing = 0;
  for (auto _ : state) {
    auto tree = yang::LoadSchema(document);
    if (!tree.ok()) state.SkipWithError(tree.error().message().c_str());
    benchmark::DoNotOptimize(tree);
    auto a = std::chrono::steady_clock::now();
    // Assigning an error drops the loaded tree, so the clock readings on both sides enclose its
    // release. The benchmark's timer is not paused, so this share is part of the round's time as
    // well.
    tree = base::Error::New("x");
    freeing += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count();
  }
  // The mean per round in microseconds: rounds of 200, 220 and 240 give 220.
  state.counters["free_us"] = freeing / state.iterations();
  // Inflated once more after the timed loop, only to learn the text's size for the rate.
  auto text = yang::Inflate(document, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size));
}

// Each line registers a function under its name and the capture's, such as inflate/arista. The two
// checksums run on the openconfig document only.
BENCHMARK_CAPTURE(inflate, arista, arista::ySchema());
BENCHMARK_CAPTURE(parse, arista, arista::ySchema());
BENCHMARK_CAPTURE(parseFresh, arista, arista::ySchema());
BENCHMARK_CAPTURE(load, arista, arista::ySchema());
BENCHMARK_CAPTURE(inflate, openconfig, openconfig::ySchema());
BENCHMARK_CAPTURE(crc32, openconfig, openconfig::ySchema());
BENCHMARK_CAPTURE(crc32Libdeflate, openconfig, openconfig::ySchema());
BENCHMARK_CAPTURE(parse, openconfig, openconfig::ySchema());
BENCHMARK_CAPTURE(parseFresh, openconfig, openconfig::ySchema());
BENCHMARK_CAPTURE(load, openconfig, openconfig::ySchema());

}  // namespace
