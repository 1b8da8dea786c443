/*
 * Builds the entries of a row's context menu, each either enabled with the message it sends or
 * disabled with the reason why. `row_menu_items` gathers the panes, the row's host path and the
 * setup in one `RowFacts`, then lets four builders append to the same list, so the order of the
 * calls is the order on screen. What is known of the file's content comes in as a `FileProbe`;
 * while it is pending or failed, one disabled "Run" entry stands in for the run items. Nothing is
 * started or changed here.
 */
#include "vessmer-file-manager/src/app/context/row_menu.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/context/row_menu_notes.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/file_kind.hpp"
#include "vessmer-file-manager/src/run/open_refusal.hpp"
#include "vessmer-run/src/setup/keychain.hpp"
#include "vessmer-run/src/setup/setup_launch_settings.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "zqm-core/src/keys.hpp"

namespace run {
// Named for this file: the library compiles several sources as one.
namespace row_menu_build {
namespace {

namespace m = app::message;
using provider::EntryKind;
using provider::LocationCapability;
using Entries = std::vector<RowMenuEntry>;

// Where a kind runs: a fixed emulator, a question the run asks, or the Amiga emulator the
// settings choose for a program, a floppy or a hard-disk file.
enum class EmulatorChoice : std::uint8_t { Fixed, Asks, AmigaProgram, Floppy, HardDisk };
// For a choice other than `Fixed` the `emulator` field is just a filler 0: it is either worked out
// from the settings or, for `Asks`, not shown.
struct KindRow {
  EmulatorChoice choice;
  std::uint8_t emulator;     // a fixed choice's
  std::string_view machine;  // the machine item's label when it cannot run there
};
// By ProgramKind.
constexpr std::array<KindRow, 10> kKinds = {{
    {EmulatorChoice::Fixed, kVice, "C64 Ultimate"},
    {EmulatorChoice::Fixed, kXemu, "MEGA65"},
    {EmulatorChoice::Asks, 0, "Machine"},
    {EmulatorChoice::AmigaProgram, 0, "Apollo"},
    {EmulatorChoice::Fixed, kVice, "C64 Ultimate"},
    {EmulatorChoice::Fixed, kVice, "C64 Ultimate"},
    {EmulatorChoice::Fixed, kVice, "C64 Ultimate"},
    {EmulatorChoice::Asks, 0, "C64 Ultimate"},
    {EmulatorChoice::Floppy, 0, "Apollo"},
    {EmulatorChoice::HardDisk, 0, "Apollo"},
}};

// A probe holds the kind as a plain number, which may also be `kNoProgramKind`, so kinds are
// compared as numbers.
constexpr std::uint16_t code(ProgramKind kind) {
  return static_cast<std::uint16_t>(kind);
}

// Returns a reference in either case: without a keychain in `fm` it is the unsupported one, made
// once and kept for the life of the program.
const keychain::Keychain& keychain_of(const app::FileManager& fm) {
  static const std::shared_ptr<keychain::Keychain> none = keychain::unsupported();
  return fm.keychain ? *fm.keychain : *none;
}

// With "Disk" and "rename" this gives "'Disk' cannot rename."
std::string cannot(const std::string& location, std::string_view what) {
  return "'" + location + "' cannot " + std::string(what) + ".";
}

// What one build of the menu reads, with the shared setup read the first time an item asks.
class RowFacts {
 public:
  // Keeps references to the file manager, both panes and the row, so the object must not outlive
  // the `row_menu_items` call that made it. The host path is looked up once here, since several
  // builders decide by it.
  RowFacts(const app::FileManager& fm, app::Side side, const provider::ProviderEntry& row)
      : fm(fm),
        side(side),
        row(row),
        pane(app::pane_of(fm, side)),
        other(app::pane_of(fm, app::other(side))) {
    // A row whose provider left the router is not a host file.
    if (std::shared_ptr<provider::Provider> owner =
            fm.router ? fm.router->get(row.id.location.provider) : nullptr)
      host = owner->host_path(row.id);
  }

