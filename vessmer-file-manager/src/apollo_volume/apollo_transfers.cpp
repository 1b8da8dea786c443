/*
 * Moves file contents between the server and the provider's readers and uploads by way of a staged
 * file on the host. A read downloads the whole file first and then hands out the staged copy. A
 * write only fills the staged file; finish sends it in one request, and abort reports what a
 * failed send may have left on the server. The upload's state links these calls: staged_ is empty
 * once finish or abort has run, and finish sets started_ and ownership_unknown_ for abort to read.
 */
#include "vessmer-file-manager/src/apollo_volume/apollo_transfers.hpp"

#include <variant>

#include "platform/src/ascii_case.hpp"
#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"

namespace apollo_volume {

namespace {

using platform::equal_ignoring_ascii_case;
using provider::ProviderErrorKind;
using provider::refuse;

constexpr std::string_view kStagePrefix = "vessmer-apollo";

// Lets the client download straight into a staged file, which it borrows and which must outlive
// it.
class StagedSink final : public apollo::ApolloWriter {
 public:
  explicit StagedSink(staging::StagedFile& staged) : staged_(staged) {}
  std::expected<void, apollo::Cause> write(std::span<const char> bytes) override {
    // One staged write may take fewer bytes than offered: of 10 bytes it may store 6, and the loop
    // then offers the other 4. A write of zero bytes is made an error, as the loop would otherwise
    // never end.
    while (!bytes.empty()) {
      auto n = staged_.write(std::string_view(bytes.data(), bytes.size()));
      if (!n) return std::unexpected(apollo::Cause{0, n.error().message});
      if (*n == 0) return std::unexpected(apollo::Cause{0, "cannot write " + staged_.path()});
      bytes = bytes.subspan(*n);
    }
    return {};
  }

 private:
  staging::StagedFile& staged_;
};

// Marks the upload started on its first read: the client reads only once the server has
// taken the request and the size.
class SendReader final : public apollo::ApolloReader {
 public:
  SendReader(staging::StagedFile& staged, bool& started) : staged_(staged), started_(started) {}
  std::expected<void, apollo::Cause> read(std::span<char> into) override {
    // Set before the staged read, so a local read failure still counts as started: by then the
    // server has accepted the upload. The flag is the upload's own, so it outlasts this reader.
    started_ = true;
    auto done = staged_.read_exact(into);
    if (!done) return std::unexpected(apollo::Cause{0, done.error().message});
    return {};
  }

