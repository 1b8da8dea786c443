// New projects from the dialog's templates: the name rules of both modes, refusals that come
// before anything is written, a starter file already there kept, the hardware target, and a
// failed project file write that leaves what was made.
#include "tollix/src/project/create.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tests/temp_folder.hpp"
#include "zqm-core/src/unicode.hpp"

namespace create_test {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;

// is_directory is asked first because is_empty throws for a path that does not exist. A missing
// folder therefore counts as not empty instead of ending the test.
bool empty_folder(const fs::path& folder) {
  return fs::is_directory(folder) && fs::is_empty(folder);
}

// The rules on separators and dots hold only where the name becomes a folder's name: a/b is
// refused for a new folder and accepted for a chosen one. An empty name is refused in both modes.
TEST(CreateProject, NameRulesOfBothModes) {
  const struct {
    const char* name;
    // True goes through create_named, which makes a folder of that name under the parent; false
    // goes through create_project on a folder that is there already.
    bool new_folder;
    const char* refusal;  // null: created
  } cases[] = {
      {"   ", true, "project name is empty"},
      {" \t", false, "project name is empty"},
      {"a/b", true, "project name cannot contain path separators"},
      {"a\\b", true, "project name cannot contain path separators"},
      {"a/b", false, nullptr},
      {"a\\b", false, nullptr},
      {".", true, "project name cannot be \u201C.\u201D or \u201C..\u201D"},
      {" .. ", true, "project name cannot be \u201C.\u201D or \u201C..\u201D"},
      {"...", true, nullptr},
      {"  Space Game ", true, nullptr},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder temp;
    const fs::path parent = temp.path();
    const fs::path folder = parent / "chosen";
    // The chosen folder is made only for the mode that uses it. In the other mode the parent has
    // to start empty, because after a refusal it is checked to be empty still.
    if (!c.new_folder) fs::create_directory(folder);
    const auto& row = project::template_row(1);
    auto made = c.new_folder ? project::create_named(parent, c.name, row, false)
                             : project::create_project(folder, c.name, row, false);
    if (c.refusal) {
      // Where a refusal is due but the project was made, "created" takes the place of the text,
      // since a result that succeeded has no error to read.
      EXPECT_EQ(made ? "created" : made.error(), c.refusal) << c.name;
      EXPECT_TRUE(empty_folder(c.new_folder ? parent : folder)) << c.name << ": nothing is made";
      continue;
    }
    ASSERT_TRUE(made) << c.name << ": " << made.error();
    // Both the manifest and the new folder use the trimmed name: "  Space Game " becomes "Space
    // Game", with the blank inside kept.
    const std::string trimmed(zqm::unicode::trim(c.name));
    EXPECT_EQ(made->manifest.name, trimmed) << c.name;
    const fs::path expected = c.new_folder ? parent / trimmed : folder;
    // The project's folder is held with links resolved, so the expected path is resolved as well.
    // canonical needs the path to exist, which holds only after a successful creation.
    EXPECT_EQ(made->folder, fs::canonical(expected)) << c.name;
    EXPECT_TRUE(fs::exists(expected / "vessmer-project.json")) << c.name;
    EXPECT_TRUE(fs::exists(expected / "main.asm")) << c.name;
  }
}

TEST(CreateProject, EveryTemplateWritesItsStarterAndOneTarget) {
  for (std::uint64_t index = 0; index < 9; ++index) {
    platform::testing::TempFolder temp;
    const project::ProjectTemplate& row = project::template_row(index);
    auto made = project::create_named(temp.path(), "demo", row, false);
    ASSERT_TRUE(made) << index << ": " << made.error();
    EXPECT_EQ(read_text((fs::path(temp.path()) / "demo" / row.starter_name).native()),
              row.starter_text);
    // The target is taken by index next, so the count has to be right before going on.
    ASSERT_EQ(made->manifest.targets.size(), 1u);
    const project::Target& t = made->manifest.targets[0];
    EXPECT_EQ(t.name, row.target_name);
    EXPECT_EQ(t.entry, fs::path(row.starter_name));
    EXPECT_EQ(made->manifest.default_target, t.name);
    EXPECT_TRUE(made->manifest_on_disk);
    // The file on disk is what the project holds.
    auto loaded = project::load_folder(made->folder);
    ASSERT_TRUE(loaded) << loaded.error().text();
    EXPECT_EQ(loaded->manifest, made->manifest);
    // The raw bytes are compared too, because a file with other spacing could still parse to an
    // equal manifest.
    EXPECT_EQ(loaded->manifest_bytes, made->manifest_bytes);
  }
  EXPECT_EQ(project::template_row(99).title, "Amiga C (vbcc)") << "past the end: the last row";
}

TEST(CreateProject, HardwareTargetsFollowTheMachine) {
  const struct {
    std::uint64_t row;
    const char* second;
    const char* run_target;
  } cases[] = {
      {0, "c64-assembly-hardware", "c64-ultimate"},
      {3, "mega65-assembly-hardware", "mega65-etherload"},
      {6, "amiga-c-hardware", "apollo"},
  };
  for (const auto& c : cases) {
    platform::testing::TempFolder temp;
    // The last argument asks for the hardware target; with false, as in the test above, a project
    // gets one target.
    auto made = project::create_named(temp.path(), "demo", project::template_row(c.row), true);
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->manifest.targets.size(), 2u);
    const project::Target& first = made->manifest.targets[0];
    // Starts as a copy of the first target and changes two fields, so the comparison also shows
    // that all the other fields are the same in both.
    project::Target expected = first;
    expected.name = c.second;
    expected.run_target = c.run_target;
    EXPECT_EQ(made->manifest.targets[1], expected);
    // Adding the hardware target does not change the default, which stays the first one.
    EXPECT_EQ(made->manifest.default_target, first.name);
  }
}

