// The shipped samples and their copies: the table, the project files as shipped, a copy made
// once and found again, numbered copies beside unrelated folders, the 99-copies refusal, a
// remembered copy, and the filter of sample targets.
#include "tollix/src/project/samples.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "zqm-core/src/json/reader.hpp"

namespace samples_test {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::write_text;

// An unknown id is reported as a failure but does not stop the test; the first shipped sample
// stands in so that the reference stays valid.
const samples::Sample& sample(std::string_view id) {
  const samples::Sample* found = samples::by_id(id);
  EXPECT_NE(found, nullptr) << id;
  return found ? *found : samples::shipped().front();
}

TEST(Samples, TheTableAndItsProjectFiles) {
  const std::vector<std::string_view> ids = {
      "c64-basic-hello",    "c64-asm-hello",   "c64-acme-hello", "mega65-asm-hello",
      "mega65-basic-hello", "amiga-asm-hello", "amiga-c-hello"};
  // Fatal, because the loop below uses the position in ids as an index into the shipped table. The
  // order of the samples is checked along with their ids.
  ASSERT_EQ(samples::shipped().size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const samples::Sample& s = samples::shipped()[i];
    EXPECT_EQ(s.id, ids[i]);
    // The checks below rely on this layout: the project file first, then the one source file,
    // which each target names as its entry.
    ASSERT_EQ(s.files.size(), 2u) << s.id;
    EXPECT_EQ(s.files[0].name, "vessmer-project.json") << s.id;
    const auto manifest = project::parse_manifest(s.files[0].text);
    ASSERT_TRUE(manifest) << s.id << ": " << manifest.error();
    EXPECT_TRUE(project::validate_manifest(*manifest)) << s.id;
    EXPECT_EQ(manifest->name, s.id);
    EXPECT_EQ(manifest->default_target, manifest->targets.front().name);
    EXPECT_GE(manifest->targets.size(), 2u) << s.id;
    for (const project::Target& t : manifest->targets) {
      EXPECT_EQ(t.entry, fs::path(s.files[1].name)) << s.id;
      // A shipped target must be one of the offered run targets, or keep_sample_targets would drop
      // it from the project.
      EXPECT_NE(std::ranges::find(samples::offered_run_targets(), t.run_target),
                samples::offered_run_targets().end())
          << s.id << ": " << t.run_target;
    }
    EXPECT_TRUE(s.files[0].text.ends_with("}\n")) << s.id;
    EXPECT_TRUE(s.files[1].text.ends_with("\n")) << s.id;
  }
  EXPECT_EQ(samples::by_id("C64-BASIC-HELLO"), nullptr) << "ids match exactly";

  // The first targets as tabled, one row per sample.
  const struct {
    const char* id;
    const char* summary;
  } firsts[] = {
      {"c64-basic-hello", "c64-basic c64 basic commodore-basic-v2 petcat vice-x64sc"},
      {"c64-asm-hello", "c64-assembly c64 6502-assembly kickassembler kickassembler vice-x64sc"},
      {"c64-acme-hello", "c64-acme c64 6502-acme-assembly acme acme vice-x64sc"},
      {"mega65-asm-hello", "mega65-assembly mega65 45gs02-assembly acme acme xemu-xmega65"},
      {"mega65-basic-hello", "mega65-basic mega65 basic-65 basic-65 petcat xemu-xmega65"},
      {"amiga-asm-hello", "amiga-assembly amiga 68000-assembly vasm-mot vasm amiberry"},
      {"amiga-c-hello", "amiga-c amiga c c vbcc amiberry"},
  };
  // The six fields of the first target are joined with single spaces, so one string compares them
  // all. For c64-asm-hello the toolchain and the dialect are both kickassembler, which is why the
  // word appears twice.
  for (const auto& f : firsts) {
    const auto manifest = project::parse_manifest(sample(f.id).files[0].text);
    ASSERT_TRUE(manifest);
    const project::Target& t = manifest->targets.front();
    EXPECT_EQ(t.name + " " + t.machine + " " + t.language + " " + t.dialect + " " + t.toolchain +
                  " " + t.run_target,
              f.summary);
  }
}

TEST(Samples, ACopyIsMadeOnceAndFoundAgain) {
  platform::testing::TempFolder temp;
  // None of these three folders exists yet, so the copy has to make the whole chain.
  const fs::path projects = fs::path(temp.path()) / "not" / "yet" / "there";
  const samples::Sample& s = sample("c64-acme-hello");
  auto first = samples::copy_sample(s, projects, std::nullopt);
  ASSERT_TRUE(first) << first.error();
  // The flag tells a copy found again from one just made: false here, true on the second call.
  EXPECT_EQ(*first, (samples::SampleCopy{projects / "c64-acme-hello", false}))
      << "the projects folder is made with its parents";
  for (const samples::SampleFile& file : s.files)
    EXPECT_EQ(read_text((first->path / file.name).native()), file.text) << "written as shipped";

  // The edit makes a second copy visible: if the files were written again, the shipped text would
  // replace this line.
  write_text((first->path / "main.asm").native(), "; edited by the user\n");
  auto again = samples::copy_sample(s, projects, std::nullopt);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, (samples::SampleCopy{first->path, true}));
  EXPECT_EQ(read_text((first->path / "main.asm").native()), "; edited by the user\n")
      << "nothing is copied again";

