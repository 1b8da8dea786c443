// The Settings dialog's Target page as the window draws it: its fields for C64, MEGA65, Amiga
// and unknown-toolchain targets, the rename field and the command line's reset, the row lists
// and their ordering buttons, cancelled pickers, and the build and deploy previews, which
// never start a tool however often the page is drawn. Pictures of each page land in the
// shots folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tollix/src/app/settings/settings_pages.hpp"
#include "tollix/src/app/settings/target_page_previews.hpp"
#include "tollix/src/app/update.hpp"
#include "tollix/src/app/view.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/build/tool_fields.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/tests/app/acme_source.hpp"
#include "tollix/tests/app/drawn_text.hpp"
#include "tollix/tests/app/support.hpp"
#include "toolkit/qt/testing/screen.hpp"
#include "toolkit/src/recording_painter.hpp"
#include "zqm-core/src/theme/resolved.hpp"
#include "zqm-core/src/ui/style.hpp"
#include "zqm-core/tests/ui/shots.hpp"

namespace target_page_view_test {

namespace fs = std::filesystem;
namespace message = tollix_app::message;
using tollix_app::WorkbenchMessage;
using Screen = toolkit::testing::Screen<WorkbenchMessage>;
using tollix_test::drawn_text;
using tollix_test::has;
using tollix_test::sent;

// Tall enough that the whole page shows without scrolling.
constexpr toolkit::Size kTall{1024, 2400};

// The `nth` run drawn with exactly this text, top to bottom.
std::optional<toolkit::RecordingPainter::TextRun> run_of(Screen& screen, std::string_view text,
                                                         std::size_t nth = 0) {
  toolkit::RecordingPainter recorder;
  screen.ui().draw(recorder, screen.cursor());
  // Counts matches, not runs: the text is compared first, so `seen` moves on for equal text alone.
  // With `nth` 1 the first "Up" is passed over at 0 and the second is returned. The run is
  // returned as a copy and outlives the recorder.
  std::size_t seen = 0;
  for (const auto& run : recorder.texts)
    if (run.text == text && seen++ == nth) return run;
  return std::nullopt;
}

// Still an ACME target; just the machine and the emulator differ, which is enough for the page to
// offer D81 where the C64 offers D64.
project::Target mega65_target(std::string name) {
  project::Target target = tollix_test::acme_target(std::move(name));
  target.machine = "mega65";
  target.run_target = "xemu-xmega65";
  return target;
}

class TargetPage : public tollix_test::WorkbenchTest {
 public:
  using WorkbenchTest::wb;
  void SetUp() override {
    toolkit::testing::ensure_gui();
    // `wb()` refers to nothing until the base set-up has built the workbench, so the window size
    // can be set only afterwards.
    WorkbenchTest::SetUp();
    wb().window_width = kTall.width;
    wb().window_height = kTall.height;
  }
  void run(WorkbenchMessage m) {
    // Depth first: whatever a message's task yields is applied, with its own follow-ups, before
    // the next one. Unlike `feed`, this hands messages of every kind to the update.
    for (auto& next : runner_.run(tollix_app::update(wb(), std::move(m)))) run(std::move(next));
  }
  fs::path game() const { return home_ / "game"; }
  // Opens a project of the target and the dialog on its Target page.
  void open(project::Target target) {
    // The manifest's active target, the workbench's active target and the target itself must carry
    // the same name for the page to find its form.
    const std::string name = target.name;
    wb().project =
        project::OpenProject{game(), project::ProjectManifest{1, "Game", name, {target}, {}}};
    wb().active_target = name;
    // Several tests open one target after another; dropping the old dialog keeps edits of an
    // earlier form out of the next case.
    wb().settings.reset();
    settings::open_with_setup(wb(), 4, {});
    ASSERT_TRUE(wb().settings && wb().settings->target_form);
  }
  // Refers into the current dialog, so a reference must not be kept across `open`, which discards
  // it.
  target_page::TargetForm& form() { return *wb().settings->target_form; }
  // The page alone: the dialog shows it in a scrolling frame of a fixed height.
  Screen dialog() { return Screen(settings::target_page_view(wb()), kTall); }
  std::string drawn() {
    // A screen holds the view built at that moment. Building a new one for each call makes changes
    // written straight into the form visible.
    Screen screen = dialog();
    return drawn_text(screen);
  }
  // What one press of the `nth` run of this text sends.
  std::vector<WorkbenchMessage> press(std::string_view text, std::size_t nth = 0) {
    Screen screen = dialog();
    const auto at = run_of(screen, text, nth);
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value. An
    // empty result without this failure means that the text is drawn but pressing it sends
    // nothing, as with a disabled button.
    EXPECT_TRUE(at) << text << " not drawn:\n" << drawn_text(screen);
    if (!at) return {};
    // The baseline runs along the foot of the text, so the point moves a little right and up to
    // land inside the run.
    screen.click({at->baseline.x + 2, at->baseline.y - 4});
    return sent(screen);
  }
  // A shared setup whose ACME and vasm are the programs at these paths.
  void set_programs(const fs::path& acme, const fs::path& vasm) {
    wb().shared_setup_path = home_ / "shared-setup.json";
    // The paths go into the JSON as they are, so they must hold no quote or backslash.
    std::ofstream(wb().shared_setup_path)
        << R"({"machines": [], "defaults": {}, "tools": {"acme": {"program": ")" << acme.string()
        << R"("}, "vasm": {"program": ")" << vasm.string() << R"("}}})";
  }
};