TEST(CreateProject, WhatIsThereAlreadyIsNeverReplaced) {
  platform::testing::TempFolder temp;
  const fs::path folder = temp.path();
  write_text(temp / "vessmer-project.json", "{\"mine\": true}");
  auto refused = project::create_project(folder, "demo", project::template_row(1), false);
  EXPECT_EQ(refused ? "created" : refused.error(),
            folder.native() + " already has a vessmer-project.json");
  EXPECT_EQ(read_text(temp / "vessmer-project.json"), "{\"mine\": true}");
  EXPECT_FALSE(fs::exists(folder / "main.asm")) << "refused before anything is written";

  // With the project file gone the same folder is accepted, although it still holds a file with
  // the starter's name.
  fs::remove(folder / "vessmer-project.json");
  write_text(temp / "main.asm", "; my own program\n");
  auto made = project::create_project(folder, "demo", project::template_row(1), false);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(read_text(temp / "main.asm"), "; my own program\n");
  // The user's own file becomes the target's entry, just as a starter written new would.
  EXPECT_EQ(made->manifest.targets[0].entry, fs::path("main.asm"));

  // A link where the starter file goes is kept as it is, and what it names is not written.
  platform::testing::TempFolder other;
  // The link names a file that does not exist. A check that follows links would take main.asm for
  // missing, and writing through it would create elsewhere.asm.
  fs::create_symlink(other / "elsewhere.asm", other / "main.asm");
  auto linked = project::create_project(other.path(), "demo", project::template_row(1), false);
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_TRUE(fs::is_symlink(other / "main.asm"));
  EXPECT_FALSE(fs::exists(other / "elsewhere.asm"));
}

TEST(CreateProject, AFailedProjectFileWriteLeavesTheFolderAndTheStarter) {
  // A folder whose path is short enough for main.asm but too long for the project file.
  platform::testing::TempFolder temp;
  fs::path folder = temp.path();
  const std::size_t limit = 4095;
  while (folder.native().size() + 1 + 200 + 9 < limit) folder /= std::string(200, 'd');
  // Fills the path so that main.asm just fits: 9 characters are the separator and main.asm. From a
  // path of 4000 characters, rest is 4095 - 1 - 4000 - 1 - 9 = 84 and the folder comes to 4085.
  // With main.asm that makes 4094, below the limit, and with vessmer-project.json 4106, above it.
  // The path is made of parts of at most 200 characters because a single name has a limit of its
  // own.
  const std::size_t rest = limit - 1 - folder.native().size() - 1 - 9;
  folder /= std::string(std::min<std::size_t>(rest, 200), 'e');
  // These two asserts hold the premise of the test: the starter's path fits and the project file's
  // does not. The length of the temporary folder's path goes into both.
  ASSERT_LT((folder / "main.asm").native().size(), limit);
  ASSERT_GE((folder / "vessmer-project.json").native().size(), limit);

  // None of the nested folders exists yet, so this call makes them, then writes the starter, and
  // fails only at the project file.
  auto failed = project::create_project(folder, "demo", project::template_row(1), false);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("too long"), std::string::npos) << failed.error();
  EXPECT_TRUE(fs::is_directory(folder));
  // Nothing is rolled back: the starter is complete although the creation was reported as failed.
  EXPECT_EQ(read_text((folder / "main.asm").native()), project::template_row(1).starter_text);
}

}  // namespace create_test
