// Changing the shared setup file: the lock and the atomic write, the update sequence every
// change runs through, and the changes of tool locations and named machines. Any thread of
// any process may update at once: updates are serialised by a lock on "<file name>.lock" and
// each loads the file again inside it, so none is lost; a file that cannot be read is never
// written.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/fd.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"

namespace setup_store {

// ---- The file ----

// The file a link names (canonical), when the file exists; otherwise the path as given. Locking
// and writing use it, so a setup file that is a link is changed where it points and stays a link.
[[nodiscard]] std::filesystem::path resolve_path(const std::filesystem::path& path);

// How long a writer waits for another holder of the lock. The workbench writes the setup on its
// UI thread, so a holder that never lets go must not hold the window with it.
inline constexpr std::chrono::milliseconds kLockWait{3000};

// What `lock` answers when another holder kept the lock for all of `wait`.
inline constexpr std::string_view kLockTimedOut = "the lock is held by another program";

// The exclusive lock of "<file name>.lock" beside the file, waited for up to `wait`; closing
// the descriptor releases it. Each call opens its own descriptor, so threads of one process
// exclude each other as processes do. The error is the system's text, or kLockTimedOut.
[[nodiscard]] std::expected<platform::UniqueFd, std::string> lock(
    const std::filesystem::path& path, std::chrono::milliseconds wait = kLockWait);

// Replaces the file whole through "<file name>.tmp-<pid>-<n>": a reader sees the old or the new
// bytes, never a part. The error is the system's text; no temporary file is left behind, and
// what writers killed before their rename left beside the file is removed first.
[[nodiscard]] std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                                std::string_view bytes);
// Removes beside the (resolved) file the temporary files of writers that no longer run.
void remove_leftovers(const std::filesystem::path& path);

[[nodiscard]] SetupError write_error(const std::filesystem::path& path, std::string reason);

using Change = std::function<std::expected<void, SetupError>(SetupDocument&)>;

// Lock, load, change, write when the document changed, unlock. A lock not had within `wait`
// is LockedByAnother, and nothing is read or written. The change edits `whole`; the
// typed members are derived again before it is compared and written.
[[nodiscard]] std::expected<void, SetupError> update_document(
    const std::filesystem::path& path, const Change& change,
    std::chrono::milliseconds wait = kLockWait);

// The same for a change answering a value: `change(document)` returns
// std::expected<T, SetupError>, and so does this.
template <class F>
[[nodiscard]] auto update(const std::filesystem::path& path, F&& change)
    -> std::invoke_result_t<F&, SetupDocument&> {
  using Result = std::invoke_result_t<F&, SetupDocument&>;
  std::optional<Result> answer;
  auto done =
      update_document(path, [&](SetupDocument& document) -> std::expected<void, SetupError> {
        answer.emplace(change(document));
        if (!*answer) return std::unexpected(answer->error());
        return {};
      });
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(*answer);
}

// ---- Tool locations ----

// The trimmed text of tools.<tool>.<field> / tools.<tool>.managed.<field>; nothing when absent,
// not a text or blank.
[[nodiscard]] std::optional<std::string> tool_setting(const SetupDocument& document,
                                                      std::string_view tool,
                                                      std::string_view field);
[[nodiscard]] std::optional<std::string> managed_tool_setting(const SetupDocument& document,
                                                              std::string_view tool,
                                                              std::string_view field);

// Sets a field to the trimmed value, or removes it (and the objects it leaves empty) when the
// value is absent or blank. `managed` is never a user field key.
void set_tool_field(SetupDocument& document, std::string_view tool, std::string_view field,
                    std::optional<std::string_view> value);
void set_managed_field(SetupDocument& document, std::string_view tool, std::string_view field,
                       std::optional<std::string_view> value);
// The walk both setters share: the path below `tools` (tool, ["managed",] field).
void set_tool_value(SetupDocument& document, const std::vector<std::string_view>& path,
                    std::optional<std::string_view> value);

struct Adopted {};
struct AlreadySame {};
struct Differs {
  std::string current;  // trimmed
};
using ToolAdoption = std::variant<Adopted, AlreadySame, Differs>;