// The `absent` texts matter as much as the `shown` ones: they catch a section of one kind of
// target turning up on another, such as disk fields on an Amiga page. The last target is an ACME
// one whose toolchain id has no adapter; its page must still be drawn, with the id in the notes.
TEST_F(TargetPage, EachKindOfTargetDrawsItsOwnSections) {
  project::Target unknown = tollix_test::acme_target("hand-edited");
  unknown.toolchain = "cc65";
  const struct Case {
    const char* shot;
    project::Target target;
    std::vector<std::string> shown;
    std::vector<std::string> absent;
  } cases[] = {
      {"settings-target-c64.png",
       tollix_test::acme_target("c64"),
       {"Name",
        "Entry",
        "Browse\u2026",
        "Disk image",
        "D64",
        "Disk name",
        "Disk ID",
        "Distribution contents",
        "Program",
        "Fresh build",
        "Add Files\u2026",
        "Add Folder Contents\u2026",
        "Include search paths",
        "Add path",
        "Toolchain",
        "acme",
        "Run",
        "vice-x64sc",
        "Command line",
        "Reset to default",
        "Runs: acme -f cbm -o "},
       {"required", "Amiga targets can't build a disk image yet.",
        "This toolchain doesn't use include paths.", "Run arguments", "no toolchain adapter"}},
      {"settings-target-mega65.png",
       mega65_target("mega65"),
       {"D81", "Distribution contents", "xemu-xmega65"},
       {"Run arguments", "Amiga targets can't build a disk image yet."}},
      {"settings-target-amiga.png",
       tollix_test::amiga_target("amiga"),
       {"Amiga targets can't build a disk image yet.", "Include search paths", "vasm", "fs-uae",
        "Run arguments", "Runs on Amiga: main  \u00B7  4 / 118 bytes"},
       {"Disk image", "Distribution contents", "Disk name"}},
      {"settings-target-unknown-toolchain.png",
       unknown,
       {"cc65", "This toolchain doesn't use include paths.",
        "no toolchain adapter registered for cc65",
        "Cannot run: no toolchain adapter registered for cc65"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    open(c.target);
    // Two pictures per case: the dialog in a window of ordinary size, then the page at full height
    // under a "whole-" name so that neither overwrites the other.
    Screen window(tollix_app::view(wb()), {1024, 768});
    zqm_ui::testing::save_shot(window.image(), c.shot);
    Screen page = dialog();
    zqm_ui::testing::save_shot(page.image(), std::string("whole-") + c.shot);
    // Texts are looked up on the full-height page, since the window shows the page in a scrolling
    // frame and lower sections may lie outside it.
    const std::string all = drawn();
    for (const auto& text : c.shown) EXPECT_TRUE(has(all, text)) << text << "\n" << all;
    for (const auto& text : c.absent) EXPECT_FALSE(has(all, text)) << text << "\n" << all;
  }
}

TEST_F(TargetPage, WithoutAFormOnlyTheNoticeIsShown) {
  open(tollix_test::acme_target("c64"));
  wb().settings->target_form.reset();
  // Compares the whole drawn text, so a single field left on the page would fail the test.
  EXPECT_EQ(drawn(), "No target is selected.\nPick one on the Project page.\n");
}

TEST_F(TargetPage, ABlankEntryIsMarkedUntilItHoldsText) {
  open(tollix_test::acme_target("c64"));
  const theme::ResolvedTheme& th = wb().theme;
  // Spaces alone count as blank, while " x " holds text despite the spaces around it. Ending on an
  // empty entry shows that the mark comes back after it was gone.
  for (const auto& [entry, marked] : {std::pair{"   ", true}, {" x ", false}, {"", true}}) {
    SCOPED_TRACE(entry);
    form().entry = entry;
    Screen screen = dialog();
    const auto label = run_of(screen, "Entry");
    ASSERT_TRUE(label);
    // The mark has two parts that must agree: the label's colour and the word "required".
    EXPECT_EQ(label->color, theme::to_toolkit(marked ? th.attention : th.fg));
    EXPECT_EQ(run_of(screen, "required").has_value(), marked);
  }
}

TEST_F(TargetPage, TheNameFieldShowsTheTypedTextAndSendsTheSavedName) {
  open(tollix_test::acme_target("c64"));
  // A pending rename pairs the saved target name with the typed text. It lives beside the form, so
  // the field can show "c64-ntsc" while the form is still named "c64".
  wb().settings->rename = project::PendingRename{"c64", "c64-ntsc"};
  std::string all = drawn();
  EXPECT_TRUE(has(all, "c64-ntsc")) << all;
  EXPECT_EQ(form().name, "c64");
  // A draft of another target leaves the form's name in the field.
  wb().settings->rename = project::PendingRename{"other", "typed"};
  all = drawn();
  EXPECT_FALSE(has(all, "typed")) << all;

  wb().settings->rename.reset();
  Screen screen = dialog();
  const auto field = run_of(screen, "c64");
  ASSERT_TRUE(field);
  screen.click({field->baseline.x + 2, field->baseline.y - 4});
  // The click leaves the caret near the start of the text; End moves it behind the last letter, so
  // that typing "a" gives "c64a".
  screen.key(toolkit::NamedKey::End);
  // Each keystroke goes through the update and the page is drawn again, as in the window.
  std::vector<std::string> texts;
  for (const char* key : {"a", "b"}) {
    screen.type(key);
    for (auto& m : sent(screen)) {
      // `input` points into the message, so its fields are read before the message is moved into
      // `run`.
      const auto* input = std::get_if<message::RenameTargetInput>(&m);
      ASSERT_TRUE(input);
      EXPECT_EQ(input->target, "c64") << "each keystroke names the saved target";
      texts.push_back(input->text);
      run(std::move(m));
    }
    // The same screen is kept and the field is not clicked again, so the second letter arrives
    // only if the focus survives the rebuild. It also needs the draft stored by `run`: "c64a" plus
    // "b" gives "c64ab".
    screen.rebuild(settings::target_page_view(wb()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"c64a", "c64ab"}));
  EXPECT_EQ(form().name, "c64") << "the form keeps its name until the rename applies";
  EXPECT_TRUE(has(drawn(), "c64ab"));
}

TEST_F(TargetPage, EachInputSendsItsOwnEdit) {
  open(tollix_test::acme_target("c64"));
  // Turns each edit message into a field number and its text, so that a field wired to another
  // field's message fails even when the text is right. Any other message gives no value.
  const auto text_of = [](const WorkbenchMessage& m) -> std::optional<std::pair<int, std::string>> {
    if (const auto* e = std::get_if<message::TargetEntryEdited>(&m)) return std::pair{0, e->text};
    if (const auto* e = std::get_if<message::DiskNameEdited>(&m)) return std::pair{1, e->text};
    if (const auto* e = std::get_if<message::DiskIdEdited>(&m)) return std::pair{2, e->text};
    if (const auto* e = std::get_if<message::ProgramNameEdited>(&m)) return std::pair{3, e->text};
    return std::nullopt;
  };
  const struct {
    const char* value;
    int kind;
  } inputs[] = {{"main.asm", 0}, {"C64", 1}, {"ZQ", 2}, {"MAIN", 3}};
  // Each field is found by its present value, which must therefore be unique on the page; the
  // match is exact, so the disk name "C64" is not confused with the target name "c64". The edits
  // are not applied, and every round starts from the same form.
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.value);
    Screen screen = dialog();
    const auto at = run_of(screen, input.value);
    ASSERT_TRUE(at) << drawn_text(screen);
    screen.click({at->baseline.x + 2, at->baseline.y - 4});
    screen.key(toolkit::NamedKey::End);
    screen.type("X");
    const auto out = sent(screen);
    // One key must give one message; a second would mean that the edit was also reported
    // elsewhere.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(text_of(out[0]), (std::pair{input.kind, std::string(input.value) + "X"}));
  }
}

