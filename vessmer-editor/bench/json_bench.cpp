// Cost of the strict JSON reader behind the settings, session and bookmark files on hostile
// texts of 64 KiB, 256 KiB and 1 MiB: the bytes per second stay level when the reading is
// linear in the text's size.
#include "vessmer-editor/src/session/config_file.hpp"
#include "vessmer-editor/src/session/records_json.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Appends pieces made by `piece(i)` between `open` and `close`, comma-separated, until the
// text reaches `size` bytes.
template <class Piece>
std::string filled(std::size_t size, const char* open, const char* close, Piece piece) {
  std::string text = open;
  for (std::size_t i = 0; text.size() < size; ++i) {
    if (i > 0) text += ',';
    text += piece(i);
  }
  return text + close;
}

// One object of many distinct keys.
std::string many_keys(std::size_t size) {
  return filled(size, "{", "}", [](std::size_t i) {
    char key[32];
    std::snprintf(key, sizeof key, "\"k%07zu\":%zu", i, i % 10);
    return std::string(key);
  });
}

// As deep as the reader allows, again and again: an array of 127-level nests.
std::string deep_nests(std::size_t size) {
  const std::string nest = std::string(127, '[') + std::string(127, ']');
  return filled(size, "[", "]", [&](std::size_t) { return nest; });
}

std::string long_array(std::size_t size) {
  return filled(size, "[", "]", [](std::size_t i) { return std::to_string(i % 1000); });
}

// One string, with the escapes that make the reader decode rather than copy.
std::string long_string(std::size_t size) {
  std::string text = "{\"s\":\"";
  while (text.size() < size) text += "abcdefgh\\n\\u00e9\\\"\\\\";
  return text + "\"}";
}

void run(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto value = session::parse_strict(text);
    if (!value) state.SkipWithError(value.error().c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_StrictManyKeys(benchmark::State& state) {
  run(state, many_keys);
}
void BM_StrictDeepNests(benchmark::State& state) {
  run(state, deep_nests);
}
void BM_StrictLongArray(benchmark::State& state) {
  run(state, long_array);
}
void BM_StrictLongString(benchmark::State& state) {
  run(state, long_string);
}

// The settings reader as a whole: the strict reading, then one look at every key.
void BM_SettingsManyKeys(benchmark::State& state) {
  const std::string text = many_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto config = session::parse_config(text);
    if (!config) state.SkipWithError(config.error().c_str());
    benchmark::DoNotOptimize(config);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StrictManyKeys)->Apply(sizes);
BENCHMARK(BM_StrictDeepNests)->Apply(sizes);
BENCHMARK(BM_StrictLongArray)->Apply(sizes);
BENCHMARK(BM_StrictLongString)->Apply(sizes);
BENCHMARK(BM_SettingsManyKeys)->Apply(sizes);

}  // namespace
