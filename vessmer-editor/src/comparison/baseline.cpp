/*
 * Turns a revision typed by the user into the commit a comparison diffs against. `resolve` finds
 * the repository, screens the text, looks for references with exactly that name and peels the
 * result to a commit id; in the common-ancestor mode it then asks git for the merge base with
 * HEAD. `verify_commit` tests later that such an id still names a commit. For `rev-parse` and
 * `merge-base`, exit status 0 is an answer, 1 a plain no, and other values a failure with a
 * diagnostic.
 */
#include "vessmer-editor/src/comparison/baseline.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-editor/src/comparison/git.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/text.hpp"

#include <algorithm>

namespace comparison {

const char* mode_label(BaselineMode mode) {
  return mode == BaselineMode::Direct ? "Direct" : "Since common ancestor";
}

}  // namespace comparison

namespace baseline {
namespace {

using namespace comparison;
using E = ComparisonError;

// `rev-parse --verify --quiet`: the revision comes after --end-of-options, so no text the
// user typed can ever reach git as an option.
Outcome<GitOutput> verify(const std::string& root, std::string target) {
  const std::string arguments[] = {"--verify", "--quiet", "--end-of-options", std::move(target)};
  return git::run(root, "rev-parse", arguments);
}

}  // namespace

std::optional<ComparisonError> check_revision_text(std::string_view revision) {
  auto reject = [&](const char* reason) {
    return ComparisonError{E::ReferenceRejected{std::string(revision), reason}};
  };
  if (revision.empty()) return reject("a revision is required");
  if (text::trim(revision).size() != revision.size()) {
    return reject("it begins or ends with whitespace");
  }
  if (revision.front() == '-') {
    return reject("a revision cannot begin with `-`, which git would read as an option");
  }
  if (text::has_control_character(revision)) return reject("it contains control characters");
  if (!platform::utf8::valid(revision)) return reject("it is not valid UTF-8");
  return std::nullopt;
}

bool is_plain_name(std::string_view text) {
  // Names such as `main` or `feature/x` pass. `HEAD~2` and `a..b` are expressions for rev-parse,
  // and `*`, `?` and `[` would act as patterns in for-each-ref and list unrelated references.
  if (text.find("..") != std::string_view::npos || text.ends_with('/')) return false;
  return text.find_first_of(":^~*[\\]{}?@ ") == std::string_view::npos;
}

// Follows git's own lookup order, tags before branches. `origin` gives `refs/origin`,
// `refs/tags/origin`, `refs/heads/origin`, `refs/remotes/origin` and `refs/remotes/origin/HEAD`.
std::vector<std::string> reference_candidates(std::string_view name) {
  const std::string t(name);
  std::vector<std::string> out;
  if (t.starts_with("refs/")) out.push_back(t);
  out.push_back("refs/" + t);
  out.push_back("refs/tags/" + t);
  out.push_back("refs/heads/" + t);
  out.push_back("refs/remotes/" + t);
  out.push_back("refs/remotes/" + t + "/HEAD");
  return out;
}

Outcome<std::vector<std::string>> match_reference(std::string_view listing,
                                                  const std::vector<std::string>& candidates) {
  std::vector<std::pair<std::size_t, std::string>> kept;
  for (const auto piece : text::non_empty_lines(listing)) {
    auto name = git::output_text(piece, "for-each-ref");
    if (!name) return std::unexpected(std::move(name.error()));
    const auto at = std::find(candidates.begin(), candidates.end(), *name);
    // for-each-ref also matches a pattern as a leading path: `refs/heads/a` lists `refs/heads/a/b`
    // too. Only exact names count.
    if (at == candidates.end()) continue;
    const auto position = static_cast<std::size_t>(at - candidates.begin());
    // A name listed twice would otherwise look like two matches and make `resolve` report an
    // ambiguity.
    const bool seen =
        std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.second == *name; });
    if (!seen) kept.emplace_back(position, std::move(*name));
  }
  // Git lists by name, so `refs/heads/v1` comes before `refs/tags/v1`; sorting by candidate
  // position puts the tag first.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& k : kept) names.push_back(std::move(k.second));
  return names;
}

// `target` is what git is asked, `given` is what the user typed and what errors show.
Outcome<CommitId> resolve_revision(const std::string& root, const std::string& target,
                                   const std::string& given) {
  // `^{commit}` follows an annotated tag to its commit and fails for a tree or blob.
  auto peeled = verify(root, target + "^{commit}");
  if (!peeled) return std::unexpected(std::move(peeled.error()));
  if (peeled->status == 0) {
    auto out = git::output_text(peeled->stdout_bytes, "rev-parse");
    if (!out) return std::unexpected(std::move(out.error()));
    if (auto id = CommitId::parse(*out)) return std::move(*id);
    return std::unexpected(git::unreadable("rev-parse", "not an object id: " + text::quoted(*out)));
  }
  // Status 1 does not tell an unknown name from an object of another kind, so the name is asked
  // again without peeling. If that works, cat-file supplies the type for the message, for example
  // `tree`.
  if (peeled->status == 1) {
    auto bare = verify(root, target);
    if (!bare) return std::unexpected(std::move(bare.error()));
    if (bare->status != 0) return fail(E::ReferenceUnknown{given});
    auto name = git::output_text(bare->stdout_bytes, "rev-parse");
    if (!name) return std::unexpected(std::move(name.error()));
    auto kind = git::output2(root, "cat-file", "-t", text::trim(*name));
    if (!kind) return std::unexpected(std::move(kind.error()));
    std::string object_type = "unknown object";
    if (kind->status == 0) {
      auto type_text = git::output_text(kind->stdout_bytes, "cat-file -t");
      if (!type_text) return std::unexpected(std::move(type_text.error()));
      object_type = std::string(text::trim(*type_text));
    }
    return fail(E::ReferenceNotACommit{given, std::move(object_type)});
  }
  return fail(E::ReferenceRejected{given, git::diagnostic_line(peeled->stderr_text)});
}

