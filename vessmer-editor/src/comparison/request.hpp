// The four questions the editor asks its filesystem helper about git, their answers, and
// the one entry point that answers them. The helper's encoding carries both records.
#pragma once

#include "vessmer-editor/src/comparison/baseline.hpp"
#include "vessmer-editor/src/comparison/repo.hpp"
#include "vessmer-editor/src/comparison/scan.hpp"

#include <variant>
#include <vector>

namespace comparison {

struct CompareRequest {
  struct Repositories {
    std::vector<RepositoryQuery> queries;
    friend bool operator==(const Repositories&, const Repositories&) = default;
  };
  struct References {
    std::string repository;
    friend bool operator==(const References&, const References&) = default;
  };
  struct Baseline {
    std::string repository;
    std::string revision;  // as the user typed it
    BaselineMode mode = BaselineMode::Direct;
    friend bool operator==(const Baseline&, const Baseline&) = default;
  };
  struct Scan {
    comparison::Baseline baseline;
    std::vector<OpenDocument> documents;
    friend bool operator==(const Scan&, const Scan&) = default;
  };
  std::variant<Repositories, References, Baseline, Scan> value;
  friend bool operator==(const CompareRequest&, const CompareRequest&) = default;
};

struct CompareAnswer {
  using Repositories = RepositorySearch;
  using References = ReferenceListing;
  using Baseline = comparison::Baseline;
  using Scan = ScanResult;
  // The same kind as the request's.
  std::variant<Repositories, References, Baseline, Scan> value;
  friend bool operator==(const CompareAnswer&, const CompareAnswer&) = default;
};

// Blocking: runs on the helper worker thread that serves the request.
[[nodiscard]] Outcome<CompareAnswer> resolve_repository(const CompareRequest& request);

}  // namespace comparison
