/*
 * Draws the card for whichever run dialog is open. run_dialog_view takes the open choice from the
 * state and hands the dialog inside it to the matching builder; the boot builders also get the
 * whole RunChoice, which holds the selected configuration and the drive or mode. The builders
 * share the helpers in run_cards, and their buttons wrap run actions into messages. No selection
 * is kept here: a press only sends a message, and a choice button lights when the state says so.
 */
#include "vessmer-file-manager/src/views/run_dialogs.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/src/utf8.hpp"
#include "toolkit/src/container.hpp"
#include "toolkit/src/flex.hpp"
#include "toolkit/src/scrollable.hpp"
#include "toolkit/src/space.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/run/confirmations.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/views/dialogs.hpp"
#include "zqm-core/src/keys.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/src/ui/view_styles.hpp"

namespace view {

namespace m = app::message;

// The pieces of the run dialogs, named apart from other views built with this one.
namespace run_cards {

namespace action = run::action;
namespace dialog = run::dialog;

constexpr float kCardWidth = 640;

Message run_message(run::RunAction what) {
  return m::Run{std::move(what)};
}

// A dialog button in the accent colour while it is the chosen one, muted otherwise.
toolkit::Button<Message> choice_button(std::string text, bool chosen, const ResolvedTheme& th,
                                       float s, Message message) {
  return text_button(std::move(text), chosen ? th.accent : th.muted, s)
      .on_press(std::move(message));
}

// Appends the closing button after those already in the row, so it comes last. Cancel and Close
// differ only in wording: both send CloseDialog.
toolkit::Row<Message> closing_row(toolkit::Row<Message> row, std::string text,
                                  const ResolvedTheme& th, float s) {
  return std::move(row).push(text_button(std::move(text), th.muted, s).on_press(m::CloseDialog{}));
}

// The configuration files as buttons in a scrolling box six rows high at most, the selected one
// lit; pressing one sends `select` with its index.
template <class Select>
Element config_list(const app::FileManager& fm, const std::vector<std::filesystem::path>& configs,
                    std::uint64_t selected, Select select) {
  // Both boot dialogs use this list, and only when there is at least one file. A selected index
  // past the end lights no row: with three files, 5 matches none of 0, 1 and 2.
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  auto buttons = toolkit::column<Message>().spacing(4).width(toolkit::Length::fill());
  for (std::uint64_t i = 0; i < configs.size(); ++i) {
    // select runs here, while drawing, once for each row; a later press sends the action made now.
    // Row 2 thus carries index 2 of the list as it was in this frame.
    buttons = std::move(buttons).push(
        choice_button(run::config_label(configs[i]), i == selected, th, s, run_message(select(i))));
  }
  // The floppy and hard-disk cards share this id, but the open choice holds one dialog at a time,
  // so their lists are not drawn together. The style lambda copies its two colours and so holds no
  // reference to the theme.
  auto list = toolkit::scrollable(std::move(buttons))
                  .id("fm-run-configs")
                  .width(toolkit::Length::fill())
                  .height(toolkit::Length::fill())
                  .scrollbar(toolkit::Scrollbar{.width = 6, .margin = 1, .scroller_width = 6})
                  .style([fg = th.fg, accent = th.accent](toolkit::ScrollableStatus status) {
                    return view_styles::scroll_bar(fg, accent, 1, status);
                  });
  // The box's frame in the accent, its text in the foreground colour.
  toolkit::ContainerStyle box{.text_color = theme::to_toolkit(th.fg),
                              .border = {theme::to_toolkit(th.accent), 1, toolkit::Radius::all(4)}};
  return toolkit::container(std::move(list))
      .width(toolkit::Length::fill())
      .height(toolkit::px(config_list_height(fm.text_size, configs.size())))
      .padding(toolkit::Padding{4, 4, 4, 4})
      .style(box);
}

Element which_machine(const app::FileManager& fm, const dialog::WhichMachine& which) {
  const ResolvedTheme& th = fm.theme;
  const float s = ui_scale(fm);
  std::string text;
  // A non-zero disk_image means the question is about a disk; otherwise it is about a program
  // whose load address settles nothing. load_address is read only for the program.
  if (which.disk_image != 0) {
    text = which.name +
           " is a .d81: a C64 reads it through a 1581 drive, and the MEGA65 reads it natively.";
  } else {
    // Eight bytes hold the four digits of a 16-bit address and the terminator, and snprintf stays
    // within them whatever the value. Shorter values are padded, so 0x400 reads 0400.
    char address[8];
    std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(which.load_address));
    text = which.name + " loads at $" + address +
           " \u2014 not where a C64 ($0801) or a MEGA65 ($2001) BASIC program starts, so File "
           "Manager cannot tell which machine it is for.";
  }
  auto body =
      toolkit::column<Message>().spacing(8).push(label(std::move(text), fm.text_size, th.fg));
  // The action's number names the machine, not the button's place: the MEGA65 button comes first
  // but sends 1, and the C64 button sends 0.
  auto buttons = toolkit::row<Message>()
                     .push(text_button("MEGA65 \u2014 Xemu", th.accent, s)
                               .on_press(run_message(action::MachineChosen{1})))
                     .push(text_button("C64 \u2014 VICE", th.accent, s)
                               .on_press(run_message(action::MachineChosen{0})));
  return dialog_card(fm, kCardWidth, "Which machine?", std::move(body),
                     closing_row(std::move(buttons), "Cancel (Esc)", th, s));
}

// The two not-set-up dialogs: a sentence, the reason in the attention colour, and "Set up…".
Element not_set_up(const app::FileManager& fm, std::string_view title, std::string sentence,
                   const std::string& reason, run::RunAction set_up) {
  // The reason is shown as given, one size smaller than the sentence. The set-up action is passed
  // in, so each caller decides where its button leads while the layout stays shared.
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  auto body = toolkit::column<Message>()
                  .spacing(8)
                  .push(label(std::move(sentence), t, th.fg))
                  .push(label(reason, t - 1, th.attention));
  auto buttons = toolkit::row<Message>().push(
      text_button("Set up\u2026 (Return)", th.accent, s).on_press(run_message(std::move(set_up))));
  return dialog_card(fm, kCardWidth, title, std::move(body),
                     closing_row(std::move(buttons), "Close (Esc)", th, s));
}

Element emulator_not_set_up(const app::FileManager& fm, const dialog::EmulatorNotSetUp& missing) {
  // An index outside the table reads as the C64's emulator.
  const run::Emulator& emulator =
      run::kEmulators.at(missing.emulator < run::kEmulators.size() ? missing.emulator : run::kVice);
  const std::string name(emulator.display_name);
  return not_set_up(fm, "Not set up",
                    "This " + std::string(emulator.machine) + " program runs in " + name +
                        ", and " + name + " cannot start yet.",
                    missing.message, action::SetUpEmulator{});
}

Element machine_not_set_up(const app::FileManager& fm, const dialog::MachineNotSetUp& missing) {
  return not_set_up(fm, "No machine",
                    keys::key_hint_text("\u2325") +
                        "double-click runs a program on the real machine, which is not set up yet.",
                    missing.message, action::SetUpMachine{});
}

// values.choice is a drive from 0 to 3 here; the hard-disk card reads the same field as its mode.
// The configurations and the searched folders come from boot, the current picks from values.
Element floppy_boot(const app::FileManager& fm, const dialog::FloppyBoot& boot,
                    const run::RunChoice& values) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  auto body = toolkit::column<Message>().spacing(8);
  // With no configuration there is nothing to boot with, so the drives are left out too and the
  // card says where it looked.
  if (!boot.configurations.empty()) {
    auto drives = toolkit::row<Message>().spacing(8);
    for (std::uint8_t drive = 0; drive < 4; ++drive) {
      drives = std::move(drives).push(
          choice_button(run::drive_label(drive), drive == values.choice, th, s,
                        run_message(action::FloppyBootSelectDrive{drive})));
    }
    body = std::move(body)
               .push(label("Config \u2014 its model, Kickstart and memory boot the disk", t - 1,
                           th.accent))
               .push(config_list(fm, boot.configurations, values.selected_config,
                                 [](std::uint64_t i) { return action::FloppyBootSelectConfig{i}; }))
               .push(label("Drive", t - 1, th.accent))
               .push(std::move(drives))
               .push(label("DF0 boots this disk. DF1\u2013DF3 put it beside the config's own boot "
                           "disk; a drive the config has switched off is switched on for this run.",
                           t - 2, th.muted));
  } else {
    // floppy_boot_emulator turns the stored value into a table index first; at throws on an index
    // outside the table. The name and the file extension come from that one entry, so the sentence
    // agrees with itself.
    const run::Emulator& emulator = run::kEmulators.at(run::floppy_boot_emulator(values.emulator));
    body = std::move(body).push(label(
        "No " + std::string(emulator.display_name) + " configuration (." +
            std::string(emulator.config_extension) +
            ") was found. Save one in the emulator first \u2014 it decides the model, Kickstart "
            "and memory. Looked in: " +
            searched_folders(boot.folders_searched) + ".",
        t - 1, th.attention));
  }
  auto boot_button = text_button("Boot (Return)", th.accent, s);
  // Without a press the button is drawn but sends nothing. The test also covers the empty list,
  // since 0 < 0 is false; with two files, index 1 passes and 2 does not.
  if (values.selected_config < boot.configurations.size())
    boot_button = std::move(boot_button).on_press(run_message(action::FloppyBootConfirm{}));
  auto buttons = toolkit::row<Message>().push(std::move(boot_button));
  return dialog_card(fm, kCardWidth, boot.title, std::move(body),
                     closing_row(std::move(buttons), "Cancel (Esc)", th, s));
}

