/*
 * Hands each request to the function that answers its kind and returns that function's result, or
 * its error, in one common answer type.
 */
#include "vessmer-editor/src/comparison/request.hpp"

namespace comparison {
namespace {

// The type T alone picks the variant's alternative, so the answer types must stay distinct for
// this to compile.
template <class T>
Outcome<CompareAnswer> answer(Outcome<T> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return CompareAnswer{std::move(*outcome)};
}

}  // namespace

Outcome<CompareAnswer> resolve_repository(const CompareRequest& request) {
  if (auto* r = std::get_if<CompareRequest::Repositories>(&request.value)) {
    return answer(repo::find_repositories(r->queries));
  }
  if (auto* r = std::get_if<CompareRequest::References>(&request.value)) {
    return answer(repo::list_references(r->repository));
  }
  if (auto* r = std::get_if<CompareRequest::Baseline>(&request.value)) {
    return answer(baseline::resolve(r->repository, r->revision, r->mode));
  }
  const auto& r = std::get<CompareRequest::Scan>(request.value);
  return answer(scan(r.baseline, r.documents));
}

}  // namespace comparison
