// What a caller does with an Apollo's file server over a session: ask the version, list the
// volumes and a drawer, create a drawer, delete a file or a whole drawer, download into a
// writer and upload from a reader, and the checks of Amiga paths. Each operation is one
// request and every reply that belongs to it; after a success the session is ready for the
// next one, after a failure it is dropped.
#pragma once

#include "vessmer-transfer/src/apollo/protocol.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace apollo {

// A download's target: takes every byte it is given, or fails with a system error.
class ApolloWriter {
 public:
  virtual ~ApolloWriter() = default;
  virtual std::expected<void, Cause> write(std::span<const char> bytes) = 0;
};

// An upload's source: fills the whole buffer, or fails with a system error.
class ApolloReader {
 public:
  virtual ~ApolloReader() = default;
  virtual std::expected<void, Cause> read(std::span<char> into) = 0;
};

// What a drawer delete keeps of the failures the server reports: enough for every entry of a
// large drawer with paths of the protocol's 255 bytes, and a bound on what a server that
// invents failures can make the client hold. Past either bound a failure is only counted.
inline constexpr std::size_t kKeptFailures = 1024;
inline constexpr std::size_t kKeptFailureBytes = 256 * 1024;
// How long a whole drawer delete may take: a drawer of 36,000 entries on a card that deletes
// 20 a second. The server reports every entry, so a server that never sends its final report
// would otherwise hold the caller for as long as it keeps talking.
inline constexpr std::chrono::nanoseconds kDeleteAllowance = std::chrono::minutes(30);

// How long a whole download may take: a base for the request and the first replies, and the
// announced size at a link far slower than a real one manages (one full chunk a second, where
// the Apollo's network card moves megabytes). Each frame still has its read time-out.
struct DownloadAllowance {
  std::chrono::nanoseconds base;
  std::uint64_t bytes_per_second;
};
inline constexpr DownloadAllowance kDownloadAllowance{std::chrono::seconds(30), 32 * 1024};

// What a caller may add to a download: a stop, looked at before every chunk (so a download
// ends at most one read time-out after it is asked to), and the time it is allowed.
struct DownloadControl {
  std::stop_token stop = {};
  DownloadAllowance allowance = kDownloadAllowance;
};

[[nodiscard]] ApolloResult<std::array<std::uint8_t, 3>> version(ApolloSession& session);
[[nodiscard]] ApolloResult<std::vector<std::string>> list_volumes(ApolloSession& session);
[[nodiscard]] ApolloResult<std::vector<ApolloEntry>> list_drawer(ApolloSession& session,
                                                                 std::string_view path);
[[nodiscard]] ApolloResult<void> create_drawer(ApolloSession& session, std::string_view path);
[[nodiscard]] ApolloResult<void> delete_file(ApolloSession& session, std::string_view path);
// The drawer with everything in it. The server reports every path it handled; the oldest
// failure still standing at the end is the error, with a count of the others when there were
// more than the client keeps. `Overran` when the reports go on past the allowance (looked at
// between reports).
[[nodiscard]] ApolloResult<void> delete_drawer(
    ApolloSession& session, std::string_view path,
    std::chrono::nanoseconds allowance = kDeleteAllowance);
// Writes at most the announced size; returns the bytes written. A chunk count that cannot carry
// the size is refused before any chunk is read: every chunk, an empty one too, counts at least
// a byte against the size, so a download reads at most one chunk per byte (one for an empty
// file). `Overran` past the allowance, `Cancelled` once the stop is requested.
[[nodiscard]] ApolloResult<std::uint64_t> download(ApolloSession& session, std::string_view path,
                                                   ApolloWriter& writer,
                                                   const DownloadControl& control = {});
// Streams the source through one chunk buffer, one chunk in flight. There is no way to
// overwrite: a file already at the path is refused.
[[nodiscard]] ApolloResult<std::uint64_t> upload(ApolloSession& session, std::string_view path,
                                                 std::uint64_t size, ApolloReader& reader);
[[nodiscard]] ApolloResult<std::uint64_t> upload_to(ApolloSession& session, std::string_view path,
                                                    std::span<const char> bytes);

// What an upload checks before it sends anything, so that a caller can check first too: the
// path, and a size that is neither 0 nor beyond the protocol's 32 bits. The encoded path.
[[nodiscard]] ApolloResult<std::string> check_upload(std::string_view path, std::uint64_t size);

// The path (UTF-8) as the server takes it: ISO-8859-1 with a closing zero byte, at most 256
// bytes in all; `Invalid` when it names no volume or holds what cannot go on the wire.
[[nodiscard]] ApolloResult<std::string> check_destination(std::string_view path);
// The text before the first ":" when there is one after the first character.
[[nodiscard]] std::optional<std::string> volume_name(std::string_view path);

}  // namespace apollo
