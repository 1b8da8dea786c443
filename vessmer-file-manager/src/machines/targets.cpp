/*
 * Matches saved machines against target keys and looks up tool paths in a fixed order of sources.
 * key_matches works from the machine and the key alone, while covers is also told the kind and the
 * address; both compare hosts through ascii_equal. The tool lookups stop at the first stored
 * value, so the file system is asked only when the setup has none.
 */
#include "vessmer-file-manager/src/machines/targets.hpp"

#include <sys/stat.h>

#include <cstddef>

#include "platform/src/ascii_case.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"

namespace machines {
namespace {

char fold(char c) {
  return platform::ascii_lower(c);
}

bool ascii_equal(std::string_view a, std::string_view b) {
  // Equal lengths are what lets the loop index both views with one counter.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::string_view prefix_of(setup_store::MachineKind kind) {
  switch (kind) {
    case setup_store::MachineKind::c64u:
      return kUltimatePrefix;
    case setup_store::MachineKind::mega65:
      return kMega65Prefix;
    case setup_store::MachineKind::apollo:
      return kApolloPrefix;
  }
  return {};
}

}  // namespace

bool key_matches(const setup_store::SetupMachine& machine, std::string_view key) {
  const auto kind = setup_store::kind_from_key(machine.kind);
  if (!kind) return false;
  std::string_view suffix;
  if (machine.address) {
    suffix = *machine.address;
  } else if (*kind == setup_store::MachineKind::mega65) {
    suffix = kDiscovered;
  } else {
    return false;
  }
  const std::string_view prefix = prefix_of(*kind);
  if (!key.starts_with(prefix)) return false;
  // With the saved address `Unit.local`, the key `ultimate:UNIT.local` loses its 9 prefix
  // characters and the rest matches, while `Ultimate:unit.local` has already failed at the prefix.
  return ascii_equal(key.substr(prefix.size()), suffix);
}

std::optional<std::string> mega65_key_address(std::string_view key) {
  if (!key.starts_with(kMega65Prefix)) return std::nullopt;
  const std::string_view rest = key.substr(kMega65Prefix.size());
  if (rest == kDiscovered) return std::nullopt;
  return std::string(rest);
}

bool covers(const setup_store::SetupMachine& machine, setup_store::MachineKind kind,
            std::string_view key, std::string_view address) {
  // A stored kind that is not recognised gives an empty optional, which equals no kind.
  if (setup_store::kind_from_key(machine.kind) != kind) return false;
  if (kind == setup_store::MachineKind::mega65) {
    const auto from_key = mega65_key_address(key);
    if (!from_key) return !machine.address.has_value();
    // `from_key` holds a value here, so a machine without an address compares unequal. `address`
    // is not consulted for a MEGA65.
    return machine.address == from_key;
  }
  return machine.address && ascii_equal(*machine.address, address);
}

std::string default_if_present(std::string_view path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts as present.
  if (::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return std::string(path);
  return {};
}

std::string mega65_ftp_location(const setup_store::SetupDocument& document) {
  // A stored path is returned without a look at the disk; only the default is checked.
  if (auto user = setup_store::tool_setting(document, kEtherloadTool, "ftp")) return *user;
  if (auto managed = setup_store::managed_tool_setting(document, kEtherloadTool, "ftp"))
    return *managed;
  return default_if_present(kMega65FtpDefault);
}

std::string etherload_saved(const setup_store::SetupDocument& document) {
  if (auto user = setup_store::tool_setting(document, kEtherloadTool, "program")) return *user;
  // Empty means nothing is stored: no default location is tried here.
  return setup_store::managed_tool_setting(document, kEtherloadTool, "program").value_or("");
}

}  // namespace machines