TEST_F(TargetPage, ResetIsOfferedOnlyWhileTheCommandDiffersFromTheDefault) {
  open(tollix_test::acme_target("c64"));
  // Taken from the settings code, not spelled out, so the cases stay right when the default line
  // changes.
  const std::string standard = settings::default_command_line("acme");
  const struct {
    std::string command;
    bool offered;
  } cases[] = {
      {standard, false},
      {"  " + standard + "\t ", false},
      {standard + " -v", true},
      {"", true},
  };
  // White space around the default does not count as a difference, but an empty command does. The
  // button is drawn in every case, and whether it is offered shows in the press sending one
  // message or none.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    form().command = c.command;
    const auto pressed = press("Reset to default");
    EXPECT_EQ(pressed.size(), c.offered ? 1u : 0u);
    if (!pressed.empty()) {
      EXPECT_TRUE(std::holds_alternative<message::ResetCommandLine>(pressed[0]));
    }
  }
  // With no adapter the reset is offered, and the note names the id.
  form().toolchain = "cc65";
  form().command = "make";
  EXPECT_EQ(press("Reset to default").size(), 1u);
}

// The command has two states. While it equals the toolchain's default, a switch replaces it with
// the new default; after an edit, a switch changes the toolchain and leaves the text alone. The
// include path notice follows the toolchain in both.
TEST_F(TargetPage, AToolchainSwitchKeepsAnEditedCommand) {
  open(tollix_test::acme_target("c64"));
  run(message::ToolchainSelected{"kickassembler"});
  EXPECT_EQ(form().command, settings::default_command_line("kickassembler"))
      << "the default follows the toolchain";
  EXPECT_TRUE(has(drawn(), "This toolchain doesn't use include paths."));
  run(message::CommandLineEdited{"my-build {entry}"});
  run(message::ToolchainSelected{"acme"});
  EXPECT_EQ(form().command, "my-build {entry}");
  EXPECT_EQ(form().toolchain, "acme");
  EXPECT_FALSE(has(drawn(), "This toolchain doesn't use include paths."));
}

