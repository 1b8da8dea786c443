// Files read from the device with RETR and written to it with STOR. An upload goes to a hidden
// staging name in the destination folder and is renamed to its real name only once the device
// has acknowledged the whole file, and never onto a name that is taken.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/src/net.hpp"
#include "vessmer-file-manager/src/ultimate/ultimate_provider.hpp"

namespace ultimate {

using provider::EntryKind;
using provider::IoResult;
using provider::LocationId;
using provider::ProviderErrorKind;
using provider::ProviderResult;
using provider::refuse;
using ultimate_ftp::ConnectionLease;
using ultimate_ftp::FtpConnection;

namespace {

std::atomic<std::uint64_t> staging_sequence{0};

// How often a download that waits for its next bytes, or an upload that waits for the device
// to take its bytes, looks at the job's cancel flag.
constexpr std::chrono::milliseconds kCancelSlice{100};
// How long an upload that will not be finished waits for the device's reply to its broken-off
// transfer: a device that reads slowly may never send it.
constexpr std::chrono::milliseconds kAbandonedReplyWait{150};

std::unexpected<platform::OsError> io_kind(platform::OsErrorKind kind, std::string text) {
  return std::unexpected(platform::OsError{kind, std::move(text)});
}

std::unexpected<platform::OsError> io_other(std::string text) {
  return io_kind(platform::OsErrorKind::Other, std::move(text));
}

std::unexpected<platform::OsError> io_from(const platform::net::NetCause& cause) {
  return std::unexpected(platform::OsError{
      cause.errnum != 0 ? platform::os_error_kind(cause.errnum) : platform::OsErrorKind::Other,
      cause.text});
}

// "4,294,967,295".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

class UltimateDownload final : public provider::Reader {
 public:
  UltimateDownload(ConnectionLease lease, platform::UniqueFd data, std::uint64_t largest_file)
      : lease_(std::move(lease)), data_(std::move(data)), largest_file_(largest_file) {}
  ~UltimateDownload() override { ultimate_ftp::abandon_transfer(lease_, data_); }
  UltimateDownload(const UltimateDownload&) = delete;
  UltimateDownload& operator=(const UltimateDownload&) = delete;

  IoResult<std::size_t> read(std::span<char> buffer) override {
    if (ended_ || buffer.empty()) return 0;
    // No more than one byte past the largest file, which tells a longer stream without
    // reading on: a listing may name no size, and nothing else ends an endless one.
    const std::uint64_t left = largest_file_ - received_;
    if (left < buffer.size()) buffer = buffer.first(static_cast<std::size_t>(left) + 1);
    auto got = receive(buffer);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got > left)
      return io_other("the device sent more than " + grouped(largest_file_) +
                      " bytes, more than its storage can hold.");
    received_ += *got;
    if (*got > 0) return *got;
    ended_ = true;
    data_.reset();
    std::optional<ConnectionLease> lease = std::move(lease_);
    lease_.reset();
    auto reply = ultimate_ftp::read_reply(*lease->connection);
    lease.reset();
    if (!reply) return io_other(std::move(reply.error().message));
    if (reply->code != 226)
      return io_other(provider::display_text(
          ultimate_ftp::fill("the device reported '{}' after sending the file", reply->display())));
    return 0;
  }

  void watch_cancel(std::shared_ptr<const std::atomic<bool>> cancel) override {
    cancel_ = std::move(cancel);
  }

 private:
  // One receive within the data time-out. With a cancel flag to watch, the wait is cut into
  // short slices so that a device that stalls does not hold a cancelled job.
  IoResult<std::size_t> receive(std::span<char> buffer) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + ultimate_ftp::kDataTimeout;
    for (;;) {
      if (cancel_ && cancel_->load())
        return io_kind(platform::OsErrorKind::Interrupted, "cancelled");
      const auto until = cancel_ ? std::min(deadline, Clock::now() + kCancelSlice) : deadline;
      auto got = platform::net::receive(data_.get(), buffer, until);
      if (got) return *got;
      if (!got.error().timed_out() || until == deadline) return io_from(got.error());
    }
  }

  std::optional<ConnectionLease> lease_;
  platform::UniqueFd data_;
  std::uint64_t largest_file_;
  std::uint64_t received_ = 0;
  bool ended_ = false;
  std::shared_ptr<const std::atomic<bool>> cancel_;
};

