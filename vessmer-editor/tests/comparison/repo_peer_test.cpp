// Discovery, HEAD, references and baselines on real repositories.
#include "vessmer-editor/src/comparison/baseline.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/request.hpp"
#include "vessmer-editor/tests/comparison/repo_support.hpp"

#include <gtest/gtest.h>

namespace comparison {
namespace repo_peer_test {

using namespace comparison::testing;
using E = ComparisonError;

// As a namespace-scope initializer this registers the environment before the tests run. GoogleTest
// owns the object from then on.
[[maybe_unused]] const auto* const isolated = ::testing::AddGlobalTestEnvironment(new IsolatedGit);

// Unwraps the two layers of a discovery result: the outer one says whether the probe could be made
// at all, the inner one holds either a repository or the reason there is none. It uses EXPECT and
// ADD_FAILURE because ASSERT macros need a function returning void. On failure the caller gets an
// empty RepositoryInfo, so its own comparisons fail too and the test goes on without reading a
// wrong variant.
RepositoryInfo info_of(const std::string& path) {
  auto found = repo::discover(path);
  EXPECT_TRUE(found.has_value()) << (found ? "" : found.error().display());
  if (!found || !std::holds_alternative<RepositoryInfo>(*found)) {
    ADD_FAILURE() << "no repository for " << path;
    return {};
  }
  return std::get<RepositoryInfo>(*found);
}

TEST(Discovery, KindsOfWorkingTree) {
  Folder tmp;
  Repo main(tmp / "main");
  main.write("src/a.s", "a\n");
  main.commit("one");
  // `worktree add` checks out a commit, so the first commit has to exist by now. It also creates
  // linked/src, the folder probed further down.
  main.git({"worktree", "add", "-q", tmp / "linked"});
  Repo lib(tmp / "lib");
  lib.write("l.s", "l\n");
  lib.commit("lib");
  // Git by default does not allow the file transport when it clones a submodule, so the setting is
  // passed for this one command. The repository lib needs a commit first, or there would be
  // nothing to check out as sub.
  main.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib.path(), "sub"});
  main.commit("with sub");

  const auto primary = info_of(main / "src/a.s");  // a file: the search starts at its folder
  EXPECT_EQ(primary.worktree, main.path());
  EXPECT_EQ(primary.kind, RepositoryKind::Primary);
  EXPECT_EQ(primary.git_dir, main / ".git");
  EXPECT_EQ(info_of(main / ".git/refs").worktree, main.path());  // inside the git folder

  const auto linked = info_of(tmp / "linked/src");
  EXPECT_EQ(linked.worktree, tmp / "linked");
  EXPECT_EQ(linked.kind, RepositoryKind::Worktree);
  // A linked worktree has its own git folder but shares the main repository's objects and
  // references, so its common_dir is main's .git.
  EXPECT_EQ(linked.common_dir, main / ".git");

  const auto sub = info_of(main / "sub/l.s");
  EXPECT_EQ(sub.worktree, main / "sub");
  EXPECT_EQ(sub.kind, RepositoryKind::Submodule);
}

TEST(Discovery, RefusalsAndTheirComparisonErrors) {
  Folder tmp;
  // The bare repository is itself named .git, so the search from bare/f does find an entry but no
  // working tree. That is reported as Bare and kept apart from Outside. The file f is never
  // created: discovery takes a path that does not exist yet.
  git_in(tmp.path(), {"init", "-q", "--bare", tmp / "bare/.git"});
  write_file(tmp / "plain/x.s", "x");
  EXPECT_EQ(std::get<RepoProbeError>(*repo::discover(tmp / "bare/f")),
            RepoProbeError{RepoProbeError::Bare{}});
  EXPECT_EQ(std::get<RepoProbeError>(*repo::discover(tmp / "plain/x.s")),
            RepoProbeError{RepoProbeError::Outside{}});
  // The comparison errors carry the path that was asked about, not the folder where the search
  // stopped.
  EXPECT_EQ(repo::discover_for_comparison(tmp / "bare/f").error(),
            (ComparisonError{E::BareRepository{tmp / "bare/f"}}));
  EXPECT_EQ(repo::discover_for_comparison(tmp / "plain/x.s").error(),
            (ComparisonError{E::NotARepository{tmp / "plain/x.s"}}));
  // An empty ".git" file is an entry git refuses.
  write_file(tmp / "broken/.git", "");
  const auto broken = std::get<RepoProbeError>(*repo::discover(tmp / "broken"));
  ASSERT_TRUE(std::holds_alternative<RepoProbeError::Refused>(broken.value));
  // rfind with position 0 can match only at the start, so this fixes the beginning of the message
  // and leaves the rest of it open.
  EXPECT_EQ(repo::discover_for_comparison(tmp / "broken")
                .error()
                .display()
                .rfind("git rev-parse was terminated: ", 0),
            0u);
}