// Which row ids the Up and Down presses of each row send; none where the button is disabled.
template <class Move, class Wrapped>
std::optional<std::pair<std::uint64_t, bool>> moved(const std::vector<WorkbenchMessage>& sent) {
  // `Wrapped` is the page's message and `Move` the list's own message inside it. No message, more
  // than one, or one of another type all give no value, so a wrong message fails wherever a move
  // is expected.
  if (sent.size() != 1) return std::nullopt;
  const auto* wrapped = std::get_if<Wrapped>(&sent[0]);
  if (wrapped == nullptr) return std::nullopt;
  const auto* move = std::get_if<Move>(&wrapped->message);
  if (move == nullptr) return std::nullopt;
  return std::pair{move->id, move->up};
}

TEST_F(TargetPage, UpAndDownAreDisabledAtTheEndsOfEitherList) {
  using Moved = std::optional<std::pair<std::uint64_t, bool>>;
  // Describes both lists by the same three steps: add rows, read their ids, decode a press. The
  // loop below then holds for either list without knowing its row type.
  const struct {
    const char* list;
    std::function<void(TargetPage&, std::size_t)> fill;
    std::function<std::vector<std::uint64_t>(TargetPage&)> ids;
    std::function<Moved(const std::vector<WorkbenchMessage>&)> decode;
  } lists[] = {
      {"distribution contents",
       [](TargetPage& t, std::size_t rows) {
         for (std::size_t i = 0; i < rows; ++i) {
           t.form().assets.push_back({"gfx/" + std::to_string(i) + ".bin", "F" + std::to_string(i),
                                      target_page::next_asset_row_id(),
                                      project::DistributionInputKind::File});
         }
       },
       [](TargetPage& t) {
         std::vector<std::uint64_t> ids;
         for (const auto& row : t.form().assets) ids.push_back(row.id);
         return ids;
       },
       moved<distribution_inputs::MoveAssetRow, message::DistributionInputs>},
      {"include search paths",
       [](TargetPage& t, std::size_t rows) {
         for (std::size_t i = 0; i < rows; ++i) {
           t.form().include_paths.push_back(
               {"../libs" + std::to_string(i), target_page::next_include_row_id()});
         }
       },
       [](TargetPage& t) {
         std::vector<std::uint64_t> ids;
         for (const auto& row : t.form().include_paths) ids.push_back(row.id);
         return ids;
       },
       moved<include_paths::MoveIncludeRow, message::IncludePaths>},
  };
  for (const auto& list : lists) {
    // A single row is first and last at once, so both its buttons are disabled. Of three rows, the
    // first can only go down, the middle one both ways and the last only up.
    for (const std::size_t rows : {std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(list.list) + ", rows: " + std::to_string(rows));
      // Opened anew for each count, so rows of the round before are gone. The buttons are counted
      // over the whole page, hence `at` names the right row only while the other list is empty.
      open(tollix_test::acme_target("c64"));
      list.fill(*this, rows);
      const std::vector<std::uint64_t> ids = list.ids(*this);
      for (std::size_t at = 0; at < rows; ++at) {
        // The presses are decoded but not applied, so the order of the rows stays as filled and
        // `ids` remains valid for the whole loop.
        const Moved up = list.decode(press("Up", at));
        const Moved down = list.decode(press("Down", at));
        const Moved want_up = at == 0 ? Moved{} : Moved{std::pair{ids[at], true}};
        const Moved want_down = at + 1 == rows ? Moved{} : Moved{std::pair{ids[at], false}};
        EXPECT_EQ(up, want_up) << "row " << at;
        EXPECT_EQ(down, want_down) << "row " << at;
        // Remove has no end of the list to respect and must work on every row, including a lone
        // one.
        EXPECT_EQ(press("Remove", at).size(), 1u) << "row " << at;
      }
    }
  }
}

