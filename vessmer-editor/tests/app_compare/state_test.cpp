// The comparison state, the reference picker's model, baseline labels and failure texts.
#include <gtest/gtest.h>

#include <limits>

#include "vessmer-editor/src/app/compare/compare_state.hpp"
#include "vessmer-editor/src/fs_agent/wire_path.hpp"

namespace state_test {

using editor_app::Comparison;
using editor_app::ReferencePicker;
using fs_agent::GitReference;
using fs_agent::RefKind;

// Runs the comparison and picker functions on plain structs built in memory, so no repository or
// window is needed. The builders agree on fixed values: comparison_of makes a state at baseline
// "c1" and generation 4, and scan_of answers for "c1" unless told otherwise, so a test makes a
// scan stale by changing one of the two. Picker tests load their references through
// reference_picker::load and compare full names, because two references share a short name. The
// last group checks exact label, parse and error texts.
fs_agent::ChangedFile change(std::string_view path) {
  fs_agent::ChangedFile file;
  file.path = wire_path::from_path(path);
  file.full_path = wire_path::from_path("/repo/" + std::string(path));
  return file;
}

// Leaves rows unset, so a test that reads rows after a scan sees what apply_scan built. The
// generation and baseline commit set here are what a scan result has to match to be applied.
Comparison comparison_of(std::vector<std::string_view> paths, std::optional<std::string> selected) {
  Comparison state;
  state.baseline.commit = "c1";
  state.generation = 4;
  for (const auto path : paths) state.changes.push_back(change(path));
  state.selected = std::move(selected);
  return state;
}

// The default commit equals the baseline of comparison_of; passing another one makes the result
// belong to a different baseline.
fs_agent::ScanResult scan_of(std::vector<std::string_view> paths, std::string commit = "c1") {
  fs_agent::ScanResult result;
  result.baseline.commit = std::move(commit);
  for (const auto path : paths) result.changes.push_back(change(path));
  return result;
}

// Each case breaks one key and keeps the other: generation 3 with the right commit, then
// generation 4 with the wrong commit. Either mismatch alone has to reject the scan.
TEST(ComparisonScan, StaleResultsChangeNothing) {
  struct Case {
    const char* name;
    std::uint64_t generation;
    std::string commit;
  } cases[] = {{"older generation", 3, "c1"}, {"other baseline commit", 4, "c2"}};
  for (const auto& c : cases) {
    Comparison state = comparison_of({"a"}, "a");
    EXPECT_FALSE(comparison::apply_scan(state, scan_of({"b", "c"}, c.commit), c.generation))
        << c.name;
    // The rejected scan carries two paths and the state one, so a size of 1 shows that the list
    // was not replaced.
    ASSERT_EQ(state.changes.size(), 1u) << c.name;
    EXPECT_EQ(state.selected, "a") << c.name;
  }
}

// A selection survives if its path is still listed. Otherwise the next path in order takes over,
// then the last one if nothing follows: with "src/b.c" gone from {a.c, src/c.c, z.c} the choice is
// "src/c.c", while "z.c" gone from {a.c, b.c} gives "b.c". With nothing selected before, the first
// path is taken.
TEST(ComparisonScan, SelectionFollowsTheNewList) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::vector<std::string_view> after;
    std::optional<std::string> expected;
  } cases[] = {
      {"kept", "src/b.c", {"a.c", "src/b.c"}, "src/b.c"},
      {"gone: next in path order", "src/b.c", {"a.c", "src/c.c", "z.c"}, "src/c.c"},
      // Components, not text: "src/b.c" sorts before "src.c" ('/' ends the component).
      {"gone: by components", "src/b.c", {"a.c", "src.c"}, "src.c"},
      {"gone: nothing after, last", "z.c", {"a.c", "b.c"}, "b.c"},
      {"gone: empty list", "a.c", {}, std::nullopt},
      {"nothing selected: first", std::nullopt, {"b.c", "c.c"}, "b.c"},
      {"nothing selected, empty", std::nullopt, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    Comparison state = comparison_of({"a.c", "src/b.c", "z.c"}, c.before);
    ASSERT_TRUE(comparison::apply_scan(state, scan_of(c.after), 4)) << c.name;
    EXPECT_EQ(state.selected, c.expected) << c.name;
    // An applied scan rebuilds rows as well, one for each changed file and none for an empty list.
    EXPECT_EQ(state.rows.size(), c.after.size()) << c.name;
  }
}