Outcome<CommitId> merge_base(const std::string& root, const CommitId& selected,
                             const CommitId& head) {
  // Without `--all` git prints one base even when several are equally good, and the ambiguity
  // would go unnoticed.
  auto run = git::output3(root, "merge-base", "--all", selected.text, head.text);
  if (!run) return std::unexpected(std::move(run.error()));
  if (run->status == 1) return fail(E::NoMergeBase{selected, head});
  if (run->status != 0) {
    return fail(E::GitFailed{"merge-base", run->status, git::diagnostic_line(run->stderr_text)});
  }
  auto out = git::output_text(run->stdout_bytes, "merge-base");
  if (!out) return std::unexpected(std::move(out.error()));
  std::vector<CommitId> bases;
  for (const auto piece : text::non_empty_lines(*out)) {
    const std::string_view trimmed = text::trim(piece);
    if (trimmed.empty()) continue;
    if (!is_object_id(trimmed)) {
      return std::unexpected(
          git::unreadable("merge-base", "not an object id: " + text::quoted(piece)));
    }
    bases.push_back(CommitId{std::string(trimmed)});
  }
  if (bases.empty()) return fail(E::NoMergeBase{selected, head});
  if (bases.size() > 1) return fail(E::MultipleMergeBases{selected, head, std::move(bases)});
  return std::move(bases.front());
}

Outcome<void> verify_commit(const std::string& root, const CommitId& commit) {
  // The id comes across the helper pipe; anything but an object id is never handed to git.
  if (!is_object_id(commit.text)) return fail(E::BaselineCommitGone{commit});
  // Peeling makes git look the object up. A full object id alone passes `--verify` even when the
  // repository holds no such object.
  auto run = verify(root, commit.text + "^{commit}");
  if (!run) return std::unexpected(std::move(run.error()));
  if (run->status == 0) return {};
  if (run->status == 1) return fail(E::BaselineCommitGone{commit});
  return fail(E::GitFailed{"rev-parse", run->status, git::diagnostic_line(run->stderr_text)});
}

Outcome<Baseline> resolve(const std::string& folder, const std::string& revision,
                          BaselineMode mode) {
  auto info = repo::discover_for_comparison(folder);
  if (!info) return std::unexpected(std::move(info.error()));
  const std::string root = std::move(info->worktree);
  if (auto rejected = check_revision_text(revision)) return std::unexpected(std::move(*rejected));

  std::optional<std::string> reference;
  if (is_plain_name(revision)) {
    const auto candidates = reference_candidates(revision);
    std::vector<std::string> arguments = {"--format=%(refname)"};
    arguments.insert(arguments.end(), candidates.begin(), candidates.end());
    auto listing = git::stdout_of(root, "for-each-ref", arguments);
    if (!listing) return std::unexpected(std::move(listing.error()));
    auto matches = match_reference(*listing, candidates);
    if (!matches) return std::unexpected(std::move(matches.error()));
    // Git would pick the first by its own order; here a tag and a branch both called `v1` are
    // refused and listed in the error.
    if (matches->size() >= 2) return fail(E::ReferenceAmbiguous{revision, std::move(*matches)});
    if (matches->size() == 1) reference = std::move(matches->front());
  }
  // No match is not yet a failure: an abbreviated commit id or `HEAD` is a plain name too and is
  // left to rev-parse. A match is passed by its full name, so git does not search again.
  auto selected = resolve_revision(root, reference.value_or(revision), revision);
  if (!selected) return std::unexpected(std::move(selected.error()));

  Baseline result;
  result.repository_root = root;
  result.revision = revision;
  result.selected = *selected;
  result.reference = std::move(reference);
  result.mode = mode;
  // Direct returns before HEAD is read, so an unborn HEAD is an error only in the other mode.
  if (mode == BaselineMode::Direct) {
    result.base = std::move(*selected);
    return result;
  }
  auto head = repo::read_head(root);
  if (!head) return std::unexpected(std::move(head.error()));
  CommitId head_commit;
  if (auto* branch = std::get_if<HeadState::Branch>(&head->value)) {
    head_commit = branch->commit;
  } else if (auto* detached = std::get_if<HeadState::Detached>(&head->value)) {
    head_commit = detached->commit;
  } else {
    return fail(E::HeadUnborn{root});
  }
  // If main has commits A-B-C and HEAD sits on D, made from B, then selecting main gives base B.
  // Changes made only in C stay out of the comparison.
  auto base = merge_base(root, result.selected, head_commit);
  if (!base) return std::unexpected(std::move(base.error()));
  result.base = std::move(*base);
  result.head = std::move(head_commit);
  return result;
}

}  // namespace baseline
