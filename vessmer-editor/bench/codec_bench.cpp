// Cost of the helper pipe's codec on the messages that dominate: large listings, whole-file
// reads, and bodies whose counts lie.
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace fs_agent;

HelperAnswer listing(int entries) {
  HelperPayload::List list;
  for (int i = 0; i < entries; ++i) {
    const std::string name = "source-file-" + std::to_string(i) + ".asm";
    list.entries.push_back(ListEntry{wire_path::from_path("/home/user/project/src/" + name),
                                     wire_path::from_path(name),
                                     {FsEntryKind::File{}}});
  }
  HelperAnswer answer;
  answer.kind = HelperRequestKind::List;
  answer.subject = wire_path::from_path("/home/user/project/src");
  answer.outcome = HelperPayload{std::move(list)};
  return answer;
}

HelperAnswer file_read(std::size_t bytes) {
  HelperAnswer answer;
  answer.kind = HelperRequestKind::Read;
  answer.subject = wire_path::from_path("/home/user/project/src/main.asm");
  answer.outcome = HelperPayload{HelperPayload::Read{*answer.subject, {}, std::string(bytes, 'x')}};
  return answer;
}

void BM_EncodeListing(benchmark::State& state) {
  const HelperAnswer answer = listing(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(frame::encode_answer(answer));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeListing)->Arg(1000)->Arg(10000);

void BM_DecodeListing(benchmark::State& state) {
  const auto bytes = *frame::encode_answer(listing(static_cast<int>(state.range(0))));
  wire::Bytes body;
  for (auto _ : state) {
    frame::MemoryInput input(bytes);
    benchmark::DoNotOptimize(frame::read_answer(input, body));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeListing)->Arg(1000)->Arg(10000);

void BM_DecodeFileRead(benchmark::State& state) {
  const auto bytes = *frame::encode_answer(file_read(static_cast<std::size_t>(state.range(0))));
  wire::Bytes body;
  for (auto _ : state) {
    frame::MemoryInput input(bytes);
    benchmark::DoNotOptimize(frame::read_answer(input, body));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeFileRead)->Arg(1 << 20)->Arg(16 << 20);

// A body that claims 2^40 entries must fail at once without reserving for them.
void BM_DecodeLyingCount(benchmark::State& state) {
  const wire::Bytes body = {7, 0, 1, 2, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x20};
  for (auto _ : state) benchmark::DoNotOptimize(wire::decode_answer_body(body));
}
BENCHMARK(BM_DecodeLyingCount);

// A length word of 512 MiB with few bytes behind it: the buffer grows only with the data.
void BM_FrameLengthWithoutBody(benchmark::State& state) {
  const wire::Bytes bytes = {0x00, 0x00, 0x00, 0x20, 1, 2, 3};
  wire::Bytes body;
  for (auto _ : state) {
    frame::MemoryInput input(bytes);
    benchmark::DoNotOptimize(frame::read_answer(input, body));
  }
}
BENCHMARK(BM_FrameLengthWithoutBody);

}  // namespace
