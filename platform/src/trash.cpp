/*
 * Moves an item into a trash folder by writing its info file first and then renaming the item
 * itself. Both entry points start with examine, which settles the real path, refuses what must not
 * be moved and decides whether the home trash can serve it. trash_folder then chooses the folder,
 * creating it only for move_to_trash, and trash_into claims a free name there. The file system is
 * the only shared state, so names are claimed by exclusive creation and a rename that never
 * replaces.
 */
#include "platform/src/trash.hpp"

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/home.hpp"
#include "platform/src/mounts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace platform::trash {
namespace {

// Every component must exist. With a null buffer realpath allocates the result with malloc, hence
// the deleter is free.
OsResult<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return os_fail(errno, "cannot resolve " + path);
  return std::string(resolved.get());
}

// The real path of a folder that need not exist yet: its nearest existing ancestor resolved,
// the rest appended.
std::string real_or_planned(const std::string& path) {
  // With only /home/u existing, /home/u/.local/share/Trash is shortened three times while rest
  // grows to ".local/share/Trash", which is then joined to the real path of /home/u.
  std::string existing = path, rest;
  while (true) {
    if (auto real = real_path(existing)) return rest.empty() ? *real : files::join(*real, rest);
    // Nothing shorter is left to try, so the path is returned unresolved; without this the loop
    // would not end.
    if (existing == "/" || existing == ".") return path;
    std::string name = files::name_of(existing);
    rest = rest.empty() ? name : files::join(name, rest);
    existing = files::parent_of(existing);
  }
}

// What is trashed: the absolute path with the folder resolved and the last component kept,
// so a link is trashed itself.
struct Subject {
  std::string path;
  struct stat st {};
  // Mount point of the volume holding the item, or "/" when the mount table has no match.
  std::string topdir;
  // Whether the home trash is tried first; move_to_trash clears it in a copy to force a trash on
  // the item's volume.
  bool home = false;
};

OsResult<Subject> examine(const TrashContext& context, const std::string& path) {
  const std::string context_text = "cannot move " + path + " to the Trash";
  Subject subject;
  // lstat, so that a link whose target is gone can still be trashed.
  if (::lstat(path.c_str(), &subject.st) != 0) return os_fail(errno, context_text);
  std::string name = files::name_of(path);
  // These names denote no entry of the parent folder that a rename could move.
  if (name.empty() || name == "." || name == "..") {
    return fail(OsErrorKind::InvalidInput, context_text + ": name a file or folder, not " + path);
  }
  auto parent = real_path(files::parent_of(path));
  if (!parent) return std::unexpected(parent.error());
  subject.path = files::join(*parent, name);

  struct stat parent_st {};
  if (::stat(parent->c_str(), &parent_st) != 0) return os_fail(errno, context_text);
  auto volumes = mounts::mounted_volumes();
  if (!volumes) return std::unexpected(volumes.error());
  const mounts::MountedVolume* volume = mounts::volume_of(*volumes, subject.path);
  // Either test alone has a gap: a bind mount within one file system keeps its parent's device
  // number and shows only in the mount table, while the device comparison finds a folder on
  // another file system even if the table lookup missed it.
  const bool mount_point =
      (volume != nullptr && files::same_path(volume->mount_point, subject.path)) ||
      (S_ISDIR(subject.st.st_mode) && subject.st.st_dev != parent_st.st_dev);
  if (mount_point) {
    return fail(OsErrorKind::Unsupported, context_text + ": it is a mount point");
  }
  subject.topdir = volume != nullptr ? volume->mount_point : "/";

  const std::string home_trash = real_or_planned(context.home_trash);
  const std::string uid = std::to_string(context.uid);
  // Checked in both directions: an item already in a trash is not trashed again, and a folder that
  // contains a trash cannot be moved into itself. All three possible folders count, whichever one
  // would be used.
  for (const std::string& trash : {home_trash, files::join(subject.topdir, ".Trash"),
                                   files::join(subject.topdir, ".Trash-" + uid)}) {
    if (files::is_under(subject.path, trash)) {
      return fail(OsErrorKind::InvalidInput, context_text + ": it is in the Trash already");
    }
    if (files::is_under(trash, subject.path)) {
      return fail(OsErrorKind::InvalidInput, context_text + ": it holds the Trash");
    }
  }
  // The home trash serves what a rename can reach: the same volume, mounted at the same place.
  const mounts::MountedVolume* home_volume = mounts::volume_of(*volumes, home_trash);
  // Equal device numbers are not enough, because rename fails with EXDEV between two mounts even
  // of the same file system; the mount point has to match too.
  subject.home = home_volume != nullptr && volume != nullptr &&
                 home_volume->mount_point == volume->mount_point &&
                 home_volume->major == volume->major && home_volume->minor == volume->minor;
  return subject;
}

