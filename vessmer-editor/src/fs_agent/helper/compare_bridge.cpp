/*
 * Answers a compare request: serve_compare turns the fs_agent request into the comparison
 * library's types, has the library resolve it, and turns the answer or the error back into
 * fs_agent types. The work is split over two overload sets, to_comparison for the way in and
 * to_wire for the way out, where the argument's type picks the conversion and larger records call
 * the overloads for their parts. Paths change form through native and wire, and commit ids cross
 * as their bare text. No state is kept between calls, so a request has to bring everything its
 * answer depends on.
 */
#include "vessmer-editor/src/fs_agent/helper/compare_bridge.hpp"

#include "vessmer-editor/src/fs_agent/wire_path.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace compare_bridge {

namespace c = comparison;
namespace w = fs_agent;

namespace {

// The public overloads, seen next to the private ones below.
using compare_bridge::to_comparison;
using compare_bridge::to_wire;

std::string native(const w::WirePath& path) {
  return wire_path::into_path(path);
}
w::WirePath wire(const std::string& path) {
  return wire_path::from_path(path);
}

// An absent path stays absent instead of becoming an empty one; ChangedFile relies on this for
// renamed_from.
std::optional<w::WirePath> wire(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return wire(*path);
}

// Keeps "no commit" apart from a commit with empty text. commit() below is the reverse, and a
// Baseline's head passes through the pair.
std::optional<std::string> text(const std::optional<c::CommitId>& id) {
  if (!id) return std::nullopt;
  return id->text;
}

std::optional<c::CommitId> commit(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return c::CommitId{*text};
}

std::vector<std::string> texts(const std::vector<c::CommitId>& ids) {
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (const auto& id : ids) out.push_back(id.text);
  return out;
}

// Only two modes are told apart: whatever is not SinceCommonAncestor becomes Direct, here and in
// the reverse conversion below. A third mode would need both functions changed, or it would
// silently arrive as Direct.
w::BaselineMode to_wire(c::BaselineMode mode) {
  return mode == c::BaselineMode::SinceCommonAncestor ? w::BaselineMode::SinceCommonAncestor
                                                      : w::BaselineMode::Direct;
}

c::BaselineMode to_comparison(w::BaselineMode mode) {
  return mode == w::BaselineMode::SinceCommonAncestor ? c::BaselineMode::SinceCommonAncestor
                                                      : c::BaselineMode::Direct;
}

w::RepositoryKind to_wire(c::RepositoryKind kind) {
  // There is no default label, so a compiler that checks switches over enums can report an
  // enumerator without a case. The return after the switch is reached only by a value outside the
  // listed ones.
  switch (kind) {
    case c::RepositoryKind::Primary:
      return w::RepositoryKind::Primary;
    case c::RepositoryKind::Worktree:
      return w::RepositoryKind::Worktree;
    case c::RepositoryKind::Submodule:
      return w::RepositoryKind::Submodule;
  }
  return w::RepositoryKind::Primary;
}

w::ChangeStatus to_wire(c::ChangeKind kind) {
  switch (kind) {
    case c::ChangeKind::Added:
      return w::ChangeStatus::Added;
    case c::ChangeKind::Deleted:
      return w::ChangeStatus::Deleted;
    case c::ChangeKind::Modified:
      return w::ChangeStatus::Modified;
    case c::ChangeKind::Renamed:
      return w::ChangeStatus::Renamed;
    case c::ChangeKind::ModeChanged:
      return w::ChangeStatus::ModeChanged;
    case c::ChangeKind::EncodingOnly:
      return w::ChangeStatus::EncodingOnly;
    case c::ChangeKind::TypeChanged:
      return w::ChangeStatus::TypeChanged;
    case c::ChangeKind::Unreadable:
      return w::ChangeStatus::Unreadable;
  }
  // A kind outside the list is passed on as Unreadable, so the file still appears in the result
  // but is not described as an ordinary change.
  return w::ChangeStatus::Unreadable;
}

// Tells where the current side's content came from: Document means the text of an open document
// was used, and is sent as FromBuffer rather than Present.
w::OnDisk to_wire(c::CurrentSource source) {
  switch (source) {
    case c::CurrentSource::NotPresent:
      return w::OnDisk::Missing;
    case c::CurrentSource::Disk:
      return w::OnDisk::Present;
    case c::CurrentSource::Document:
      return w::OnDisk::FromBuffer;
  }
  return w::OnDisk::Missing;
}

// Two alternatives change name on the way: Git becomes UnsupportedEntry and Other becomes Remark.
// Only TooLarge carries numbers, the size and the limit; the rest carry a message.
w::SideProblem to_wire(const c::UnreadableReason& reason) {
  using R = c::UnreadableReason;
  if (auto* r = std::get_if<R::TooLarge>(&reason.value)) {
    return {w::SideProblem::TooLargeToLoad{r->size, r->limit}};
  }
  if (auto* r = std::get_if<R::Io>(&reason.value)) return {w::SideProblem::ReadFailed{r->message}};
  if (auto* r = std::get_if<R::Git>(&reason.value)) {
    return {w::SideProblem::UnsupportedEntry{r->message}};
  }
  // std::get throws std::bad_variant_access if the reason holds anything but Other, so a further
  // alternative needs its own test above this line.
  return {w::SideProblem::Remark{std::get<R::Other>(reason.value).message}};
}

// Identifies the document by path, id and revision. The text is not sent back.
w::BufferRef to_wire(const c::ComparedDocument& document) {
  return {wire(document.path), document.document_id, document.revision};
}

// Failures travel beside the repositories and do not replace them: a search with two candidates
// and one failure gives two repositories and one problem.
w::CompareAnswer::Discover to_wire(const c::RepositorySearch& search) {
  w::CompareAnswer::Discover out;
  for (const auto& candidate : search.candidates) {
    w::DiscoveredRepository repository{wire(candidate.worktree),   wire(candidate.git_dir),
                                       wire(candidate.common_dir), to_wire(candidate.kind),
                                       to_wire(candidate.head),    {}};
    // The initializer above leaves the path list empty; it is filled here from the candidate's
    // members, in their order.
    for (const auto& member : candidate.members) repository.paths.push_back(wire(member));
    out.repositories.push_back(std::move(repository));
  }
  for (const auto& failure : search.failures) {
    out.problems.push_back({wire(failure.path), failure.label, to_wire(failure.error)});
  }
  return out;
}

w::CompareAnswer::References to_wire(const c::ReferenceListing& listing) {
  w::CompareAnswer::References out{
      wire(listing.worktree), to_wire(listing.head), {}, listing.suggested};
  for (const auto& reference : listing.references) out.references.push_back(to_wire(reference));
  return out;
}

w::ScanResult to_wire(const c::ScanResult& result) {
  // Only the baseline is converted up front. The three empty lists are filled below, in the order
  // the library gave, and may stay empty when nothing changed.
  w::ScanResult out{to_wire(result.baseline), {}, {}, {}};
  for (const auto& change : result.changes) out.changes.push_back(to_wire(change));
  for (const auto& document : result.documents) out.buffers.push_back(to_wire(document));
  for (const auto& note : result.notes) out.notes.push_back(to_wire(note));
  return out;
}

}  // namespace

