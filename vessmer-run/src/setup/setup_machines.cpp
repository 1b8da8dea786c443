// The `machines` list and `defaults`: reading records, finding them, and every change of a
// named machine.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "vessmer-run/src/setup/members.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace setup_store {
namespace {

using zqm::json::Array;
using zqm::json::Object;
using zqm::json::Value;

// The golden-ratio step moves a taken id far from its neighbours of the same clock tick.
constexpr std::uint64_t kIdStep = 0x9E3779B97F4A7C15ull;

// Null when the top is not an object or "machines" is absent or not an array; readers take that as
// an empty list. The pointer leads into the document, so replacing the list ends its use.
const Array* machine_list(const SetupDocument& document) {
  const Object* top = document.whole.object();
  if (top == nullptr) return nullptr;
  const Value* list = zqm::json::find(*top, "machines");
  return list ? std::get_if<Array>(&list->data) : nullptr;
}

Array* machine_list(SetupDocument& document) {
  // as_const selects the const overload; without it this function would call itself without end.
  // The cast only restores the write access the caller's document already gives.
  return const_cast<Array*>(machine_list(std::as_const(document)));
}

// Null for an element that is not an object and for a member that is absent or not text, so a scan
// passes over odd elements instead of stopping.
const std::string* text_member(const Value& element, std::string_view key) {
  const Object* object = element.object();
  if (object == nullptr) return nullptr;
  const Value* value = zqm::json::find(*object, key);
  return value ? value->string() : nullptr;
}

std::uint64_t nanoseconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts below zero, which would turn into a huge number when made
  // unsigned.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

std::unexpected<SetupError> unknown(std::string_view id) {
  return std::unexpected(SetupError(UnknownMachine{std::string(id)}));
}

// Sets a text member of a machine's object, or removes it when the value is blank.
void put_or_erase(Object& entry, std::string_view key, std::optional<std::string_view> value) {
  // Only an absent value removes the member; an empty string would be stored. The address and
  // drawer setters therefore pass their text through members::trimmed first.
  if (value) {
    members::put(entry, key, std::string(*value));
  } else {
    members::erase(entry, key);
  }
}

}  // namespace

std::vector<SetupMachine> parse_machines(const SetupDocument& document) {
  std::vector<SetupMachine> records;
  if (const Array* list = machine_list(document)) {
    for (const Value& element : *list) {
      // Elements that parse_machine turns down are left out of the answer but stay in the
      // document. The records are separate from it: changing one edits nothing, and edits go
      // through machine_entry.
      if (auto record = parse_machine(element)) records.push_back(std::move(*record));
    }
  }
  return records;
}

std::vector<SetupMachine> machines_of_kind(const SetupDocument& document, MachineKind kind) {
  std::vector<SetupMachine> records = parse_machines(document);
  std::erase_if(records, [kind](const SetupMachine& m) { return m.kind != kind_key(kind); });
  return records;
}

std::optional<SetupMachine> machine_by_id(const SetupDocument& document, std::string_view id) {
  for (SetupMachine& record : parse_machines(document)) {
    if (record.id == id) return std::move(record);
  }
  return std::nullopt;
}

// The first match in list order is returned whatever its kind, so a caller that needs a certain
// kind must compare it afterwards, as machine_for_destination does.
std::optional<SetupMachine> machine_by_name(const SetupDocument& document, std::string_view name) {
  for (SetupMachine& record : parse_machines(document)) {
    if (names_equal(record.name, name)) return std::move(record);
  }
  return std::nullopt;
}

std::optional<SetupMachine> default_machine(const SetupDocument& document, MachineKind kind) {
  const Object* top = document.whole.object();
  const Value* defaults = top ? zqm::json::find(*top, "defaults") : nullptr;
  const Object* entries = defaults ? defaults->object() : nullptr;
  const Value* id = entries ? zqm::json::find(*entries, kind_key(kind)) : nullptr;
  if (id == nullptr || !id->is_string()) return std::nullopt;
  auto record = machine_by_id(document, *id->string());
  // A default counts only if its id still leads to a record of the same kind. A leftover id
  // therefore reads as no default, and add_machine then puts the new machine in its place.
  if (!record || record->kind != kind_key(kind)) return std::nullopt;
  return record;
}

std::expected<std::string, SetupError> check_machine_name(const SetupDocument& document,
                                                          std::string_view name,
                                                          std::optional<std::string_view> except) {
  const std::string_view wanted = zqm::unicode::trim(name);
  if (wanted.empty()) return std::unexpected(SetupError(MissingName{}));
  // Looks at the raw elements, not the parsed records, so a name held by an element that
  // parse_machine turns down is still taken. Kinds are not compared: a name is unique across all
  // of them.
  if (const Array* list = machine_list(document)) {
    for (const Value& element : *list) {
      const std::string* other = text_member(element, "name");
      if (other == nullptr || !names_equal(*other, wanted)) continue;
      const std::string* id = text_member(element, "id");
      // Lets a machine being renamed keep its own name. An element with the same name but no text
      // id cannot be excepted and counts as a duplicate.
      if (except && id != nullptr && *id == *except) continue;
      return std::unexpected(SetupError(DuplicateName{std::string(wanted)}));
    }
  }
  return std::string(wanted);
}

