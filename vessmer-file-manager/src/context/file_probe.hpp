// What the row menu knows of its file's kind: still reading its first bytes, classified, or the
// read failed. The menu's items are built from it again whenever it changes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "vessmer-file-manager/src/run/file_kind.hpp"

namespace run {

namespace probe {
// The head read is running.
struct Pending {
  friend bool operator==(const Pending&, const Pending&) = default;
};
// Classified. Rows that are not read at all (folders, links, files where nothing can be read,
// a MEGA65 card's files) are Known with no kind.
struct Known {
  std::uint16_t kind = kNoProgramKind;
  std::uint16_t load_address = 0;
  bool is_text = false;  // opens in the host's editor
  friend bool operator==(const Known&, const Known&) = default;
};
// The head read failed with this text.
struct Failed {
  std::string text;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace probe

using FileProbe = std::variant<probe::Pending, probe::Known, probe::Failed>;

}  // namespace run