c::Baseline to_comparison(const w::Baseline& baseline) {
  // Fields are matched by position, and the two Baseline types are laid out differently: reference
  // is fifth here but third in the to_wire overload. The selected and base commits sit next to
  // each other with the same type, so swapping them would still compile.
  return c::Baseline{
      native(baseline.repository),  baseline.revision,  c::CommitId{baseline.selected},
      c::CommitId{baseline.commit}, baseline.reference, commit(baseline.head),
      to_comparison(baseline.mode)};
}

c::OpenDocument to_comparison(const w::BufferText& buffer) {
  return {native(buffer.path), buffer.document, buffer.revision, buffer.text};
}

// The first three request kinds are tested in turn, and what is left is taken to be a Scan.
c::CompareRequest to_comparison(const w::CompareRequest& request) {
  using R = w::CompareRequest;
  if (auto* r = std::get_if<R::Discover>(&request.value)) {
    c::CompareRequest::Repositories out;
    for (const auto& item : r->items) out.queries.push_back({native(item.path), item.tag});
    return {std::move(out)};
  }
  if (auto* r = std::get_if<R::References>(&request.value)) {
    return {c::CompareRequest::References{native(r->repository)}};
  }
  if (auto* r = std::get_if<R::ResolveBaseline>(&request.value)) {
    return {
        c::CompareRequest::Baseline{native(r->repository), r->revision, to_comparison(r->mode)}};
  }
  // Throws std::bad_variant_access for any alternative but Scan, so a new request kind must be
  // handled before this line.
  const auto& r = std::get<R::Scan>(request.value);
  // The scan request brings a complete baseline with its commit ids, and the open documents with
  // their text, since nothing is remembered from an earlier request.
  c::CompareRequest::Scan out{to_comparison(r.baseline), {}};
  for (const auto& buffer : r.buffers) out.documents.push_back(to_comparison(buffer));
  return {std::move(out)};
}