// The pointer leads into the machines array, so use it before anything is added to or removed from
// that list.
std::expected<Object*, SetupError> machine_entry(SetupDocument& document, std::string_view id) {
  if (!machine_by_id(document, id)) return unknown(id);
  // The list can be dereferenced untested because machine_by_id has just found a record in it.
  for (Value& element : *machine_list(document)) {
    const std::string* own = text_member(element, "id");
    if (own != nullptr && *own == id) return element.object();
  }
  return unknown(id);
}

std::string make_machine_id(const SetupDocument& document, std::uint64_t nanoseconds_since_1970,
                            std::uint64_t process_id) {
  // The low eight bits of the process id land in the top byte of the 48 bits kept below, so
  // processes that differ there get different ids from the same clock reading. With time 5 and
  // process 1 the id is "m010000000005".
  std::uint64_t v = nanoseconds_since_1970 ^ (process_id << 40);
  const Array* list = machine_list(document);
  for (;;) {
    // Twelve hex digits and the closing zero fit in 16 bytes; the mask keeps the number from
    // growing past twelve digits.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%012llx",
                  static_cast<unsigned long long>(v & 0xFFFFFFFFFFFFull));
    std::string candidate = "m" + std::string(digits);
    const bool taken = list != nullptr && std::any_of(list->begin(), list->end(), [&](auto& e) {
                         const std::string* id = text_member(e, "id");
                         return id != nullptr && *id == candidate;
                       });
    if (!taken) return candidate;
    // The addition may wrap, which is well defined for unsigned numbers. The step is odd, so the
    // low 48 bits go through every value before one repeats.
    v += kIdStep;
  }
}

std::expected<std::string, SetupError> add_machine(SetupDocument& document, MachineKind kind,
                                                   std::string_view name,
                                                   std::optional<std::string_view> address) {
  // Name and address are both checked before the first write, so a refused machine leaves the
  // document as it was.
  auto checked = check_machine_name(document, name);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const auto where = members::trimmed(address);
  if (!where && needs_address(kind)) return std::unexpected(SetupError(MissingAddress{kind}));
  std::string id =
      make_machine_id(document, nanoseconds_now(), static_cast<std::uint64_t>(::getpid()));
  Object entry;
  members::put(entry, "id", id);
  members::put(entry, "kind", std::string(kind_key(kind)));
  members::put(entry, "name", std::move(*checked));
  if (where) members::put(entry, "address", std::string(*where));
  // Whatever else the top held is replaced by an empty object, because the next lines dereference
  // it as one.
  if (!document.whole.is_object()) document.whole = Object{};
  Value* list = zqm::json::find(*document.whole.object(), "machines");
  if (list == nullptr || !std::holds_alternative<Array>(list->data)) {
    list = &members::put(*document.whole.object(), "machines", Array{});
  }
  std::get<Array>(list->data).push_back(std::move(entry));
  // Comes after the push so that the id entered as default already belongs to a listed machine.
  // The first machine of a kind becomes its default; later ones leave a valid default alone.
  if (!default_machine(document, kind)) set_default_entry(document, kind, id);
  refresh(document);
  return id;
}

std::expected<AdoptedMachine, SetupError> adopt_machine(SetupDocument& document, MachineKind kind,
                                                        std::optional<std::string_view> address,
                                                        std::string_view name_hint) {
  const auto where = members::trimmed(address);
  for (const SetupMachine& record : machines_of_kind(document, kind)) {
    // With an address, the same address must be on record; without one, only a record that has
    // none matches. The false in the answer tells the caller that nothing was added.
    const bool same = where ? record.address && names_equal(*record.address, *where)
                            : !record.address.has_value();
    if (same) return AdoptedMachine{record.id, false};
  }
  const std::string_view hint = zqm::unicode::trim(name_hint);
  const std::string base(hint.empty() ? kind_display_name(kind) : hint);
  std::string candidate = base;
  // Numbers start at 2: with "Den" and "Den 2" taken, the hint "Den" ends as "Den 3".
  for (int n = 2; !check_machine_name(document, candidate); ++n) {
    candidate = base + " " + std::to_string(n);
  }
  // This can still fail, for instance when the kind needs an address and none was given.
  auto id = add_machine(document, kind, candidate, where);
  if (!id) return std::unexpected(std::move(id.error()));
  return AdoptedMachine{std::move(*id), true};
}