TEST_F(TargetPage, TheSecondRowMovedUpBecomesTheFirst) {
  open(tollix_test::acme_target("c64"));
  for (const char* text : {"../a", "../b"})
    form().include_paths.push_back({text, target_page::next_include_row_id()});
  // Index 1 is the second row's button. Here the message is applied, and the page drawn afterwards
  // must have the buttons follow the new order: "../b", now first, can no longer go up but can go
  // down.
  auto pressed = press("Up", 1);
  ASSERT_EQ(pressed.size(), 1u);
  run(std::move(pressed[0]));
  ASSERT_EQ(form().include_paths.size(), 2u);
  EXPECT_EQ(form().include_paths[0].text, "../b");
  EXPECT_TRUE(press("Up", 0).empty());
  EXPECT_EQ(press("Down", 0).size(), 1u);
}

TEST_F(TargetPage, AFolderContentsRowHasNoOnDiskName) {
  open(tollix_test::acme_target("c64"));
  // The row is given an on-disk name on purpose. Its kind alone must keep that name off the page.
  form().assets.push_back({"levels", "ignored", target_page::next_asset_row_id(),
                           project::DistributionInputKind::FolderContents});
  const std::string all = drawn();
  // Each drawn run ends in a line break here, so the match also requires the path to come directly
  // after the label.
  EXPECT_TRUE(has(all, "Folder contents\nlevels\n")) << all;
  EXPECT_FALSE(has(all, "ignored")) << all;
}

