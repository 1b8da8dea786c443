// The reader and the upload of host files: the open file itself, read or written straight.
#pragma once

#include <cstdint>
#include <string>

#include "platform/src/fd.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

class FileReader final : public provider::Reader {
 public:
  explicit FileReader(platform::UniqueFd fd) : fd_(std::move(fd)) {}
  [[nodiscard]] provider::IoResult<std::size_t> read(std::span<char> buffer) override;
  [[nodiscard]] int host_descriptor() const override { return fd_.get(); }

 private:
  platform::UniqueFd fd_;
};

// Writes into the new file under its own name, so finish has nothing left to do. Abort tells
// whether the destination path still names the file this upload wrote (by device and inode),
// and never removes anything.
class LocalUpload final : public provider::Upload {
 public:
  // The id's bytes are the new file's path.
  LocalUpload(provider::EntryId id, platform::UniqueFd fd)
      : id_(std::move(id)), fd_(std::move(fd)) {}

  [[nodiscard]] provider::IoResult<std::size_t> write(std::string_view bytes) override;
  // Writes the first buffer that is not empty: several at once are not supported.
  [[nodiscard]] provider::IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) override;
  [[nodiscard]] bool is_write_vectored() const override { return false; }
  [[nodiscard]] provider::IoResult<void> flush() override { return {}; }
  [[nodiscard]] std::optional<provider::IoResult<std::size_t>> write_from(
      int from, std::size_t limit) override;
  [[nodiscard]] provider::ProviderResult<void> finish() override { return {}; }
  [[nodiscard]] provider::ProviderResult<std::optional<provider::EntryId>> abort() override;

 private:
  static constexpr std::uint64_t kWritebackStep = 8 << 20;
  void count_written(std::size_t n);

  [[nodiscard]] const std::string& path() const { return id_.opaque; }

  provider::EntryId id_;
  platform::UniqueFd fd_;
  std::uint64_t written_ = 0, handed_to_device_ = 0;
};

}  // namespace local
