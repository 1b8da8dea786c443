/*
 * Finds the git repository that holds a path, works out what kind it is, and reads its HEAD and
 * branches by running git and parsing the output. The discovery step walks up to a folder with a
 * ".git" entry, then asks git about it there. It keeps two outcomes apart: a refusal that concerns
 * one path comes back as a value, while an error stops the caller. The multi-path search records
 * refusals and carries on, whereas the single-path callers go through a wrapper that turns them
 * into errors. HEAD is read from the worktree path that discovery produced, so discovery has to
 * come first.
 */
#include "vessmer-editor/src/comparison/repo.hpp"

#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace repo {
namespace {

using namespace comparison;
using E = ComparisonError;

// All links resolved; the system's text on failure.
std::expected<std::string, std::string> canonical(const std::string& path) {
  // With a null buffer, realpath allocates the result itself, so it is copied into a string and
  // then freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(platform::system_text(errno));
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// The runner's failure to start git, sorted for discovery.
Outcome<Discovery> refusal_from(ComparisonError error) {
  // A missing git would fail for every path alike, so it stays an error that ends the whole call.
  // The other failures become answers about this one path.
  if (std::holds_alternative<E::GitUnavailable>(error.value)) return std::unexpected(error);
  if (auto* failed = std::get_if<E::GitFailed>(&error.value)) {
    return RepoProbeError{RepoProbeError::Refused{failed->message}};
  }
  if (auto* io = std::get_if<E::Io>(&error.value)) {
    return RepoProbeError{RepoProbeError::Failed{io->message}};
  }
  return RepoProbeError{RepoProbeError::Refused{error.display()}};
}

// Uses stat, which follows links, so a link to a folder counts as a folder. A path that cannot be
// examined counts as not being one.
bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Climbs one parent at a time and returns the first folder with the entry. For "/a/b/c.txt" with
// the entry in "/a", it tries "/a/b", then "/a", and returns "/a".
std::optional<std::string> find_git_root(const std::string& path) {
  std::string current = path;
  // A path that does not exist also lands here, so the search for a deleted or not yet saved file
  // starts at its parent.
  if (!is_folder(path)) {
    if (path.empty() || text::components(path).empty()) return std::nullopt;
    current = platform::files::parent_of(path);
  }
  for (;;) {
    struct stat st {};
    // lstat looks at the entry itself, so a ".git" file, as linked worktrees and submodules have,
    // or even a dangling link ends the climb.
    if (::lstat(platform::files::join(current, ".git").c_str(), &st) == 0) return current;
    const std::string parent = platform::files::parent_of(current);
    // The top is reached when a folder is its own parent, or when a relative path has run out of
    // names. Without this test the loop would not end.
    if (parent == current || parent == ".") return std::nullopt;
    current = parent;
  }
}

// Two rev-parse runs are needed because asking for the top level fails in a bare repository; the
// first run settles that case before the second asks for paths.
Outcome<Discovery> discover(const std::string& path) {
  const auto folder = find_git_root(path);
  if (!folder) return RepoProbeError{RepoProbeError::Outside{}};

  auto probe = git::output2(*folder, "rev-parse", "--is-bare-repository",
                            "--show-superproject-working-tree");
  if (!probe) return refusal_from(std::move(probe.error()));
  if (probe->status != 0) {
    return RepoProbeError{RepoProbeError::Refused{git::diagnostic_line(probe->stderr_text)}};
  }
  const auto probe_lines = text::non_empty_lines(probe->stdout_bytes);
  if (!probe_lines.empty() && probe_lines[0] == "true")
    return RepoProbeError{RepoProbeError::Bare{}};
  // Git prints the bare answer first and a superproject path only inside a submodule, so "false"
  // alone is one line and "false" plus a path is two.
  const bool submodule = probe_lines.size() >= 2;

  auto layout = git::output3(*folder, "rev-parse", "--show-toplevel", "--absolute-git-dir",
                             "--git-common-dir");
  if (!layout) return refusal_from(std::move(layout.error()));
  if (layout->status != 0) {
    return RepoProbeError{RepoProbeError::Refused{git::diagnostic_line(layout->stderr_text)}};
  }
  // The answers come one per line in the order of the arguments, so the indices below must follow
  // that order.
  const auto lines = text::non_empty_lines(layout->stdout_bytes);
  if (lines.size() < 3) {
    return RepoProbeError{RepoProbeError::Refused{"rev-parse did not report a working tree"}};
  }
  auto top = git::path_text(lines[0], "rev-parse --show-toplevel");
  if (!top) return std::unexpected(std::move(top.error()));
  auto git_dir = git::path_text(lines[1], "rev-parse --absolute-git-dir");
  if (!git_dir) return std::unexpected(std::move(git_dir.error()));
  auto common = git::path_text(lines[2], "rev-parse --git-common-dir");
  if (!common) return std::unexpected(std::move(common.error()));

  // Git may print the common folder relative to where it ran: ".git" asked from "/w" becomes
  // "/w/.git".
  const std::string joined =
      common->starts_with('/') ? *common : platform::files::join(*folder, *common);
  // Falls back to the unresolved path on failure, since this value is compared and reported. The
  // worktree has no such fallback: it identifies the repository in find_repositories, so failing
  // to resolve it is reported.
  const std::string common_dir = canonical(joined).value_or(joined);
  auto worktree = canonical(*top);
  if (!worktree) return RepoProbeError{RepoProbeError::Failed{worktree.error()}};

  RepositoryKind kind = RepositoryKind::Submodule;
  // The main working tree uses the common folder as its own git folder, while a linked one has its
  // own: "/w/.git" against "/w/.git" is Primary, "/w/.git/worktrees/x" against "/w/.git" is
  // Worktree. Both sides are resolved first so that links do not make equal folders differ. A
  // submodule is decided earlier and skips this test.
  if (!submodule) {
    const std::string own = canonical(*git_dir).value_or(*git_dir);
    kind =
        text::same_components(own, common_dir) ? RepositoryKind::Primary : RepositoryKind::Worktree;
  }
  return RepositoryInfo{std::move(*worktree), std::move(*git_dir), common_dir, kind};
}

// Runs discover and maps each refusal to an error, for callers that have one path and cannot
// continue without a repository.
Outcome<RepositoryInfo> discover_for_comparison(const std::string& path) {
  auto found = discover(path);
  if (!found) return std::unexpected(std::move(found.error()));
  if (auto* info = std::get_if<RepositoryInfo>(&*found)) return std::move(*info);
  const auto& probe = std::get<RepoProbeError>(*found);
  if (std::holds_alternative<RepoProbeError::Outside>(probe.value)) {
    return fail(E::NotARepository{path});
  }
  if (std::holds_alternative<RepoProbeError::Bare>(probe.value)) {
    return fail(E::BareRepository{path});
  }
  if (auto* refused = std::get_if<RepoProbeError::Refused>(&probe.value)) {
    return fail(E::GitFailed{"rev-parse", std::nullopt, refused->message});
  }
  // The other three alternatives have been ruled out above, so this get relies on Failed being the
  // only one left. A new alternative needs its own branch before it.
  return fail(E::Io{"canonicalize", path, std::get<RepoProbeError::Failed>(probe.value).message});
}

// Asks for the commit first and the branch name second. With "--quiet", both commands exit with 1
// and print nothing when there is no answer, so status 1 is accepted and empty output carries the
// meaning.
Outcome<HeadState> read_head(const std::string& worktree) {
  auto run = git::output3(worktree, "rev-parse", "--verify", "--quiet", "HEAD");
  if (!run) return std::unexpected(std::move(run.error()));
  auto bytes = git::require_success(std::move(*run), {1});
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto id_text = git::output_text(*bytes, "rev-parse HEAD");
  if (!id_text) return std::unexpected(std::move(id_text.error()));
  const std::string_view trimmed = text::trim(*id_text);
  // Empty output means HEAD names a branch without commits. This must come before the id check,
  // which would report the empty text as unreadable.
  if (trimmed.empty()) return HeadState{HeadState::Unborn{}};
  if (!is_object_id(trimmed)) return std::unexpected(head_id_unreadable(trimmed));
  CommitId commit{std::string(trimmed)};

  auto symbolic = git::output3(worktree, "symbolic-ref", "--quiet", "--short", "HEAD");
  if (!symbolic) return std::unexpected(std::move(symbolic.error()));
  auto name_bytes = git::require_success(std::move(*symbolic), {1});
  if (!name_bytes) return std::unexpected(std::move(name_bytes.error()));
  auto name = git::output_text(*name_bytes, "symbolic-ref HEAD");
  if (!name) return std::unexpected(std::move(name.error()));
  const std::string_view branch = text::trim(*name);
  // No symbolic name means HEAD points straight at the commit.
  if (branch.empty()) return HeadState{HeadState::Detached{std::move(commit)}};
  return HeadState{HeadState::Branch{std::string(branch), std::move(commit)}};
}

// Groups the queries by worktree, so HEAD is read once per repository. Queries "/w/a", "/w/b" and
// "/w/a" inside "/w" give one candidate with two members. A refusal is recorded and the loop goes
// on; an error discards the whole search.
Outcome<RepositorySearch> find_repositories(const std::vector<RepositoryQuery>& queries) {
  RepositorySearch search;
  std::map<std::string, std::size_t, text::ComponentLess> by_worktree;
  for (const auto& query : queries) {
    auto found = discover(query.path);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto* probe = std::get_if<RepoProbeError>(&*found)) {
      search.failures.push_back(RepositoryFailure{query.path, std::move(*probe), query.label});
      continue;
    }
    auto& info = std::get<RepositoryInfo>(*found);
    auto at = by_worktree.find(info.worktree);
    if (at == by_worktree.end()) {
      auto head = read_head(info.worktree);
      if (!head) return std::unexpected(std::move(head.error()));
      search.candidates.push_back(RepositoryCandidate{
          info.worktree, info.git_dir, info.common_dir, info.kind, {}, std::move(*head)});
      // The map holds an index rather than a pointer, because later additions can move the
      // candidates in memory.
      at = by_worktree.emplace(info.worktree, search.candidates.size() - 1).first;
    }
    auto& members = search.candidates[at->second].members;
    bool known = false;
    for (const auto& member : members) known = known || text::same_components(member, query.path);
    if (!known) members.push_back(query.path);
  }
  return search;
}

Outcome<std::vector<Reference>> parse_references(std::string_view bytes) {
  constexpr std::string_view kOperation = "for-each-ref";
  std::vector<Reference> references;
  for (const auto line : text::non_empty_lines(bytes)) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Splits by hand so that empty fields are kept: a branch without an upstream has an empty
    // fourth field, and dropping it would shift the ones after it.
    for (;;) {
      const std::size_t nul = line.find('\0', at);
      fields.push_back(line.substr(at, nul == std::string_view::npos ? nul : nul - at));
      if (nul == std::string_view::npos) break;
      at = nul + 1;
    }
    if (fields.size() != 6) {
      return std::unexpected(
          git::unreadable(kOperation, "expected 6 fields, got " + std::to_string(fields.size())));
    }
    if (!fields[5].empty()) continue;  // a symbolic reference such as a remote's HEAD
    auto full_name = git::output_text(fields[0], kOperation);
    if (!full_name) return std::unexpected(std::move(full_name.error()));
    const bool is_remote = full_name->starts_with("refs/remotes/");
    if (!is_remote && !full_name->starts_with("refs/heads/")) continue;
    auto id_text = git::output_text(fields[1], kOperation);
    if (!id_text) return std::unexpected(std::move(id_text.error()));
    const std::string_view id = text::trim(*id_text);
    if (!is_object_id(id)) return std::unexpected(reference_id_unreadable(*id_text));
    auto short_name = git::output_text(fields[2], kOperation);
    if (!short_name) return std::unexpected(std::move(short_name.error()));
    auto upstream = git::output_text(fields[3], kOperation);
    if (!upstream) return std::unexpected(std::move(upstream.error()));
    auto head_mark = git::output_text(fields[4], kOperation);
    if (!head_mark) return std::unexpected(std::move(head_mark.error()));
    Reference reference;
    reference.short_name = std::move(*short_name);
    reference.full_name = std::move(*full_name);
    reference.commit = CommitId{std::string(id)};
    if (!upstream->empty()) reference.upstream = std::move(*upstream);
    reference.is_remote = is_remote;
    // Git prints "*" for the branch checked out in this worktree and a blank for the others.
    reference.is_head = *head_mark == "*";
    references.push_back(std::move(reference));
  }
  return references;
}

