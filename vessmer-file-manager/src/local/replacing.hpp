// A copy that replaces an entry of a host folder is written under a staged name beside it and
// then takes the old entry's place in one step, so that a program killed at any moment leaves
// the name with its old or its complete new contents. Jobs hold the folder's replacing lock
// while a staged name of theirs may lie in it; a staged name found while nobody holds the lock
// is what a killed job left behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/src/fd.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"

namespace local {

// Puts `staged` in the place of `target` (both in one folder). A file over a file is one
// rename over the old one; where either is a folder the two are exchanged and the old one,
// now under the staged name, is removed (what cannot be removed stays there as a leftover).
// Where the file system cannot exchange, the old entry is removed first and the staged one
// renamed. A failure leaves the new entry under the staged name.
[[nodiscard]] provider::ProviderResult<void> replace_with(const std::string& staged,
                                                          const std::string& target);

// Moves `source` into the place of `target` on one file system in one step, so that a program
// killed at any moment leaves the moved entry under one of the two names a user sees. A file
// over a file is one rename over the old one; where either is a folder the two are exchanged
// and the old one, now at the source's path, is removed (what cannot be removed stays there).
// Where the file system cannot exchange, the old entry is renamed to `aside` (a staged name in
// the target's folder), the source renamed to the target and the old one removed. Entries on
// two file systems give CrossDevice and leave both as they were.
[[nodiscard]] provider::ProviderResult<void> move_over(const std::string& source,
                                                       const std::string& target,
                                                       const std::string& aside);

// Shared: jobs of this program and of others replace side by side in one folder, and the
// system drops the lock with the process that held it. Holds nothing where the folder cannot
// be opened or the file system has no locks.
class ReplacingLock {
 public:
  explicit ReplacingLock(const std::string& folder);

 private:
  platform::UniqueFd folder_;
};

// Removes the entries of `folder` whose names begin with `prefix` when no job holds the
// folder's replacing lock; with the lock held, or not to be had, everything stays. Answers how
// many were removed.
std::size_t remove_leftovers(const std::string& folder, std::string_view prefix);

}  // namespace local