TEST(Discovery, HeadStates) {
  Folder tmp;
  Repo repo(tmp / "r");
  // A new repository has a branch name but no commit behind it. That is a state of its own, not an
  // error.
  EXPECT_EQ(repo::read_head(repo.path()).value(), HeadState{HeadState::Unborn{}});
  const std::string first = repo.commit("one");
  EXPECT_EQ(repo::read_head(repo.path()).value(),
            (HeadState{HeadState::Branch{"main", CommitId{first}}}));
  repo.commit("two");
  // Detaching at the first commit, not the latest, makes the expected id differ from the one main
  // points to, so reading the branch in place of HEAD would fail.
  repo.git({"checkout", "-q", "--detach", first});
  EXPECT_EQ(repo::read_head(repo.path()).value(),
            (HeadState{HeadState::Detached{CommitId{first}}}));
}

TEST(Discovery, FindRepositoriesGroupsMembers) {
  Folder tmp;
  Repo a(tmp / "a"), b(tmp / "b");
  a.write("x.s", "x");
  a.write("y.s", "y");
  a.commit("a");
  // Five paths over two repositories. x.s is given twice and appears once among the members,
  // members and candidates keep the order in which they were first seen, and the path outside a
  // repository becomes a failure without stopping the search. The failure keeps its label "Z" so
  // that it can be shown to the user.
  const auto search = repo::find_repositories({{a / "x.s", "X"},
                                               {tmp / "nowhere/z", "Z"},
                                               {a / "y.s", {}},
                                               {a / "x.s", {}},
                                               {b.path(), {}}});
  ASSERT_TRUE(search) << search.error().display();
  ASSERT_EQ(search->candidates.size(), 2u);
  EXPECT_EQ(search->candidates[0].worktree, a.path());
  EXPECT_EQ(search->candidates[0].members, (std::vector<std::string>{a / "x.s", a / "y.s"}));
  EXPECT_EQ(search->candidates[1].head, HeadState{HeadState::Unborn{}});
  ASSERT_EQ(search->failures.size(), 1u);
  EXPECT_EQ(search->failures[0],
            (RepositoryFailure{tmp / "nowhere/z", RepoProbeError{RepoProbeError::Outside{}}, "Z"}));
  // No paths is a valid request with an empty answer.
  EXPECT_EQ(repo::find_repositories({}).value(), RepositorySearch{});
}

TEST(References, BranchesOfARepositoryWithARemote) {
  Folder tmp;
  Repo origin(tmp / "origin");
  origin.commit("base");
  origin.git({"branch", "topic"});
  // The clone has a local main that tracks origin/main, while topic exists there only as
  // origin/topic. The list below puts local branches before remote ones.
  git_in(tmp.path(), {"clone", "-q", origin.path(), tmp / "clone"});
  Repo clone(tmp / "clone", false);
  clone.configure();
  clone.git({"checkout", "-q", "-b", "work"});

  // The path names no file in the clone; it serves only to find the repository.
  auto request = CompareRequest{CompareRequest::References{clone / "README-not-there"}};
  auto answered = resolve_repository(request);
  ASSERT_TRUE(answered) << answered.error().display();
  const auto& listing = std::get<ReferenceListing>(answered->value);
  std::vector<std::string> names;
  for (const auto& r : listing.references) names.push_back(r.short_name);
  // The remote's HEAD is a symbolic reference and is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"main", "work", "origin/main", "origin/topic"}));
  // HEAD is on work, so the suggestion is not simply the current branch.
  EXPECT_EQ(listing.suggested, "main");
  EXPECT_EQ(listing.references[0].upstream, "origin/main");
  EXPECT_TRUE(listing.references[1].is_head);
  EXPECT_TRUE(listing.references[2].is_remote);
  EXPECT_EQ(listing.worktree, clone.path());

  // Git refuses to delete the branch that is checked out, so this works because work was checked
  // out earlier. With the local main gone nothing is suggested: origin/main is not taken in its
  // place.
  clone.git({"branch", "-q", "-D", "main"});
  EXPECT_EQ(repo::list_references(clone.path())->suggested, std::nullopt);  // only origin/main
}

