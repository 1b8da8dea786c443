#include "platform/src/home.hpp"

#include "platform/src/files.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::home {
namespace {

OsResult<std::string> base_folder(const Environment& environment, std::string_view variable,
                                  std::string_view below_home) {
  if (auto value = environment.get_non_empty(variable); value && value->starts_with('/')) {
    return std::string(*value);
  }
  auto home = home_folder(environment);
  if (!home) return home;
  return files::join(*home, below_home);
}

}  // namespace

OsResult<std::string> home_folder(const Environment& environment, uid_t uid) {
  if (auto value = environment.get_non_empty("HOME")) return std::string(*value);
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  const std::string context = "there is no home folder: HOME is not set";
  if (error != 0) return os_fail(error, context + " and the user database cannot be read");
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return fail(OsErrorKind::NotFound,
                context + " and the user database has no home for user " + std::to_string(uid));
  }
  return std::string(found->pw_dir);
}

OsResult<std::string> home_folder(const Environment& environment) {
  return home_folder(environment, ::getuid());
}

OsResult<std::string> config_home(const Environment& environment) {
  return base_folder(environment, "XDG_CONFIG_HOME", ".config");
}

OsResult<std::string> data_home(const Environment& environment) {
  return base_folder(environment, "XDG_DATA_HOME", ".local/share");
}

OsResult<std::string> runtime_dir(const Environment& environment) {
  auto value = environment.get_non_empty("XDG_RUNTIME_DIR");
  if (!value || !value->starts_with('/')) {
    return fail(OsErrorKind::NotFound, "XDG_RUNTIME_DIR is not set to an absolute path");
  }
  std::string path(*value);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return os_fail(errno, "cannot use " + path);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return fail(OsErrorKind::PermissionDenied,
                "cannot use " + path + ": it is not a private folder of this user");
  }
  return path;
}

}  // namespace platform::home
