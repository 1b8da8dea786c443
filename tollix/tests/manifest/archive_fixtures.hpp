// Archives made by the tests themselves: tar and zip files written with libarchive (which
// writes whatever names and entry types it is given, hostile ones included), and what a folder
// holds afterwards; the LHA unpacker over bytes in memory.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <expected>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace archive_fixtures {

enum class Format { TarGz, Zip };

struct Entry {
  std::string name;
  unsigned type = AE_IFREG;
  std::string content = {};
  unsigned mode = 0644;
  std::string symlink = {};   // the target of a symbolic link
  std::string hardlink = {};  // the member a hard link names
};

inline void write_archive(const std::string& path, Format format,
                          const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  if (format == Format::TarGz) {
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
  } else {
    archive_write_set_format_zip(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.mode);
    if (!e.symlink.empty()) archive_entry_copy_symlink(entry, e.symlink.c_str());
    if (!e.hardlink.empty()) archive_entry_copy_hardlink(entry, e.hardlink.c_str());
    if (e.type == AE_IFCHR || e.type == AE_IFBLK) archive_entry_set_rdev(entry, makedev(1, 3));
    const bool data = e.type == AE_IFREG && e.hardlink.empty();
    archive_entry_set_size(entry, data ? static_cast<la_int64_t>(e.content.size()) : 0);
    EXPECT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << e.name << archive_error_string(a);
    if (data && !e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Every path under `root`, relative to it, links not followed.
inline std::set<std::string> tree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    paths.insert(it->path().lexically_relative(root).string());
  }
  return paths;
}

// Everything under `root` that is not under `inside` (relative to root).
inline std::set<std::string> outside(const std::string& root, const std::string& inside) {
  std::set<std::string> rest;
  for (const std::string& path : tree(root)) {
    if (path != inside && !path.starts_with(inside + "/")) rest.insert(path);
  }
  return rest;
}

// The LHA unpacker over the bytes of a text, and its failure's text ("" on success).
inline std::expected<std::vector<std::string>, tool_install::LhaUnpackError> unpack(
    std::string_view bytes, const std::string& destination) {
  return tool_install::unpack_lha(std::as_bytes(std::span(bytes.data(), bytes.size())),
                                  destination);
}
inline std::string error_text(
    const std::expected<std::vector<std::string>, tool_install::LhaUnpackError>& result) {
  return result ? "" : tool_install::fmt_unpack_error(result.error());
}

}  // namespace archive_fixtures
