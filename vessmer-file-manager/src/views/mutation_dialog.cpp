/*
 * Builds the dialogs that ask for a file operation before it runs. mutation_dialog picks a builder
 * by the type held in the variant; the builder composes a body of questions, inputs and choices,
 * and framed puts it in the card above the confirm and cancel buttons. Nothing is created,
 * renamed, deleted or copied here: typing, choosing and confirming become messages, and what the
 * inputs show is read back from the dialog state passed in.
 */
#include "vessmer-file-manager/src/views/mutation_dialog.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/src/utf8.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/text_input.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"
#include "vessmer-file-manager/src/mutations/mutations.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {
namespace {

namespace m = app::message;
using Column = toolkit::Column<Message>;
using Row = toolkit::Row<Message>;

constexpr float kCardWidth = 640;

// Returns the input itself rather than an Element, so that the caller can still add its own
// on_input. Return sends the same ConfirmMutation as the confirm button in framed, so both ways
// take one path.
toolkit::TextInput<Message> dialog_input(const app::FileManager& fm, std::string id,
                                         std::string placeholder, std::string value) {
  const ResolvedTheme& th = fm.theme;
  return toolkit::text_input<Message>(std::move(placeholder), std::move(value))
      .id(std::move(id))
      .size(fm.text_size)
      .style(view_styles::input_style(th.surface_2, th.accent, th.fg))
      .on_submit(Message(m::ConfirmMutation{}));
}

// The card with the variant's body, its confirm button first and "Cancel (Esc)" second.
Element framed(const app::FileManager& fm, std::string_view title, Column body, std::string confirm,
               Color tint) {
  const float s = ui_scale(fm);
  auto buttons =
      toolkit::row<Message>()
          .push(text_button(std::move(confirm), tint, s).on_press(m::ConfirmMutation{}))
          .push(text_button("Cancel (Esc)", fm.theme.muted, s).on_press(m::CancelMutation{}));
  return dialog_card(fm, kCardWidth, title, std::move(body), std::move(buttons));
}

// A row of tinted choices, the chosen one in `accent`.
template <std::size_t N, class Make>
Row choices(const app::FileManager& fm, const std::array<const char*, N>& labels,
            std::uint8_t chosen, Make make) {
  const float s = ui_scale(fm);
  auto row = toolkit::row<Message>().spacing(6);
  for (std::size_t i = 0; i < N; ++i) {
    // The position in `labels` is the number sent and compared, so reordering the labels changes
    // what a choice means. A `chosen` of N or more leaves all of them muted.
    const auto number = static_cast<std::uint8_t>(i);
    row = std::move(row).push(
        text_button(labels[i], number == chosen ? fm.theme.accent : fm.theme.muted, s)
            .on_press(make(number)));
  }
  return row;
}

Element new_dialog(const app::FileManager& fm, const app::mutation::New& d) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  auto body = toolkit::column<Message>().spacing(10);
  // Kind 2 is the disk image with its longer form. The others need just a name: 1 is a folder and
  // any other number a file.
  if (d.kind != 2) {
    body = std::move(body).push(name_input(fm, "Name", d.name));
    return framed(fm, d.kind == 1 ? "Create folder" : "Create file", std::move(body), "Create",
                  th.accent);
  }
  // The formats are numbered by their place in the array: 0 is D64, 1 is D81 and 2 is ADF. The
  // test of d.format below relies on that order.
  body = std::move(body)
             .push(label("Filename", t, th.fg))
             .push(name_input(fm, "Filename — include .d64, .d81 or .adf", d.name))
             .push(label("Format", t, th.fg))
             .push(choices(fm, std::array{"D64", "D81", "ADF · 880 KiB"}, d.format,
                           [](std::uint8_t n) { return Message(m::DiskFormatChosen{n}); }))
             .push(label("Disk name", t, th.fg))
             .push(dialog_input(fm, "fm-disk-name", "Disk name — independent of the filename",
                                d.disk_name)
                       .on_input([](std::string text) {
                         return Message(m::DiskNameChanged{std::move(text)});
                       }));
  // ADF asks for a filesystem where D64 and D81 ask for a disk ID, and the hint under the form
  // changes with it, because the rules for the disk name differ: up to 30 Latin-1 characters
  // against up to 16 PETSCII ones.
  if (d.format == 2) {
    body = std::move(body)
               .push(label("Filesystem", t, th.fg))
               .push(choices(fm, std::array{"OFS", "FFS"}, d.filesystem,
                             [](std::uint8_t n) { return Message(m::AmigaFilesystemChosen{n}); }))
               .push(label("1–30 Latin-1 characters; no /, : or control characters. Data disk, "
                           "not bootable.",
                           t - 1, th.muted));
  } else {
    body = std::move(body)
               .push(label("Disk ID", t, th.fg))
               .push(dialog_input(fm, "fm-disk-id", "Disk ID — two characters", d.disk_id)
                         .on_input([](std::string text) {
                           return Message(m::DiskIdChanged{std::move(text)});
                         }))
               .push(label("Disk name: 1–16 PETSCII characters. The filename extension must "
                           "match the format.",
                           t - 1, th.muted));
  }
  return framed(fm, "New disk image", std::move(body), "Create", th.accent);
}

Element rename_dialog(const app::FileManager& fm, const app::mutation::Rename& d) {
  // The same input as in the New dialog, with the same id and edit message; the header declares
  // name_input, so it can be used ahead of its definition.
  auto body = toolkit::column<Message>().push(name_input(fm, "New name", d.name));
  return framed(fm, "Rename", std::move(body), "Rename", fm.theme.accent);
}