w::Baseline to_wire(const c::Baseline& baseline) {
  // Positional again: selected, head and base go out as text, and the base commit fills the sixth
  // place, which the reverse conversion reads as the field named commit.
  return w::Baseline{wire(baseline.repository_root), baseline.revision,   baseline.reference,
                     baseline.selected.text,         text(baseline.head), baseline.base.text,
                     to_wire(baseline.mode)};
}

w::HeadState to_wire(const c::HeadState& head) {
  if (auto* h = std::get_if<c::HeadState::Branch>(&head.value)) {
    return {w::HeadState::OnBranch{h->name, h->commit.text}};
  }
  if (auto* h = std::get_if<c::HeadState::Detached>(&head.value)) {
    return {w::HeadState::Detached{h->commit.text}};
  }
  // Whatever is neither Branch nor Detached ends up here, and Unborn carries no commit.
  return {w::HeadState::Unborn{}};
}

w::RepositoryProblem to_wire(const c::RepoProbeError& error) {
  using E = c::RepoProbeError;
  using P = w::RepositoryProblem;
  if (std::holds_alternative<E::Outside>(error.value)) return {P::NotInRepository{}};
  if (std::holds_alternative<E::Bare>(error.value)) return {P::BareRepository{}};
  if (auto* e = std::get_if<E::Refused>(&error.value)) return {P::GitRefused{e->message}};
  // Failed is the last alternative; std::get throws if the error holds another one.
  return {P::DiscoveryFailed{std::get<E::Failed>(error.value).message}};
}

w::GitReference to_wire(const c::Reference& reference) {
  return {reference.short_name,
          reference.full_name,
          reference.is_remote ? w::RefKind::RemoteBranch : w::RefKind::Branch,
          reference.commit.text,
          reference.is_head,
          reference.upstream};
}

w::ChangeSide to_wire(const c::SideContent& side) {
  using S = c::SideContent;
  using W = w::ChangeSide;
  if (auto* s = std::get_if<S::File>(&side.value)) {
    W out;
    // The content is built in place inside out. The reference stays valid only while out.value
    // keeps this alternative, so nothing may be emplaced there again before the return.
    auto& content = out.value.emplace<W::Content>();
    content.mode = s->executable ? w::FileMode::Executable : w::FileMode::Regular;
    if (auto* t = std::get_if<c::FileBody::Text>(&s->body.value)) {
      content.data.value.emplace<w::ContentData::Text>(t->text);
    } else {
      // A binary file is described by its size alone, while a text file above sends its whole
      // text.
      content.data.value.emplace<w::ContentData::Binary>(
          std::get<c::FileBody::Binary>(s->body.value).size);
    }
    return out;
  }
  if (auto* s = std::get_if<S::Symlink>(&side.value)) return {W::Symlink{wire(s->target)}};
  if (auto* s = std::get_if<S::Submodule>(&side.value)) return {W::Submodule{s->commit.text}};
  if (std::holds_alternative<S::Directory>(side.value)) return {W::Folder{}};
  if (auto* s = std::get_if<S::Special>(&side.value)) {
    // The kind travels as its bare number cut to one byte, so renumbering its values changes what
    // the receiver reads, and a value above 255 would lose its upper bits.
    return {W::Marker{static_cast<std::uint8_t>(s->kind)}};
  }
  if (auto* s = std::get_if<S::Unreadable>(&side.value))
    return {W::Unavailable{to_wire(s->reason)}};
  // Reached by every alternative not tested above, so a new kind of side would be sent as Absent
  // until it gets its own branch.
  return {W::Absent{}};
}

w::ChangedFile to_wire(const c::ChangedFile& file) {
  // Stays empty when no document took part in the comparison of this file.
  std::optional<w::BufferRef> buffer;
  if (file.document) buffer = to_wire(*file.document);
  return {wire(file.path),
          wire(file.absolute_path),
          wire(file.renamed_from),
          to_wire(file.kind),
          to_wire(file.baseline),
          to_wire(file.current),
          to_wire(file.current_source),
          file.unsaved_only,
          std::move(buffer),
          file.similarity};
}

