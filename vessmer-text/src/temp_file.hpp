// The uniquely named temporary file a save writes before it replaces its target, created
// beside the target so that a rename within one file system can replace it.
#pragma once

#include <expected>
#include <string>

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

namespace vessmer_text {

struct TempFile {
  platform::UniqueFd file;  // open for writing, and locked while this process holds it
  std::string path;
};

// Why no temporary file was made: the kind and one line, and the errno behind it (0 when every
// name tried was taken).
struct TempFileError {
  platform::OsErrorKind kind = platform::OsErrorKind::Other;
  std::string message;
  int code = 0;
};

// ".<name>.vessmer-text-<pid>-<n>.tmp" in the target's folder ("document" when the target
// names no file, "." when it has no folder), created new (O_EXCL|O_NOFOLLOW) with mode 0600
// and held by this process (platform::files::create_held_temp: a sweep of leftovers passes it
// by), then given the target's mode when the target exists, before any byte is written.
// Tries 16 sequence numbers; when every one exists the error is AlreadyExists with
// "could not allocate a unique temporary file". The file stays if a later write fails.
[[nodiscard]] std::expected<TempFile, TempFileError> create_temp_file(const std::string& target);

// Finishes a save written into `temp`: syncs the file, renames it over the target and
// syncs the folder. On failure the temporary file is removed and the target is untouched.
platform::OsResult<void> replace_with_temp_file(TempFile temp, const std::string& target);

}  // namespace vessmer_text