Element delete_dialog(const app::FileManager& fm, const app::mutation::Delete& d) {
  const std::size_t n = d.targets.size();
  // The name is read only for exactly one target, since front() on an empty vector is undefined.
  // Other counts use the plural wording, as in "Permanently delete 3 items?".
  const std::string one = n == 1 ? d.targets.front().display_name : std::string();
  const std::string trash(mutations::kTrashName);
  std::string title, question, confirm;
  // Any mode but Permanent is worded as a move to the trash.
  if (d.mode == app::mutation::DeleteMode::Permanent) {
    title = "Delete";
    question = n == 1
                   ? "Permanently delete '" + one + "'? This cannot be undone."
                   : "Permanently delete " + std::to_string(n) + " items? This cannot be undone.";
    confirm = "Delete permanently";
  } else {
    title = trash;
    question = n == 1 ? "Move '" + one + "' to the " + trash + "?"
                      : "Move " + std::to_string(n) + " items to the " + trash + "?";
    confirm = "Move to " + trash;
  }
  auto body =
      toolkit::column<Message>().push(label(std::move(question), fm.text_size, fm.theme.fg));
  // The confirm button has the danger colour in both modes, also for the move to the trash.
  return framed(fm, title, std::move(body), std::move(confirm), fm.theme.danger);
}

// Whether an entry counts among those that need an import type chosen for them; directories do
// not.
bool untyped(const provider::ProviderEntry& e) {
  if (e.kind == provider::EntryKind::Directory) return false;
  // The order matters: split_host_name is reached only with a name that is valid UTF-8, and a name
  // that is not counts as untyped without being split.
  return !platform::utf8::valid(e.name) || !cbm_image::split_host_name(e.name).type.has_value();
}

Element transfer_dialog(const app::FileManager& fm, const app::mutation::Transfer& d) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  // Operation 1 is a move and any other number a copy. The verb starts the question and is also
  // the card's title and the confirm button's text.
  const std::string verb = d.operation == 1 ? "Move" : "Copy";
  const std::size_t n = d.targets.size();
  const std::string& dest = d.destination.display;
  std::string question = n == 1
                             ? verb + " '" + d.targets.front().display_name + "' to '" + dest + "'?"
                             : verb + " " + std::to_string(n) + " items to '" + dest + "'?";
  auto body = toolkit::column<Message>().spacing(10).push(label(std::move(question), t, th.fg));
  if (d.destination.kind == provider::LocationKind::Retro)
    body =
        std::move(body).push(label("Retro target: nothing is overwritten. A name that already "
                                   "exists offers Skip, Rename incoming or Cancel.",
                                   t - 1, th.muted));
  // True as soon as one target comes from another provider than the destination's. Only providers
  // are compared, so a move between two folders of the same provider does not get the note below.
  const bool across = std::ranges::any_of(d.targets, [&](const provider::ProviderEntry& e) {
    return e.id.location.provider != d.destination.id.provider;
  });
  if (d.operation == 1 && across)
    body =
        std::move(body).push(label("Across machines a move copies first and removes the "
                                   "original only after everything landed; a move that fails "
                                   "keeps its source.",
                                   t - 1, th.muted));
  // Whether the type row appears depends on import_type being set, not on the count; its value is
  // the chosen index: 0 PRG, 1 SEQ, 2 USR.
  if (d.import_type) {
    // With a directory, a file whose name gives a type and one whose name does not, u is 1 and the
    // singular line is used.
    const auto u = std::ranges::count_if(d.targets, untyped);
    std::string line =
        u == 1 ? "One file's name does not name a CBM type. Import it as:"
               : std::to_string(u) + " files' names do not name a CBM type. Import them as:";
    body = std::move(body)
               .push(label(std::move(line), t - 1, th.muted))
               .push(choices(fm, std::array{"PRG", "SEQ", "USR"}, *d.import_type,
                             [](std::uint8_t n) { return Message(m::ImportTypeChosen{n}); }));
  }
  return framed(fm, verb, std::move(body), verb, th.accent);
}

}  // namespace

Element name_input(const app::FileManager& fm, std::string placeholder, std::string value) {
  // Each edit replaces the whole name in one message, whichever dialog the input stands in.
  return dialog_input(fm, "fm-mutation-name", std::move(placeholder), std::move(value))
      .on_input([](std::string text) { return Message(m::MutationNameChanged{std::move(text)}); });
}

Element mutation_dialog(const app::FileManager& fm, const app::MutationDialog& dialog) {
  return std::visit(
      [&fm](const auto& d) -> Element {
        using D = std::decay_t<decltype(d)>;
        // if constexpr drops the calls that do not fit D; with a plain if, new_dialog would have
        // to accept a Rename and the lambda would not compile. There is no return after the last
        // test, so a type added to the variant needs a line of its own here.
        if constexpr (std::is_same_v<D, app::mutation::New>) return new_dialog(fm, d);
        if constexpr (std::is_same_v<D, app::mutation::Rename>) return rename_dialog(fm, d);
        if constexpr (std::is_same_v<D, app::mutation::Delete>) return delete_dialog(fm, d);
        if constexpr (std::is_same_v<D, app::mutation::Transfer>) return transfer_dialog(fm, d);
      },
      dialog);
}

}  // namespace view
