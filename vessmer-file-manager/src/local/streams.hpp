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
  // The new file's id, whose bytes are its path, and whose folder's are the path's first
  // `folder_bytes`: only the path is kept, and the id is formed again only where an abort
  // answers it.
  LocalUpload(const provider::EntryId& id, platform::UniqueFd fd)
      : provider_(id.location.provider),
        path_(id.opaque),
        folder_bytes_(id.location.opaque.size()),
        fd_(std::move(fd)) {}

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

  [[nodiscard]] const std::string& path() const { return path_; }

  provider::ProviderId provider_;
  std::string path_;
  std::size_t folder_bytes_ = 0;
  platform::UniqueFd fd_;
  std::uint64_t written_ = 0, handed_to_device_ = 0;
};

}  // namespace local