// A mount question: the two modes, the drive it goes in, what each mode does.
struct MountWords {
  // The callers give these texts by position, so the order here has to match their lists; swapping
  // two would still compile. They are views of string literals, copied into strings when the
  // buttons and labels are made.
  std::string_view mount_only, mount_and_run, device, explanation;
};

// Choose takes true for mounting and running, false for mounting alone; Confirm carries nothing.
// The current mode is read from mount, so this card needs no RunChoice. One of the two modes is
// lit at any time, so Open needs no condition.
template <class Choose, class Confirm>
Element mount_dialog(const app::FileManager& fm, const dialog::MountChoice& mount,
                     const MountWords& words) {
  const ResolvedTheme& th = fm.theme;
  const float f = fm.text_size;
  const float s = ui_scale(fm);
  auto choices = toolkit::row<Message>()
                     .spacing(8)
                     .push(choice_button(std::string(words.mount_only), !mount.mount_and_run, th, s,
                                         run_message(Choose{false})))
                     .push(choice_button(std::string(words.mount_and_run), mount.mount_and_run, th,
                                         s, run_message(Choose{true})));
  auto body = toolkit::column<Message>()
                  .spacing(8)
                  .push(std::move(choices))
                  .push(label(std::string(words.device), f - 1, th.accent))
                  .push(label(std::string(words.explanation), f - 2, th.muted));
  auto buttons = toolkit::row<Message>().push(
      text_button("Open (Return)", th.accent, s).on_press(run_message(Confirm{})));
  return dialog_card(fm, kCardWidth, mount.title, std::move(body),
                     closing_row(std::move(buttons), "Cancel (Esc)", th, s));
}

}  // namespace run_cards