// A trash folder we may use: a real folder (not a link) of ours; one at the top of a shared
// volume must also be closed to everybody else.
bool usable_folder(const std::string& path, uid_t uid, bool shared_volume) {
  // The mask 077 covers all group and other permissions: on a shared volume mode 0700 passes and
  // 0750 does not.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
         (!shared_volume || (st.st_mode & 077) == 0);
}

// A dangling link counts as existing, since its name is taken all the same. Any lstat failure
// reads as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// An existing folder is no error, which also covers another process creating it at the same
// moment. Whatever is there afterwards must still pass usable_folder.
OsResult<void> make_folder(const std::string& path, uid_t uid, bool shared_volume) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return os_fail(errno, "cannot create the trash folder " + path);
  }
  if (!usable_folder(path, uid, shared_volume)) {
    return fail(OsErrorKind::PermissionDenied,
                "cannot use the trash folder " + path + ": it is not a folder of this user");
  }
  return {};
}

OsResult<void> make_folder_tree(const std::string& path, uid_t uid) {
  // The home trash may lie below folders that do not exist yet (~/.local/share).
  std::string parent = files::parent_of(path);
  // Recursion ends at the nearest existing ancestor. That one is not checked for ownership, so it
  // may belong to root; each folder made below it gets mode 0700.
  if (!exists(parent)) {
    if (auto made = make_folder_tree(parent, uid); !made) return made;
  }
  return make_folder(path, uid, false);
}

// The sticky bit keeps users from renaming or deleting each other's entries in a folder that all
// can write to. A link named .Trash does not qualify, as lstat does not follow it.
bool sticky_admin_trash(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// The trash folder for the subject, created when `create` holds.
OsResult<std::string> trash_folder(const TrashContext& context, const Subject& subject,
                                   bool create) {
  if (subject.home) {
    // A trial run creates nothing, so it asks whether the nearest existing ancestor is writable,
    // which is where the first missing folder would go.
    if (!create) {
      std::string existing = context.home_trash;
      while (!exists(existing) && existing != "/") existing = files::parent_of(existing);
      if (::access(existing.c_str(), W_OK) != 0) {
        return os_fail(errno, "cannot use the Trash folder " + context.home_trash);
      }
      return context.home_trash;
    }
    if (auto made = make_folder_tree(context.home_trash, context.uid); !made) {
      return std::unexpected(made.error());
    }
    return context.home_trash;
  }
  const std::string uid = std::to_string(context.uid);
  const std::string admin = files::join(subject.topdir, ".Trash");
  if (sticky_admin_trash(admin)) {
    std::string own = files::join(admin, uid);
    if (usable_folder(own, context.uid, true)) return own;
    // Only a missing folder is created; one that exists but failed usable_folder is passed over in
    // favour of .Trash-uid.
    if (!exists(own) && ::access(admin.c_str(), W_OK) == 0) {
      if (!create) return own;
      // A failure here is not reported: control falls through to the .Trash-uid folder below.
      if (make_folder(own, context.uid, true)) return own;
    }
  }
  std::string own = files::join(subject.topdir, ".Trash-" + uid);
  if (usable_folder(own, context.uid, true)) return own;
  if (!exists(own) && ::access(subject.topdir.c_str(), W_OK) == 0) {
    if (!create) return own;
    if (auto made = make_folder(own, context.uid, true); !made) {
      return std::unexpected(made.error());
    }
    return own;
  }
  return fail(OsErrorKind::Unsupported, subject.path + " is on a volume without a Trash");
}

// Local time without an offset, such as 2024-03-09T17:05:00.
std::string deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// "name", then "name.2", "name.3" ... with the number before the extension ("a.2.txt").
std::string numbered(const std::string& name, int n) {
  // For n = 2, "a.tar.gz" becomes "a.tar.2.gz" and "README" becomes "README.2". A leading dot
  // starts no extension, so ".profile" becomes ".profile.2".
  if (n == 1) return name;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(n);
  return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// path_field is what the info file records as the origin: absolute for the home trash, relative to
// the volume's top otherwise. On every failure after the info file was created it is removed
// again, so no record stays without its item.
OsResult<TrashedItem> trash_into(const std::string& folder, const Subject& subject,
                                 const std::string& path_field, uid_t uid) {
  const std::string context_text = "cannot move " + subject.path + " to the Trash";
  TrashedItem item;
  item.trash_folder = folder;
  const std::string files_folder = files::join(folder, "files");
  const std::string info_folder = files::join(folder, "info");
  for (const std::string& sub : {files_folder, info_folder}) {
    if (auto made = make_folder(sub, uid, false); !made) return std::unexpected(made.error());
  }
  const std::string info = "[Trash Info]\nPath=" + files::percent_encode(path_field) +
                           "\nDeletionDate=" + deletion_date() + "\n";
  const std::string name = files::name_of(subject.path);
  // Tries the plain name and then the numbers 2 to 9999 before giving up.
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = numbered(name, n);
    std::string info_path = files::join(info_folder, candidate + ".trashinfo");
    // O_EXCL makes creating the info file the claim on the name: of two processes trashing "a.txt"
    // at once, one gets EEXIST and goes on to "a.2.txt".
    UniqueFd fd(
        ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return os_fail(errno, context_text + ": cannot write " + info_path);
    }
    std::string files_path = files::join(files_folder, candidate);
    if (exists(files_path)) {  // an item whose info file was lost keeps its name
      fd.reset();
      ::unlink(info_path.c_str());
      continue;
    }
    if (auto written = files::write_all(fd.get(), info); !written) {
      fd.reset();
      ::unlink(info_path.c_str());
      return os_fail(written.error(), context_text + ": cannot write " + info_path);
    }
    // The record is flushed before the item moves. release hands the descriptor to close, whose
    // result counts too, and keeps fd from closing it a second time; if fsync fails, fd still owns
    // it.
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
      // Saved first, because unlink may overwrite errno.
      int error = errno;
      ::unlink(info_path.c_str());
      return os_fail(error, context_text + ": cannot write " + info_path);
    }
    if (auto moved = files::rename_no_replace(subject.path, files_path); !moved) {
      ::unlink(info_path.c_str());
      // Something took the name in files/ after the check above, so the next number is tried.
      if (moved.error().kind == OsErrorKind::AlreadyExists) continue;
      return fail(moved.error().kind, context_text + ": " + moved.error().message);
    }
    item.name = std::move(candidate);
    item.info_path = std::move(info_path);
    item.files_path = std::move(files_path);
    return item;
  }
  return fail(OsErrorKind::AlreadyExists, context_text + ": no free name in " + files_folder);
}

}  // namespace