TEST(Baselines, ReferenceLookupAndPeeling) {
  Folder tmp;
  Repo repo(tmp / "r");
  repo.write("a.s", "a\n");
  const std::string one = repo.commit("one");
  repo.write("a.s", "b\n");
  const std::string two = repo.commit("two");
  repo.git({"branch", "x/y", one});
  repo.git({"tag", "-a", "-m", "release", "v1", one});

  auto resolved = baseline::resolve(repo / "a.s", "main", BaselineMode::Direct);
  ASSERT_TRUE(resolved) << resolved.error().display();
  // In Direct mode the selected commit is also the base, so the same id appears twice.
  EXPECT_EQ(*resolved, (Baseline{repo.path(), "main", CommitId{two}, CommitId{two},
                                 "refs/heads/main", std::nullopt, BaselineMode::Direct}));

  const auto tag = baseline::resolve(repo.path(), "v1", BaselineMode::Direct);
  EXPECT_EQ(tag->reference, "refs/tags/v1");
  EXPECT_EQ(tag->selected.text, one);  // the annotated tag peeled to its commit

  const auto full = baseline::resolve(repo.path(), "refs/heads/main", BaselineMode::Direct);
  EXPECT_EQ(full->reference, "refs/heads/main");
  // "x" is only the first part of the branch name x/y and names no reference itself, so it is
  // unknown and not a partial match.
  const auto x = baseline::resolve(repo.path(), "x", BaselineMode::Direct);
  EXPECT_EQ(x.error(), (ComparisonError{E::ReferenceUnknown{"x"}}));
  // An expression resolves to a commit, here the parent of "two", but names no single reference,
  // so that field stays empty.
  const auto expression = baseline::resolve(repo.path(), "main~1", BaselineMode::Direct);
  EXPECT_EQ(expression->selected.text, one);
  EXPECT_EQ(expression->reference, std::nullopt);

  // From here on the short name "main" fits both a tag and a branch, so the checks that need it to
  // resolve have to stay above this line. Git would pick the tag with a warning; resolve picks
  // neither and lists both.
  repo.git({"tag", "main", one});
  EXPECT_EQ(
      baseline::resolve(repo.path(), "main", BaselineMode::Direct).error(),
      (ComparisonError{E::ReferenceAmbiguous{"main", {"refs/tags/main", "refs/heads/main"}}}));

  // Ids of a tree and a blob exist in the repository but cannot serve as a baseline. The error
  // gives the type found, unlike the plain "unknown" for text that names nothing.
  const std::string tree = repo.git({"rev-parse", "HEAD^{tree}"});
  const std::string blob = repo.git({"rev-parse", "HEAD:a.s"});
  EXPECT_EQ(baseline::resolve(repo.path(), tree, BaselineMode::Direct).error(),
            (ComparisonError{E::ReferenceNotACommit{tree, "tree"}}));
  EXPECT_EQ(baseline::resolve(repo.path(), blob, BaselineMode::Direct).error(),
            (ComparisonError{E::ReferenceNotACommit{blob, "blob"}}));
  EXPECT_EQ(baseline::resolve(repo.path(), "has space", BaselineMode::Direct).error(),
            (ComparisonError{E::ReferenceUnknown{"has space"}}));
  EXPECT_EQ(baseline::resolve(repo.path(), "-h", BaselineMode::Direct).error().display(),
            "cannot use `-h` as a revision: a revision cannot begin with `-`, which git would "
            "read as an option");
  // Discovery comes before the text rules.
  EXPECT_EQ(baseline::resolve(tmp / "nowhere", "", BaselineMode::Direct).error(),
            (ComparisonError{E::NotARepository{tmp / "nowhere"}}));
}

