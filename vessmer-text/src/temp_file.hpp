// The uniquely named temporary file a save writes before it replaces its target, created
// beside the target so that a rename within one file system can replace it.
#pragma once

#include <string>

#include "platform/src/fd.hpp"
#include "platform/src/os_error.hpp"

namespace vessmer_text {

struct TempFile {
  platform::UniqueFd file;  // open for writing
  std::string path;
};

// ".<name>.vessmer-text-<pid>-<n>.tmp" in the target's folder ("document" when the target
// names no file, "." when it has no folder), created new (O_EXCL|O_NOFOLLOW) with mode 0600
// and then given the target's mode when the target exists, before any byte is written.
// Tries 16 sequence numbers; when every one exists the error is AlreadyExists with
// "could not allocate a unique temporary file". The file stays if a later write fails.
platform::OsResult<TempFile> create_temp_file(const std::string& target);

// Finishes a save written into `temp`: syncs the file, renames it over the target and
// syncs the folder. On failure the temporary file is removed and the target is untouched.
platform::OsResult<void> replace_with_temp_file(TempFile temp, const std::string& target);

}  // namespace vessmer_text
