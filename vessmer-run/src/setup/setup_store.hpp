// The setup file that the maker's tools share on one computer: tool locations, named machines
// and the default machine of each kind. A file that cannot be read or fails the checks is
// reported with the reason and never replaced.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zqm-core/src/json/value.hpp"

namespace platform {
class Environment;
}

namespace setup_store {

// The kinds of named machine, in the order the pages list them.
enum class MachineKind : std::uint8_t { c64u, mega65, apollo };

[[nodiscard]] std::string_view kind_key(MachineKind kind);           // "c64u"
[[nodiscard]] std::string_view kind_display_name(MachineKind kind);  // "C64 Ultimate"
// The network machines are reached by address; a MEGA65 can be reached by other means.
[[nodiscard]] bool needs_address(MachineKind kind);
[[nodiscard]] std::optional<MachineKind> kind_from_key(std::string_view key);

// A named machine: "c64u", "mega65" or "apollo" as its kind; the Apollo's deploy drawer as
// "Volume:path".
struct SetupMachine {
  std::string id;
  std::string name;
  std::string kind;
  std::optional<std::string> address = std::nullopt;
  std::optional<std::string> drawer = std::nullopt;
  bool has_password = false;
  std::vector<std::string> password_trusts = {};
  // Every field, in order (the trusts by position).
  friend bool operator==(const SetupMachine&, const SetupMachine&) = default;
};

// One tool's entry: the user's own field values, and the locations recorded for fields of a
// tool the workbench installed itself.
struct SetupTool {
  std::map<std::string, zqm::json::Value> fields;
  std::map<std::string, std::string> managed;
  friend bool operator==(const SetupTool&, const SetupTool&) = default;
};

struct SetupDocument {
  std::map<std::string, SetupTool> tools;
  // The records of the three known kinds, in file order.
  std::vector<SetupMachine> machines;
  // Kind -> the id of that kind's default machine.
  std::map<std::string, std::string> defaults;
  // The file's object as read, every object's members in byte order, the members this product
  // does not know included: a rewrite starts from it so that a newer product's members survive.
  zqm::json::Value whole = zqm::json::Object{};
};

// The file exists but cannot be read, is not UTF-8, is not JSON or fails the checks.
struct Unreadable {
  std::string path;  // as the caller gave it
  std::string reason;
};

// The lock, the folder or the file could not be taken, made or replaced.
struct WriteFailed {
  std::string path;  // as the caller gave it
  std::string reason;
};
// Another program held the lock longer than a writer waits: the file was not touched.
struct LockedByAnother {
  std::string path;  // as the caller gave it
};
struct DuplicateName {
  std::string name;  // trimmed
};
struct MissingName {};
struct UnknownMachine {
  std::string id;
};
struct MissingAddress {
  MachineKind kind;
};

using SetupErrorKind = std::variant<Unreadable, WriteFailed, LockedByAnother, DuplicateName,
                                    MissingName, UnknownMachine, MissingAddress>;

// The one line the user sees for an error.
[[nodiscard]] std::string fmt_setup_error(const SetupErrorKind& kind);

struct SetupError {
  explicit SetupError(SetupErrorKind error)
      : kind(std::move(error)), message(fmt_setup_error(kind)) {}
  SetupErrorKind kind;
  std::string message;  // fmt_setup_error(kind)
  [[nodiscard]] const std::string& text() const { return message; }
};

// home/.config/vessmer-labs/config.json, where home is HOME when set and not empty, else the
// password database's home of this user, else ".". The maker's other products share the path.
[[nodiscard]] std::filesystem::path default_path();
[[nodiscard]] std::filesystem::path default_path(const platform::Environment& environment);

// The file read and checked; a missing file is the empty document. Takes no lock: the file is
// only ever replaced whole, so a load sees one complete version.
[[nodiscard]] std::expected<SetupDocument, SetupError> load(const std::filesystem::path& path);

// The bytes of a setup file decoded and checked, or the reason they are refused.
[[nodiscard]] std::expected<SetupDocument, std::string> parse_document(std::string_view bytes);

// Machine names match after trimming Unicode white space and full Unicode lower-casing.
[[nodiscard]] bool names_equal(std::string_view a, std::string_view b);

[[nodiscard]] const std::vector<SetupMachine>& machines(const SetupDocument& document);

// Derives the typed members again from `whole`, after a change edited it.
void refresh(SetupDocument& document);

// The file as written: two-space indentation, members in byte order, one line feed at the end.
[[nodiscard]] std::string render(const SetupDocument& document);

}  // namespace setup_store