std::expected<void, SetupError> rename_machine(SetupDocument& document, std::string_view id,
                                               std::string_view name) {
  // Passing the id lets the machine keep its present name. The name is checked before the id, so a
  // blank name is reported even for an unknown machine.
  auto checked = check_machine_name(document, name, id);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto entry = machine_entry(document, id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  members::put(**entry, "name", std::move(*checked));
  refresh(document);
  return {};
}

std::expected<void, SetupError> set_machine_address(SetupDocument& document, std::string_view id,
                                                    std::optional<std::string_view> address) {
  const auto record = machine_by_id(document, id);
  if (!record) return unknown(id);
  const auto where = members::trimmed(address);
  // Relies on parse_machine yielding only records whose kind kind_from_key knows; the same holds
  // wherever a record's kind is dereferenced like this.
  const MachineKind kind = *kind_from_key(record->kind);
  if (!where && needs_address(kind)) return std::unexpected(SetupError(MissingAddress{kind}));
  auto entry = machine_entry(document, id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  put_or_erase(**entry, "address", where);
  refresh(document);
  return {};
}

std::expected<void, SetupError> set_machine_drawer(SetupDocument& document, std::string_view id,
                                                   std::optional<std::string_view> drawer) {
  // A blank drawer removes the member, after which SetupLaunchSettings answers apollo with its
  // built-in folder. The kind is not checked, so a drawer can be set on a machine of another kind.
  const auto folder = members::trimmed(drawer);
  auto entry = machine_entry(document, id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  put_or_erase(**entry, "drawer", folder);
  refresh(document);
  return {};
}

std::expected<void, SetupError> set_default_machine(SetupDocument& document, std::string_view id) {
  const auto record = machine_by_id(document, id);
  if (!record) return unknown(id);
  set_default_entry(document, *kind_from_key(record->kind), id);
  return {};
}

void set_default_entry(SetupDocument& document, MachineKind kind,
                       std::optional<std::string_view> id) {
  if (!document.whole.is_object()) document.whole = Object{};
  Object& top = *document.whole.object();
  Object& defaults = members::object_member(top, "defaults");
  put_or_erase(defaults, kind_key(kind), id);
  // Clearing the last default also drops the object, so no empty "defaults" remains. The reference
  // to it is dead from here on.
  if (defaults.empty()) members::erase(top, "defaults");
  refresh(document);
}

std::expected<SetupMachine, SetupError> remove_machine_record(const std::filesystem::path& path,
                                                              std::string_view id) {
  return update(path, [id](SetupDocument& document) -> std::expected<SetupMachine, SetupError> {
    auto record = machine_by_id(document, id);
    if (!record) return unknown(id);
    const MachineKind kind = *kind_from_key(record->kind);
    // Must be read before the record is erased: afterwards default_machine could not find the id
    // and would report no default, and the stale entry would stay.
    const auto current = default_machine(document, kind);
    const bool was_default = current && current->id == id;
    std::erase_if(*machine_list(document), [id](const Value& element) {
      const std::string* own = text_member(element, "id");
      return own != nullptr && *own == id;
    });
    if (was_default) {
      const auto left = machines_of_kind(document, kind);
      // A single remaining machine of the kind takes over as default. With two or more left none
      // is picked, and with none left the entry is simply removed.
      set_default_entry(
          document, kind,
          left.size() == 1 ? std::optional<std::string_view>(left.front().id) : std::nullopt);
    }
    refresh(document);
    return std::move(*record);
  });
}

std::expected<std::optional<SetupMachine>, std::string> machine_for_destination(
    const SetupDocument& document, std::string_view destination,
    const std::optional<std::string>& name) {
  std::optional<MachineKind> kind;
  if (destination == "c64-ultimate") kind = MachineKind::c64u;
  if (destination == "mega65-etherload") kind = MachineKind::mega65;
  if (destination == "apollo") kind = MachineKind::apollo;
  // A destination without a machine kind answers nothing, which callers must keep apart from the
  // error for a name that was not found.
  if (!kind) return std::nullopt;
  const std::string_view wanted = name ? zqm::unicode::trim(*name) : std::string_view();
  // A missing or blank name asks for the default, and having no default is not an error either.
  if (wanted.empty()) return default_machine(document, *kind);
  // A machine with the right name but the wrong kind falls through to the error. Asking for "Den"
  // on apollo when "Den" is a mega65 machine lists the apollo machines instead.
  if (auto found = machine_by_name(document, wanted); found && found->kind == kind_key(*kind)) {
    return found;
  }
  std::string listed;
  for (const SetupMachine& record : machines_of_kind(document, *kind)) {
    if (!listed.empty()) listed += ", ";
    listed += record.name;
  }
  if (listed.empty()) listed = "none — add one on the Machine page";
  return std::unexpected(std::string(kind_display_name(*kind)) + " machine “" +
                         std::string(wanted) + "” was not found; machines on the Machine page: " +
                         listed);
}

}  // namespace setup_store
