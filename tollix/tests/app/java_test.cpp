// The Java runtime rules: major versions from version texts, OK against TOO OLD, the choice
// among candidates, and Debian's own java (17) proved too old beside a fake java 21.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "tollix/src/build/build.hpp"
#include "tollix/src/discovery/java/java.hpp"
#include "zqm-core/src/unicode.hpp"

namespace java_test {

namespace fs = std::filesystem;
namespace st = discovery::tool_state;
using discovery::ToolState;

// OK and TOO OLD compared with their path and version text, the other states by kind.
void expect_same(const ToolState& got, const ToolState& want, const char* what) {
  // Gtest's ASSERT returns from this helper only, so the calling test goes on. Equal indexes also
  // mean the std::get calls on want below cannot throw.
  ASSERT_EQ(got.index(), want.index()) << what;
  if (const auto* found = std::get_if<st::Ok>(&got)) {
    EXPECT_EQ(*found, std::get<st::Ok>(want)) << what;
  } else if (const auto* old = std::get_if<st::TooOld>(&got)) {
    EXPECT_EQ(*old, std::get<st::TooOld>(want)) << what;
  }
}

TEST(JavaVersions, MajorVersionOfAVersionText) {
  // A leading 1 followed by a dot is skipped and the next number is the major: 1.8.0_292 gives 8
  // and 1.11 gives 11, while a bare 1 or 1.x gives no value. Other texts yield their leading
  // number, so 0.9 gives 0. The major must fit 32 bits: 4294967295 is kept, and one more gives no
  // value instead of wrapping to 0.
  const struct {
    const char* text;
    std::optional<std::uint32_t> major;
  } cases[] = {
      {"21.0.2", 21},
      {"17", 17},
      {"1.8.0_292", 8},
      {"21-ea", 21},
      {"1", {}},
      {"1.", {}},
      {"1.x", {}},
      {"abc", {}},
      {"", {}},
      {"99999999999", {}},
      {"4294967295.1", 4294967295u},
      {"4294967296", {}},
      {"1.11", 11},
      {"0.9", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(java::parse_major_version(c.text), c.major) << c.text;
}

TEST(JavaVersions, OnlyARuntimeOf21OrNewerStaysOk) {
  const fs::path a = "/opt/a/java";
  const struct {
    ToolState in;
    ToolState out;
  } cases[] = {
      {st::Ok{a, "21.0.12.1"}, st::Ok{a, "21.0.12.1"}},
      {st::Ok{a, "17.0.9"}, st::TooOld{a, "17.0.9"}},
      {st::Ok{a, "1.8.0_292"}, st::TooOld{a, "1.8.0_292"}},
      {st::Ok{a, "20"}, st::TooOld{a, "20"}},
      {st::Ok{a, std::nullopt}, st::TooOld{a, std::nullopt}},
      {st::Ok{a, "junk"}, st::TooOld{a, "junk"}},
      {st::NoJava{}, st::NoJava{}},
  };
  for (const auto& c : cases) expect_same(java::require_min_version(c.in), c.out, "");
}

TEST(JavaVersions, TheFirstUsableCandidateElseTheFirstCandidatesResult) {
  // One runtime per folder; the probe answers by the folder's name.
  const platform::testing::TempFolder tree;
  // The OK paths are left empty here because the answer lambda fills in the path it was asked
  // about.
  const std::map<std::string, ToolState> runtimes{
      {"a", st::Ok{"", "17.0.9"}}, {"b", st::Ok{"", "21.0.2"}}, {"c", st::Ok{"", "11.0.1"}},
      {"n", st::NotIt{}},          {"x", st::Broken{}},
  };
  for (const auto& [name, state] : runtimes) {
    fs::create_directory(tree / name);
    platform::testing::write_text(tree / name + "/java", "#!/bin/sh\n");
    ::chmod((tree / name + "/java").c_str(), 0700);
  }
  // Other names of a's runtime: a link to its folder, and a folder holding a link to its file.
  fs::create_directory_symlink(tree / "a", tree / "l");
  fs::create_directory(tree / "s");
  fs::create_symlink(tree / "a/java", tree / "s/java");
  const auto java_in = [&](const std::string& folder) { return fs::path(tree / folder) / "java"; };
  const auto answer = [&](const fs::path& java) {
    // Normalising is purely textual and follows no links, so l and s have to be mapped to a by
    // hand. A folder name absent from the map would make at() throw.
    std::string folder = java.lexically_normal().parent_path().filename().string();
    if (folder == "l" || folder == "s") folder = "a";
    ToolState state = runtimes.at(folder);
    // The result keeps the spelling that was probed, so a runtime reached through s is told apart
    // from the same one reached through a.
    if (auto* ok = std::get_if<st::Ok>(&state)) ok->path = java;
    return state;
  };
  const struct {
    const char* what;
    std::vector<std::string> folders;  // the tool search's hit is in the first
    // Folder whose runtime gives the expected result, before the minimum version is applied.
    std::string answer_in;
    // Folders expected to be probed, in order, once repeats and aliases are dropped and the search
    // has stopped.
    std::vector<std::string> probed;
  } cases[] = {
      {"17 then 21", {"a", "b"}, "b", {"a", "b"}},
      {"17 then 11", {"a", "c"}, "a", {"a", "c"}},
      {"not Java then 17", {"n", "a"}, "n", {"n", "a"}},
      {"a usable first ends the search", {"b", "a"}, "b", {"b"}},
      {"repeats are probed once", {"a", "a//", "x", "x", "b"}, "b", {"a", "x", "b"}},
      {"another name of a probed runtime is not probed again",
       {"a", "l", "s", "b"},
       "b",
       {"a", "b"}},
      {"a link probed first stands for its target", {"s", "a", "c"}, "s", {"s", "c"}},
  };
  for (const auto& c : cases) {
    std::vector<fs::path> probed;
    discovery::ProbeCandidates rest{.program_names = {"java"}};
    // Starts at 1 because the first folder's java is passed directly as the search hit; the others
    // are given as folders to look in.
    for (std::size_t i = 1; i < c.folders.size(); ++i)
      rest.listed.emplace_back(tree / c.folders[i]);
    const ToolState got =
        java::find_runtime(java_in(c.folders.front()), rest, [&](const fs::path& path) {
          probed.push_back(path);
          return answer(path);
        });
    std::vector<fs::path> want;
    for (const std::string& folder : c.probed) want.push_back(java_in(folder));
    // Comparing the whole sequence catches an extra probe as well as a wrong order: for b then a,
    // only b may appear.
    EXPECT_EQ(probed, want) << c.what;
    // For 17 then 11 this expects TOO OLD with a's path and 17.0.9, so the first candidate's
    // result wins when none is usable.
    expect_same(got, java::require_min_version(answer(java_in(c.answer_in))), c.what);
  }
}

// The Java row's probe as tool discovery runs it: `-version`, the text between `version "`
// and the next double quote.
ToolState probe_java(const fs::path& candidate) {
  build::RunningProcessSlot slot;
  // Java writes its version text to stderr, as the fake script below does, so the marker is found
  // only if the captured text includes that stream.
  const build::ToolRunOutput out = build::run_command({.program = candidate.string(),
                                                       .arguments = {"-version"},
                                                       .working_folder = "/",
                                                       .environment = {{"LC_ALL", "C"}}},
                                                      slot);
  constexpr std::string_view kMarker = "version \"";
  const std::size_t start = out.text.find(kMarker);
  if (start == std::string::npos) return st::NotIt{};
  const std::size_t from = start + kMarker.size();
  const std::size_t end = out.text.find('"', from);
  // Without a closing quote, end is npos and substr clamps to the rest of the text. An empty
  // version becomes nullopt, which the minimum check treats as too old.
  std::string version(zqm::unicode::trim(std::string_view(out.text).substr(from, end - from)));
  return st::Ok{candidate, version.empty() ? std::nullopt : std::optional(version)};
}

TEST(JavaRuntime, DebiansJavaIsTooOldAndAJava21IsOk) {
  ASSERT_TRUE(fs::exists("/usr/bin/java")) << "openjdk-17-jre-headless is installed by setup";
  platform::testing::TempFolder folder;
  const std::string fake = folder.path() + "/java";
  platform::testing::write_text(fake,
                                "#!/bin/sh\n"
                                "echo 'openjdk version \"21.0.2\" 2024-01-16' >&2\n");
  ::chmod(fake.c_str(), 0700);

  const ToolState debian = java::require_min_version(probe_java("/usr/bin/java"));
  ASSERT_TRUE(std::holds_alternative<st::TooOld>(debian));
  const auto& old = std::get<st::TooOld>(debian);
  ASSERT_TRUE(old.version);
  // Only the major is pinned, so a Debian update within 17 does not break the test.
  EXPECT_EQ(java::parse_major_version(*old.version), 17u) << *old.version;

  // The Debian java is handed over as the first hit and is too old, so the search must go on to
  // the fake in the folder given as the path value.
  discovery::ProbeCandidates rest{.path_value = folder.path(), .program_names = {"java"}};
  const ToolState chosen = java::find_runtime("/usr/bin/java", rest, probe_java);
  ASSERT_TRUE(std::holds_alternative<st::Ok>(chosen));
  EXPECT_EQ(std::get<st::Ok>(chosen), (st::Ok{fake, "21.0.2"}));
}

}  // namespace java_test