TEST(Baselines, SinceCommonAncestor) {
  Folder tmp;
  Repo repo(tmp / "r");
  // No commit has been made yet, so main does not exist as a reference and the lookup fails before
  // a common ancestor is sought.
  EXPECT_EQ(baseline::resolve(repo.path(), "main", BaselineMode::SinceCommonAncestor).error(),
            (ComparisonError{E::ReferenceUnknown{"main"}}));
  const std::string root = repo.commit("root");
  repo.git({"checkout", "-q", "-b", "topic"});
  const std::string topic = repo.commit("topic");
  repo.git({"checkout", "-q", "main"});
  // Both branches now have a commit of their own on top of root, so the base (root) differs from
  // the selected commit (topic) and from HEAD. Had main not moved, HEAD and the base would be the
  // same commit.
  const std::string head = repo.commit("main");
  const auto since = baseline::resolve(repo.path(), "topic", BaselineMode::SinceCommonAncestor);
  ASSERT_TRUE(since) << since.error().display();
  EXPECT_EQ(since->selected.text, topic);
  EXPECT_EQ(since->base.text, root);
  EXPECT_EQ(since->head, CommitId{head});

  // Unrelated history.
  repo.git({"checkout", "-q", "--orphan", "alone"});
  const std::string alone = repo.commit("alone");
  // The error lists the selected commit first and HEAD second.
  EXPECT_EQ(baseline::resolve(repo.path(), "main", BaselineMode::SinceCommonAncestor).error(),
            (ComparisonError{E::NoMergeBase{CommitId{head}, CommitId{alone}}}));

  // A criss-cross merge has two merge bases, and none is picked.
  Repo cross(tmp / "cross");
  cross.commit("root");
  cross.git({"checkout", "-q", "-b", "b"});
  // The two branches write different files so that the merges below cannot conflict.
  cross.write("b", "b");
  const std::string b1 = cross.commit("b1");
  cross.git({"checkout", "-q", "main"});
  cross.write("a", "a");
  const std::string a1 = cross.commit("a1");
  cross.git({"merge", "-q", "--no-edit", "b"});
  cross.git({"checkout", "-q", "b"});
  // Merges the commit a1 by its id, not main. By now main already contains b1, so merging main
  // would just fast-forward b and leave one common ancestor. This way each branch has a merge of
  // its own, and a1 and b1 are equally close.
  cross.git({"merge", "-q", "--no-edit", a1});
  cross.git({"checkout", "-q", "main"});
  const auto multiple = baseline::resolve(cross.path(), "b", BaselineMode::SinceCommonAncestor);
  ASSERT_FALSE(multiple);
  const auto* bases = std::get_if<E::MultipleMergeBases>(&multiple.error().value);
  ASSERT_NE(bases, nullptr) << multiple.error().display();
  EXPECT_EQ(bases->bases.size(), 2u);
  EXPECT_EQ(multiple.error().display().rfind("several equally close common ancestors: ", 0), 0u);
}

TEST(Baselines, UnbornHeadHasNoCommonAncestor) {
  Folder tmp;
  Repo repo(tmp / "r");
  const std::string first = repo.commit("first");
  repo.git({"branch", "kept"});
  // An orphan checkout points HEAD at a branch with no commits, although the repository has some.
  // The common-ancestor mode needs a commit at HEAD and fails; Direct never compares with HEAD and
  // still resolves "kept".
  repo.git({"checkout", "-q", "--orphan", "fresh"});
  EXPECT_EQ(baseline::resolve(repo.path(), "kept", BaselineMode::SinceCommonAncestor).error(),
            (ComparisonError{E::HeadUnborn{repo.path()}}));
  const auto direct = baseline::resolve(repo.path(), "kept", BaselineMode::Direct);
  EXPECT_EQ(direct->selected.text, first);
}

TEST(Baselines, VerifyCommit) {
  Folder tmp;
  Repo repo(tmp / "r");
  const std::string one = repo.commit("one");
  EXPECT_TRUE(baseline::verify_commit(repo.path(), CommitId{one}));
  // Forty hex digits have the form of a SHA-1 id but name no object here, as when a remembered
  // baseline has since been removed.
  const CommitId gone{std::string(40, 'd')};
  EXPECT_EQ(baseline::verify_commit(repo.path(), gone).error(),
            (ComparisonError{E::BaselineCommitGone{gone}}));
  // Text that looks like an option gets the same answer as a missing commit.
  EXPECT_EQ(baseline::verify_commit(repo.path(), CommitId{"--output=x"}).error(),
            (ComparisonError{E::BaselineCommitGone{CommitId{"--output=x"}}}));
}

TEST(GitEnvironment, MissingGitAndInheritedRepositoryVariables) {
  Folder tmp;
  Repo repo(tmp / "r"), other(tmp / "other");
  repo.commit("one");
  // A variable pointing at another repository does not change what the folder is.
  ::setenv("GIT_DIR", (other / ".git").c_str(), 1);
  const auto head = repo::read_head(repo.path());
  ::unsetenv("GIT_DIR");
  ASSERT_TRUE(head);
  EXPECT_TRUE(std::holds_alternative<HeadState::Branch>(head->value));

  // Copied into a string because setenv may invalidate the pointer that getenv returned. While
  // PATH names just the temporary folder, git cannot be found. PATH is put back before the
  // assertions for the same reason as above.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", tmp.path().c_str(), 1);
  const auto missing = repo::find_repositories({{repo.path(), {}}});
  ::setenv("PATH", path.c_str(), 1);
  // Git failing to start ends the whole search with an error; it is not recorded as a failure of
  // the single path.
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<E::GitUnavailable>(missing.error().value))
      << missing.error().display();
  EXPECT_EQ(missing.error().display().rfind("`git` could not be run: ", 0), 0u);
}

}  // namespace repo_peer_test
}  // namespace comparison
