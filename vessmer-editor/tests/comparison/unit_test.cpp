// Pure parts of the comparison: texts, parsers and classification, as tables of cases.
#include "vessmer-editor/src/comparison/baseline.hpp"
#include "vessmer-editor/src/comparison/cat_file.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/rename.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/scan.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace comparison {
namespace unit_test {

using namespace std::string_literals;
using E = ComparisonError;

// Checks the parts of the comparison that work on values alone: error texts, id and revision
// rules, the git command prefix, content decoding, change classification, parsers for git's output
// and rename pairing. Many tests walk a table of inputs and expected results, naming the failing
// input in the message. The later tests follow the order of a scan: parsers fill a FactsTable and
// a list of notes passed by reference, and pairing then works on ScanEntry values. The small
// builders between the tests make the sides, the NUL-separated records and the entries they need.
const std::string kId40(40, 'a');
// Forty digits in mixed case, so a test can notice case folding, and with a varied beginning, so a
// shortened form is easy to recognise.
const std::string kId40b = "0123456789abcdef0123456789ABCDEF01234567";

TEST(ComparisonErrorText, EveryVariantReadsAsOneLine) {
  // These ids are built directly and skip CommitId::parse, which is why one of only three
  // characters is possible. It shows that an id shorter than the nine-character short form is
  // printed whole.
  const CommitId a{kId40}, b{kId40b}, short_id{"abc"};
  // An empty exit status reads as "was terminated" instead of giving a number. A path that is not
  // valid UTF-8 is described by its length alone, two bytes for "a\xff", so the message stays
  // printable.
  const std::vector<std::pair<ComparisonError, std::string>> cases = {
      {{E::GitUnavailable{"git was not found on PATH"}},
       "`git` could not be run: git was not found on PATH"},
      {{E::GitFailed{"diff", 128, "fatal: bad"}}, "git diff failed (exit 128): fatal: bad"},
      {{E::GitFailed{"rev-parse", std::nullopt, "x"}}, "git rev-parse was terminated: x"},
      {{E::GitOutputUnreadable{"ls-tree", "record without a path"}},
       "git ls-tree produced unreadable output: record without a path"},
      {{E::PathNotRepresentable{"diff --raw", "a\xff"}},
       "git diff --raw named a path this platform cannot represent (2 bytes)"},
      {{E::NotARepository{"/x"}}, "/x is not inside a git repository"},
      {{E::BareRepository{"/b"}}, "/b is a bare repository and has no working tree to compare"},
      {{E::ReferenceRejected{"-x", "why"}}, "cannot use `-x` as a revision: why"},
      {{E::ReferenceUnknown{"nope"}}, "no revision named `nope` in this repository"},
      {{E::ReferenceAmbiguous{"m", {"refs/tags/m", "refs/heads/m", "refs/remotes/m"}}},
       "`m` is ambiguous: it names refs/tags/m and refs/heads/m and refs/remotes/m"},
      {{E::ReferenceNotACommit{"t", "tree"}}, "`t` is a tree, not a commit"},
      {{E::HeadUnborn{"/r"}},
       "/r has no commits yet, so there is no common ancestor to compare from"},
      {{E::NoMergeBase{a, b}}, "aaaaaaaaa and HEAD (012345678) share no common ancestor"},
      {{E::MultipleMergeBases{a, b, {a, b, short_id}}},
       "several equally close common ancestors: aaaaaaaaa, 012345678, abc"},
      {{E::BaselineCommitGone{short_id}},
       "the compared commit abc is no longer in this repository"},
      {{E::Io{"canonicalize", std::nullopt, "gone"}}, "canonicalize: gone"},
      {{E::Io{"canonicalize", "/p", "gone"}}, "canonicalize /p: gone"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

TEST(CommitIdParse, AcceptsFortyOrSixtyFourHexDigitsAroundWhiteSpace) {
  // White space around the id is dropped but its case is kept. The lengths 39 and 41 fail on
  // either side of 40, and the case ending in g has the right length with one character that is
  // not a hex digit.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {kId40, kId40},
      {" \t" + kId40b + "\n", kId40b},
      {std::string(64, 'F'), std::string(64, 'F')},
      {std::string(39, 'a'), std::nullopt},
      {std::string(41, 'a'), std::nullopt},
      {std::string(39, 'a') + "g", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    const auto parsed = CommitId::parse(input);
    EXPECT_EQ(parsed ? std::optional(parsed->text) : std::nullopt, expected) << input;
  }
  EXPECT_EQ(CommitId{"abc"}.short_form(), "abc");
}

TEST(QuotedLiteral, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(text::quoted("a\"b\\c\n\t\r"s + '\0' + "\x1b"), R"("a\"b\\c\n\t\r\0\u{1b}")");
  // Valid UTF-8 passes through unchanged, while a byte that is not part of a valid sequence is
  // shown as \x{ff}.
  EXPECT_EQ(text::quoted("é\xff"), "\"é\\x{ff}\"");
  EXPECT_EQ(head_id_unreadable("zz").display(),
            "git rev-parse HEAD produced unreadable output: not an object id: \"zz\"");
  // The quotes keep the leading space visible, which would otherwise be easy to miss in the
  // message.
  EXPECT_EQ(reference_id_unreadable(" q").display(),
            "git for-each-ref produced unreadable output: not an object id: \" q\"");
}

TEST(GitRunner, DiagnosticLineIsTheFirstNonBlankLineTrimmed) {
  // Lines holding only white space are skipped, so the third case gives its second line, without
  // the indentation and the carriage return. With no usable line at all a fixed text is returned,
  // so an error never ends in nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no diagnostic output"},
      {" \n\t\n  \r\n", "no diagnostic output"},
      {"\n   fatal: no such thing\r\nsecond\n", "fatal: no such thing"},
      {"\xc2\xa0warning: x\xe2\x80\x83", "warning: x"},  // Unicode white space
      {"only", "only"},
  };
  for (const auto& [stderr_text, line] : cases) EXPECT_EQ(git::diagnostic_line(stderr_text), line);
}

TEST(GitRunner, RequireSuccessAllowsListedCodes) {
  // Each call varies only the exit status. The error text has a blank first line and padding, so
  // the expected "boom" also shows that the failure goes through the diagnostic line rule.
  auto output = [](std::optional<int> status) {
    return GitOutput{"merge-base", "out", "\n  boom \n", status};
  };
  EXPECT_EQ(git::require_success(output(0)).value(), "out");
  // Some commands use a nonzero exit as an answer: git merge-base exits with 1 when there is no
  // common ancestor. The caller has to list such a code, and without the list the same output is a
  // failure.
  EXPECT_EQ(git::require_success(output(1), {1}).value(), "out");
  EXPECT_EQ(git::require_success(output(1)).error(),
            (ComparisonError{E::GitFailed{"merge-base", 1, "boom"}}));
  // A process that ended without an exit code cannot match a listed one, so it fails whatever the
  // caller allows.
  EXPECT_EQ(git::require_success(output(std::nullopt), {1}).error(),
            (ComparisonError{E::GitFailed{"merge-base", std::nullopt, "boom"}}));
  EXPECT_EQ(git::require_success(GitOutput{"x", "", "", 0}).value(), "");
}

TEST(GitRunner, StartFailuresAreSortedByKind) {
  using platform::OsErrorKind;
  // A missing program and one that may not be run both mean that git is unavailable. Other start
  // failures, such as running out of pipes, are reported as input and output errors that name the
  // git operation.
  EXPECT_EQ(git::spawn_error({OsErrorKind::NotFound, "git was not found"}, "diff"),
            (ComparisonError{E::GitUnavailable{"git was not found"}}));
  EXPECT_EQ(git::spawn_error({OsErrorKind::PermissionDenied, "denied"}, "diff"),
            (ComparisonError{E::GitUnavailable{"denied"}}));
  EXPECT_EQ(git::spawn_error({OsErrorKind::Other, "no pipes"}, "ls-tree"),
            (ComparisonError{E::Io{"git ls-tree", std::nullopt, "no pipes"}}));
}

TEST(GitRunner, TextAndPathChecks) {
  EXPECT_EQ(git::output_text("ok", "op").value(), "ok");
  // 0xc3 opens a two-byte sequence that never continues; the index 2 is where that broken sequence
  // starts, after "ab".
  EXPECT_EQ(git::output_text("ab\xc3", "rev-parse HEAD").error(),
            (ComparisonError{E::GitOutputUnreadable{"rev-parse HEAD",
                                                    "invalid utf-8 sequence at byte index 2"}}));
  EXPECT_EQ(git::path_text("a/\xff", "ls-tree").error(),
            (ComparisonError{E::PathNotRepresentable{"ls-tree", "a/\xff"}}));
  const auto command = git::command("/r");
  // These options come before the subcommand, where git expects them. The -c values override the
  // repository's own configuration: no file system monitor is started, diff does not refresh the
  // index, and names outside ASCII are printed as they are instead of quoted.
  const std::vector<std::string> prefix = {"-C",
                                           "/r",
                                           "--no-pager",
                                           "-c",
                                           "diff.autoRefreshIndex=false",
                                           "-c",
                                           "core.fsmonitor=false",
                                           "-c",
                                           "core.quotePath=false"};
  EXPECT_EQ(command.arguments, prefix);
  // Literal pathspecs make a file named * mean only itself.
  EXPECT_EQ(command.environment.get("GIT_LITERAL_PATHSPECS"), "1");
  // Without optional locks, a read such as a diff does not compete with the user's own git
  // commands for the index lock.
  EXPECT_EQ(command.environment.get("GIT_OPTIONAL_LOCKS"), "0");
  // With prompts off, git fails instead of waiting for input that nobody can give.
  EXPECT_EQ(command.environment.get("GIT_TERMINAL_PROMPT"), "0");
  // The C locale keeps git's messages untranslated, whatever language the user has set.
  EXPECT_EQ(command.environment.get("LC_ALL"), "C");
  EXPECT_FALSE(command.environment.get("LANGUAGE"));
  // An inherited GIT_DIR would take precedence over the repository found from -C.
  EXPECT_FALSE(command.environment.get("GIT_DIR"));
}

TEST(RevisionText, RulesApplyInOrder) {
  // The first rule that applies gives the reason. A tab inside the name is a control character,
  // while white space at either end, Unicode kinds included, is reported as such. The bytes c2 85
  // encode U+0085, a control character outside ASCII. A space in the middle passes, because this
  // check only refuses what must not reach git as an argument.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", "a revision is required"},
      {" main", "it begins or ends with whitespace"},
      {"main\xe2\x80\x83", "it begins or ends with whitespace"},
      {"-main", "a revision cannot begin with `-`, which git would read as an option"},
      {"--output=/tmp/x", "a revision cannot begin with `-`, which git would read as an option"},
      {"ma\tin", "it contains control characters"},
      {"ma\nin", "it contains control characters"},
      {"ma\xc2\x85in", "it contains control characters"},
      {"my branch", std::nullopt},
      {"HEAD~2", std::nullopt},
  };
  for (const auto& [revision, reason] : cases) {
    const auto rejected = baseline::check_revision_text(revision);
    // An empty reason marks a text that must be accepted.
    if (!reason) {
      EXPECT_FALSE(rejected) << revision;
      continue;
    }
    ASSERT_TRUE(rejected) << revision;
    EXPECT_EQ(*rejected, (ComparisonError{E::ReferenceRejected{revision, *reason}}));
  }
}

TEST(RevisionText, PlainNamesAreLookedUpAsReferences) {
  // Operators such as ~, ^, : and .., brackets, glob characters, spaces and a trailing slash make
  // the text something other than a single reference name. Slashes in the middle are fine, as in
  // feature/x.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"main", true},     {"feature/x", true}, {"refs/heads/main", true},
      {"v1.0", true},     {"HEAD~1", false},   {"HEAD^", false},
      {"v1:file", false}, {"a..b", false},     {"dir/", false},
      {"@{-1}", false},   {"x]", false},       {"my branch", false},
      {"a*", false},      {"a?", false},       {"a\\b", false},
      {"{x}", false},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(baseline::is_plain_name(text), plain) << text;
  // The order follows git's own lookup, in which a tag comes before a branch of the same name.
  // Later steps keep this order, so changing it here changes which reference is named first.
  EXPECT_EQ(baseline::reference_candidates("main"),
            (std::vector<std::string>{"refs/main", "refs/tags/main", "refs/heads/main",
                                      "refs/remotes/main", "refs/remotes/main/HEAD"}));
  // A name that already starts with refs/ is tried as it stands before any prefix is added.
  EXPECT_EQ(baseline::reference_candidates("refs/heads/x").front(), "refs/heads/x");
}

TEST(RevisionText, MatchKeepsExactNamesInCandidateOrder) {
  const auto candidates = baseline::reference_candidates("x");
  // The listing also holds refs/heads/x/y, which lies below a candidate without being one, and the
  // tag twice. Only exact names survive, each once, and the tag comes first because the candidates
  // set the order, not the listing.
  EXPECT_EQ(baseline::match_reference("refs/heads/x\nrefs/heads/x/y\nrefs/tags/x\nrefs/tags/x\n",
                                      candidates)
                .value(),
            (std::vector<std::string>{"refs/tags/x", "refs/heads/x"}));
  EXPECT_TRUE(baseline::match_reference("refs/heads/x/y\n", candidates).value().empty());
  // One unreadable name fails the whole lookup instead of being skipped, since a skipped name
  // could hide an ambiguity.
  EXPECT_FALSE(baseline::match_reference("refs/heads/\xff\n", candidates).has_value());
}

TEST(ReferenceListing, SixFieldsPerLine) {
  const std::string id = kId40;
  // The fields are full name, id, short name, upstream, the mark of the checked-out branch and the
  // target of a symbolic reference. The s suffix matters: without it each literal would end at its
  // first NUL.
  const std::string listing =
      "refs/heads/main\0"s + id + "\0main\0origin/main\0*\0\n"s + "refs/remotes/origin/HEAD\0"s +
      id + "\0origin\0\0\0refs/remotes/origin/main\n"s + "refs/remotes/origin/main\0"s + id +
      "\0origin/main\0\0 \0\n"s + "refs/tags/v1\0"s + id + "\0v1\0\0\0\n"s;
  const auto refs = repo::parse_references(listing).value();
  // Four lines give two references. The symbolic origin/HEAD is dropped because its last field
  // names a target, and the tag is left out as well.
  ASSERT_EQ(refs.size(), 2u);
  // The star in the fifth field sets the last flag, for the current branch. The flag before it
  // marks a remote branch, so the two are swapped in the next reference, whose fifth field is only
  // a space.
  EXPECT_EQ(refs[0],
            (Reference{"main", "refs/heads/main", CommitId{id}, "origin/main", false, true}));
  EXPECT_EQ(refs[1], (Reference{"origin/main", "refs/remotes/origin/main", CommitId{id},
                                std::nullopt, true, false}));

  // Four separators make five fields, one short, so the line is refused and not padded.
  EXPECT_EQ(repo::parse_references("refs/heads/a\0"s + id + "\0a\0\0\n"s).error(),
            (ComparisonError{E::GitOutputUnreadable{"for-each-ref", "expected 6 fields, got 5"}}));
  EXPECT_EQ(repo::parse_references("refs/heads/a\0 xyz\0a\0\0\0\n"s).error(),
            reference_id_unreadable(" xyz"));
  EXPECT_EQ(RepoProbeError{RepoProbeError::Refused{"no"}}.display(), "git refused: no");
  EXPECT_EQ(RepoProbeError{RepoProbeError::Bare{}}.display(),
            "a bare repository has no working tree to compare");
}

// ---- sides and kinds ----

ReadSide text_file(std::string bytes, bool executable = false) {
  // Goes through decode_content as bytes from disk do, so the raw bytes are kept beside the text.
  // document() below builds its text directly and has no raw bytes; the classification cases
  // depend on that difference.
  return decode_content(std::move(bytes), executable);
}
ReadSide document(std::string text) {
  return {SideContent{SideContent::File{false, FileBody{FileBody::Text{std::move(text)}}}}, {}};
}
ReadSide side(SideContent::Absent) {
  return {SideContent{SideContent::Absent{}}, {}};
}
// Serves the remaining kinds of content. For Absent, overload resolution prefers the ordinary
// function above.
template <class V>
ReadSide side(V variant) {
  return {SideContent{std::move(variant)}, {}};
}

TEST(DecodeContent, OneControlByteInAHundredIsBinary) {
  const std::string form_feed = "\x0c";
  // One control byte in 100 reaches the one-percent mark and makes the content binary; the same
  // byte in 101 falls just below it and leaves text.
  const auto binary = decode_content(form_feed + std::string(99, 'a'), false);
  EXPECT_EQ(binary.content.description(), "a binary file of 100 bytes");
  const auto text = decode_content(form_feed + std::string(100, 'a'), false);
  // Text has no description, so an empty one is how these checks recognise it.
  EXPECT_FALSE(text.content.description());
  EXPECT_EQ(decode_content("a\0b"s, false).content.description(), "a binary file of 3 bytes");
  EXPECT_FALSE(decode_content("", false).content.description());
  // Tab, carriage return and line feed do not count as control bytes here. Four of the eleven
  // bytes are of these kinds, far more than one in a hundred.
  EXPECT_FALSE(decode_content("tab\tcr\r\nlf\n", false).content.description());
  // A lone 0xe9 is not valid UTF-8, so the bytes are read as Latin-1 and give é. The line ending
  // becomes a plain line feed in the text, while raw keeps the original bytes for later
  // comparison.
  const auto latin1 = decode_content("caf\xe9\r\n", true);
  EXPECT_EQ(latin1.content,
            (SideContent{SideContent::File{true, FileBody{FileBody::Text{"café\n"}}}}));
  EXPECT_EQ(latin1.raw, "caf\xe9\r\n");
}

TEST(FileMode, MeaningOfModeTexts) {
  // A tree's mode is accepted with and without its leading zero. 100664 is a regular file to the
  // file system, but it is not one of the modes handled here and is not rounded to 100644.
  const std::vector<std::pair<std::string, ModeKind>> cases = {
      {"100644", ModeKind::RegularFile}, {"100755", ModeKind::ExecutableFile},
      {"000000", ModeKind::NoEntry},     {"120000", ModeKind::SymbolicLink},
      {"160000", ModeKind::Gitlink},     {"040000", ModeKind::Tree},
      {"40000", ModeKind::Tree},         {"100664", ModeKind::Unsupported},
  };
  for (const auto& [mode, kind] : cases) EXPECT_EQ(parse_file_mode(mode), kind) << mode;
}

TEST(BaselineSide, EntriesThatNeedNoObjectReader) {
  // A null reader is allowed as long as the entry can be described without reading an object:
  // nothing there, a folder, a submodule or a mode that is not supported.
  EXPECT_EQ(read_baseline_side(std::nullopt, nullptr)->content, SideContent{SideContent::Absent{}});
  EXPECT_EQ(read_baseline_side(TreeEntry{"040000", kId40}, nullptr)->content,
            SideContent{SideContent::Directory{}});
  EXPECT_EQ(read_baseline_side(TreeEntry{"160000", kId40}, nullptr)->content.description(),
            "a submodule at aaaaaaaaa");
  // A malformed submodule id becomes unreadable content and not an error, so one bad entry does
  // not stop the rest of the comparison.
  EXPECT_EQ(read_baseline_side(TreeEntry{"160000", "xyz"}, nullptr)->content.description(),
            "git: submodule id \"xyz\" is not an object id");
  EXPECT_EQ(read_baseline_side(TreeEntry{"100664", kId40}, nullptr)->content.description(),
            "git: unsupported tree mode 100664");
  // A regular file does need its object. Reaching this point without a reader means that the
  // decision to skip it was wrong, and so the call fails.
  EXPECT_EQ(read_baseline_side(TreeEntry{"100644", kId40}, nullptr).error(),
            (ComparisonError{E::GitOutputUnreadable{
                "cat-file", "a baseline side was needed after the object reader was skipped"}}));
  EXPECT_EQ((UnreadableReason{UnreadableReason::TooLarge{8388609, kComparisonLimit}}.display()),
            "8388609 bytes is past the 8388608-byte comparison limit");
}

TEST(ClassifyChange, KindsFromTheTwoSides) {
  const auto unreadable =
      side(SideContent::Unreadable{UnreadableReason{UnreadableReason::Git{"x"}}});
  // The targets a/b and a//b differ as strings but have the same components, so the case that uses
  // both expects no change.
  const auto link_ab = side(SideContent::Symlink{"a/b"});
  const auto link_ab2 = side(SideContent::Symlink{"a//b"});
  const auto link_c = side(SideContent::Symlink{"c"});
  const auto sub_a = side(SideContent::Submodule{CommitId{kId40}});
  const auto sub_b = side(SideContent::Submodule{CommitId{kId40b}});
  const auto dir = side(SideContent::Directory{});
  const auto fifo = side(SideContent::Special{SpecialKind::Fifo});
  const auto socket = side(SideContent::Special{SpecialKind::Socket});
  const auto absent = side(SideContent::Absent{});
  struct Case {
    const char* what;
    // The letter from git's diff, empty when the diff did not list the path, as with an untracked
    // file or an edit that exists only in a document.
    std::optional<char> status;
    ReadSide old_side, new_side;
    // Empty means that there is no change to report.
    std::optional<ChangeKind> kind;
  };
  // Content decides first, git's letter only where content cannot. An unreadable side becomes
  // TypeChanged with T, Modified with M and Unreadable without a letter. Equal text with different
  // raw bytes is EncodingOnly, but a document has no raw bytes, so "a\n" open over a file holding
  // "a\r\n" is no change. The executable flag counts only once the contents are equal. A file
  // replaced by a folder is a type change even though git says D.
  const std::vector<Case> cases = {
      {"both absent", std::nullopt, absent, absent, std::nullopt},
      {"added", 'A', absent, text_file("x"), ChangeKind::Added},
      {"deleted", 'D', text_file("x"), absent, ChangeKind::Deleted},
      {"unreadable with T", 'T', unreadable, text_file("x"), ChangeKind::TypeChanged},
      {"unreadable with M", 'M', text_file("x"), unreadable, ChangeKind::Modified},
      {"unreadable otherwise", std::nullopt, unreadable, text_file("x"), ChangeKind::Unreadable},
      {"text differs", 'M', text_file("a\n"), text_file("b\n"), ChangeKind::Modified},
      {"line endings only", 'M', text_file("a\n"), text_file("a\r\n"), ChangeKind::EncodingOnly},
      {"latin-1 against utf-8", 'M', text_file("caf\xe9"), text_file("café"),
       ChangeKind::EncodingOnly},
      {"document equal to crlf file", std::nullopt, text_file("a\r\n"), document("a\n"),
       std::nullopt},
      {"equal text, mode", 'M', text_file("a"), text_file("a", true), ChangeKind::ModeChanged},
      {"equal", std::nullopt, text_file("a"), text_file("a"), std::nullopt},
      {"text against binary", 'M', text_file("a"), text_file("a\0"s), ChangeKind::Modified},
      {"binary differs", 'M', text_file("a\0"s), text_file("b\0"s), ChangeKind::Modified},
      {"binary equal, mode", 'M', text_file("a\0"s), text_file("a\0"s, true),
       ChangeKind::ModeChanged},
      {"file against link", 'T', link_ab, text_file("a"), ChangeKind::TypeChanged},
      {"link targets equal by components", std::nullopt, link_ab, link_ab2, std::nullopt},
      {"link target changed", 'M', link_ab, link_c, ChangeKind::Modified},
      {"link against file", 'T', text_file("a"), link_c, ChangeKind::TypeChanged},
      {"submodule moved", 'M', sub_a, sub_b, ChangeKind::Modified},
      {"submodule same", std::nullopt, sub_a, sub_a, std::nullopt},
      {"submodule now a folder", 'M', sub_a, dir, ChangeKind::TypeChanged},
      {"file now a folder", 'D', text_file("a"), dir, ChangeKind::TypeChanged},
      {"folders", std::nullopt, dir, dir, std::nullopt},
      {"special same", std::nullopt, fifo, fifo, std::nullopt},
      {"special other", std::nullopt, fifo, socket, ChangeKind::TypeChanged},
  };
  for (const auto& c : cases) {
    const auto got = classify_change(c.status, c.old_side, c.new_side);
    EXPECT_EQ(got ? std::optional(got->kind) : std::nullopt, c.kind) << c.what;
  }
  // Rename detection gets bytes only for an added or deleted file. From disk they are the raw
  // ones, so "a\r\n" keeps its carriage return; a document offers its text.
  EXPECT_EQ(classify_change('A', absent, document("héllo"))->detection_bytes, "héllo");
  EXPECT_EQ(classify_change('A', absent, text_file("a\r\n"))->detection_bytes, "a\r\n");
  EXPECT_EQ(classify_change('D', text_file("z"), absent)->detection_bytes, "z");
  // A folder has no bytes to compare, so it cannot be half of a rename.
  EXPECT_FALSE(classify_change('A', absent, dir)->detection_bytes);
  EXPECT_FALSE(classify_change('M', text_file("a"), text_file("b"))->detection_bytes);
}

// ---- the scan's parsers ----

std::string raw(std::initializer_list<std::string> fields) {
  std::string out;
  // Every field ends in NUL, the last one too, which matches git's -z output.
  for (const auto& f : fields) out += f + '\0';
  return out;
}

TEST(RawDiff, RecordsBecomeFacts) {
  const std::string z(40, '0');
  // A record is a header starting with a colon, followed by one path, or by two for a rename or a
  // copy. The list mixes ordinary changes with scores outside the usual range and with paths that
  // lead out of the root.
  const std::string bytes = raw({":100644 100644 " + kId40 + " " + z + " M",
                                 "lib/a.s",
                                 ":000000 100644 " + z + " " + z + " A",
                                 "new.s",
                                 ":100644 000000 " + kId40 + " " + z + " D",
                                 "gone.s",
                                 ":100644 100755 " + kId40 + " " + z + " R100",
                                 "old.s",
                                 "moved.s",
                                 ":100644 100644 " + kId40 + " " + z + " C075",
                                 "src.s",
                                 "copy.s",
                                 ":100644 100644 " + kId40 + " " + z + " R70000",
                                 "big-from",
                                 "big-to",
                                 ":100644 100644 " + kId40 + " " + z + " M",
                                 "../escape",
                                 ":100644 100644 " + kId40 + " " + z + " R090",
                                 "../bad-old",
                                 "fine-new"});
  FactsTable facts;
  std::vector<GitRename> renames;
  std::vector<ComparisonNote> notes;
  ASSERT_TRUE(parse_raw_diff(bytes, facts, renames, notes));
  EXPECT_EQ(facts["lib/a.s"].status, 'M');
  // The old mode and id become the tree entry, and the new mode becomes the current mode.
  EXPECT_EQ(facts["lib/a.s"].tree_entry, (TreeEntry{"100644", kId40}));
  EXPECT_EQ(facts["lib/a.s"].current_mode, "100644");
  // Mode 000000 means that the side does not exist: an added file has no tree entry, and a deleted
  // one has no current mode.
  EXPECT_FALSE(facts["new.s"].tree_entry);
  EXPECT_FALSE(facts["gone.s"].current_mode);
  // A rename is stored as two facts, a deletion at the old path and an addition at the new one,
  // with the link between them kept in renames. If the old path is in use again, the two halves
  // can then be judged separately.
  EXPECT_EQ(facts["old.s"].status, 'D');
  EXPECT_FALSE(facts["old.s"].current_mode);
  EXPECT_EQ(facts["moved.s"].status, 'A');
  EXPECT_EQ(facts["moved.s"].current_mode, "100755");
  EXPECT_FALSE(facts["moved.s"].tree_entry);
  // contains is used because operator[] would insert the missing key. A copy leaves its source
  // untouched, so only the destination gets a fact.
  EXPECT_FALSE(facts.contains("src.s"));
  EXPECT_EQ(facts["copy.s"].status, 'A');
  EXPECT_FALSE(facts.contains("../escape"));
  // A rename with one bad path is dropped as a whole, even though its destination is valid, and
  // the note is filed under that destination.
  EXPECT_FALSE(facts.contains("fine-new"));
  // 70000 does not fit the type of the score, so the rename is kept without one.
  EXPECT_EQ(renames, (std::vector<GitRename>{{"old.s", "moved.s", 100},
                                             {"big-from", "big-to", std::nullopt}}));
  EXPECT_EQ(notes, (std::vector<ComparisonNote>{
                       {"../escape", "git named a path outside the repository root"},
                       {"fine-new", "git named a path outside the repository root"}}));
}

TEST(RawDiff, MalformedOutputFailsWithItsDetail) {
  const std::string z(40, '0');
  // In turn: a path where a header should be, a header with four fields instead of five, a header
  // with no path after it, and a rename with only one of its two paths. Misaligned output fails at
  // once, because each later record would be read from the wrong place.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {raw({"path-first"}), "a path arrived where a change record was expected"},
      {raw({":100644 100644 " + kId40 + " M"}),
       "unexpected record \"100644 100644 " + kId40 + " M\""},
      {raw({":100644 100644 " + kId40 + " " + z + " M"}), "record without a path"},
      {raw({":100644 100644 " + kId40 + " " + z + " R100", "from"}),
       "rename record without a destination"},
  };
  for (const auto& [bytes, detail] : cases) {
    FactsTable facts;
    std::vector<GitRename> renames;
    std::vector<ComparisonNote> notes;
    EXPECT_EQ(parse_raw_diff(bytes, facts, renames, notes).error(),
              (ComparisonError{E::GitOutputUnreadable{"diff --raw", detail}}));
  }
  FactsTable facts;
  std::vector<GitRename> renames;
  std::vector<ComparisonNote> notes;
  // A path with invalid bytes ends the parse with an error, unlike a path outside the root, which
  // is only noted and skipped.
  EXPECT_EQ(parse_raw_diff(raw({":100644 100644 " + kId40 + " " + z + " M", "a\xff"}), facts,
                           renames, notes)
                .error(),
            (ComparisonError{E::PathNotRepresentable{"diff --raw", "a\xff"}}));
  EXPECT_EQ(parse_similarity("+42"), 42);
  // The leading zero is padding and does not make the number octal.
  EXPECT_EQ(parse_similarity("087"), 87);
  // 65535 is the largest score that fits, so 65536 is the first to give no value.
  EXPECT_EQ(parse_similarity("65536"), std::nullopt);
  EXPECT_EQ(parse_similarity(""), std::nullopt);
}

TEST(TreeListing, EntriesReplaceTheDiffsOldSide) {
  FactsTable facts;
  facts["a.s"].tree_entry = TreeEntry{"100644", "old"};
  // Indexing alone creates the key, here with no tree entry yet.
  facts["dir"];
  const std::string bytes =
      raw({"100755 blob " + kId40 + "\ta.s", "040000 tree " + kId40b + "\tdir",
           "100644 blob " + kId40 + "\tnot-a-key"});
  ASSERT_TRUE(parse_tree_entries(bytes, facts));
  // The listing replaces the entry taken from the diff, both mode and id.
  EXPECT_EQ(facts["a.s"].tree_entry, (TreeEntry{"100755", kId40}));
  EXPECT_EQ(facts["dir"].tree_entry, (TreeEntry{"040000", kId40b}));
  // Only paths that are already in the table are filled in. The listing must not add keys, or an
  // unchanged file would enter the comparison.
  EXPECT_FALSE(facts.contains("not-a-key"));
  // A tab separates the description from the path, so a record without one has no path. The next
  // case has its tab but only two of the three words before it.
  EXPECT_EQ(parse_tree_entries(raw({"100644 blob x"}), facts).error(),
            (ComparisonError{E::GitOutputUnreadable{"ls-tree", "record without a path"}}));
  EXPECT_EQ(
      parse_tree_entries(raw({"100644 blob\tp"}), facts).error(),
      (ComparisonError{E::GitOutputUnreadable{"ls-tree", "unexpected entry \"100644 blob\""}}));
}

TEST(Untracked, PlainPathsOnly) {
  FactsTable facts;
  std::vector<ComparisonNote> notes;
  ASSERT_TRUE(parse_untracked(raw({"n.s", "sub/m.s", "./x"}), facts, notes));
  EXPECT_TRUE(facts["n.s"].untracked);
  EXPECT_TRUE(facts["sub/m.s"].untracked);
  // A path with a dot component is noted and left out, while the good paths around it are still
  // taken, so one odd name does not cost the whole list.
  EXPECT_EQ(notes,
            (std::vector<ComparisonNote>{{"./x", "git named a path outside the repository root"}}));
  EXPECT_EQ(notes[0].display(), "./x: git named a path outside the repository root");
}

TEST(Documents, PlacedByTheirPathUnderTheRoot) {
  // Covers a plain path, a file elsewhere, the root itself, a path that climbs out through .., a
  // doubled slash and a second document at a path already listed.
  const std::vector<OpenDocument> documents = {
      {"/repo/a.s", 1, 10, "a"},      {"/elsewhere/b.s", 2, 20, "b"},
      {"/repo", 3, 30, ""},           {"/repo/x/../../etc/passwd", 4, 40, ""},
      {"/repo//lib/c.s", 5, 50, "c"}, {"/repo/a.s", 6, 60, "again"},
  };
  FactsTable facts;
  std::vector<ComparisonNote> notes;
  const auto placed = place_documents("/repo", documents, facts, notes);
  // The result holds positions in the documents list. The file elsewhere and the root itself are
  // passed over without a note; only the path that starts under the root and then leaves it earns
  // one.
  EXPECT_EQ(placed, (std::vector<std::size_t>{0, 4, 5}));
  // The value is the position 5, not the document's own number 6. Both documents at a.s stay in
  // the placed list, although only the later one supplies the text.
  EXPECT_EQ(facts["a.s"].document, 5u);  // the last document at a path wins
  EXPECT_EQ(facts["lib/c.s"].document, 4u);
  EXPECT_EQ(notes, (std::vector<ComparisonNote>{
                       {"x/../../etc/passwd", "the path escapes the repository root"}}));
  // The order of the positions is kept, and the path is returned as it was opened, doubled slash
  // included.
  EXPECT_EQ(compared_documents(documents, {4, 0}),
            (std::vector<ComparedDocument>{{"/repo//lib/c.s", 5, 50}, {"/repo/a.s", 1, 10}}));
}

TEST(PathOrder, ComponentByComponentThenBytes) {
  FactsTable facts;
  for (const char* p : {"lib-old.s", "a.s", "lib/x.s", "B.s", "a-b", "a/b"}) facts[p];
  std::vector<std::string> keys;
  for (const auto& [k, f] : facts) keys.push_back(k);
  // Comparing by component puts a/b before a-b, since the component a is a prefix of a-b, although
  // '-' sorts before '/' as a byte. Within a component bytes decide, so the capital B comes first
  // and a-b precedes a.s.
  EXPECT_EQ(keys, (std::vector<std::string>{"B.s", "a/b", "a-b", "a.s", "lib/x.s", "lib-old.s"}));
  // Repeated and trailing slashes do not add components.
  EXPECT_TRUE(text::same_components("a//b/", "a/b"));
  EXPECT_FALSE(text::is_plain_relative("/abs"));
  EXPECT_FALSE(text::is_plain_relative("a/./b"));
  EXPECT_FALSE(text::is_plain_relative(""));
}

// ---- pairing ----

ScanEntry entry(std::string path, ChangeKind kind, std::optional<std::string> bytes = "x") {
  ScanEntry e;
  e.file.path = path;
  e.file.absolute_path = "/r/" + path;
  e.file.kind = kind;
  // The baseline text contains the path, so a test can tell whose baseline an entry carries after
  // pairing.
  e.file.baseline = kind == ChangeKind::Deleted ? text_file("old " + path).content
                                                : SideContent{SideContent::Absent{}};
  // The path is moved only here, after the lines above have used it.
  e.lookup_path = std::move(path);
  e.detection_bytes = std::move(bytes);
  return e;
}

TEST(Pairing, GitRenamesNeedADeletionAndAnAddition) {
  std::vector<ScanEntry> entries = {
      entry("old.s", ChangeKind::Deleted), entry("new.s", ChangeKind::Added),
      entry("kept.s", ChangeKind::Modified), entry("other.s", ChangeKind::Added)};
  // Pairs are applied in order. The first uses up old.s, so the second finds no deletion left, and
  // the third fails because kept.s is a modification. That leaves other.s an addition.
  apply_git_renames(entries,
                    {{"old.s", "new.s", 100}, {"old.s", "other.s", 90}, {"kept.s", "other.s", 80}});
  // The deletion stays in the list as an emptied entry marked consumed, so the positions of the
  // others do not shift.
  EXPECT_TRUE(entries[0].consumed);
  EXPECT_TRUE(entries[0].file.path.empty());
  EXPECT_EQ(entries[0].file.baseline, SideContent{SideContent::Absent{}});
  EXPECT_EQ(entries[1].file.kind, ChangeKind::Renamed);
  EXPECT_EQ(entries[1].file.renamed_from, "old.s");
  EXPECT_EQ(entries[1].file.similarity, 100);
  // The baseline moved over from the deletion, so the rename shows the old file's text against the
  // new one.
  EXPECT_EQ(entries[1].file.baseline, text_file("old old.s").content);
  // Dropping the bytes keeps an entry that git has already paired out of the later detection by
  // content.
  EXPECT_FALSE(entries[1].detection_bytes);
  EXPECT_EQ(entries[1].file.shown_path(), "old.s → new.s");
  EXPECT_EQ(entries[3].file.kind, ChangeKind::Added);
  // An entry given as both halves of a pair has to stay as it is.
  pair_rename(entries, 3, 3, 1);
  EXPECT_EQ(entries[3].file.kind, ChangeKind::Added);
}

TEST(RenameDetection, ParsesOnlyRenamesBetweenTheTwoTrees) {
  // Each map leads from a path to its position in the entry list, and those positions are what a
  // RenamePair holds.
  const renames::SideMap deletions = {{"a.s", 0}, {"dir/b.s", 2}};
  const renames::SideMap additions = {{"c.s", 1}, {"dir/d.s", 3}};
  const std::string z(40, '0');
  const std::string m = ":100644 100644 " + z + " " + z + " ";
  // The old/ and new/ prefixes are removed before the lookup. a.s to c.s gives positions 0 and 1
  // with score 87. The plain change is skipped together with its path, R without digits gives a
  // pair with no score, and the doubled slash after old still finds dir/b.s. A path outside old/
  // and one missing from the map yield nothing.
  const auto pairs =
      renames::parse_pairs(raw({m + "R087", "old/a.s", "new/c.s", m + "M", "old/x", m + "R",
                                "old//dir/b.s", "new/dir/d.s", m + "R100", "elsewhere/a.s",
                                "new/c.s", m + "R100", "old/none", "new/c.s"}),
                           deletions, additions);
  ASSERT_TRUE(pairs);
  EXPECT_EQ(*pairs, (std::vector<renames::RenamePair>{{0, 1, 87}, {2, 3, std::nullopt}}));
  const std::vector<std::pair<std::string, std::string>> bad = {
      {raw({"old/a"}), "a path arrived where a change record was expected"},
      {raw({":100644 R"}), "unexpected record 100644 R"},
      {raw({m + "M"}), "record without a path"},
      {raw({m + "R100", "old/a.s"}), "rename record without a destination"},
  };
  for (const auto& [bytes, detail] : bad) {
    EXPECT_EQ(renames::parse_pairs(bytes, deletions, additions).error(),
              (ComparisonError{E::GitOutputUnreadable{"diff --no-index", detail}}));
  }
}

TEST(RenameDetection, SkipsItselfWithoutBothSidesOrPastItsLimits) {
  {
    std::vector<ScanEntry> entries = {entry("a", ChangeKind::Deleted),
                                      entry("b", ChangeKind::Deleted)};
    std::vector<ComparisonNote> notes;
    // With deletions alone there is nothing to pair, so detection ends without a note but still
    // releases the candidate bytes.
    ASSERT_TRUE(renames::detect_renames(entries, notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(entries[0].detection_bytes);
    EXPECT_FALSE(entries[1].detection_bytes);
  }
  {
    std::vector<ScanEntry> entries;
    // 401 deletions are one more than the limit of 400, so a single addition is enough to reach
    // the check.
    for (int i = 0; i < 401; ++i)
      entries.push_back(entry("d" + std::to_string(i), ChangeKind::Deleted));
    entries.push_back(entry("a", ChangeKind::Added));
    std::vector<ComparisonNote> notes;
    ASSERT_TRUE(renames::detect_renames(entries, notes));
    // The note has no path because it concerns the scan as a whole. Passing a limit is not an
    // error, so the call succeeds and the entries stay unpaired.
    EXPECT_EQ(notes,
              (std::vector<ComparisonNote>{
                  {std::nullopt, "401 deletions and 1 additions is past the 400-path limit"}}));
    for (const auto& e : entries) EXPECT_FALSE(e.detection_bytes);
  }
  {
    // Each half is far below the limit, but 16777216 and 16777217 add up to 33554433, one byte
    // past it, so this passes only if the sizes are summed over both sides.
    std::vector<ScanEntry> entries = {entry("a", ChangeKind::Deleted, std::string(16777216, 'a')),
                                      entry("b", ChangeKind::Added, std::string(16777217, 'b'))};
    std::vector<ComparisonNote> notes;
    ASSERT_TRUE(renames::detect_renames(entries, notes));
    EXPECT_EQ(notes,
              (std::vector<ComparisonNote>{
                  {std::nullopt, "33554433 bytes of candidates is past the 33554432-byte limit"}}));
  }
}

}  // namespace unit_test
}  // namespace comparison