TEST(ComparisonSelection, StepsClampAndReportChange) {
  // With nothing selected, a step counts from index 0. The step of -1 clamps back to 0 and returns
  // false, yet "a" is now selected, so the result tells whether the position moved, not whether
  // the field was filled.
  Comparison state = comparison_of({"a", "b", "c"}, std::nullopt);
  EXPECT_FALSE(comparison::step_selection(state, -1));  // from the first
  EXPECT_EQ(state.selected, "a");
  // Index 0 plus 10 clamps to 2, the last of three, and counts as a change because the position
  // moved.
  EXPECT_TRUE(comparison::step_selection(state, 10));
  EXPECT_EQ(state.selected, "c");
  EXPECT_FALSE(comparison::step_selection(state, 1));
  EXPECT_EQ(state.selected, "c");
  // The smallest 64-bit value has no positive counterpart, so negating it to get a distance would
  // overflow. The step must still land on index 0.
  EXPECT_TRUE(comparison::step_selection(state, std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(state.selected, "a");

  // An empty list has no row to clamp to, so the selection stays empty.
  Comparison empty = comparison_of({}, std::nullopt);
  EXPECT_FALSE(comparison::step_selection(empty, 1));
  EXPECT_EQ(empty.selected, std::nullopt);

  EXPECT_TRUE(comparison::select_path(state, "b"));
  EXPECT_EQ(state.selected, "b");
  // A path that is not in the list is refused and the earlier selection stays.
  EXPECT_FALSE(comparison::select_path(state, "d"));
  EXPECT_EQ(state.selected, "b");
}

// Commits are cut to nine characters, and "refs/remotes/origin/main" loses the remote's name too,
// leaving "main". The commit in parentheses is the selected one; the commit after "since" is the
// baseline actually compared, which differs from it in common-ancestor mode.
TEST(BaselineLabel, ShortensReferencesAndNamesTheAncestor) {
  fs_agent::Baseline direct;
  direct.revision = "refs/remotes/origin/main";
  direct.selected = "c0ffee0123456789c0ffee0123456789c0ffee01";
  direct.commit = direct.selected;
  EXPECT_EQ(baseline::reference_label(direct), "main (c0ffee012) ↔ now");

  fs_agent::Baseline since = direct;
  since.revision = "main";
  since.commit = "abcdef9876543210abcdef9876543210abcdef98";
  since.mode = fs_agent::BaselineMode::SinceCommonAncestor;
  EXPECT_EQ(baseline::reference_label(since), "main (c0ffee012) ↔ now, since abcdef987");
  // Text shorter than nine characters comes back whole.
  EXPECT_EQ(baseline::short_commit("abc"), "abc");
}

// Whitespace is trimmed before digits are counted: 40 digits plus a newline pass, while 41 digits
// fail. Upper-case digits count as hex, and "g" followed by 39 digits has the right length but the
// wrong alphabet.
TEST(ObjectIds, OnlyFortyOrSixtyFourHexDigits) {
  const std::string forty(40, 'a');
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {forty + "\n", true},          {std::string(64, 'F'), true},   {std::string(39, 'a'), false},
      {std::string(41, 'a'), false}, {"g" + forty.substr(1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(comparison::parse_object_id(c.text).has_value(), c.accepted) << c.text;
  }
  EXPECT_EQ(comparison::parse_object_id(" " + forty + "\n")->text, forty);
  const auto error = comparison::merge_base_unreadable("junk");
  EXPECT_EQ(error, (comparison::ComparisonError{comparison::ComparisonError::GitOutputUnreadable{
                       "merge-base", "not an object id: junk"}}));
}

// The whole text is compared, so field order, spacing and quoting matter. Quotes and backslashes
// inside strings are escaped, an optional value prints as Some(...) or None, and commit ids are
// wrapped in CommitId(...). The path of Io is printed as an optional, that of NotARepository is
// not.
TEST(ComparisonFailure, DebugForms) {
  using E = fs_agent::ComparisonError;
  struct Case {
    E error;
    std::string text;
  } cases[] = {
      {{E::GitFailed{"diff", 128, "bad \"x\"\\y"}},
       R"(GitFailed { operation: "diff", status: Some(128), message: "bad \"x\"\\y" })"},
      {{E::GitFailed{"diff", std::nullopt, "m"}},
       R"(GitFailed { operation: "diff", status: None, message: "m" })"},
      {{E::ReferenceAmbiguous{"v1", {"refs/heads/v1", "refs/tags/v1"}}},
       R"(ReferenceAmbiguous { reference: "v1", matches: ["refs/heads/v1", "refs/tags/v1"] })"},
      {{E::MultipleMergeBases{"a", "b", {"c", "d"}}},
       R"(MultipleMergeBases { selected: CommitId("a"), head: CommitId("b"), bases: [CommitId("c"), CommitId("d")] })"},
      {{E::Io{"read", wire_path::from_path("/x"), "gone"}},
       R"(Io { operation: "read", path: Some("/x"), message: "gone" })"},
      {{E::NotARepository{wire_path::from_path("/r")}}, R"(NotARepository { path: "/r" })"},
  };
  for (const auto& c : cases) EXPECT_EQ(comparison::debug_text(c.error), c.text);
}

// Only the names and the kind vary; the remaining values are the same for each reference, so they
// cannot influence a result.
GitReference ref(std::string name, std::string full, RefKind kind) {
  return GitReference{std::move(name), std::move(full), kind, "c", false, std::nullopt};
}

// The remote branch is put first on purpose: a list that starts with local branches then proves
// that the picker reordered it.
ReferencePicker loaded_picker(std::optional<std::string> main_branch = "main") {
  ReferencePicker picker;
  fs_agent::CompareAnswer::References answer;
  answer.references = {
      ref("origin/main", "refs/remotes/origin/main", RefKind::RemoteBranch),
      ref("feature", "refs/heads/feature", RefKind::Branch),
      // A local branch whose short name equals a remote branch's.
      ref("origin/main", "refs/heads/origin/main", RefKind::Branch),
      ref("main", "refs/heads/main", RefKind::Branch),
  };
  answer.main_branch = std::move(main_branch);
  // Loading also sets the suggestions and the highlighted row, which the tests read; filling the
  // references by hand would leave both out.
  reference_picker::load(picker, std::move(answer));
  return picker;
}

std::vector<std::string> names(const ReferencePicker& picker) {
  std::vector<std::string> out;
  for (const auto* r : reference_picker::matches(picker)) out.push_back(r->full_name);
  return out;
}

TEST(ReferencePicker, LocalBranchesFirstAndQueryTrimmedWithoutCase) {
  ReferencePicker picker = loaded_picker();
  // Local branches keep the order in which they were given, and the remote one moves behind them.
  EXPECT_EQ(names(picker),
            (std::vector<std::string>{"refs/heads/feature", "refs/heads/origin/main",
                                      "refs/heads/main", "refs/remotes/origin/main"}));
  // The view lists the same full names, so a click names one reference.
  EXPECT_EQ(picker.suggestions, names(picker));
  EXPECT_EQ(reference_picker::choice(picker), "refs/heads/main");  // the main branch

  // Assigning input directly runs no picker code, so the character pushed and popped next is what
  // refreshes the highlight: it goes from row 2, the main branch, to row 0. That character takes
  // two bytes in UTF-8, and pop_char has to remove both to restore the text.
  picker.input = "  MAIN ";
  reference_picker::push_char(picker, U'\u00e9');
  reference_picker::pop_char(picker);
  EXPECT_EQ(picker.input, "  MAIN ");
  EXPECT_EQ(names(picker), (std::vector<std::string>{"refs/heads/origin/main", "refs/heads/main",
                                                     "refs/remotes/origin/main"}));
  EXPECT_EQ(picker.highlighted, 0u);

  // A picker whose references were never loaded yields no matches instead of failing.
  ReferencePicker unread;
  EXPECT_TRUE(reference_picker::matches(unread).empty());
  EXPECT_EQ(loaded_picker(std::nullopt).highlighted, 0u);  // no main: first local branch
}

TEST(ReferencePicker, SameShortNameIsToldApartByFullName) {
  ReferencePicker picker = loaded_picker();
  reference_picker::select_name(picker, "refs/remotes/origin/main");
  EXPECT_EQ(reference_picker::choice(picker), "refs/remotes/origin/main");
  reference_picker::select_name(picker, "refs/heads/origin/main");
  EXPECT_EQ(reference_picker::choice(picker), "refs/heads/origin/main");
  // A short name is not a full name: nothing changes.
  reference_picker::select_name(picker, "origin/main");
  EXPECT_EQ(reference_picker::choice(picker), "refs/heads/origin/main");
}

TEST(ReferencePicker, MovesClampAndUnmatchedTextIsTheChoice) {
  ReferencePicker picker = loaded_picker();
  // Four references give rows 0 to 3, so steps of 100 either way stop at the ends.
  reference_picker::move_selection(picker, 100);
  EXPECT_EQ(picker.highlighted, 3u);
  reference_picker::move_selection(picker, -100);
  EXPECT_EQ(picker.highlighted, 0u);

  // The typed text matches no reference, so there is no row to move to and the choice becomes the
  // input itself, trimmed. This lets a revision expression be used that is not in the list.
  for (const char32_t c : std::u32string(U" v1.2^{} ")) reference_picker::push_char(picker, c);
  EXPECT_TRUE(reference_picker::matches(picker).empty());
  reference_picker::move_selection(picker, 1);
  EXPECT_EQ(picker.highlighted, 0u);
  EXPECT_EQ(reference_picker::choice(picker), "v1.2^{}");

  // Blank input with no references gives no choice at all, not an empty string.
  picker.input = "   ";
  picker.references.reset();
  EXPECT_EQ(reference_picker::choice(picker), std::nullopt);
}

}  // namespace state_test