// The count is capped before the conversion to float. With text size 14 at scale 1 a row is 2 * 14
// + 8 = 36, so three files take 108 and ten take 216, the rest reached by scrolling. A scale under
// 1 counts as 1; no files give 0.
float config_list_height(float text_size, std::uint64_t configurations) {
  const float rows = static_cast<float>(std::min<std::uint64_t>(configurations, 6));
  return std::max(ui_scale(text_size), 1.0f) * (2 * text_size + 8) * rows;
}

// Written to stand between "Looked in: " and a full stop, so neither answer ends in one. The
// folders /a and /b give "/a, /b".
std::string searched_folders(const std::vector<std::filesystem::path>& folders) {
  if (folders.empty())
    return "nowhere \u2014 set a config on the Emulators page so its folder is searched";
  std::string joined;
  for (const std::filesystem::path& folder : folders) {
    if (!joined.empty()) joined += ", ";
    // lossy gives text even for a path that is not valid UTF-8, so the result is for showing and
    // not for opening a folder.
    joined += platform::utf8::lossy(folder.native());
  }
  return joined;
}

// values.choice is the mode here: 0 boots from the disk, 1 attaches it to the configuration, and
// another value lights neither button. As with the floppy, the confirm action can be sent only
// while the selected index lies in the list.
Element hdf_boot_dialog(const app::FileManager& fm, const run::dialog::HdfBoot& boot,
                        const run::RunChoice& values) {
  const ResolvedTheme& th = fm.theme;
  const float t = fm.text_size;
  const float s = ui_scale(fm);
  auto body = toolkit::column<Message>().spacing(8);
  if (!boot.configurations.empty()) {
    auto modes = toolkit::row<Message>()
                     .spacing(8)
                     .push(run_cards::choice_button(
                         "Boot from this disk", values.choice == 0, th, s,
                         run_cards::run_message(run::action::HdfBootSelectMode{0})))
                     .push(run_cards::choice_button(
                         "Attach to the config", values.choice == 1, th, s,
                         run_cards::run_message(run::action::HdfBootSelectMode{1})));
    body = std::move(body)
               .push(label("Config \u2014 its model, Kickstart and memory", t - 1, th.accent))
               .push(run_cards::config_list(
                   fm, boot.configurations, values.selected_config,
                   [](std::uint64_t i) { return run::action::HdfBootSelectConfig{i}; }))
               .push(std::move(modes))
               .push(label("Boot keeps the config's drives mounted but non-bootable. Attach "
                           "leaves its boot disk in charge.",
                           t - 2, th.muted));
  } else {
    const std::string name(
        run::kEmulators.at(run::hdf_boot_emulator(values.emulator)).display_name);
    body = std::move(body).push(
        label("No " + name + " configuration (.uae) was found. Save one in " + name +
                  " first \u2014 it decides the model, Kickstart and memory. Looked in: " +
                  searched_folders(boot.folders_searched) + ".",
              t - 1, th.attention));
  }
  auto run_button = text_button("Run (Return)", th.accent, s);
  if (values.selected_config < boot.configurations.size())
    run_button =
        std::move(run_button).on_press(run_cards::run_message(run::action::HdfBootConfirm{}));
  auto buttons = toolkit::row<Message>().push(std::move(run_button));
  return dialog_card(fm, run_cards::kCardWidth, boot.title, std::move(body),
                     run_cards::closing_row(std::move(buttons), "Cancel (Esc)", th, s));
}