w::ScanNote to_wire(const c::ComparisonNote& note) {
  // The presence of a path alone decides the form: with one the note belongs to that file, without
  // one it concerns the scan as a whole.
  if (note.path) return {w::ScanNote::ForPath{wire(*note.path), note.message}};
  return {w::ScanNote::General{note.message}};
}

w::CompareAnswer to_wire(const c::CompareAnswer& answer) {
  using A = c::CompareAnswer;
  // The alternative's type selects the overload, here the one that builds a Discover answer.
  if (auto* a = std::get_if<A::Repositories>(&answer.value)) return {to_wire(*a)};
  if (auto* a = std::get_if<A::References>(&answer.value)) return {to_wire(*a)};
  if (auto* a = std::get_if<A::Baseline>(&answer.value)) {
    return {w::CompareAnswer::ResolveBaseline{to_wire(*a)}};
  }
  return {w::CompareAnswer::Scan{to_wire(std::get<A::Scan>(answer.value))}};
}

w::ComparisonError to_wire(const c::ComparisonError& error) {
  using E = c::ComparisonError;
  using W = w::ComparisonError;
  // The lambda is instantiated once for each alternative of the error. Its return type is spelled
  // out because the branches return braced lists, from which none could be deduced.
  return std::visit(
      [](const auto& e) -> W {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::GitUnavailable>) {
          return {W::GitUnavailable{e.message}};
        } else if constexpr (std::is_same_v<T, E::GitFailed>) {
          return {W::GitFailed{e.operation, e.status, e.message}};
        } else if constexpr (std::is_same_v<T, E::GitOutputUnreadable>) {
          return {W::GitOutputUnreadable{e.operation, e.detail}};
        } else if constexpr (std::is_same_v<T, E::PathNotRepresentable>) {
          return {W::PathNotRepresentable{e.operation, e.bytes}};
        } else if constexpr (std::is_same_v<T, E::NotARepository>) {
          return {W::NotARepository{wire(e.path)}};
        } else if constexpr (std::is_same_v<T, E::BareRepository>) {
          return {W::BareRepository{wire(e.path)}};
        } else if constexpr (std::is_same_v<T, E::ReferenceRejected>) {
          return {W::ReferenceRejected{e.reference, e.reason}};
        } else if constexpr (std::is_same_v<T, E::ReferenceUnknown>) {
          return {W::ReferenceUnknown{e.reference}};
        } else if constexpr (std::is_same_v<T, E::ReferenceAmbiguous>) {
          return {W::ReferenceAmbiguous{e.reference, e.matches}};
        } else if constexpr (std::is_same_v<T, E::ReferenceNotACommit>) {
          return {W::ReferenceNotACommit{e.reference, e.object_type}};
        } else if constexpr (std::is_same_v<T, E::HeadUnborn>) {
          return {W::HeadUnborn{wire(e.path)}};
        } else if constexpr (std::is_same_v<T, E::NoMergeBase>) {
          return {W::NoMergeBase{e.selected.text, e.head.text}};
        } else if constexpr (std::is_same_v<T, E::MultipleMergeBases>) {
          return {W::MultipleMergeBases{e.selected.text, e.head.text, texts(e.bases)}};
        } else if constexpr (std::is_same_v<T, E::BaselineCommitGone>) {
          return {W::BaselineCommitGone{e.commit.text}};
        } else {
          // Checked at compile time when an alternative matches no branch above. Adding an error
          // kind without a branch therefore stops the build, whereas the std::get conversions in
          // the other overloads fail only at run time.
          static_assert(std::is_same_v<T, E::Io>);
          return {W::Io{e.operation, wire(e.path), e.message}};
        }
      },
      error.value);
}

std::expected<w::CompareAnswer, w::ComparisonError> serve_compare(
    const w::CompareRequest& request) {
  // An error the library returns is converted and handed back as the unexpected value. Exceptions
  // are not caught here, so one thrown by a conversion or by the library reaches the caller.
  auto outcome = c::resolve_repository(to_comparison(request));
  if (!outcome) return std::unexpected(to_wire(outcome.error()));
  return to_wire(*outcome);
}

}  // namespace compare_bridge
