// The Compare records of the helper's pipes against the comparison code's own records: every
// variant and enum value lands on its counterpart, so a swapped mapping shows.
#include "vessmer-editor/src/fs_agent/helper/compare_bridge.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <gtest/gtest.h>

namespace compare_bridge_test {

namespace c = comparison;
namespace w = fs_agent;
using compare_bridge::to_comparison;
using compare_bridge::to_wire;
using fs_test::wp;

// The three ids use different letters so that an id landing in the wrong field fails the
// comparison. kA and kB have the 40 hex digits of a SHA-1 id and kC the 64 of a SHA-256 one, so
// both lengths have to cross the bridge uncut.
const std::string kA(40, 'a');
const std::string kB(40, 'b');
const std::string kC(64, 'c');
// Not UTF-8: must reach git byte for byte.
const std::string kOddPath = "/r/caf\xe9.txt";

// Requests travel from wire to comparison, so this test drives to_comparison. The one exception is
// the closing check, which sends the baseline the other way and so covers both directions for that
// record.
TEST(CompareBridge, RequestsReachTheComparisonAsTheSameQuestion) {
  // The two Baseline records hold the same values in a different field order. On the wire the full
  // reference name comes third, followed by kA, kB and kC; on the comparison side kA and kC come
  // first, then the reference, then kB. Keeping the three ids distinct is what catches a
  // conversion that copies by position.
  const w::Baseline wire_baseline{
      wp("/r"), "feature", "refs/heads/feature", kA, kB, kC, w::BaselineMode::SinceCommonAncestor};
  // Ids are plain strings on the wire and CommitId values here, so the conversion has to wrap each
  // one, including the optional kB.
  const c::Baseline baseline{"/r",
                             "feature",
                             c::CommitId{kA},
                             c::CommitId{kC},
                             "refs/heads/feature",
                             c::CommitId{kB},
                             c::BaselineMode::SinceCommonAncestor};
  struct Case {
    const char* name;
    w::CompareRequest wire;
    c::CompareRequest expected;
  };
  // The rows pair optional fields with and without a value: a tag and std::nullopt in discover,
  // and a scan whose baseline has neither reference nor head. kOddPath appears in the discover,
  // references and scan rows, because each of those converts paths in its own place. The last
  // document has empty text, which must stay an open document with an empty body and not be
  // dropped.
  const Case cases[] = {
      {"discover with and without a tag",
       {w::CompareRequest::Discover{{{wp("/r/a"), "root 1"}, {wp(kOddPath), std::nullopt}}}},
       {c::CompareRequest::Repositories{{{"/r/a", "root 1"}, {kOddPath, std::nullopt}}}}},
      {"references",
       {w::CompareRequest::References{wp(kOddPath)}},
       {c::CompareRequest::References{kOddPath}}},
      {"resolve directly",
       {w::CompareRequest::ResolveBaseline{wp("/r"), "HEAD~2", w::BaselineMode::Direct}},
       {c::CompareRequest::Baseline{"/r", "HEAD~2", c::BaselineMode::Direct}}},
      {"resolve since the common ancestor",
       {w::CompareRequest::ResolveBaseline{wp("/r"), "main", w::BaselineMode::SinceCommonAncestor}},
       {c::CompareRequest::Baseline{"/r", "main", c::BaselineMode::SinceCommonAncestor}}},
      {"scan with open documents",
       {w::CompareRequest::Scan{wire_baseline,
                                {{wp("/r/x.c"), 7, 3, "int x;\n"}, {wp(kOddPath), 9, 1, ""}}}},
       {c::CompareRequest::Scan{baseline, {{"/r/x.c", 7, 3, "int x;\n"}, {kOddPath, 9, 1, ""}}}}},
      {"scan of a direct baseline without head or reference",
       {w::CompareRequest::Scan{
           {wp("/r"), "abc", std::nullopt, kA, std::nullopt, kA, w::BaselineMode::Direct}, {}}},
       {c::CompareRequest::Scan{{"/r", "abc", c::CommitId{kA}, c::CommitId{kA}, std::nullopt,
                                 std::nullopt, c::BaselineMode::Direct},
                                {}}}},
  };
  for (const Case& t : cases) {
    // The whole request is compared, so a wrong variant fails even where the fields inside would
    // match.
    EXPECT_EQ(to_comparison(t.wire), t.expected) << t.name;
  }
  // The baseline comes back out as it went in.
  EXPECT_EQ(to_wire(baseline), wire_baseline);
}

// Both mappings here are variant to variant. The payloads are also checked, since a conversion
// could pick the right alternative and still lose the branch name, the id or git's message.
TEST(CompareBridge, HeadsAndDiscoveryRefusals) {
  struct HeadCase {
    c::HeadState head;
    w::HeadState expected;
  };
  // The branch row uses kA and the detached row kB, so each id has to come from its own head. An
  // unborn head has no commit and carries nothing across.
  const HeadCase heads[] = {
      {{c::HeadState::Branch{"main", c::CommitId{kA}}}, {w::HeadState::OnBranch{"main", kA}}},
      {{c::HeadState::Detached{c::CommitId{kB}}}, {w::HeadState::Detached{kB}}},
      {{c::HeadState::Unborn{}}, {w::HeadState::Unborn{}}},
  };
  for (const HeadCase& t : heads) EXPECT_EQ(to_wire(t.head), t.expected);

  struct ProblemCase {
    c::RepoProbeError error;
    w::RepositoryProblem expected;
  };
  // Refused and Failed both carry one text, so nothing but the alternative tells them apart. Their
  // different messages show that the text is passed on and not replaced by a fixed one.
  const ProblemCase problems[] = {
      {{c::RepoProbeError::Outside{}}, {w::RepositoryProblem::NotInRepository{}}},
      {{c::RepoProbeError::Bare{}}, {w::RepositoryProblem::BareRepository{}}},
      {{c::RepoProbeError::Refused{"dubious ownership"}},
       {w::RepositoryProblem::GitRefused{"dubious ownership"}}},
      {{c::RepoProbeError::Failed{"no git"}}, {w::RepositoryProblem::DiscoveryFailed{"no git"}}},
  };
  for (const ProblemCase& t : problems) {
    EXPECT_EQ(to_wire(t.error), t.expected) << t.error.display();
  }
}

// The answer is rebuilt for each repository kind with everything else unchanged, so a failure in
// one pass and not the others points at the kind mapping.
TEST(CompareBridge, DiscoverAnswerKeepsKindsMembersAndTags) {
  const std::pair<c::RepositoryKind, w::RepositoryKind> kinds[] = {
      {c::RepositoryKind::Primary, w::RepositoryKind::Primary},
      {c::RepositoryKind::Worktree, w::RepositoryKind::Worktree},
      {c::RepositoryKind::Submodule, w::RepositoryKind::Submodule},
  };
  for (const auto& [kind, expected] : kinds) {
    // Field order differs between the two sides twice: here the members come before the head and
    // the error before the tag, while on the wire the head comes before the members and the tag
    // before the problem. The search holds one repository and two refusals, one tagged and one
    // not.
    c::RepositorySearch search{
        {{"/r", "/r/.git", "/c/.git", kind, {"/r/a", kOddPath}, {c::HeadState::Unborn{}}}},
        {{"/elsewhere", {c::RepoProbeError::Outside{}}, "tag"},
         {"/bare", {c::RepoProbeError::Bare{}}, std::nullopt}}};
    // The three paths of the repository are all different, so mixing up the folder, its .git and
    // the common /c/.git shows. The members keep their order, and the second keeps its odd byte.
    const w::CompareAnswer expected_answer{w::CompareAnswer::Discover{
        {{wp("/r"),
          wp("/r/.git"),
          wp("/c/.git"),
          expected,
          {w::HeadState::Unborn{}},
          {wp("/r/a"), wp(kOddPath)}}},
        {{wp("/elsewhere"), "tag", {w::RepositoryProblem::NotInRepository{}}},
         {wp("/bare"), std::nullopt, {w::RepositoryProblem::BareRepository{}}}}}};
    EXPECT_EQ(to_wire(c::CompareAnswer{search}), expected_answer);
  }
}

TEST(CompareBridge, ReferencesAnswer) {
  // The two flags at the end of a row are opposite in both rows. The first selects the wire's
  // RefKind and the second becomes its plain bool: main has false, true and turns into Branch with
  // true, origin/main has true, false and turns into RemoteBranch with false. Reading them in the
  // wrong order would break both rows.
  const c::ReferenceListing listing{
      "/r",
      {{"main", "refs/heads/main", c::CommitId{kA}, "origin/main", false, true},
       {"origin/main", "refs/remotes/origin/main", c::CommitId{kB}, std::nullopt, true, false}},
      "main",
      {c::HeadState::Branch{"main", c::CommitId{kA}}}};
  // The wire puts the head ahead of the references, and in each row the upstream name moves to the
  // end. A reference without an upstream must arrive as std::nullopt, not as an empty string.
  const w::CompareAnswer expected{w::CompareAnswer::References{
      wp("/r"),
      {w::HeadState::OnBranch{"main", kA}},
      {{"main", "refs/heads/main", w::RefKind::Branch, kA, true, "origin/main"},
       {"origin/main", "refs/remotes/origin/main", w::RefKind::RemoteBranch, kB, false,
        std::nullopt}},
      "main"}};
  EXPECT_EQ(to_wire(c::CompareAnswer{listing}), expected);
  // A repository without commits has no references and no default name. The answer must still come
  // through as a References answer with an empty list.
  EXPECT_EQ(to_wire(c::CompareAnswer{
                c::ReferenceListing{"/r", {}, std::nullopt, {c::HeadState::Unborn{}}}}),
            (w::CompareAnswer{w::CompareAnswer::References{
                wp("/r"), {w::HeadState::Unborn{}}, {}, std::nullopt}}));
}

TEST(CompareBridge, EverySideShape) {
  using S = c::SideContent;
  using W = w::ChangeSide;
  using R = c::UnreadableReason;
  using P = w::SideProblem;
  struct Case {
    const char* name;
    S side;
    W expected;
  };
  // Shapes that carry data use values that show a loss or a swap. The two sizes of TooLarge
  // differ, the symlink target holds a byte that is not UTF-8, and the executable flag is false in
  // one row and true in another. The special kinds become bare numbers on the wire, Fifo 0 up to
  // Unknown 3, so reordering the enum or the mapping changes what a reader of the pipe sees. The
  // Io, Git and Other reasons each hold one text and differ only in the alternative they map to.
  const Case cases[] = {
      {"absent", {S::Absent{}}, {W::Absent{}}},
      {"regular text",
       {S::File{false, {c::FileBody::Text{"a\n"}}}},
       {W::Content{w::FileMode::Regular, {w::ContentData::Text{"a\n"}}}}},
      {"executable binary",
       {S::File{true, {c::FileBody::Binary{12}}}},
       {W::Content{w::FileMode::Executable, {w::ContentData::Binary{12}}}}},
      {"symlink", {S::Symlink{"../t\xff"}}, {W::Symlink{wp("../t\xff")}}},
      {"submodule", {S::Submodule{c::CommitId{kA}}}, {W::Submodule{kA}}},
      {"directory", {S::Directory{}}, {W::Folder{}}},
      {"fifo", {S::Special{c::SpecialKind::Fifo}}, {W::Marker{0}}},
      {"socket", {S::Special{c::SpecialKind::Socket}}, {W::Marker{1}}},
      {"device", {S::Special{c::SpecialKind::Device}}, {W::Marker{2}}},
      {"unknown special", {S::Special{c::SpecialKind::Unknown}}, {W::Marker{3}}},
      {"too large",
       {S::Unreadable{{R::TooLarge{9000000, 8388608}}}},
       {W::Unavailable{{P::TooLargeToLoad{9000000, 8388608}}}}},
      {"io",
       {S::Unreadable{{R::Io{"Permission denied"}}}},
       {W::Unavailable{{P::ReadFailed{"Permission denied"}}}}},
      {"git",
       {S::Unreadable{{R::Git{"unsupported tree mode 170000"}}}},
       {W::Unavailable{{P::UnsupportedEntry{"unsupported tree mode 170000"}}}}},
      {"other", {S::Unreadable{{R::Other{"odd"}}}}, {W::Unavailable{{P::Remark{"odd"}}}}},
  };
  for (const Case& t : cases) EXPECT_EQ(to_wire(t.side), t.expected) << t.name;
}

// Eight change kinds are crossed with three sources, giving 24 files. Trying each pair, and not
// each enum alone, shows a status that wrongly depends on the source, or the reverse.
TEST(CompareBridge, ChangedFileFieldsAndEnums) {
  const std::pair<c::ChangeKind, w::ChangeStatus> kinds[] = {
      {c::ChangeKind::Added, w::ChangeStatus::Added},
      {c::ChangeKind::Deleted, w::ChangeStatus::Deleted},
      {c::ChangeKind::Modified, w::ChangeStatus::Modified},
      {c::ChangeKind::Renamed, w::ChangeStatus::Renamed},
      {c::ChangeKind::ModeChanged, w::ChangeStatus::ModeChanged},
      {c::ChangeKind::EncodingOnly, w::ChangeStatus::EncodingOnly},
      {c::ChangeKind::TypeChanged, w::ChangeStatus::TypeChanged},
      {c::ChangeKind::Unreadable, w::ChangeStatus::Unreadable},
  };
  const std::pair<c::CurrentSource, w::OnDisk> sources[] = {
      {c::CurrentSource::NotPresent, w::OnDisk::Missing},
      {c::CurrentSource::Disk, w::OnDisk::Present},
      {c::CurrentSource::Document, w::OnDisk::FromBuffer},
  };
  for (const auto& [kind, status] : kinds) {
    for (const auto& [source, on_disk] : sources) {
      // Neighbouring fields of the same type get different values: three distinct paths, an absent
      // side before a directory side, and 4 and 11 in the document. Swapping any of these pairs
      // makes the comparison fail. The optional fields are all filled here; the file after the
      // loops leaves them empty.
      const c::ChangedFile file{"new.c",
                                "/r/new.c",
                                "old.c",
                                kind,
                                {c::SideContent::Absent{}},
                                {c::SideContent::Directory{}},
                                source,
                                true,
                                c::ComparedDocument{"/r/new.c", 4, 11},
                                std::uint16_t{87}};
      const w::ChangedFile expected{wp("new.c"),
                                    wp("/r/new.c"),
                                    wp("old.c"),
                                    status,
                                    {w::ChangeSide::Absent{}},
                                    {w::ChangeSide::Folder{}},
                                    on_disk,
                                    true,
                                    w::BufferRef{wp("/r/new.c"), 4, 11},
                                    std::uint16_t{87}};
      // The source is printed as its number, so a failure message names the exact pair that went
      // wrong.
      EXPECT_EQ(to_wire(file), expected)
          << c::change_label(kind) << " " << static_cast<int>(source);
    }
  }
  const c::ChangedFile plain{
      "a",   "/r/a",       std::nullopt, c::ChangeKind::Modified, {}, {}, c::CurrentSource::Disk,
      false, std::nullopt, std::nullopt};
  // Empty optionals must stay empty. A value made up from a default, such as a similarity of 0 or
  // an empty old name, would read as real data, and the checks below would fail on it.
  const w::ChangedFile converted = to_wire(plain);
  EXPECT_FALSE(converted.renamed_from);
  EXPECT_FALSE(converted.flag);
  EXPECT_FALSE(converted.buffer);
  EXPECT_FALSE(converted.similarity);
}

TEST(CompareBridge, ScanAnswerWithDocumentsAndNotes) {
  // This baseline has no head id, which must reach the wire as std::nullopt between the two kA
  // values.
  const c::Baseline baseline{"/r",
                             "HEAD",
                             c::CommitId{kA},
                             c::CommitId{kA},
                             "refs/heads/main",
                             std::nullopt,
                             c::BaselineMode::Direct};
  // The file list is left empty because the previous test covers its fields. The notes show a
  // choice made on the optional path: without one a note becomes General, with one it becomes
  // ForPath and keeps the path's raw bytes.
  const c::ScanResult result{
      baseline,
      {},
      {{"/r/a", 1, 2}, {"/r/b", 3, 4}},
      {{std::nullopt, "rename detection was skipped"}, {kOddPath, "path is not representable"}}};
  const w::CompareAnswer expected{w::CompareAnswer::Scan{w::ScanResult{
      {wp("/r"), "HEAD", "refs/heads/main", kA, std::nullopt, kA, w::BaselineMode::Direct},
      {},
      {{wp("/r/a"), 1, 2}, {wp("/r/b"), 3, 4}},
      {{w::ScanNote::General{"rename detection was skipped"}},
       {w::ScanNote::ForPath{wp(kOddPath), "path is not representable"}}}}}};
  EXPECT_EQ(to_wire(c::CompareAnswer{result}), expected);
  // A baseline answer is the third kind, not the scan's.
  EXPECT_EQ(to_wire(c::CompareAnswer{baseline}).value.index(), 2u);
  // The index counts from zero, so 3 is the fourth alternative. Checking the position as well as
  // the content pins the order of the answer variant, which an equality check between two wire
  // values cannot see.
  EXPECT_EQ(to_wire(c::CompareAnswer{result}).value.index(), 3u);
}

TEST(CompareBridge, EveryErrorVariant) {
  using E = c::ComparisonError;
  using W = w::ComparisonError;
  struct Case {
    E error;
    W expected;
  };
  const c::CommitId a{kA}, b{kB}, cc{kC};
  // GitFailed and Io each appear twice, with and without their optional exit code or path. The
  // merge base list is {cc, a}, not in letter order, so sorting it would show. Repository and file
  // paths become wire paths, while PathNotRepresentable keeps its bytes as a plain string.
  const Case cases[] = {
      {{E::GitUnavailable{"no git"}}, {W::GitUnavailable{"no git"}}},
      {{E::GitFailed{"diff", 128, "fatal"}}, {W::GitFailed{"diff", 128, "fatal"}}},
      {{E::GitFailed{"diff", std::nullopt, "killed"}},
       {W::GitFailed{"diff", std::nullopt, "killed"}}},
      {{E::GitOutputUnreadable{"rev-parse HEAD", "not an object id: x"}},
       {W::GitOutputUnreadable{"rev-parse HEAD", "not an object id: x"}}},
      {{E::PathNotRepresentable{"ls-files", "a\xff"}},
       {W::PathNotRepresentable{"ls-files", "a\xff"}}},
      {{E::NotARepository{kOddPath}}, {W::NotARepository{wp(kOddPath)}}},
      {{E::BareRepository{"/bare"}}, {W::BareRepository{wp("/bare")}}},
      {{E::ReferenceRejected{"-x", "starts with a dash"}},
       {W::ReferenceRejected{"-x", "starts with a dash"}}},
      {{E::ReferenceUnknown{"nope"}}, {W::ReferenceUnknown{"nope"}}},
      {{E::ReferenceAmbiguous{"x", {"refs/heads/x", "refs/tags/x"}}},
       {W::ReferenceAmbiguous{"x", {"refs/heads/x", "refs/tags/x"}}}},
      {{E::ReferenceNotACommit{"t", "tree"}}, {W::ReferenceNotACommit{"t", "tree"}}},
      {{E::HeadUnborn{"/r"}}, {W::HeadUnborn{wp("/r")}}},
      {{E::NoMergeBase{a, b}}, {W::NoMergeBase{kA, kB}}},
      {{E::MultipleMergeBases{a, b, {cc, a}}}, {W::MultipleMergeBases{kA, kB, {kC, kA}}}},
      {{E::BaselineCommitGone{cc}}, {W::BaselineCommitGone{kC}}},
      {{E::Io{"read", "/r/f", "gone"}}, {W::Io{"read", wp("/r/f"), "gone"}}},
      {{E::Io{"scratch", std::nullopt, "full"}}, {W::Io{"scratch", std::nullopt, "full"}}},
  };
  for (const Case& t : cases) EXPECT_EQ(to_wire(t.error), t.expected) << t.error.display();
}

}  // namespace compare_bridge_test
