// Host temporary files that stand in for a device's file while it is fetched or collected: a
// new hidden file of mode 0600 in the system's temporary folder, read and written through one
// descriptor, removed from the host when its owner drops it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace staging {

// TMPDIR when it is an absolute path, else /tmp.
[[nodiscard]] std::string temporary_folder();

class StagedFile {
 public:
  // "." + prefix + 16 random hexadecimal digits in the temporary folder.
  [[nodiscard]] static platform::OsResult<StagedFile> create(std::string_view prefix);

  StagedFile(StagedFile&& other) noexcept = default;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // The absolute path, for a tool that copies by name.
  [[nodiscard]] const std::string& path() const { return path_; }

  // At the file's own position, as read(2) and write(2) do.
  [[nodiscard]] platform::OsResult<std::size_t> write(std::string_view bytes);
  [[nodiscard]] platform::OsResult<std::size_t> read(std::span<char> buffer);
  // Up to `limit` bytes of the open host file `from` moved in by the kernel; none when it
  // cannot move them between these two files (nothing was moved).
  [[nodiscard]] std::optional<platform::OsResult<std::size_t>> write_from(int from,
                                                                          std::size_t limit);
  [[nodiscard]] int descriptor() const { return fd_.get(); }
  // Fills the buffer, or UnexpectedEnd when the file ends first.
  [[nodiscard]] platform::OsResult<void> read_exact(std::span<char> buffer);
  [[nodiscard]] platform::OsResult<std::uint64_t> size() const;
  [[nodiscard]] platform::OsResult<void> rewind();

 private:
  StagedFile(platform::UniqueFd held, platform::UniqueFd fd, std::string path)
      : held_(std::move(held)), fd_(std::move(fd)), path_(std::move(path)) {}
  void remove();

  // The descriptor that made the file holds its lock, so no sweep of stale temporary files
  // takes it while it is in use; `fd_` reads and writes it.
  platform::UniqueFd held_;
  platform::UniqueFd fd_;
  std::string path_;
};

// The reader of a fetched copy, from where the file stands; dropping it removes the copy.
class StagedReader final : public provider::Reader {
 public:
  explicit StagedReader(StagedFile staged) : staged_(std::move(staged)) {}
  [[nodiscard]] provider::IoResult<std::size_t> read(std::span<char> buffer) override {
    return staged_.read(buffer);
  }
  [[nodiscard]] int host_descriptor() const override { return staged_.descriptor(); }

 private:
  StagedFile staged_;
};

}  // namespace staging
