#include "platform/src/huge_pages.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace huge_pages_test {

// A byte that differs from its neighbours and from zero, so a page populated over written
// bytes, or a byte written twice, shows.
char pattern(std::size_t i) {
  return static_cast<char>('a' + (i * 7 + i / 4096) % 26);
}

// Buffers filled from the front while their pages are populated ahead keep every byte written,
// whether written before the populating starts, while it runs, or not at all until it ends.
TEST(PopulatedAhead, KeepsEveryWrittenByte) {
  struct Case {
    std::size_t size;
    std::size_t offset;         // where in the allocation the buffer starts
    std::size_t written_first;  // bytes written before the populating starts
  };
  const Case cases[] = {
      {0, 0, 0},
      {1 << 20, 0, 0},                  // below a populating step: populated at once
      {(20 << 20) + 123, 0, 0},         // steps and a short last one
      {(33 << 20) + 5, 4099, 1 << 20},  // starts inside a page, part written before
      {24 << 20, 0, 24 << 20},          // all written before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string buffer;
    buffer.resize_and_overwrite(c.size + c.offset, [&](char* data, std::size_t n) {
      char* start = data + c.offset;
      for (std::size_t i = 0; i < c.written_first; ++i) start[i] = pattern(i);
      {
        const platform::PopulatedAhead populated(start, c.size);
        for (std::size_t at = c.written_first; at < c.size;) {
          const std::size_t piece = std::min<std::size_t>(c.size - at, 65536);
          for (std::size_t i = at; i < at + piece; ++i) start[i] = pattern(i);
          at += piece;
        }
      }
      std::memset(data, 0, c.offset);
      return n;
    });
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < c.size; ++i) wrong += buffer[c.offset + i] != pattern(i);
    EXPECT_EQ(wrong, 0u);
  }
}

// A buffer abandoned at once (a read that failed at its start) ends the populating: the scope
// is left without the buffer being written.
TEST(PopulatedAhead, LeavesAtOnceWhenTheBufferIsAbandoned) {
  std::string buffer;
  buffer.resize_and_overwrite(64 << 20, [](char* data, std::size_t) {
    { const platform::PopulatedAhead populated(data, 64 << 20); }
    data[0] = 'x';
    return std::size_t{1};
  });
  EXPECT_EQ(buffer, "x");
}

}  // namespace huge_pages_test