 private:
  staging::StagedFile& staged_;
  bool& started_;
};

// Whether a failure before any staged byte was read may still have left a file of the name.
bool may_have_left_a_file(const apollo::ApolloError& error) {
  // Invalid, Resolve, Connect and Refused are left out, as failures that leave no file of this
  // upload behind. An error type added later counts as harmless until it is listed here; the
  // compiler will not ask for it.
  return std::holds_alternative<apollo::Stalled>(error) ||
         std::holds_alternative<apollo::Protocol>(error) ||
         std::holds_alternative<apollo::ShortWrite>(error) ||
         std::holds_alternative<apollo::Missing>(error) ||
         std::holds_alternative<apollo::DeleteFailed>(error) ||
         std::holds_alternative<apollo::Socket>(error) ||
         std::holds_alternative<apollo::Overran>(error) ||
         std::holds_alternative<apollo::Cancelled>(error);
}

}  // namespace

provider::IoResult<std::size_t> ApolloUpload::write(std::string_view bytes) {
  if (!staged_)
    return platform::fail(platform::OsErrorKind::Other, "this upload is already finished");
  return staged_->write(bytes);
}

// The refusal is an optional that holds an error, not an empty one, so the caller can tell it from
// a missing result.
std::optional<provider::IoResult<std::size_t>> ApolloUpload::write_from(int from,
                                                                        std::size_t limit) {
  if (!staged_)
    return provider::IoResult<std::size_t>(
        platform::fail(platform::OsErrorKind::Other, "this upload is already finished"));
  return staged_->write_from(from, limit);
}

// Writes at most the first buffer that is not empty and returns that count, so the caller must go
// on with the rest: for "", "abc" and "de" the result is at most 3. With nothing to write it still
// calls write, which reports a finished upload.
provider::IoResult<std::size_t> ApolloUpload::write_vectored(
    std::span<const std::string_view> buffers) {
  for (std::string_view bytes : buffers)
    if (!bytes.empty()) return write(bytes);
  return write({});
}

provider::ProviderResult<void> ApolloUpload::finish() {
  if (!staged_) return refuse(ProviderErrorKind::Other, "This upload was already finished.");
  // Taken out here, so it is closed and removed on every way out below.
  staging::StagedFile staged = std::move(*staged_);
  // Moving out of an optional leaves it engaged. Without the reset, later calls would pass their
  // `!staged_` test and write to a moved-from file.
  staged_.reset();
  auto size = staged.size();
  // Staging leaves the position at the end, and the upload has to read from the start. The rewind
  // is tried only if the size is known, so the message below reports the first failure.
  auto rewound = size ? staged.rewind() : platform::OsResult<void>{};
  if (!size || !rewound) {
    const auto& error = !size ? size.error() : rewound.error();
    return refuse(ProviderErrorKind::Other,
                  "Could not finish staging '" + target_.name + "': " + error.message);
  }
  if (*size == 0)
    return refuse(ProviderErrorKind::InvalidInput,
                  "'" + target_.name + "' is empty, and " + target_.host +
                      " cannot store an empty file: the server abandons a zero-byte transfer "
                      "without confirming it.");
  SendReader reader(staged, started_);
  auto sent = client_->connect_and_upload(target_.path, *size, reader);
  if (sent) return {};
  // If the client had begun to read, the server had accepted this upload and a file of that name
  // can be taken as its partial. If not, and the error leaves the outcome open, the file might be
  // someone else's.
  if (!started_ && may_have_left_a_file(sent.error())) ownership_unknown_ = true;
  return std::unexpected(provider_error(sent.error(), target_.host));
}

// Deletes nothing on the server itself: it returns the id of the partial file for the caller to
// remove, an empty optional when there is none, or an error when that cannot be told.
provider::ProviderResult<std::optional<provider::EntryId>> ApolloUpload::abort() {
  staged_.reset();
  if (ownership_unknown_)
    return refuse(ProviderErrorKind::Unavailable,
                  "The upload of '" + target_.name +
                      "' lost its reply before ownership was confirmed; any real-name file "
                      "cannot safely be identified as this transfer's partial.");
  // The server never took the upload, so there is no partial to look for and no connection is
  // made.
  if (!started_) return std::optional<provider::EntryId>{};
  auto items = client_->connect_and_list_drawer(target_.drawer);
  if (!items) return std::unexpected(provider_error(items.error(), target_.host));
  for (const auto& item : *items) {
    // Drawers are skipped because an upload makes a file. The id takes the name's bytes from the
    // listing, which may differ in case from the name that was asked for.
    if (!item.is_drawer && equal_ignoring_ascii_case(item.name, target_.name))
      return std::optional(provider::EntryId{target_.id.location, item.raw_name});
  }
  return std::optional<provider::EntryId>{};
}

// The whole transfer happens before this returns, so network failures show up here and not in
// later reads, and the host needs room for the complete file.
ProviderResult<std::unique_ptr<provider::Reader>> ApolloProvider::open_read(
    const provider::EntryId& entry) {
  auto full = path_of_entry(entry);
  if (!full) return std::unexpected(full.error());
  if (auto mounted = check_mounted(*full); !mounted) return std::unexpected(mounted.error());
  auto staged = staging::StagedFile::create(kStagePrefix);
  if (!staged)
    return refuse(ProviderErrorKind::Other, "Could not stage the copy: " + staged.error().message);
  StagedSink sink(*staged);
  if (auto fetched = client()->connect_and_download(*full, sink); !fetched)
    return std::unexpected(provider_error(fetched.error(), host()));
  // The download left the position at the end; without the rewind the reader would start there and
  // find no data.
  if (auto rewound = staged->rewind(); !rewound)
    return refuse(ProviderErrorKind::Other, "Could not read back the copy of '" +
                                                last_component(*full) +
                                                "': " + rewound.error().message);
  return std::make_unique<staging::StagedReader>(std::move(*staged));
}

// Makes the checks that can refuse a name before contents are staged, in the same order as
// create_folder. Nothing is created on the server until finish.
ProviderResult<provider::OpenedUpload> ApolloProvider::open_write(
    const provider::LocationId& location, std::string_view name) {
  auto drawer = path_of_location(location);
  if (!drawer) return std::unexpected(drawer.error());
  if (drawer->empty())
    return refuse(ProviderErrorKind::Unsupported,
                  host() + " lists its volumes here; open one to put something in it.");
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  const std::string full = join_path(*drawer, *checked);
  if (auto mounted = check_mounted(full); !mounted) return std::unexpected(mounted.error());
  auto found = find_in_drawer(*drawer, *checked);
  if (!found) return std::unexpected(found.error());
  if (*found)
    return refuse(ProviderErrorKind::Conflict,
                  "'" + *checked + "' already exists on " + host() + ".");
  auto staged = staging::StagedFile::create(kStagePrefix);
  if (!staged)
    return refuse(ProviderErrorKind::Other,
                  "Could not stage the upload: " + staged.error().message);
  provider::EntryId id{location, to_latin1(*checked)};
  auto upload = std::make_unique<ApolloUpload>(
      ApolloUpload::Target{host(), full, *checked, *drawer, id}, client(), std::move(*staged));
  // The id is moved only now because the upload's target took its own copy just above; abort needs
  // that copy for the location.
  return provider::OpenedUpload{std::move(id), std::move(upload)};
}

}  // namespace apollo_volume