OsResult<TrashContext> user_context(const Environment& environment) {
  auto data = home::data_home(environment);
  if (!data) return std::unexpected(data.error());
  return TrashContext{files::join(*data, "Trash"), ::getuid()};
}

// Goes through the same checks as move_to_trash. The answer holds only for the moment, as the file
// system can change before the move.
OsResult<void> can_trash(const TrashContext& context, const std::string& path) {
  auto subject = examine(context, path);
  if (!subject) return std::unexpected(subject.error());
  auto folder = trash_folder(context, *subject, false);
  if (!folder) return std::unexpected(folder.error());
  return {};
}

OsResult<TrashedItem> move_to_trash(const TrashContext& context, const std::string& path) {
  auto subject = examine(context, path);
  if (!subject) return std::unexpected(subject.error());
  auto folder = trash_folder(context, *subject, true);
  if (!folder) return std::unexpected(folder.error());
  std::string field = subject->path;
  // With topdir /mnt/usb, /mnt/usb/docs/a.txt is recorded as docs/a.txt; the extra 1 skips the
  // slash. The root already ends in its slash, so there one character is dropped.
  if (!subject->home && subject->topdir != "/") {
    field = subject->path.substr(subject->topdir.size() + 1);
  } else if (!subject->home) {
    field = subject->path.substr(1);
  }
  auto item = trash_into(*folder, *subject, field, context.uid);
  // Only a cross-device failure of the home trash is retried; trash_into has already removed its
  // info file by then.
  if (item || !subject->home || item.error().kind != OsErrorKind::CrossDevice) return item;
  // A bind mount can make the home trash look reachable when it is not.
  Subject elsewhere = *subject;
  elsewhere.home = false;
  auto other = trash_folder(context, elsewhere, true);
  if (!other) return std::unexpected(other.error());
  // Computed afresh, since the first attempt recorded an absolute path.
  std::string relative = elsewhere.topdir == "/"
                             ? elsewhere.path.substr(1)
                             : elsewhere.path.substr(elsewhere.topdir.size() + 1);
  return trash_into(*other, elsewhere, relative, context.uid);
}

}  // namespace platform::trash
