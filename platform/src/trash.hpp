// The Trash of freedesktop desktops: the home trash when the file lies on the same volume,
// otherwise a trash folder at the top of the file's volume ($topdir/.Trash/$uid when the
// administrator made .Trash sticky, else $topdir/.Trash-$uid). The info file is written
// first, so an item in files/ always says where it came from.
#pragma once

#include "platform/src/environment.hpp"
#include "platform/src/os_error.hpp"

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform::trash {

struct TrashContext {
  std::string home_trash;  // absolute, normally $XDG_DATA_HOME/Trash
  uid_t uid = 0;
};

// The user's own context: the data home of the environment and the real user id.
[[nodiscard]] OsResult<TrashContext> user_context(const Environment& environment);

struct TrashedItem {
  std::string trash_folder;  // the folder holding files/ and info/
  std::string name;          // the item's name in files/ (info/<name>.trashinfo beside it)
  std::string info_path;
  std::string files_path;
};

// Succeeds when `path` exists, is not a trash folder (or inside one), not a mount point or
// the root, and a trash folder on its volume exists or can be made. Creates nothing; the
// error says why not (Unsupported when no trash serves the volume).
[[nodiscard]] OsResult<void> can_trash(const TrashContext& context, const std::string& path);

// Moves the file, link (not what it names) or folder into the trash of its volume.
[[nodiscard]] OsResult<TrashedItem> move_to_trash(const TrashContext& context,
                                                  const std::string& path);

}  // namespace platform::trash
