// A host-folder provider over a private folder, with a Trash of its own beside the files.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"

namespace local_fixture {

// Resolves symlinks, so that paths built on it compare equal to resolved ones. When realpath
// fails, as for a path that does not exist, the input comes back unchanged.
inline std::string real(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

// lstat does not follow a final symlink, so a dangling link still counts as existing.
inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline const provider::ProviderId kLocal{"local"};

class LocalFolder : public ::testing::Test {
 protected:
  LocalFolder() : root(real(folder.path()) + "/work") {
    ::mkdir(root.c_str(), 0700);
    local::LocalServices services;
    // Trash sits beside `work`, not inside it, so listing the root never shows it. Only its path
    // is set here; no folder is made.
    services.trash = platform::trash::TrashContext{real(folder.path()) + "/Trash", ::getuid()};
    provider = std::make_unique<local::LocalProvider>(kLocal, std::move(services));
  }

  [[nodiscard]] std::string path(std::string_view name) const {
    return root + "/" + std::string(name);
  }
  [[nodiscard]] provider::LocationId at(const std::string& folder_path) const {
    return {kLocal, folder_path};
  }
  [[nodiscard]] provider::LocationId here() const { return at(root); }
  // The location is the root even for a nested name: "a/b" gives root and root/a/b.
  [[nodiscard]] provider::EntryId entry(std::string_view name) const {
    return {here(), path(name)};
  }
  void write(std::string_view name, std::string_view text) const {
    platform::testing::write_text(path(name), text);
  }
  [[nodiscard]] std::string read(std::string_view name) const {
    return platform::testing::read_text(path(name));
  }

  // Must stay declared before `root`, whose initializer reads it; it is also destroyed after the
  // provider.
  platform::testing::TempFolder folder;
  std::string root;
  std::unique_ptr<local::LocalProvider> provider;
};

}  // namespace local_fixture