// Both mount dialogs reach the shared card as a MountChoice, so it cannot tell them apart: the two
// action types named here decide which answer its buttons send.
Element xemu_mount_dialog(const app::FileManager& fm, const run::dialog::XemuMount& mount) {
  return run_cards::mount_dialog<run::action::XemuMountSelectMode, run::action::XemuMountConfirm>(
      fm, mount,
      {"Mount disk", "Mount and run first program", "External disk \u2014 device 8",
       "Mount leaves native disk autoboot behavior alone. Mount and run asks Xemu to load and "
       "run the first program with RUN \"*\"; it does not execute AUTOBOOT.C65. Xemu uses your "
       "existing ROM and SD setup."});
}

Element ultimate_mount_dialog(const app::FileManager& fm, const run::dialog::UltimateMount& mount) {
  return run_cards::mount_dialog<run::action::UltimateMountSelectMode,
                                 run::action::UltimateMountConfirm>(
      fm, mount,
      {"Mount", "Mount and run", "Disk \u2014 drive A, device 8",
       "Mount only leaves the C64 running. Mount and run resets it, loads the first program "
       "from drive 8 and asks BASIC to RUN. Loading can take a while; disks needing SYS are not "
       "supported by this loader."});
}

}  // namespace view

namespace run {

view::Element run_dialog_view(const app::FileManager& fm) {
  // With overlay 5 open but no choice set, the zero-sized element still fills dialog_layer's
  // result, so root treats a dialog as open and keeps the context menu away.
  if (!fm.run.run_choice) return toolkit::space(toolkit::px(0), toolkit::px(0));
  const RunChoice& open = *fm.run.run_choice;
  // decay_t strips the const reference from d's type; without it no comparison would match. The
  // last branch takes whatever is not named above it, so a new dialog needs its own branch before
  // it.
  return std::visit(
      [&](const auto& d) -> view::Element {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, dialog::WhichMachine>) {
          return view::run_cards::which_machine(fm, d);
        } else if constexpr (std::is_same_v<D, dialog::EmulatorNotSetUp>) {
          return view::run_cards::emulator_not_set_up(fm, d);
        } else if constexpr (std::is_same_v<D, dialog::MachineNotSetUp>) {
          return view::run_cards::machine_not_set_up(fm, d);
        } else if constexpr (std::is_same_v<D, dialog::FloppyBoot>) {
          return view::run_cards::floppy_boot(fm, d, open);
        } else if constexpr (std::is_same_v<D, dialog::HdfBoot>) {
          return view::hdf_boot_dialog(fm, d, open);
        } else if constexpr (std::is_same_v<D, dialog::XemuMount>) {
          return view::xemu_mount_dialog(fm, d);
        } else {
          return view::ultimate_mount_dialog(fm, d);
        }
      },
      open.dialog);
}

}  // namespace run
