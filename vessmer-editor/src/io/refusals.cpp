/*
 * Turns refusal and rename error values into the sentence and the tone the editor shows; it keeps
 * no state.
 */
#include "vessmer-editor/src/io/refusals.hpp"

#include "platform/src/invariant.hpp"

namespace editor_io {

std::string refusal_message(DocumentRefusal refusal) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a refusal is added.
  switch (refusal) {
    case DocumentRefusal::NotOpen:
      return "That document is no longer open";
    case DocumentRefusal::ByteView:
      return "Byte view is read-only";
    case DocumentRefusal::StillLoading:
      return "This file is still loading";
    case DocumentRefusal::NeverLoaded:
      return "This file never loaded \u2014 reload it from disk before saving it";
    case DocumentRefusal::ReadOnly:
      return "This document is read-only";
    case DocumentRefusal::SaveRunning:
      return "A save for this document is already running";
    case DocumentRefusal::NoFile:
      return "This document has no file to write";
    case DocumentRefusal::PathLeased:
      return "File Manager is changing this path; try again when the transfer finishes";
  }
  // Reached when the value is none of the enumerators, for instance after a bad cast; the empty
  // string satisfies the return type.
  ZQM_INVARIANT(false, "a document refusal is one of its eight kinds");
  return {};
}

std::uint8_t refusal_tone(DocumentRefusal refusal) {
  // A refusal added to the enum gets tone 1 unless it is named here.
  return refusal == DocumentRefusal::NotOpen || refusal == DocumentRefusal::NeverLoaded ? 2 : 1;
}

std::ostream& operator<<(std::ostream& out, DocumentRefusal refusal) {
  return out << refusal_message(refusal);
}

std::string rename_refusal(const RenameError& error) {
  // std::visit needs an overload for each alternative, so a new kind of RenameError does not
  // compile until it has a sentence here.
  struct Text {
    std::string operator()(const rename_error::PathSeparator&) const {
      return "A name cannot contain a path separator";
    }
    std::string operator()(const rename_error::ReservedName&) const {
      return "That name is reserved";
    }
    std::string operator()(const rename_error::AlreadyExists& e) const {
      return e.name + " already exists";
    }
    std::string operator()(const rename_error::NoFileToRename&) const {
      return "This document has no file to rename";
    }
    std::string operator()(const rename_error::RenameFailed& e) const {
      // The one sentence that carries the text of the underlying failure; "disk full" becomes
      // "Rename failed: disk full".
      return "Rename failed: " + e.text;
    }
  };
  return std::visit(Text{}, error);
}

std::uint8_t rename_tone(const RenameError& error) {
  return std::holds_alternative<rename_error::RenameFailed>(error) ? 2 : 1;
}

}  // namespace editor_io