  // A remembered copy inside the projects folder is used; one outside it is not.
  const fs::path moved = projects / "mine";
  fs::create_directories(moved);
  // An empty object is enough to count as a remembered copy, although it names no project. A
  // folder found by the sample's name is judged more strictly, as the next test shows.
  write_text((moved / "vessmer-project.json").native(), "{}");
  EXPECT_EQ(samples::copy_sample(s, projects, moved), (samples::SampleCopy{moved, true}));
  platform::testing::TempFolder outside;
  write_text(outside / "vessmer-project.json", "{}");
  // The remembered folder is ignored and the search goes on by name, so it finds the first copy
  // again.
  EXPECT_EQ(samples::copy_sample(s, projects, fs::path(outside.path())),
            (samples::SampleCopy{first->path, true}));
}

TEST(Samples, NumberedCopiesBesideUnrelatedFolders) {
  platform::testing::TempFolder temp;
  const fs::path projects = temp.path();
  const samples::Sample& s = sample("c64-asm-hello");
  // The folder has the sample's name but no project file, so it is not taken for a copy and is not
  // filled either; the new copy goes to the next free name, which ends in -2.
  fs::create_directory(projects / "c64-asm-hello");  // no project file
  auto second = samples::copy_sample(s, projects, std::nullopt);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, (samples::SampleCopy{projects / "c64-asm-hello-2", false}));

  // A project of another name does not count as the copy either.
  write_text((projects / "c64-asm-hello" / "vessmer-project.json").native(),
             std::string(sample("c64-acme-hello").files[0].text));
  // The plain name now holds a project of another name. The folder ending in -2 does hold a copy
  // of this sample, yet the result is a new one ending in -3: numbered copies are not found again
  // without being remembered.
  auto third = samples::copy_sample(s, projects, std::nullopt);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(*third, (samples::SampleCopy{projects / "c64-asm-hello-3", false}));

  // Together with the plain name and the numbers 2 and 3 from above, this fills all 99 names.
  // Empty folders are enough, since a taken name is skipped whatever it holds.
  for (unsigned n = 4; n <= 99; ++n)
    fs::create_directory(projects / ("c64-asm-hello-" + std::to_string(n)));
  auto full = samples::write_sample_manifest(s, projects);
  // The result has no error to read if the call succeeds, so that case is turned into a word that
  // cannot match.
  EXPECT_EQ(full ? "copied" : full.error(),
            projects.native() + " already has 99 copies of c64-asm-hello");

  EXPECT_EQ(samples::copy_to_projects("nosuch", projects.native(), std::nullopt).error(),
            "no sample called nosuch ships with this build");
}

TEST(Samples, KeepSampleTargetsFiltersByRunTarget) {
  // Of the five entries only b has a run target that is a string and is not offered, so it alone
  // goes. An entry without a run target, one with a number there and one that is no object at all
  // are left as they are.
  const auto parsed = zqm::json::parse(R"([
    {"name": "a", "run_target": "vice-x64sc"},
    {"name": "b", "run_target": "nosuch"},
    {"name": "c"},
    {"name": "d", "run_target": 7},
    "not a target"
  ])");
  ASSERT_TRUE(parsed);
  zqm::json::Value all = zqm::json::sorted(zqm::json::Reader::general(parsed->root));
  // A reference into all, so the filter changes the array in place and the checks below see the
  // result.
  auto& targets = std::get<zqm::json::Array>(all.data);
  // True means that something was removed; the second call on the filtered array must say false.
  EXPECT_TRUE(project::keep_sample_targets(targets, samples::offered_run_targets()));
  ASSERT_EQ(targets.size(), 4u);
  std::string kept;
  for (const auto& t : targets) {
    // The plain string is no object and adds no letter, so four entries remain but three names are
    // joined: acd.
    if (const auto* o = t.object()) kept += *zqm::json::find(*o, "name")->string();
  }
  EXPECT_EQ(kept, "acd");
  EXPECT_FALSE(project::keep_sample_targets(targets, samples::offered_run_targets()))
      << "nothing left to remove";
}

}  // namespace samples_test
