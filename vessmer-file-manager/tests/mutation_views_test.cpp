// The file-operation dialogs drawn offscreen over two panes: each variant's title, question,
// extra lines and buttons, and the messages its buttons and inputs send. A picture of every
// variant is saved beside the test's log for people to look at.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/stack.hpp"
#include "vessmer-file-manager/src/app/state.hpp"
#include "vessmer-file-manager/src/pane/pane.hpp"
#include "vessmer-file-manager/src/views/root.hpp"
#include "vessmer-file-manager/tests/root_view.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace mutation_views_test {

using app::FileManager;
using app::FileManagerMessage;
using app::Side;
using provider::EntryKind;
using provider::LocationKind;
using Screen = toolkit::testing::Screen<FileManagerMessage>;
namespace m = app::message;
namespace mutation = app::mutation;

// Like the entry helper below, it fills just what the dialogs need. The display text takes the
// path last, after the id and the name have been read from it. Capabilities stay at their default.
provider::ProviderLocation place(std::string provider, std::string path, LocationKind kind) {
  provider::ProviderLocation l;
  l.id = {{std::move(provider)}, path};
  l.name = path.substr(path.rfind('/') + 1);
  l.display = std::move(path);
  l.kind = kind;
  return l;
}

provider::ProviderEntry entry(const provider::ProviderLocation& in, std::string name,
                              EntryKind kind = EntryKind::File) {
  provider::ProviderEntry e;
  e.id = {in.id, in.display + "/" + name};
  e.display_name = name;
  e.name = std::move(name);
  e.kind = kind;
  return e;
}

const auto kHome = place("local", "/home/ada/projects", LocationKind::Local);
const auto kDisk = place("cbm-image", "/home/ada/disks/game.d64", LocationKind::Image);
const auto kUltimate = place("ultimate:192.168.1.64", "/Usb0/games", LocationKind::Retro);

// Draws every dialog over the same two panes, a local folder on the left and an empty disk image
// on the right, so that pictures differ only by the dialog. The theme is set explicitly to keep
// the look the same.
FileManager over_panes(app::MutationDialog dialog) {
  FileManager fm;
  fm.theme = theme::neon_retro();
  fm.left = pane::make(kHome);
  pane::apply_listing(fm.left, {entry(kHome, "src", EntryKind::Directory), entry(kHome, "game.prg"),
                                entry(kHome, "a.txt")});
  fm.right = pane::make(kDisk);
  pane::apply_listing(fm.right, {});
  fm.mutation_dialog = std::move(dialog);
  return fm;
}

using root_view::drawn;

// Kind is 0 for a file, 1 for a folder and 2 for a disk image; format is 0 for D64, 1 for D81 and
// 2 for ADF; filesystem is 0 for OFS and 1 for FFS. The struct takes filesystem first, then kind
// and format, which is not the order of these parameters, and since all three have the same type a
// mix-up would compile.
mutation::New new_of(std::uint8_t kind, std::uint8_t format = 0, std::uint8_t filesystem = 0) {
  return mutation::New{
      kHome.id, kind == 2 ? "work.d64" : "", "", "ZQ", Side::Left, filesystem, kind, format};
}

// Operation 0 copies and 1 moves. The import type is given when some file names leave the CBM type
// open; without it the dialog is not expected to ask.
mutation::Transfer transfer_of(std::vector<provider::ProviderEntry> targets,
                               provider::ProviderLocation to, std::uint8_t operation,
                               std::optional<std::uint8_t> import_type = std::nullopt) {
  return mutation::Transfer{std::move(targets), std::move(to), Side::Left, operation, import_type};
}

// Expected for any transfer to the retro target, copy or move. The text is compared as it stands,
// and the same constant serves the lists of present and absent texts, so a change of wording has
// to be made here too.
constexpr const char* kRetroLine =
    "Retro target: nothing is overwritten. A name that already exists offers Skip, Rename "
    "incoming or Cancel.";
// Expected only when a move goes to a different provider. A move between two local folders and a
// copy to the retro target both list it as absent.
constexpr const char* kAcrossLine =
    "Across machines a move copies first and removes the original only after everything "
    "landed; a move that fails keeps its source.";
// Shown for D64 and D81, and absent for ADF, where the Latin-1 rule below takes its place.
constexpr const char* kPetsciiRule =
    "Disk name: 1–16 PETSCII characters. The filename extension must match the format.";
constexpr const char* kLatinRule =
    "1–30 Latin-1 characters; no /, : or control characters. Data disk, not bootable.";

