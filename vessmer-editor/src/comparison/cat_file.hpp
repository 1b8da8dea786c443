// Long-lived "git cat-file" processes that read the objects of one scan through pipes, one
// request line at a time: a --batch-check process that tells type and size, and a --batch
// process, started on first need, that delivers contents.
#pragma once

#include "platform/src/fd.hpp"
#include "platform/src/process.hpp"
#include "vessmer-editor/src/comparison/error.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace comparison {

inline constexpr std::uint64_t kComparisonLimit = 8388608;

// Why a side could not be read.
struct UnreadableReason {
  struct TooLarge {
    std::uint64_t size = 0;
    std::uint64_t limit = kComparisonLimit;
    friend bool operator==(const TooLarge&, const TooLarge&) = default;
  };
  struct Io {
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };
  struct Git {
    std::string message;
    friend bool operator==(const Git&, const Git&) = default;
  };
  struct Other {
    std::string message;
    friend bool operator==(const Other&, const Other&) = default;
  };
  std::variant<TooLarge, Io, Git, Other> value;
  [[nodiscard]] std::string display() const;
  friend bool operator==(const UnreadableReason&, const UnreadableReason&) = default;
};

// One running cat-file process. Dropping it closes its input, kills it and reaps it.
class CatFileProcess {
 public:
  CatFileProcess(platform::process::Child child, platform::UniqueFd requests,
                 platform::UniqueFd answers);
  CatFileProcess(CatFileProcess&&) noexcept = default;
  CatFileProcess& operator=(CatFileProcess&&) noexcept = default;
  ~CatFileProcess() = default;

  // The request line is written whole; the answer's header line comes back with its "\n".
  [[nodiscard]] Outcome<std::string> request(std::string_view name);
  // Exactly `size` bytes of the answer stream.
  [[nodiscard]] Outcome<std::string> read_exact(std::uint64_t size, std::string_view failure);
  void close_requests() { requests_.reset(); }

 private:
  enum class Fill : std::uint8_t { Data, End, Failed };
  Fill fill(std::string& error);

  // Destroyed last, after both pipes are closed.
  platform::process::Child child_;
  platform::UniqueFd requests_;
  platform::UniqueFd answers_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
};

struct ObjectReader {
  CatFileProcess check;
  std::optional<CatFileProcess> batch;
  std::string folder;
};

struct ObjectQuery {
  std::string mode;  // as the tree or diff listed it
  std::string name;  // handed to cat-file unchanged
};

// The contents of an object, or why the side cannot be shown.
using ObjectRead = std::variant<std::string, UnreadableReason>;

}  // namespace comparison

namespace cat_file {

using comparison::CatFileProcess;
using comparison::ObjectQuery;
using comparison::ObjectReader;
using comparison::Outcome;

// No answer within this time fails the read.
inline constexpr std::chrono::seconds kAnswerLimit{120};
// How much longer than the name asked for an answer line may be: room for a type and a size,
// or for " missing".
inline constexpr std::size_t kHeaderSlack = 256;

[[nodiscard]] Outcome<CatFileProcess> spawn(const std::string& folder, std::string_view mode);
[[nodiscard]] Outcome<std::string> request(CatFileProcess& process, std::string_view name);
[[nodiscard]] Outcome<comparison::ObjectRead> read_object(ObjectReader& reader,
                                                          const ObjectQuery& query);
// Ends the process now (dropping it does the same).
void finish(CatFileProcess& process);
// An ObjectReader with its check process running.
[[nodiscard]] Outcome<ObjectReader> start_reader(const std::string& folder);

}  // namespace cat_file