// Records a value found elsewhere unless the user already has one.
[[nodiscard]] ToolAdoption adopt_tool_field(SetupDocument& document, std::string_view tool,
                                            std::string_view field, std::string_view value);

// The user's setting, else the managed location while it exists, else nothing; a managed
// location that is gone is an error naming the tool, the location and the Settings page.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> resolve_tool_path(
    std::string_view tool, const std::optional<std::string>& user_setting,
    const std::optional<std::string>& managed_setting, std::string_view page);

// ---- Named machines ----

// One element of `machines` as a record; nothing when it lacks a text id, name or kind, or its
// kind is none of the three.
[[nodiscard]] std::optional<SetupMachine> parse_machine(const zqm::json::Value& element);
// Every record, in file order, read from the document's object.
[[nodiscard]] std::vector<SetupMachine> parse_machines(const SetupDocument& document);
[[nodiscard]] std::vector<SetupMachine> machines_of_kind(const SetupDocument& document,
                                                         MachineKind kind);
[[nodiscard]] std::optional<SetupMachine> machine_by_id(const SetupDocument& document,
                                                        std::string_view id);
[[nodiscard]] std::optional<SetupMachine> machine_by_name(const SetupDocument& document,
                                                          std::string_view name);
// defaults.<kind> when it names a record of that kind.
[[nodiscard]] std::optional<SetupMachine> default_machine(const SetupDocument& document,
                                                          MachineKind kind);

// The machine behind a run destination: "c64-ultimate", "mega65-etherload" and "apollo" are
// served by a machine of their kind, the named one when a name is given (not blank), else the
// kind's default; any other destination by none. A name of no machine of that kind is an
// error listing the kind's machines.
[[nodiscard]] std::expected<std::optional<SetupMachine>, std::string> machine_for_destination(
    const SetupDocument& document, std::string_view destination,
    const std::optional<std::string>& name);

// The trimmed name, MissingName or DuplicateName; the machine with `except` is not compared.
[[nodiscard]] std::expected<std::string, SetupError> check_machine_name(
    const SetupDocument& document, std::string_view name,
    std::optional<std::string_view> except = std::nullopt);
// The first object of `machines` with that id, for editing; UnknownMachine when no record
// with the id can be read.
[[nodiscard]] std::expected<zqm::json::Object*, SetupError> machine_entry(SetupDocument& document,
                                                                          std::string_view id);

// "m" and 12 hexadecimal digits from the clock and the process id, stepped on until no object
// of `machines` has it.
[[nodiscard]] std::string make_machine_id(const SetupDocument& document,
                                          std::uint64_t nanoseconds_since_1970,
                                          std::uint64_t process_id);

[[nodiscard]] std::expected<std::string, SetupError> add_machine(
    SetupDocument& document, MachineKind kind, std::string_view name,
    std::optional<std::string_view> address);

struct AdoptedMachine {
  std::string id;
  bool created = false;
  friend bool operator==(const AdoptedMachine&, const AdoptedMachine&) = default;
};
// The recorded machine of the kind at that address (or without one), else a new one named
// after the hint (or the kind), numbered " 2", " 3"… until the name is free.
[[nodiscard]] std::expected<AdoptedMachine, SetupError> adopt_machine(
    SetupDocument& document, MachineKind kind, std::optional<std::string_view> address,
    std::string_view name_hint);

[[nodiscard]] std::expected<void, SetupError> rename_machine(SetupDocument& document,
                                                             std::string_view id,
                                                             std::string_view name);
[[nodiscard]] std::expected<void, SetupError> set_machine_address(
    SetupDocument& document, std::string_view id, std::optional<std::string_view> address);
[[nodiscard]] std::expected<void, SetupError> set_machine_drawer(
    SetupDocument& document, std::string_view id, std::optional<std::string_view> drawer);
[[nodiscard]] std::expected<void, SetupError> set_default_machine(SetupDocument& document,
                                                                  std::string_view id);
void set_default_entry(SetupDocument& document, MachineKind kind,
                       std::optional<std::string_view> id);

// A whole update: removes every object with the id and passes the default on to the one
// machine left of that kind, if exactly one is. The keychain is not touched.
[[nodiscard]] std::expected<SetupMachine, SetupError> remove_machine_record(
    const std::filesystem::path& path, std::string_view id);

}  // namespace setup_store