  // None when the file cannot be read or parsed; asked again, it is not read again.
  const setup_store::SetupDocument* setup() {
    if (!setup_read_) {
      setup_read_ = true;
      if (auto document = setup_store::load(fm.setup_path)) setup_ = std::move(*document);
    }
    // The document is loaded at most once and then left alone, so the pointer stays good as long
    // as this object.
    return setup_ ? &*setup_ : nullptr;
  }

  // Speaks for the pane the menu is in; what the other pane accepts is asked separately in
  // `file_operations`.
  [[nodiscard]] bool can(LocationCapability code) const {
    return pane.location.capabilities.contains(code);
  }
  // The cursor's row while it is still listed.
  [[nodiscard]] const provider::ProviderEntry* cursor_row() const {
    // Before `::` the language skips the member called `pane`, so this calls the function of the
    // namespace. The result is null without a cursor or when its entry is no longer listed.
    return pane.cursor ? pane::entry_by_id(pane, *pane.cursor) : nullptr;
  }
  // Looser than `cursor_row`: a cursor whose entry has left the list still counts here.
  [[nodiscard]] bool has_cursor_or_selection() const {
    return pane.cursor.has_value() || !pane.selected.empty();
  }

  const app::FileManager& fm;
  const app::Side side;
  const provider::ProviderEntry& row;
  const pane::Pane& pane;
  const pane::Pane& other;
  // Empty for a row that is not a file on this computer; the run items and the default app item
  // are then disabled.
  std::optional<std::filesystem::path> host;

