/*
 * Carries a file operation from its request to its start, and passes the user's commands on to the
 * transfer queue. Start messages make their side active, check the selection and what the location
 * can do, and then either push a notice or fill the one dialog slot in the state. Edit messages
 * change that dialog only if it is of the matching kind. Confirming empties the slot and turns its
 * content into a queued transfer or a mutation task; cancelling just empties it.
 */
#include "vessmer-file-manager/src/app/file_operations/file_operations.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/queue/jobs/transfer_queue.hpp"

namespace app {
namespace {

using provider::LocationCapability;

// Shared by the new and rename dialogs; it must equal the id of their name field, or focus and
// selection miss it.
constexpr const char* kNameInput = "fm-mutation-name";

// The capability a location needs for one kind, and the words that complete "'name' cannot ..."
// when it lacks it.
struct NewKind {
  LocationCapability needed;
  std::string_view missing;
};
// Indexed by mutation::New::kind, so the order is file, folder, disk image. An image asks for the
// same capability as an empty file.
constexpr std::array<NewKind, 3> kNewKinds{{
    {LocationCapability::NewEmptyFile, "create an empty file"},
    {LocationCapability::NewFolder, "create a folder"},
    {LocationCapability::NewEmptyFile, "hold a new disk image"},
}};

// For example, "Work" and "rename" give "'Work' cannot rename."
std::string quoted_refusal(const std::string& name, std::string_view what) {
  return "'" + name + "' cannot " + std::string(what) + ".";
}

// Null both when no dialog is open and when another kind is, so an edit that arrives late is
// ignored.
template <class Variant>
Variant* open_dialog(FileManager& fm) {
  if (!fm.mutation_dialog) return nullptr;
  return std::get_if<Variant>(&*fm.mutation_dialog);
}

// A target copied into a disk image needs a CBM type when its name gives none.
bool lacks_cbm_type(const provider::ProviderEntry& entry) {
  // Folders never ask for a type. A name that is not valid UTF-8 counts as having none and is not
  // parsed.
  if (entry.kind == provider::EntryKind::Directory) return false;
  if (!platform::utf8::valid(entry.name)) return true;
  return !cbm_image::split_host_name(entry.name).type.has_value();
}

// The request_of overloads move the content out of the dialog, so each dialog can be turned into a
// request once. The casts rely on the dialog's numbers matching the target enums.
mutations::MutationRequest request_of(mutation::New& dialog) {
  mutations::Create create{std::move(dialog.destination), std::move(dialog.name),
                           static_cast<mutations::CreateKind>(dialog.kind)};
  if (dialog.kind == 2) {
    create.format = static_cast<local::NewImageFormat>(dialog.format);
    create.disk_name = std::move(dialog.disk_name);
    create.disk_id = std::move(dialog.disk_id);
    create.file_system = dialog.filesystem;
  }
  return create;
}
mutations::MutationRequest request_of(mutation::Rename& dialog) {
  return mutations::Rename{std::move(dialog.entry), std::move(dialog.name)};
}
mutations::MutationRequest request_of(mutation::Delete& dialog) {
  return mutations::Delete{std::move(dialog.targets),
                           dialog.mode == mutation::DeleteMode::Permanent};
}

}  // namespace

Task start_new(FileManager& fm, Side side, std::uint8_t kind) {
  make_active(fm, side);
  // Guards the table index below: kind 3 or more ends here without a notice, though the side is
  // already active.
  if (kind >= kNewKinds.size()) return {};
  const auto& location = pane_of(fm, side).location;
  if (!location.capabilities.contains(kNewKinds[kind].needed)) {
    push_notice(fm, quoted_refusal(location.name, kNewKinds[kind].missing), 1);
    return {};
  }
  // The capability is not enough for an image: the location must also belong to the local provider
  // and be a local folder. The null test has to precede the call to id().
  if (kind == 2 &&
      (fm.local_provider == nullptr || location.id.provider != fm.local_provider->id() ||
       location.kind != provider::LocationKind::Local)) {
    push_notice(fm,
                quoted_refusal(location.name,
                               "hold a new disk image; make it in a host folder "
                               "and copy it there"),
                1);
    return {};
  }
  fm.overlay = kNoOverlay;
  // In field order: empty name and disk name, disk id "ZQ", then OFS, the kind and D64.
  fm.mutation_dialog = mutation::New{location.id, {}, {}, "ZQ", side, 0, kind, 0};
  return toolkit::task::focus<FileManagerMessage>(kNameInput);
}

Task confirm_mutation(FileManager& fm) {
  if (!fm.mutation_dialog) return {};
  // The slot is emptied before any work starts, so a second confirm finds no dialog and does
  // nothing.
  MutationDialog dialog = std::move(*fm.mutation_dialog);
  fm.mutation_dialog.reset();
  if (auto* transfer = std::get_if<mutation::Transfer>(&dialog)) {
    if (!fm.queue) return {};
    // 255 tells the queue that no import type was asked for; 0 to 2 are real choices.
    queue::enqueue(
        *fm.queue, std::move(transfer->targets), std::move(transfer->destination),
        static_cast<std::uint8_t>(index_of(transfer->side)),
        transfer->operation == 1 ? transfer::TransferKind::Move : transfer::TransferKind::Copy,
        transfer->import_type.value_or(255));
    // Unfolds the panel on the queue tab, where the new job's questions appear.
    fm.notices_tab = 1;
    fm.notices_hidden = false;
    return {};
  }
  // Counts only new, rename and delete, since transfers have returned above.
  ++fm.finishing_operations;
  return std::visit(
      [&fm](auto& d) -> Task {
        // Never taken at run time, but visit compiles the lambda for Transfer too, which has no
        // request_of.
        if constexpr (std::is_same_v<std::decay_t<decltype(d)>, mutation::Transfer>) {
          return {};
        } else {
          // request_of leaves side untouched, so the order in which the arguments are evaluated
          // does not matter.
          return mutations::mutation_task(d.side, request_of(d), fm.router, fm.approval_sender);
        }
      },
      dialog);
}

Task handle_file_operation(FileManager& fm, message::StartNew& m) {
  return start_new(fm, m.side, m.kind);
}

Task handle_file_operation(FileManager& fm, message::StartRename& m) {
  make_active(fm, m.side);
  auto& pane = pane_of(fm, m.side);
  // Rename works on the cursor row, not the selection. A cursor whose id is no longer listed is
  // treated like no cursor.
  const provider::ProviderEntry* entry =
      pane.cursor ? pane::entry_by_id(pane, *pane.cursor) : nullptr;
  if (entry == nullptr) {
    push_notice(fm, "Select an entry to rename.", 1);
    return {};
  }
  if (!pane.location.capabilities.contains(LocationCapability::Rename)) {
    push_notice(fm, quoted_refusal(pane.location.name, "rename"), 1);
    return {};
  }
  fm.overlay = kNoOverlay;
  fm.mutation_dialog = mutation::Rename{entry->id, entry->name, m.side};
  std::vector<Task> tasks;
  // Focus comes first, then the whole old name is selected so that typing replaces it.
  tasks.push_back(toolkit::task::focus<FileManagerMessage>(kNameInput));
  tasks.push_back(toolkit::task::select_all<FileManagerMessage>(kNameInput));
  return Task::batch(std::move(tasks));
}

Task handle_file_operation(FileManager& fm, message::StartDelete& m) {
  make_active(fm, m.side);
  const auto& pane = pane_of(fm, m.side);
  auto targets = pane::selected_entries(pane);
  if (targets.empty()) {
    push_notice(fm, "Select an entry to delete.", 1);
    return {};
  }
  mutation::DeleteMode mode = mutation::DeleteMode::RecycleBin;
  // The recycle bin wins where both are offered; permanent deletion is chosen only where there is
  // no bin.
  if (pane.location.capabilities.contains(LocationCapability::Trash)) {
    mode = mutation::DeleteMode::RecycleBin;
  } else if (pane.location.capabilities.contains(LocationCapability::DeletePermanently)) {
    mode = mutation::DeleteMode::Permanent;
  } else {
    push_notice(fm, "'" + pane.location.name + "' does not support deleting.", 1);
    return {};
  }
  fm.overlay = kNoOverlay;
  fm.mutation_dialog = mutation::Delete{std::move(targets), m.side, mode};
  return {};
}

Task handle_file_operation(FileManager& fm, message::TransferToOtherPane& m) {
  make_active(fm, m.side);
  const bool move = m.operation == 1;
  const std::string word = move ? "move" : "copy";
  auto targets = pane::selected_entries(pane_of(fm, m.side));
  if (targets.empty()) {
    push_notice(fm, "Select an entry to " + word + ".", 1);
    return {};
  }
  // A copy of the other pane's location, so navigating there later does not redirect the transfer.
  provider::ProviderLocation destination = pane_of(fm, other(m.side)).location;
  if (!destination.capabilities.contains(move ? LocationCapability::MoveInto
                                              : LocationCapability::CopyInto)) {
    push_notice(fm, "'" + destination.name + "' does not support " + word + ".", 1);
    return {};
  }
  fm.overlay = kNoOverlay;
  // Stays empty unless the target is an image and at least one entry lacks a type; then it starts
  // as PRG.
  std::optional<std::uint8_t> import_type;
  if (destination.kind == provider::LocationKind::Image &&
      std::ranges::any_of(targets, lacks_cbm_type))
    import_type = 0;
  fm.mutation_dialog = mutation::Transfer{std::move(targets), std::move(destination), m.side,
                                          static_cast<std::uint8_t>(move ? 1 : 0), import_type};
  return {};
}

Task handle_file_operation(FileManager& fm, message::MutationNameChanged& m) {
  // At most one of the two matches, so the text is moved only once.
  if (auto* d = open_dialog<mutation::New>(fm)) d->name = std::move(m.text);
  if (auto* d = open_dialog<mutation::Rename>(fm)) d->name = std::move(m.text);
  return {};
}
Task handle_file_operation(FileManager& fm, message::DiskIdChanged& m) {
  if (auto* d = open_dialog<mutation::New>(fm)) d->disk_id = std::move(m.text);
  return {};
}
Task handle_file_operation(FileManager& fm, message::DiskNameChanged& m) {
  if (auto* d = open_dialog<mutation::New>(fm)) d->disk_name = std::move(m.text);
  return {};
}
Task handle_file_operation(FileManager& fm, message::DiskFormatChosen& m) {
  if (auto* d = open_dialog<mutation::New>(fm)) d->format = m.format;
  return {};
}
Task handle_file_operation(FileManager& fm, message::AmigaFilesystemChosen& m) {
  if (auto* d = open_dialog<mutation::New>(fm)) d->filesystem = m.filesystem;
  return {};
}
Task handle_file_operation(FileManager& fm, message::ImportTypeChosen& m) {
  // A choice counts only if the dialog asked for a type; otherwise the field stays empty.
  if (auto* d = open_dialog<mutation::Transfer>(fm); d != nullptr && d->import_type)
    d->import_type = m.type;
  return {};
}
Task handle_file_operation(FileManager& fm, message::ConfirmMutation&) {
  return confirm_mutation(fm);
}
Task handle_file_operation(FileManager& fm, message::CancelMutation&) {
  fm.mutation_dialog.reset();
  return {};
}

Task handle_file_operation(FileManager& fm, message::CancelJob& m) {
  if (fm.queue) queue::cancel(*fm.queue, m.job);
  return {};
}
Task handle_file_operation(FileManager& fm, message::ClearFinishedJobs&) {
  if (fm.queue) queue::clear_finished(*fm.queue);
  return {};
}
Task handle_file_operation(FileManager& fm, message::AnswerConflict& m) {
  // Cleared so the next question starts without the old name; the answer itself travels in the
  // message.
  fm.conflict_name_input.clear();
  if (fm.queue) queue::answer_conflict(*fm.queue, std::move(m.choice));
  return {};
}
Task handle_file_operation(FileManager& fm, message::ConflictNameChanged& m) {
  fm.conflict_name_input = std::move(m.text);
  return {};
}

}  // namespace app
