/*
 * Copies the older connection fields into the shared setup first and strips them from the settings
 * file second, so a failure in between leaves them in both places rather than in neither. The
 * settings text is parsed three times: as a check that it is valid settings, for the typed legacy
 * values, and as a general tree that is edited and written back. Neither file is written until all
 * three have succeeded and a legacy field is known to be there. Conflicts come back as notices,
 * refusals as a single text.
 */
#include "vessmer-file-manager/src/machines/legacy.hpp"

#include <cstddef>
#include <utility>
#include <variant>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/config/config_file.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/json/value.hpp"
#include "zqm-core/src/unicode.hpp"

namespace machines {
namespace {

using zqm::json::Reader;

constexpr std::string_view kEtherloadTool = "mega65-etherload";
constexpr std::string_view kFtpField = "ftp";

// "Could not migrate '{}': {}".
std::string unmigrated(const std::filesystem::path& config_path, std::string_view reason) {
  return "Could not migrate '" + config_path.string() + "': " + std::string(reason);
}

bool has_member(const zqm::json::Object& object, std::string_view key) {
  return zqm::json::find(object, key) != nullptr;
}

// Whether the settings file's object still holds a legacy field: either host list (empty ones
// too), or a `mega65` object with `tool` or `address`.
bool holds_legacy(const zqm::json::Object& top) {
  // A key with an empty list adds no machine to the setup, but it still starts a run that rewrites
  // the settings file without it.
  if (has_member(top, "ultimate_hosts") || has_member(top, "apollo_hosts")) return true;
  const zqm::json::Value* mega65 = zqm::json::find(top, "mega65");
  // A missing `mega65` and one that is not an object both end as null here, so the member checks
  // run only on a real object.
  const zqm::json::Object* inner = mega65 == nullptr ? nullptr : mega65->object();
  return inner != nullptr && (has_member(*inner, "tool") || has_member(*inner, "address"));
}

void erase_member(zqm::json::Object& object, std::string_view key) {
  std::erase_if(object, [&](const zqm::json::Member& m) { return m.first == key; });
}

// The move into the loaded setup document: the notices it gives, or why it refuses.
std::expected<std::vector<Notice>, setup_store::SetupError> adopt_all(
    setup_store::SetupDocument& document, const Legacy& legacy,
    const std::filesystem::path& setup_path) {
  std::vector<Notice> notices;
  const std::pair<const std::vector<LegacyHost>*, setup_store::MachineKind> lists[] = {
      {&legacy.ultimate_hosts, setup_store::MachineKind::c64u},
      {&legacy.apollo_hosts, setup_store::MachineKind::apollo}};
  for (const auto& [hosts, kind] : lists) {
    for (const LegacyHost& host : *hosts) {
      // The host serves as both the address and the name, as the old record holds nothing else.
      // The first refusal ends the whole move.
      auto adopted = setup_store::adopt_machine(document, kind, host.host, host.host);
      if (!adopted) return std::unexpected(std::move(adopted.error()));
    }
  }
  if (legacy.mega65) {
    const setup_store::ToolAdoption tool =
        setup_store::adopt_tool_field(document, kEtherloadTool, kFtpField, legacy.mega65->tool);
    // A different path already in the setup wins and the move goes on. The old path is erased from
    // the settings file later, so this hint is what still tells the user of it.
    if (const auto* differs = std::get_if<setup_store::Differs>(&tool))
      notices.push_back({"MEGA65 mega65_ftp conflict: kept '" + differs->current + "' in '" +
                             setup_path.string() + "'; did not adopt '" + legacy.mega65->tool +
                             "'.",
                         1});
    // Kept in a named string because `address` is a view and value_or returns a temporary. A
    // missing or blank address adds no machine.
    const std::string address_text = legacy.mega65->address.value_or("");
    const std::string_view address = zqm::unicode::trim(address_text);
    if (!address.empty()) {
      auto adopted =
          setup_store::adopt_machine(document, setup_store::MachineKind::mega65, address, "MEGA65");
      if (!adopted) return std::unexpected(std::move(adopted.error()));
    }
  }
  return notices;
}

}  // namespace

std::expected<std::vector<Notice>, std::string> migrate_legacy_connections(
    const std::filesystem::path& config_path, const std::filesystem::path& setup_path) {
  auto read = platform::files::read_file(config_path.string(), std::size_t{64} << 20);
  if (!read) {
    // No settings file means nothing to move, which is a success without notices.
    if (read.error().kind == platform::OsErrorKind::NotFound) return std::vector<Notice>{};
    // The system's reason, without the path the platform's message names.
    std::string reason = read.error().message;
    // Cuts the path and all that stands before it. With the path `/a/c`, "cannot read /a/c:
    // denied" has it at 12, so 12 + 4 + 2 = 18 characters go and "denied" is left.
    if (const auto colon = reason.find(config_path.string() + ": "); colon != std::string::npos)
      reason.erase(0, colon + config_path.string().size() + 2);
    return std::unexpected(unmigrated(config_path, reason));
  }
  const std::string& text = *read;
  // Only a file the File Manager can read as its settings is touched.
  if (auto current = config::parse_config(text); !current)
    return std::unexpected(unmigrated(config_path, current.error().text()));
  auto legacy = parse_legacy(text);
  if (!legacy) return std::unexpected(unmigrated(config_path, legacy.error().text()));
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(unmigrated(config_path, document.error().text()));
  // `top` points into `whole`, so the erasures made through it below are what gets written back.
  zqm::json::Value whole = Reader::general(document->root);
  zqm::json::Object* top = whole.object();
  if (top == nullptr) return std::unexpected(unmigrated(config_path, "config is not an object"));
  // Once the fields are gone, a later run ends here, before the setup is opened for the update.
  if (!holds_legacy(*top)) return std::vector<Notice>{};

  // Locked, loaded afresh, written only when the document changed, unlocked.
  auto moved = setup_store::update(setup_path, [&](setup_store::SetupDocument& setup) {
    return adopt_all(setup, *legacy, setup_path);
  });
  // The settings file is still untouched at this point, so a later run can try the same move
  // again.
  if (!moved)
    return std::unexpected(unmigrated(
        config_path, moved.error().message + ". Legacy connections were left in place."));

  erase_member(*top, "ultimate_hosts");
  erase_member(*top, "apollo_hosts");
  // Only these two members go; the object stays, even if that leaves it empty. holds_legacy looks
  // for the members, so an empty `mega65` does not start another run.
  if (zqm::json::Value* mega65 = zqm::json::find(*top, "mega65")) {
    if (zqm::json::Object* inner = mega65->object()) {
      erase_member(*inner, "tool");
      erase_member(*inner, "address");
    }
  }
  // The setup already has the connections by now, so this text must not say, as unmigrated does,
  // that the move failed.
  if (auto written = config::write_atomically(config_path, whole); !written)
    return std::unexpected("Connections reached '" + setup_path.string() +
                           "', but could not retire legacy fields in '" + config_path.string() +
                           "': " + written.error());
  std::vector<Notice> notices = std::move(*moved);
  notices.push_back({"Migrated File Manager connections to '" + setup_path.string() + "'.", 0});
  return notices;
}

}  // namespace machines
