// Writes an unpacked archive's members under one folder. Every path is walked from the folder's
// own descriptor, one component at a time, refusing a link at every step: nothing reaches
// outside through a link, neither one that was there nor one the archive made, and no
// component is looked up twice for the files of one folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/src/fd.hpp"

namespace tool_install {

class TreeWriter {
 public:
  // The writer of the folder at `root`, or why it cannot be opened.
  [[nodiscard]] static std::expected<TreeWriter, std::string> open(const std::string& root);

  // Each takes a safe relative path (see member_path.hpp) and answers the system's reason on
  // failure, the path named in it. Folders above the path are made as needed.
  [[nodiscard]] std::expected<void, std::string> folder(std::string_view path, mode_t mode);
  [[nodiscard]] std::expected<platform::UniqueFd, std::string> file(std::string_view path,
                                                                    mode_t mode);
  [[nodiscard]] std::expected<void, std::string> symlink(std::string_view path,
                                                         const std::string& target);
  [[nodiscard]] std::expected<void, std::string> hard_link(std::string_view path,
                                                           std::string_view existing);

 private:
  explicit TreeWriter(platform::UniqueFd root) : root_(std::move(root)) {}
  // The descriptor of the folder holding `path` and the path's last component; made along the
  // way when `make`. The last folder looked up is kept open for the next member.
  std::expected<int, std::string> parent(std::string_view path, bool make);

  platform::UniqueFd root_;
  std::string cached_path_;
  platform::UniqueFd cached_;
};

}  // namespace tool_install