// In the copy_into_image case four entries are copied but only two are asked about: "notes" and
// "readme.txt" name no CBM type, "game,p" does so itself, and "src" is a folder. The single-file
// case uses a name with the byte 0xE9, which is not valid UTF-8 on its own, to check that such a
// name is counted as well.
TEST(MutationDialogs, EachVariantSaysWhatWillHappen) {
  const struct {
    const char* picture;
    app::MutationDialog dialog;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
    std::string confirm;
  } cases[] = {
      {"new_file", new_of(0), {"Create file", "Name"}, {"Create folder"}, "Create"},
      {"new_folder", new_of(1), {"Create folder", "Name"}, {"Create file"}, "Create"},
      {"new_image_d64",
       new_of(2, 0),
       {"New disk image", "Filename", "Format", "D64", "D81", "ADF · 880 KiB", "Disk name",
        "Disk ID", kPetsciiRule},
       {"Filesystem", kLatinRule},
       "Create"},
      {"new_image_d81", new_of(2, 1), {"Disk ID", kPetsciiRule}, {"Filesystem"}, "Create"},
      {"new_image_adf",
       new_of(2, 2, 1),
       {"Filesystem", "OFS", "FFS", kLatinRule},
       {"Disk ID", kPetsciiRule},
       "Create"},
      {"rename",
       mutation::Rename{entry(kHome, "a.txt").id, "a.txt", Side::Left},
       {"Rename"},
       {},
       "Rename"},
      {"delete_trash_one",
       mutation::Delete{{entry(kHome, "a.txt")}, Side::Left, mutation::DeleteMode::RecycleBin},
       {"Trash", "Move 'a.txt' to the Trash?"},
       {},
       "Move to Trash"},
      {"delete_trash_many",
       mutation::Delete{{entry(kHome, "a.txt"), entry(kHome, "game.prg")},
                        Side::Left,
                        mutation::DeleteMode::RecycleBin},
       {"Move 2 items to the Trash?"},
       {},
       "Move to Trash"},
      {"delete_permanent_one",
       mutation::Delete{{entry(kHome, "a.txt")}, Side::Left, mutation::DeleteMode::Permanent},
       {"Delete", "Permanently delete 'a.txt'? This cannot be undone."},
       {},
       "Delete permanently"},
      {"delete_permanent_many",
       mutation::Delete{{entry(kHome, "a.txt"), entry(kHome, "game.prg"), entry(kHome, "src")},
                        Side::Left,
                        mutation::DeleteMode::Permanent},
       {"Permanently delete 3 items? This cannot be undone."},
       {},
       "Delete permanently"},
      {"copy_to_folder",
       transfer_of({entry(kHome, "game.prg")}, place("local", "/srv/games", LocationKind::Local),
                   0),
       {"Copy 'game.prg' to '/srv/games'?"},
       {kRetroLine, kAcrossLine},
       "Copy"},
      {"copy_to_retro",
       transfer_of({entry(kHome, "game.prg")}, kUltimate, 0),
       {"Copy 'game.prg' to '/Usb0/games'?", kRetroLine},
       {kAcrossLine},  // a copy never names the move's order
       "Copy"},
      {"move_same_provider",
       transfer_of({entry(kHome, "game.prg"), entry(kHome, "a.txt")},
                   place("local", "/srv/games", LocationKind::Local), 1),
       {"Move 2 items to '/srv/games'?"},
       {kAcrossLine, kRetroLine},
       "Move"},
      {"move_to_retro",
       transfer_of({entry(kHome, "game.prg"), entry(kHome, "a.txt")}, kUltimate, 1),
       {"Move 2 items to '/Usb0/games'?", kRetroLine, kAcrossLine},
       {},
       "Move"},
      {"copy_into_image",
       transfer_of({entry(kHome, "notes"), entry(kHome, "readme.txt"),
                    entry(kHome, "src", EntryKind::Directory), entry(kHome, "game,p")},
                   kDisk, 0, 0),
       {"Copy 4 items to '/home/ada/disks/game.d64'?",
        "2 files' names do not name a CBM type. Import them as:", "PRG", "SEQ", "USR"},
       {},
       "Copy"},
      {"copy_into_image_one",
       transfer_of({entry(kHome, std::string("caf\xe9", 4))}, kDisk, 0, 1),
       {"One file's name does not name a CBM type. Import it as:"},
       {},
       "Copy"},
  };
  for (const auto& c : cases) {
    // The dialog is copied into a new state for each case, so the table is left unchanged.
    FileManager fm = over_panes(c.dialog);
    Screen screen(drawn(fm), {1000, 640});
    for (const auto& text : c.shown)
      EXPECT_TRUE(screen.find_text(text)) << c.picture << ": " << text;
    // The search covers the whole screen, panes included, so a text listed as absent must not
    // occur in the entry names either.
    for (const auto& text : c.absent)
      EXPECT_FALSE(screen.find_text(text)) << c.picture << ": " << text;
    ASSERT_TRUE(
        zqm_ui::testing::save_shot(screen.image(), "fm_dialog_" + std::string(c.picture) + ".png"));
    // The confirm button, just before "Cancel (Esc)" in the bottom row, is never disabled;
    // Cancel always cancels. (The title may read like the button.)
    auto cancel = screen.find_text("Cancel (Esc)");
    ASSERT_TRUE(cancel) << c.picture;
    auto confirm = screen.find_text(c.confirm);
    ASSERT_TRUE(confirm) << c.picture;
    // Clicks 20 pixels left of Cancel, at half its height, because searching for the label could
    // hit the title instead: in the rename case both read "Rename".
    screen.click({cancel->x - 20, cancel->y + cancel->height / 2});
    ASSERT_TRUE(screen.click_text("Cancel (Esc)")) << c.picture;
    auto sent = screen.messages();
    // The screen records messages without applying them to the state, so the dialog is still there
    // for the second click, and exactly two messages must arrive in the order of the clicks.
    ASSERT_EQ(sent.size(), 2u) << c.picture;
    EXPECT_TRUE(std::holds_alternative<m::ConfirmMutation>(sent[0])) << c.picture;
    EXPECT_TRUE(std::holds_alternative<m::CancelMutation>(sent[1])) << c.picture;
  }
}