TEST_F(TargetPage, ACancelledPickerChangesNothing) {
  open(tollix_test::acme_target("c64"));
  form().include_paths.push_back({"../libs", target_page::next_include_row_id()});
  // A notice is set beforehand so that an answer which clears it, though it adds nothing, still
  // shows up as a change.
  form().notice = "kept";
  const target_page::TargetForm before = form();
  // The include answer names a row that exists, so the form stays unchanged because nothing was
  // picked and not because the row was not found.
  const std::uint64_t id = before.include_paths[0].id;
  const WorkbenchMessage answers[] = {
      message::TargetEntryPicked{std::nullopt},
      message::DistributionInputs{distribution_inputs::DistributionFilesPicked{std::nullopt}},
      message::DistributionInputs{distribution_inputs::DistributionFolderPicked{std::nullopt}},
      message::IncludePaths{include_paths::IncludeFolderPicked{std::nullopt, id}},
  };
  for (const WorkbenchMessage& answer : answers) {
    // The answer is copied, as the table is constant. Comparing with `before` after each one tells
    // which answer made a change.
    run(answer);
    EXPECT_EQ(form(), before);
  }
}

TEST(TargetPreviews, AnEmptyPieceOrOneWithWhiteSpaceIsQuoted) {
  // The empty argument must appear as a pair of quotes or it would vanish from the line. U+00A0,
  // the no-break space, counts as white space, so that piece is quoted too, while "-o" and "x.asm"
  // stay bare.
  EXPECT_EQ(target_previews::shown_command("/opt/my tools/acme", {"-o", "", "a\u00A0b", "x.asm"}),
            "\"/opt/my tools/acme\" -o \"\" \"a\u00A0b\" x.asm");
  EXPECT_EQ(target_previews::shown_command("acme", {}), "acme");
}

// An adapter that lists only the placeholders program and output.
class TwoPlaceholders final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const toolchains::BuildContext&) const override {
    // The help text is made without an invocation.
    return std::unexpected("not used");
  }
  std::vector<build::Diagnostic> parse_diagnostics(std::string_view) const override { return {}; }
  std::vector<build::Artifact> artifacts(const toolchains::BuildContext&) const override {
    return {};
  }
  std::string_view default_command() const override { return "{program} {output}"; }
  std::span<const toolchains::Placeholder> placeholders() const override { return kListed; }
  toolchains::Resolved resolve(const toolchains::BuildContext&, std::string_view) const override {
    return std::nullopt;
  }
  std::span<const toolchains::SettingField> settings_fields() const override { return {}; }

 private:
  // Static storage, because `placeholders` hands out a span and the test passes a temporary
  // adapter.
  static constexpr toolchains::Placeholder kListed[] = {{"program", "the assembler"},
                                                        {"output", "the program file"}};
};

TEST(TargetPreviews, ThePlaceholderHelpListsTheAdaptersThenTheBuiltIns) {
  // The adapter lists just the first two names, so the other three must be added by the help
  // itself, after the adapter's own and in this order.
  EXPECT_EQ(target_previews::placeholder_help(TwoPlaceholders{}),
            "**Placeholders**\n\n"
            "- `{program}` the assembler\n"
            "- `{output}` the program file\n"
            "- `{entry}` the entry source file, absolute\n"
            "- `{root}` the project directory\n"
            "- `{build}` the build directory, <root>/build\n\n"
            "Put quotes around a word that contains spaces.\n\n"
            "The default line isn't saved in the project. Once you edit it, it is.");
}