class UltimateUpload final : public provider::Upload {
 public:
  UltimateUpload(std::string host, LocationId destination, std::string staging_path,
                 std::string target_path, ConnectionLease lease, platform::UniqueFd data)
      : host_(std::move(host)),
        destination_(std::move(destination)),
        staging_path_(std::move(staging_path)),
        target_path_(std::move(target_path)),
        pool_(lease.pool),
        lease_(std::move(lease)),
        data_(std::move(data)) {}
  ~UltimateUpload() override {
    if (!finished_) close_unfinished();
  }
  UltimateUpload(const UltimateUpload&) = delete;
  UltimateUpload& operator=(const UltimateUpload&) = delete;

  // One send within the data time-out. With a cancel flag to watch, the wait for the device to
  // take the bytes is cut into short slices so that a device that stops reading does not hold
  // a cancelled job.
  IoResult<std::size_t> write(std::string_view bytes) override {
    using Clock = std::chrono::steady_clock;
    if (!data_) return io_other("upload already closed");
    if (bytes.empty()) return 0;
    const auto deadline = Clock::now() + ultimate_ftp::kDataTimeout;
    for (;;) {
      // Not an interruption, which writing all of a buffer would retry.
      if (cancel_ && cancel_->load()) return io_other("cancelled");
      const auto until = cancel_ ? std::min(deadline, Clock::now() + kCancelSlice) : deadline;
      auto sent = platform::net::send(data_.get(), bytes, until);
      if (sent) {
        bytes_written_ += *sent;
        return *sent;
      }
      if (!sent.error().timed_out() || until == deadline) return io_from(sent.error());
    }
  }
  IoResult<std::size_t> write_vectored(std::span<const std::string_view> buffers) override {
    for (std::string_view buffer : buffers)
      if (!buffer.empty()) return write(buffer);
    return write({});
  }
  bool is_write_vectored() const override { return false; }
  void watch_cancel(std::shared_ptr<const std::atomic<bool>> cancel) override {
    cancel_ = std::move(cancel);
  }
  IoResult<void> flush() override {
    if (!data_) return io_other("upload already closed");
    return {};
  }

  ProviderResult<void> finish() override {
    if (finished_) return refuse(ProviderErrorKind::Other, "This upload was already finished.");
    auto outcome = complete();
    if (!outcome) ultimate_ftp::delete_staged(lease_, staging_path_);
    finished_ = true;
    data_.reset();
    lease_.reset();
    return outcome;
  }

  ProviderResult<std::optional<provider::EntryId>> abort() override {
    if (!finished_) {
      close_unfinished();
      finished_ = true;
    }
    auto lease = ultimate_ftp::lease(pool_);
    if (!lease) return std::unexpected(std::move(lease.error()));
    auto staged = inspect(*lease->connection, staging_path_);
    if (!staged) return std::unexpected(std::move(staged.error()));
    if (*staged) return provider::EntryId{destination_, staging_path_};
    if (publish_reply_lost_)
      return refuse(ProviderErrorKind::Unavailable,
                    "The publish reply was lost and the staging name is absent; a real-name "
                    "target cannot safely be identified as this transfer's partial.");
    return std::nullopt;
  }

 private:
  // The completion reply, the check of an empty upload, and the publishing rename.
  ProviderResult<void> complete() {
    if (auto stored = ultimate_ftp::finish_store(*lease_, data_); !stored) return stored;
    FtpConnection& connection = *lease_->connection;
    if (bytes_written_ == 0) {
      auto kept = inspect(connection, staging_path_);
      if (!kept) return std::unexpected(std::move(kept.error()));
      if (!*kept)
        return refuse(
            ProviderErrorKind::Unsupported,
            ultimate_ftp::fill("{} keeps nothing for a zero-byte upload; an empty '{}' cannot "
                               "be stored there.",
                               host_, provider::display_text(base_name(target_path_))));
    }
    auto published = publish(connection);
    publish_reply_lost_ = !published && connection.broken;
    return published;
  }

  ProviderResult<void> publish(FtpConnection& connection) {
    // A server may replace a taken name on RNTO instead of refusing it: look first.
    auto taken = inspect(connection, target_path_);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (*taken) return already_exists();
    auto from = ultimate_ftp::command(connection, "RNFR ", staging_path_);
    if (!from) return std::unexpected(std::move(from.error()));
    if (from->code != 350)
      return std::unexpected(ultimate_ftp::refusal_error(host_, *from, "publish", target_path_));
    auto to = ultimate_ftp::command(connection, "RNTO ", target_path_);
    if (!to) return std::unexpected(std::move(to.error()));
    if (to->code == 250) return {};
    auto there = inspect(connection, target_path_);
    if (!there) return std::unexpected(std::move(there.error()));
    if (*there) return already_exists();
    return std::unexpected(ultimate_ftp::refusal_error(host_, *to, "publish", target_path_));
  }

