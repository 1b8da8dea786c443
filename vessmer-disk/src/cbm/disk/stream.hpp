// Byte streams of the disk layer: chain readers and writers are handed out as these, and the
// text of dumps and descriptions is written to a writer.
#pragma once

#include "vessmer-disk/src/cbm/disk/error.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cbm {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // The number of bytes delivered, 0 at the end.
  [[nodiscard]] virtual IoResult<std::size_t> read(std::span<std::uint8_t> destination) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  [[nodiscard]] virtual IoResult<std::size_t> write(std::span<const std::uint8_t> source) = 0;
  [[nodiscard]] virtual IoResult<void> flush() = 0;
};

// Collects what is written, for tests and for callers that want the text whole.
class StringWriter final : public ByteWriter {
 public:
  [[nodiscard]] IoResult<std::size_t> write(std::span<const std::uint8_t> source) override;
  [[nodiscard]] IoResult<void> flush() override { return {}; }
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

[[nodiscard]] IoResult<void> write_all(ByteWriter& writer, std::span<const std::uint8_t> bytes);
[[nodiscard]] IoResult<void> write_text(ByteWriter& writer, std::string_view text);
[[nodiscard]] IoResult<Bytes> read_to_end(ByteReader& reader);

}  // namespace cbm