TEST(MutationDialogs, ChoicesAndInputsSendTheirMessages) {
  const struct {
    const char* what;
    app::MutationDialog dialog;
    // A failed ASSERT inside this function leaves only the function and not the test, so the loop
    // still goes on to look at the messages.
    std::function<void(Screen&)> act;
    std::function<bool(const FileManagerMessage&)> sent;
  } cases[] = {
      {"format", new_of(2), [](Screen& s) { ASSERT_TRUE(s.click_text("ADF · 880 KiB")); },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::DiskFormatChosen>(&msg);
         return f != nullptr && f->format == 2;
       }},
      {"filesystem", new_of(2, 2), [](Screen& s) { ASSERT_TRUE(s.click_text("FFS")); },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::AmigaFilesystemChosen>(&msg);
         return f != nullptr && f->filesystem == 1;
       }},
      {"import type", transfer_of({entry(kHome, "notes")}, kDisk, 0, 0),
       [](Screen& s) { ASSERT_TRUE(s.click_text("SEQ")); },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::ImportTypeChosen>(&msg);
         return f != nullptr && f->type == 1;
       }},
      {"name typed", new_of(0),
       [](Screen& s) {
         // The click gives the field the focus; without it the typed text would have nowhere to
         // go.
         ASSERT_TRUE(s.click_id("fm-mutation-name"));
         s.type("x");
       },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::MutationNameChanged>(&msg);
         return f != nullptr && f->text == "x";
       }},
      {"disk name typed", new_of(2),
       [](Screen& s) {
         ASSERT_TRUE(s.click_id("fm-disk-name"));
         s.type("Q");
       },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::DiskNameChanged>(&msg);
         return f != nullptr && f->text == "Q";
       }},
      {"disk id typed", new_of(2),
       [](Screen& s) {
         ASSERT_TRUE(s.click_id("fm-disk-id"));
         s.type("7");
       },
       [](const FileManagerMessage& msg) {
         auto* f = std::get_if<m::DiskIdChanged>(&msg);
         // The message carries the whole text of the field and not just the key. The dialog starts
         // with the disk id "ZQ", so typing 7 gives "ZQ7".
         return f != nullptr && f->text == "ZQ7";
       }},
      {"Return in the disk id", new_of(2),
       [](Screen& s) {
         ASSERT_TRUE(s.click_id("fm-disk-id"));
         s.key(toolkit::NamedKey::Enter);
       },
       [](const FileManagerMessage& msg) {
         return std::holds_alternative<m::ConfirmMutation>(msg);
       }},
  };
  for (const auto& c : cases) {
    FileManager fm = over_panes(c.dialog);
    Screen screen(drawn(fm), {1000, 640});
    c.act(screen);
    auto sent = screen.messages();
    // Has to be fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(sent.empty()) << c.what;
    // Only the last message is judged, so others sent earlier by the same action do no harm.
    EXPECT_TRUE(c.sent(sent.back())) << c.what << " sent tag " << int(app::tag(sent.back()));
  }
}

}  // namespace mutation_views_test