  std::unexpected<provider::ProviderError> already_exists() const {
    return refuse(ProviderErrorKind::Conflict,
                  ultimate_ftp::fill("'{}' already exists on {}.",
                                     provider::display_text(base_name(target_path_)), host_));
  }

  // The staged part of an upload that will not be finished is never wanted. The transfer is
  // broken off at once rather than completed, since the device may still have much of it to
  // read, or may have stopped reading; the part is deleted on the upload's own connection when
  // the device answered the broken-off transfer, else on a connection of its own, so that the
  // device's slowness never leaves the part behind.
  void close_unfinished() {
    if (lease_ && lease_->connection)
      ultimate_ftp::abandon_store(*lease_, data_, kAbandonedReplyWait);
    data_.reset();
    if (!lease_ || !lease_->connection || lease_->connection->broken) {
      lease_.reset();
      if (auto fresh = ultimate_ftp::lease(pool_)) lease_ = std::move(*fresh);
    }
    ultimate_ftp::delete_staged(lease_, staging_path_);
    lease_.reset();
  }

  std::string host_;
  LocationId destination_;
  std::string staging_path_;
  std::string target_path_;
  std::shared_ptr<ultimate_ftp::ConnectionPool> pool_;
  std::optional<ConnectionLease> lease_;
  platform::UniqueFd data_;
  std::uint64_t bytes_written_ = 0;
  bool finished_ = false;
  bool publish_reply_lost_ = false;
  std::shared_ptr<const std::atomic<bool>> cancel_;
};

}  // namespace

std::string staging_name() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::uint64_t nanoseconds =
      since.count() < 0 ? 0
                        : static_cast<std::uint64_t>(
                              std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  return ultimate_ftp::fill(".zqm-fm-{}-{}-{}.part", std::to_string(::getpid()),
                            std::to_string(nanoseconds),
                            std::to_string(staging_sequence.fetch_add(1)));
}

ProviderResult<std::unique_ptr<provider::Reader>> open_download(ConnectionLease lease,
                                                                std::string_view path,
                                                                std::uint64_t largest_file) {
  FtpConnection& connection = *lease.connection;
  auto data = ultimate_ftp::ultimate_ftp_pasv(connection);
  if (!data) return std::unexpected(std::move(data.error()));
  auto reply = ultimate_ftp::command(connection, "RETR ", path);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->code == 125 || reply->code == 150)
    return std::make_unique<UltimateDownload>(std::move(lease), std::move(*data), largest_file);
  data->reset();
  auto facts = inspect(connection, path);
  if (!facts) return std::unexpected(std::move(facts.error()));
  if (!*facts)
    return refuse(ProviderErrorKind::NotFound,
                  ultimate_ftp::fill("'{}' is not on {}.", provider::display_text(base_name(path)),
                                     connection.host));
  if ((*facts)->kind != EntryKind::File)
    return refuse(ProviderErrorKind::Unsupported,
                  ultimate_ftp::fill("Not a regular file: {}", provider::display_text(path)));
  return std::unexpected(ultimate_ftp::refusal_error(connection.host, *reply, "read", path));
}

ProviderResult<provider::OpenedUpload> open_upload(ConnectionLease lease,
                                                   const LocationId& destination,
                                                   std::string_view name) {
  FtpConnection& connection = *lease.connection;
  const std::string& folder = destination.opaque;
  const std::string target = join_path(folder, name);
  auto taken = inspect(connection, target);
  if (!taken) return std::unexpected(std::move(taken.error()));
  if (*taken)
    return refuse(ProviderErrorKind::Conflict,
                  ultimate_ftp::fill("'{}' already exists on {}.", provider::display_text(name),
                                     connection.host));
  const std::string staging = staging_name();
  const std::string staging_path = join_path(folder, staging);
  auto staged = inspect(connection, staging_path);
  if (!staged) return std::unexpected(std::move(staged.error()));
  if (*staged)
    return refuse(ProviderErrorKind::Conflict,
                  ultimate_ftp::fill("Staging name '{}' is unexpectedly taken on {}.", staging,
                                     connection.host));
  auto data = ultimate_ftp::ultimate_ftp_pasv(connection);
  if (!data) return std::unexpected(std::move(data.error()));
  auto reply = ultimate_ftp::command(connection, "STOR ", staging_path);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->code != 125 && reply->code != 150)
    return std::unexpected(ultimate_ftp::refusal_error(connection.host, *reply, "write", target));
  std::string host = connection.host;
  provider::OpenedUpload opened;
  opened.id = {destination, target};
  opened.upload = std::make_unique<UltimateUpload>(std::move(host), destination, staging_path,
                                                   target, std::move(lease), std::move(*data));
  return opened;
}

}  // namespace ultimate