Outcome<ReferenceListing> list_references(const std::string& path) {
  auto info = discover_for_comparison(path);
  if (!info) return std::unexpected(std::move(info.error()));
  auto head = read_head(info->worktree);
  if (!head) return std::unexpected(std::move(head.error()));
  // The format's five NULs make the six fields parse_references expects, in this order. A change
  // here must be matched there.
  auto run = git::output3(info->worktree, "for-each-ref",
                          "--format=%(refname)%00%(objectname)%00%(refname:short)%00"
                          "%(upstream:short)%00%(HEAD)%00%(symref)",
                          "refs/heads", "refs/remotes");
  if (!run) return std::unexpected(std::move(run.error()));
  auto bytes = git::require_success(std::move(*run));
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto references = parse_references(*bytes);
  if (!references) return std::unexpected(std::move(references.error()));
  ReferenceListing listing;
  listing.worktree = info->worktree;
  // Only a local "main" is suggested, so "origin/main" does not count; without one the suggestion
  // stays empty.
  for (const auto& reference : *references) {
    if (!reference.is_remote && reference.short_name == "main") {
      listing.suggested = reference.short_name;
      break;
    }
  }
  listing.references = std::move(*references);
  listing.head = std::move(*head);
  return listing;
}

}  // namespace repo

namespace comparison {

std::string RepoProbeError::display() const {
  if (std::holds_alternative<Outside>(value)) return "not inside a git repository";
  if (std::holds_alternative<Bare>(value))
    return "a bare repository has no working tree to compare";
  if (auto* refused = std::get_if<Refused>(&value)) return "git refused: " + refused->message;
  return std::get<Failed>(value).message;
}

}  // namespace comparison