 private:
  std::optional<setup_store::SetupDocument> setup_;
  bool setup_read_ = false;
};

// Turns a table row into an index for `kEmulators`. For `Asks` it returns the table's 0, which
// must not be read as a real choice; `run_items` shows no emulator name in that case.
std::uint8_t emulator_for(RowFacts& facts, const KindRow& kind) {
  const std::optional<config::RunSettings>& run = facts.fm.config.run;
  switch (kind.choice) {
    case EmulatorChoice::AmigaProgram: {
      // A setup that cannot be read counts as an empty one here, so the choice in the
      // configuration still applies. The floppy and hard-disk cases below fall back to Amiberry
      // instead.
      static const setup_store::SetupDocument empty;
      const setup_store::SetupDocument* setup = facts.setup();
      return resolve_amiga_emulator(run ? run->amiga : std::nullopt, setup ? *setup : empty);
    }
    case EmulatorChoice::Floppy:
      if (const auto* setup = facts.setup()) return floppy_emulator_index(run, *setup);
      return kAmiberry;
    case EmulatorChoice::HardDisk:
      if (const auto* setup = facts.setup()) return hdf_emulator_index(run, *setup);
      return kAmiberry;
    case EmulatorChoice::Fixed:
    case EmulatorChoice::Asks:
      break;
  }
  return kind.emulator;
}

// Nothing while the emulator's program can be started as things are set up now.
std::optional<std::string> readiness_note(RowFacts& facts, std::uint16_t kind,
                                          std::uint8_t emulator) {
  // `at` throws for an index outside the table, so the emulator must come from `emulator_for`.
  std::string not_ready = std::string(kEmulators.at(emulator).display_name) +
                          " is not set up yet \u2014 this offers Set up\u2026";
  const setup_store::SetupDocument* setup = facts.setup();
  // Without a readable setup the program cannot be looked up, so the emulator counts as not set
  // up.
  if (!setup) return not_ready;
  const auto settings = setup_store::SetupLaunchSettings::over(*setup, keychain_of(facts.fm),
                                                               std::nullopt, "Emulators");
  // `PATH` may be unset, which is passed on as no value and not as an empty one. The view points
  // into the environment's own storage and is used just within this call.
  std::optional<std::string_view> path_value;
  if (const char* value = std::getenv("PATH")) path_value = value;
  // Floppy and hard-disk images share one program check, other kinds use the general one.
  const bool image = kind == code(ProgramKind::AdfImage) || kind == code(ProgramKind::HdfImage);
  const ProgramCheck program = image ? floppy_emulator_program(settings, path_value, emulator)
                                     : emulator_program(settings, path_value, emulator);
  if (!program) return not_ready;
  return std::nullopt;
}

// The emulator item, then the machine item.
void run_items(RowFacts& facts, Entries& out, const probe::Known& known,
               const std::optional<std::string>& run_hint) {
  // The kind is used as an index into ten rows: 9 is the last that fits, while 10 or more adds no
  // run items at all.
  if (known.kind >= kKinds.size()) return;
  const KindRow& kind = kKinds[known.kind];
  const bool sid = known.kind == code(ProgramKind::SidTune);
  const bool asks = kind.choice == EmulatorChoice::Asks;
  const std::uint8_t emulator = emulator_for(facts, kind);
  const std::string label =
      sid ? "Play in emulator"
          : (asks ? "Run in\u2026" : "Run in " + std::string(kEmulators.at(emulator).display_name));
  // Tested before the host path, so a SID tune gets this reason wherever it is stored.
  if (sid) {
    out.push_back(RowMenuEntry::disabled(label, app::key_hint(facts.fm, "\u2318R"),
                                         "Local SID playback is not configured"));
  } else if (!facts.host) {
    out.push_back(RowMenuEntry::disabled(label, run_hint,
                                         "Only a file on this computer runs in an emulator yet"));
  } else {
    // The note does not disable the item: an emulator that is not set up can still be chosen, and
    // the note says what happens then. A kind that asks has no emulator to check yet.
    std::optional<std::string> note =
        asks ? std::optional<std::string>("Asks which machine it is for")
             : readiness_note(facts, known.kind, emulator);
    out.push_back(RowMenuEntry::enabled(label, run_hint, std::move(note), m::Run{action::Run{}}));
  }

  // Holds either the name of a machine or the reason why there is none. The load address counts
  // too, so two files of the same kind can get different answers.
  const MachineForKind machine = machine_for_kind(known.kind, known.load_address);
  // The table's label is for the disabled forms; the enabled item uses the name that came back
  // from `machine_for_kind`.
  const std::string listed = "Run on " + std::string(kind.machine);
  if (const auto* reason = std::get_if<MachineReason>(&machine)) {
    out.push_back(RowMenuEntry::disabled(listed, std::nullopt, reason->text));
  } else if (!facts.host) {
    out.push_back(RowMenuEntry::disabled(listed, std::nullopt,
                                         "Only a file on this computer runs on a machine yet"));
  } else {
    const std::string name(std::get<std::string_view>(machine));
    std::optional<std::string> note;
    // Without a readable setup the item stays enabled and just goes without its note.
    if (const auto* setup = facts.setup()) note = machine_item_note(known.kind, name, *setup);
    out.push_back(RowMenuEntry::enabled((sid ? "Play on " : "Run on ") + name,
                                        keys::key_hint_text("\u2325") + "double-click",
                                        std::move(note), m::Run{action::RunOnMachine{}}));
  }
}

// Adds "Open" for what can be entered, then the run items or one disabled "Run". A file of no
// known program kind that is not a disk image gets neither.
void open_and_run(RowFacts& facts, Entries& out, const FileProbe& seen) {
  const EntryKind kind = facts.row.kind;
  if (kind == EntryKind::DiskImage || kind == EntryKind::Directory)
    out.push_back(RowMenuEntry::enabled("Open", "double-click", std::nullopt,
                                        m::ActivateRow{facts.side, facts.row.id}));
  // A double-click on a disk image opens it, so its run item shows the key instead; for other rows
  // the double-click is the hint.
  const std::optional<std::string> run_hint = kind == EntryKind::DiskImage
                                                  ? app::key_hint(facts.fm, "\u2318R")
                                                  : std::optional<std::string>("double-click");
  // Pending and failed are dealt with first, because `std::get` in the branch after them throws if
  // the probe holds something other than `Known`.
  if (std::holds_alternative<probe::Pending>(seen)) {
    out.push_back(RowMenuEntry::disabled("Run", run_hint, "Reading the file\u2026"));
  } else if (const auto* failed = std::get_if<probe::Failed>(&seen)) {
    out.push_back(RowMenuEntry::disabled("Run", run_hint, "Could not read it: " + failed->text));
  } else if (const auto& known = std::get<probe::Known>(seen); known.kind != kNoProgramKind) {
    run_items(facts, out, known, run_hint);
  } else if (kind == EntryKind::DiskImage) {
    out.push_back(
        RowMenuEntry::disabled("Run", run_hint, "Booting this kind of image is not built yet"));
  }
}

// The message carries just the side, so whether the item is enabled depends on the row under the
// cursor, while the reason for a disabled one goes by the row the menu was opened on.
void hex_viewer(const RowFacts& facts, Entries& out) {
  const EntryKind kind = facts.row.kind;
  // A directory gets no hex item, not even a disabled one.
  if (kind == EntryKind::Directory) return;
  const provider::ProviderEntry* cursor = facts.cursor_row();
  const bool bytes =
      cursor && (cursor->kind == EntryKind::File || cursor->kind == EntryKind::DiskImage);
  if (bytes && facts.can(LocationCapability::Read)) {
    out.push_back(RowMenuEntry::enabled("Open in Hex Viewer", std::nullopt, std::nullopt,
                                        m::OpenHexViewer{app::hex::OpenOn{facts.side}}));
    return;
  }
  const bool special = kind == EntryKind::Symlink || kind == EntryKind::Other;
  out.push_back(RowMenuEntry::disabled("Open in Hex Viewer", std::nullopt,
                                       special ? "A link or special file has no bytes of its own"
                                               : "This location cannot read files"));
}

void other_apps(const RowFacts& facts, Entries& out, const FileProbe& seen) {
  static constexpr std::string_view kLabel = "Open with Default App";
  if (facts.host) {
    // A refused file returns here, so it gets no "Open in Editor" item either.
    if (const std::optional<std::string_view> refusal = open_refusal(*facts.host)) {
      out.push_back(RowMenuEntry::disabled(kLabel, std::nullopt, *refusal));
      return;
    }
  }
  // Null while the head is being read or after a failed read. The editor item is then left out,
  // and appears once the menu is rebuilt with a known text file.
  const auto* known = std::get_if<probe::Known>(&seen);
  if (known && known->kind == kNoProgramKind && known->is_text)
    out.push_back(RowMenuEntry::enabled("Open in Editor", "double-click", std::nullopt,
                                        m::ActivateRow{facts.side, facts.row.id}));
  if (!facts.host) {
    out.push_back(RowMenuEntry::disabled(kLabel, std::nullopt,
                                         "Only a file on this computer opens in another app"));
    return;
  }
  // The item names the double-click when a double-click is what opens the file there.
  const bool by_double_click =
      facts.row.kind == EntryKind::File && known && !known->is_text &&
      (known->kind == kNoProgramKind || known->kind == code(ProgramKind::SidTune));
  // A SID tune or an unknown file that is not text shows the double-click hint. A program that
  // runs on a double-click, a text file and a file still being read do not, so two items do not
  // claim the same gesture.
  out.push_back(RowMenuEntry::enabled(
      kLabel, by_double_click ? std::optional<std::string>("double-click") : std::nullopt,
      std::nullopt, m::Open{app::context::OpenWithDefaultApp{facts.side}}));
}

// Adds four entries in a fixed order, rename, delete, copy and move, and disables what is not
// possible instead of hiding it, so this part of the menu keeps its shape.
void file_operations(const RowFacts& facts, Entries& out) {
  const provider::ProviderLocation& here = facts.pane.location;
  const std::optional<std::string> rename_hint = app::key_hint(facts.fm, "F2");
  // Rename works on one row, so it needs a cursor that is still listed; a selection alone is not
  // enough, unlike for delete and the transfers.
  if (facts.cursor_row() && facts.can(LocationCapability::Rename)) {
    out.push_back(RowMenuEntry::enabled("Rename\u2026", rename_hint, std::nullopt,
                                        m::StartRename{facts.side}));
  } else {
    // If the location can rename, it is the row that is missing, and the text says so; otherwise
    // the location is named as the cause.
    out.push_back(RowMenuEntry::disabled("Rename\u2026", rename_hint,
                                         facts.can(LocationCapability::Rename)
                                             ? "Not available here"
                                             : cannot(here.name, "rename")));
  }

  // Trash comes first when a location offers both, so "Delete permanently" shows just where there
  // is no Trash. With neither, the label is a plain "Delete" and the item is disabled.
  const bool trash = facts.can(LocationCapability::Trash);
  const bool permanent = facts.can(LocationCapability::DeletePermanently);
  // This system's bin is the desktop's Trash.
  const std::string_view delete_label =
      trash ? "Move to Trash" : (permanent ? "Delete permanently" : "Delete");
  if (facts.has_cursor_or_selection() && (trash || permanent)) {
    // The message is the same for both ways of deleting and carries no more than the side, so its
    // handler has to work out which one applies.
    out.push_back(RowMenuEntry::enabled(delete_label, app::key_hint(facts.fm, "Delete"),
                                        std::nullopt, m::StartDelete{facts.side}));
  } else {
    out.push_back(RowMenuEntry::disabled(delete_label, app::key_hint(facts.fm, "Delete"),
                                         cannot(here.name, "delete")));
  }

  // One transfer item: `needed` is what the other pane must offer, `operation` goes into the
  // message, and `missing` completes the sentence shown when the other pane cannot take it.
  struct Transfer {
    std::string_view label;
    std::string_view key;
    LocationCapability needed;
    std::uint8_t operation;
    std::string_view missing;
  };
  static constexpr std::array<Transfer, 2> kTransfers = {{
      {"Copy to the Other Pane", "F5", LocationCapability::CopyInto, 0, "take a copy"},
      {"Move to the Other Pane", "F6", LocationCapability::MoveInto, 1, "take a move"},
  }};
  const provider::ProviderLocation& there = facts.other.location;
  for (const Transfer& t : kTransfers) {
    // Asks the pane that would receive the files, not the one the menu is in.
    const bool takes = there.capabilities.contains(t.needed);
    if (facts.has_cursor_or_selection() && takes) {
      out.push_back(RowMenuEntry::enabled(t.label, app::key_hint(facts.fm, t.key), std::nullopt,
                                          m::TransferToOtherPane{facts.side, t.operation}));
    } else {
      // If the other pane could take the files, there is nothing to transfer. Otherwise the text
      // names that pane, as in "'Disk' cannot take a copy." for a location called "Disk".
      out.push_back(
          RowMenuEntry::disabled(t.label, app::key_hint(facts.fm, t.key),
                                 takes ? "Not available here" : cannot(there.name, t.missing)));
    }
  }
}

}  // namespace
}  // namespace row_menu_build

// Works from its arguments and keeps nothing between calls, so it can be run again with a new
// probe for the same row. The entries own what they need once `facts` is gone.
std::vector<RowMenuEntry> row_menu_items(const app::FileManager& fm, app::Side side,
                                         const provider::ProviderEntry& row,
                                         const FileProbe& seen) {
  using namespace row_menu_build;
  RowFacts facts(fm, side, row);
  Entries out;
  // The parts add at most 3, 1, 2, 1 and 4 entries, 11 in all, so the list does not have to grow
  // while it is filled.
  out.reserve(14);
  open_and_run(facts, out, seen);
  hex_viewer(facts, out);
  other_apps(facts, out, seen);
  out.push_back(RowMenuEntry::separator());
  // Comes last, below the separator, and takes no probe: these four items are the same before and
  // after the file's head is read.
  file_operations(facts, out);
  return out;
}

}  // namespace run