TEST_F(TargetPage, TheCommandPreviewReportsTheFirstFailureOrTheLineThatRuns) {
  // The folder name contains a space so that the program path needs quotes. Nothing here creates
  // the program: the preview has to compose the line without it.
  const fs::path acme = home_ / "my tools" / "acme";
  set_programs(acme, home_ / "vasm");
  const struct {
    const char* what;
    std::function<void(TargetPage&)> arrange;
    std::string line;
  } cases[] = {
      {"the real adapter, a program path with a space and an empty argument",
       [](TargetPage& t) { t.form().command = "{program} \"\" -o {output} {entry}"; },
       "Runs: \"" + acme.string() + "\" \"\" -o " + (game() / "build" / "main.prg").string() + " " +
           (game() / "main.asm").string()},
      {"no project", [](TargetPage& t) { t.wb().project.reset(); },
       "Cannot run: no project is open"},
      {"a renamed target", [](TargetPage& t) { t.form().name = "gone"; },
       "Cannot run: the target no longer exists"},
      {"an unknown toolchain", [](TargetPage& t) { t.form().toolchain = "cc65"; },
       "Cannot run: no toolchain adapter registered for cc65"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(tollix_test::acme_target("c64"));
    // Runs after `open`, which restores the project and a fresh form, so each case has just its
    // own disturbance. The "gone" case renames the form alone, and the project then has no target
    // of that name.
    c.arrange(*this);
    const target_previews::PreviewLine line = target_previews::command_preview(wb(), form());
    EXPECT_EQ(line.text, c.line);
    // The flag must agree with the text: true for a line that would run, false for every "Cannot
    // run".
    EXPECT_EQ(line.ok, c.line.starts_with("Runs: "));
  }
}

TEST_F(TargetPage, TheDeployPreviewChecksTheLineAnAmigaWouldRun) {
  // "main " and the arguments: 5 + 113 bytes is the longest line accepted.
  const std::string longest(113, 'a');
  const struct {
    const char* what;
    std::string entry;
    std::string arguments;
    std::string line;
  } cases[] = {
      {"blank arguments", "main.s", "  ", "Runs on Amiga: main  \u00B7  4 / 118 bytes"},
      {"118 bytes", "main.s", longest,
       "Runs on Amiga: main " + longest + "  \u00B7  118 / 118 bytes"},
      {"119 bytes", "main.s", longest + "a", "Cannot deploy: "},
      {"a name with a space", "my game.s", "", "Cannot deploy: "},
      {"a line break", "main.s", "-map\ngame.map",
       "Cannot deploy: the deploy command must be one non-empty line"},
  };
  // The command is the entry's file name without its extension, then the arguments. Blank
  // arguments add nothing, not even a space, so "main" counts 4 bytes; 113 letters give 4 + 1 +
  // 113 = 118, and one more is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    open(tollix_test::amiga_target("amiga"));
    form().entry = c.entry;
    form().run_arguments = c.arguments;
    const target_previews::PreviewLine line = target_previews::deploy_preview(wb(), form());
    // A bare prefix in the table means that just the start is compared; the reasons behind those
    // two refusals are checked after the loop.
    if (c.line == "Cannot deploy: ") {
      EXPECT_TRUE(line.text.starts_with(c.line)) << line.text;
    } else {
      EXPECT_EQ(line.text, c.line);
    }
    EXPECT_EQ(line.ok, c.line.starts_with("Runs on Amiga: "));
  }
  open(tollix_test::amiga_target("amiga"));
  form().run_arguments = longest + "a";
  // The refusal must state the actual length, 5 + 114 = 119, so that the user knows how much to
  // cut.
  EXPECT_TRUE(has(target_previews::deploy_preview(wb(), form()).text, "119"));
  form().entry = "my game.s";
  form().run_arguments = "";
  const std::string spaced = target_previews::deploy_preview(wb(), form()).text;
  EXPECT_TRUE(has(spaced, "my game") && has(spaced, "a space")) << spaced;
}

TEST_F(TargetPage, DrawingThePageAgainAndAgainStartsNoTool) {
  // Both tools record each start in a file beside them.
  const fs::path started = home_ / "started";
  const fs::path tool = home_ / "recording-tool";
  // The script appends its own path and arguments to `started`, a file that nothing else here
  // creates. A single start is therefore enough to leave a trace.
  std::ofstream(tool) << "#!/bin/sh\necho \"$0 $*\" >> '" << started.string() << "'\n";
  // A newly written file is not executable. Without this, a start would fail silently and the
  // final check would pass for the wrong reason.
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  set_programs(tool, tool);
  for (project::Target target :
       {tollix_test::acme_target("c64"), tollix_test::amiga_target("amiga")}) {
    SCOPED_TRACE(target.name);
    open(target);
    const std::string all = drawn();
    // Shows that the preview did resolve the recording tool. Otherwise a page without any command
    // line would pass as one that starts nothing.
    EXPECT_TRUE(has(all, "Runs: " + tool.string())) << all;
    for (int i = 0; i < 20; ++i) {
      // Builds the view anew and also redraws it, so both constructing the page and painting it
      // are covered.
      Screen screen = dialog();
      screen.redraw();
    }
  }
  // Checked once at the end, since a start for either target would have left the file behind.
  EXPECT_FALSE(fs::exists(started));
}

}  // namespace target_page_view_test
