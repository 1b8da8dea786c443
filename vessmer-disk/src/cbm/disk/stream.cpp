/*
 * Helpers that move whole buffers through `ByteReader` and `ByteWriter`, whose single calls may
 * handle only part of the data. `write_text` passes its characters to `write_all` as bytes.
 */
#include "vessmer-disk/src/cbm/disk/stream.hpp"

namespace cbm {

IoResult<std::size_t> StringWriter::write(std::span<const std::uint8_t> source) {
  text_.append(reinterpret_cast<const char*>(source.data()), source.size());
  return source.size();
}

IoResult<void> write_all(ByteWriter& writer, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto taken = writer.write(bytes);
    if (!taken) return std::unexpected(taken.error());
    // A writer that takes nothing without an error would otherwise keep this loop running forever.
    if (*taken == 0) return std::unexpected(IoError::message(IoErrorKind::WriteZero, "write zero"));
    bytes = bytes.subspan(*taken);
  }
  return {};
}

IoResult<void> write_text(ByteWriter& writer, std::string_view text) {
  return write_all(writer, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

IoResult<Bytes> read_to_end(ByteReader& reader) {
  Bytes out;
  std::uint8_t chunk[256];
  for (;;) {
    auto got = reader.read(chunk);
    if (!got) return std::unexpected(got.error());
    // Only a count of 0 means the end; a chunk that is partly filled is appended and reading goes
    // on.
    if (*got == 0) return out;
    out.insert(out.end(), chunk, chunk + *got);
  }
}

}  // namespace cbm
