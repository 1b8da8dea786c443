// The fixed sentences in which the editor declines a document operation or a rename of a
// document's file, with the tone each is shown in.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

namespace editor_io {

// Why a save (or an edit) of a document is refused before anything is attempted; the
// numbers are the order in which a save tests them.
enum class DocumentRefusal : std::uint8_t {
  NotOpen = 0,
  ByteView = 1,
  StillLoading = 2,
  NeverLoaded = 3,
  ReadOnly = 4,
  SaveRunning = 5,
  NoFile = 6,
  PathLeased = 7,
};

[[nodiscard]] std::string refusal_message(DocumentRefusal refusal);
// 2 (failure) for NotOpen and NeverLoaded, 1 (attention) for the others.
[[nodiscard]] std::uint8_t refusal_tone(DocumentRefusal refusal);
std::ostream& operator<<(std::ostream& out, DocumentRefusal refusal);

namespace rename_error {
struct PathSeparator {};
struct ReservedName {};
struct AlreadyExists {
  std::string name;
};
struct NoFileToRename {};
struct RenameFailed {
  std::string text;
};
}  // namespace rename_error
using RenameError = std::variant<rename_error::PathSeparator, rename_error::ReservedName,
                                 rename_error::AlreadyExists, rename_error::NoFileToRename,
                                 rename_error::RenameFailed>;

[[nodiscard]] std::string rename_refusal(const RenameError& error);
// RenameFailed is a failure; the other four ask for attention.
[[nodiscard]] std::uint8_t rename_tone(const RenameError& error);

}  // namespace editor_io
