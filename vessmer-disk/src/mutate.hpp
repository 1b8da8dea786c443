// One change to a staged copy of a D64 or D81 image: rename, delete or import a file. The
// caller made the copy and reads it back afterwards; only the staged file is written, and it
// is on stable storage when this returns success. An import, the one change that takes new
// blocks, is refused when the image's map marks blocks in use as free.
#pragma once

#include "vessmer-disk/src/lib.hpp"

#include <string>
#include <variant>

namespace mutate {

struct Rename {
  disk::Bytes name;      // PETSCII, as listed
  std::string new_name;  // as typed
};
struct Delete {
  disk::Bytes name;
};
struct Import {
  std::string source;
  std::string new_name;
  disk::DiskFileType file_type = disk::DiskFileType::Prg;
};
using DiskMutation = std::variant<Rename, Delete, Import>;

[[nodiscard]] disk::DiskResult<void> apply(const std::string& staged,
                                           const disk::DiskListing& listing,
                                           const DiskMutation& mutation);

}  // namespace mutate
