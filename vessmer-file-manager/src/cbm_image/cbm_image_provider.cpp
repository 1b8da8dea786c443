/*
 * Presents the files stored in a CBM disk image as provider entries, and turns provider calls into
 * reads and edits of that image. A location id carries the image's host path and an entry id the
 * file's stored name bytes in hex, so the provider object holds no state but its own id. Reads go
 * through read_listing, which can reuse a listing inside a job; changes go through the edit
 * helpers, which drop that listing afterwards. An import is the one operation in two stages:
 * import checks the name and opens a staging file, and the image itself is touched when the
 * upload's finish runs.
 */
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/cbm_image/disk_edit.hpp"
#include "vessmer-file-manager/src/host_path/host_path.hpp"
#include "vessmer-file-manager/src/image_reuse/image_reuse.hpp"
#include "vessmer-file-manager/src/local/records.hpp"

namespace cbm_image {
namespace {

using provider::ProviderErrorKind;
using provider::ProviderResult;
using provider::refuse;

constexpr std::string_view kNotText = "A disk-image name must be text CBM DOS can encode.";

// Completes a fixed sentence, so the words must start with a verb and carry no full stop: "create
// a file" gives "A disk image cannot create a file."
std::unexpected<provider::ProviderError> cannot(std::string_view words) {
  return refuse(ProviderErrorKind::Unsupported, "A disk image cannot " + std::string(words) + ".");
}

std::unexpected<provider::ProviderError> disk_failure(const disk::DiskImageError& error) {
  return std::unexpected(error_from_disk(error));
}

// Counts reads that were started, failed ones included; a listing found in the job's store adds
// nothing. The counter orders no other data between threads, so relaxed access is enough.
std::atomic<std::uint64_t> reads{0};
// Names the listing in the job's store. open_read casts what it finds under this key to
// disk::DiskListing without a check, so values of another type must not be kept under it.
constexpr std::string_view kListingKey = "cbm-listing";

// The image read and parsed; inside a job, the listing an earlier call of the job read while
// the image is as it was then.
disk::DiskResult<std::shared_ptr<const disk::DiskListing>> read_listing(const std::string& path) {
  std::optional<image_reuse::FileStamp> before;
  if (image_reuse::in_job()) {
    // The stamp is taken before the read. If the image changes while it is being parsed, the
    // listing is kept under the older stamp, and the next call finds a mismatch and reads again. A
    // stamp taken after the read could mark an outdated listing as current.
    before = image_reuse::stamp_of(path);
    if (before) {
      if (auto kept = image_reuse::find<disk::DiskListing>(path, kListingKey, *before)) return kept;
    }
  }
  reads.fetch_add(1, std::memory_order_relaxed);
  // Without a stamp, either outside a job or because none could be had, the listing is not going
  // to be kept and the plain read is used. The kept form is what open_read later serves file
  // contents from.
  auto listing = before ? disk::read_image_kept(path) : disk::read_image(path);
  if (!listing) return std::unexpected(std::move(listing.error()));
  auto shared = std::make_shared<const disk::DiskListing>(std::move(*listing));
  // The store and the caller share one listing, which is why it is const: a change made through
  // one pointer would show in the other.
  if (before) image_reuse::keep(path, kListingKey, *before, shared);
  return shared;
}

// A change through the provider: whatever the job kept of the image is gone, whether the edit
// took place or not.
disk::DiskResult<disk::DiskListing> edit(const std::string& path, mutate::DiskMutation mutation) {
  // The result is held in a local so that forget runs on failure as well. Code here that changes
  // an image should go through these two helpers, or a later call in the same job could rely on
  // what was kept before the change.
  auto edited = disk_edit::apply_edit(path, std::move(mutation));
  image_reuse::forget(path);
  return edited;
}
// Several changes as one step: they are applied in order to a single staged copy, and the image is
// replaced after the last one succeeds. A failure part of the way leaves none of them in the
// image.
disk::DiskResult<disk::DiskListing> edit(const std::string& path,
                                         std::vector<mutate::DiskMutation> mutations) {
  auto edited = disk_edit::apply_edits(path, std::move(mutations));
  image_reuse::forget(path);
  return edited;
}

// The value 0 to 15 of a hex digit in either case, or -1 for another character, which
// decode_entry_id turns into a refusal.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two upper-case digits for each byte, high half first: 0x47 0x4F becomes "474F". decode_entry_id
// reverses this, so the two must change together.
std::string hex_of(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The folder the image file really lies in: staging files go beside the file a link names,
// so that the final rename stays on one file system and the link stays a link.
std::string real_folder_of(const std::string& image) {
  // When the path cannot be resolved, the folder is taken from the path as given.
  char buffer[PATH_MAX];
  const char* real = ::realpath(image.c_str(), buffer);
  return platform::files::parent_of(real != nullptr ? std::string_view(real) : image);
}

// Kinds without a counterpart here become Other; the text is passed on, so the cause can still be
// read from the message.
platform::OsError os_error_from(const cbm::IoError& error) {
  platform::OsErrorKind kind = platform::OsErrorKind::Other;
  if (error.kind() == cbm::IoErrorKind::NotFound) kind = platform::OsErrorKind::NotFound;
  if (error.kind() == cbm::IoErrorKind::PermissionDenied) {
    kind = platform::OsErrorKind::PermissionDenied;
  }
  if (error.kind() == cbm::IoErrorKind::UnexpectedEof) kind = platform::OsErrorKind::UnexpectedEnd;
  return {kind, error.text()};
}

// Adapts a disk file's byte stream to the provider's reader. It owns the stream, and passes on the
// count the stream gives, which may be less than the buffer's size.
class DiskFileReader final : public provider::Reader {
 public:
  explicit DiskFileReader(disk::DiskFileStream stream) : stream_(std::move(stream)) {}
  [[nodiscard]] provider::IoResult<std::size_t> read(std::span<char> buffer) override {
    auto n = stream_.read(std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()));
    if (!n) return std::unexpected(os_error_from(n.error()));
    return *n;
  }

 private:
  disk::DiskFileStream stream_;
};

// The bytes of an import are gathered in a staging file beside the image and go into the
// image at finish, in one edit. The staging file lives exactly as long as the upload.
class CbmImageUpload final : public provider::Upload {
 public:
  CbmImageUpload(std::string image, std::string name, platform::files::TempFile staging,
                 disk::DiskFileType type, std::optional<disk::Bytes> replaces)
      : image_(std::move(image)),
        name_(std::move(name)),
        staging_(std::move(staging)),
        type_(type),
        replaces_(std::move(replaces)) {}
  ~CbmImageUpload() override { discard(); }

  // May take fewer bytes than offered, as write(2) does; the caller has to offer the rest again.
  [[nodiscard]] provider::IoResult<std::size_t> write(std::string_view bytes) override {
    const ssize_t n = ::write(staging_.fd.get(), bytes.data(), bytes.size());
    if (n < 0) return platform::os_fail(errno, "cannot write " + staging_.path);
    return static_cast<std::size_t>(n);
  }
  // Writes from the first buffer that is not empty and returns that count, so a caller with
  // several buffers must come back with what is left. Zero means that there was nothing to write:
  // empty buffers are skipped so that a leading one is not mistaken for a lack of progress.
  [[nodiscard]] provider::IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) override {
    for (std::string_view bytes : buffers)
      if (!bytes.empty()) return write(bytes);
    return std::size_t{0};
  }
  [[nodiscard]] bool is_write_vectored() const override { return false; }
  // Nothing is buffered in this object: each write goes straight to the staging file's descriptor.
  [[nodiscard]] provider::IoResult<void> flush() override { return {}; }

  // The delete comes before the import because the changes are applied in order: the old file's
  // name and blocks have to be free when the new one is written. If the import then fails, the
  // staged copy of the image is dropped together with the delete, and the old file is still there.
  // The staging file is read by its path here and must exist until the edit returns; the
  // destructor removes it.
  [[nodiscard]] ProviderResult<void> finish() override {
    std::vector<mutate::DiskMutation> changes;
    if (replaces_) changes.emplace_back(mutate::Delete{*replaces_});
    changes.emplace_back(mutate::Import{staging_.path, name_, type_});
    auto edited = edit(image_, std::move(changes));
    if (!edited) return disk_failure(edited.error());
    return {};
  }
  // The image has not been touched before finish, so dropping the staging file undoes everything
  // and there is no partial entry to report.
  [[nodiscard]] ProviderResult<std::optional<provider::EntryId>> abort() override {
    discard();
    return std::nullopt;
  }

 private:
  // Runs from abort and again from the destructor. The emptied path marks the work as done, so the
  // second call does not unlink a name that may belong to another file by then.
  void discard() {
    if (staging_.path.empty()) return;
    staging_.fd.reset();
    ::unlink(staging_.path.c_str());
    staging_.path.clear();
  }

  std::string image_;
  std::string name_;
  platform::files::TempFile staging_;
  disk::DiskFileType type_;
  // The file the import takes the place of, removed in the same edit.
  std::optional<disk::Bytes> replaces_;
};

}  // namespace

std::uint64_t image_reads() {
  return reads.load(std::memory_order_relaxed);
}

// The path is made absolute so that the id still names the same file if the working directory
// changes. Links are not resolved here, so the location keeps the name the user opened.
ProviderResult<provider::ProviderLocation> open_host_image(const provider::ProviderId& id,
                                                           const std::string& path) {
  if (path.empty()) {
    return std::unexpected(error_from_io(platform::OsError{
        platform::OsErrorKind::InvalidInput, "cannot open a disk image without a path"}));
  }
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed) {
    return std::unexpected(error_from_io(platform::OsError{
        platform::os_error_kind(failed.value()), "cannot open " + path + ": " + failed.message()}));
  }
  auto text = host_path::to_string(absolute);
  if (!text) return std::unexpected(text.error());
  // Read as a check that the path holds an image that parses; the listing itself is not used here,
  // though inside a job it is kept for the list call that follows.
  if (auto listing = read_listing(*text); !listing) return disk_failure(listing.error());
  std::string name = provider::display_text(platform::files::name_of(*text));
  if (name.empty()) name = provider::display_text(*text);
  using provider::LocationCapability;
  // DeletePermanently stands without a trash capability, in keeping with delete_entry, which
  // refuses a delete that is not permanent.
  return provider::ProviderLocation{
      .id = {id, *text},
      .name = std::move(name),
      .display = provider::display_text(*text),
      .capabilities = {LocationCapability::Browse, LocationCapability::Read,
                       LocationCapability::Write, LocationCapability::Rename,
                       LocationCapability::CopyInto, LocationCapability::MoveInto,
                       LocationCapability::DeletePermanently},
      .kind = provider::LocationKind::Image,
  };
}

// A one-letter suffix after the last comma is tried first, then the extension after the last dot.
// "notes,s" has its comma at 5 and 7 characters, so 5 + 2 matches and the result is "notes", Seq.
// "GAME.PRG,S" gives "GAME.PRG" as Seq, since the comma wins. In "a,b.prg" the comma is not second
// to last, so the dot decides and gives "a,b", Prg. With an unknown suffix the name stays whole
// and has no type.
SplitName split_host_name(std::string_view host_name) {
  if (const auto comma = host_name.rfind(',');
      comma != std::string_view::npos && comma + 2 == host_name.size()) {
    switch (host_name.back()) {
      case 'p':
      case 'P':
        return {std::string(host_name.substr(0, comma)), disk::DiskFileType::Prg};
      case 's':
      case 'S':
        return {std::string(host_name.substr(0, comma)), disk::DiskFileType::Seq};
      case 'u':
      case 'U':
        return {std::string(host_name.substr(0, comma)), disk::DiskFileType::Usr};
      default:
        break;
    }
  }
  if (const auto dot = host_name.rfind('.'); dot != std::string_view::npos) {
    const std::string_view extension = host_name.substr(dot + 1);
    const std::string stem(host_name.substr(0, dot));
    if (platform::equal_ignoring_ascii_case(extension, "prg"))
      return {stem, disk::DiskFileType::Prg};
    if (platform::equal_ignoring_ascii_case(extension, "seq"))
      return {stem, disk::DiskFileType::Seq};
    if (platform::equal_ignoring_ascii_case(extension, "usr"))
      return {stem, disk::DiskFileType::Usr};
  }
  return {std::string(host_name), std::nullopt};
}

std::optional<disk::Bytes> import_name_bytes(std::string_view host_name) {
  if (!platform::utf8::valid(host_name)) return std::nullopt;
  auto bytes = disk::validate_file_name(split_host_name(host_name).name);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Compares the bytes that would be stored, and the type is not part of them: "GAME.PRG" and
// "GAME.SEQ" match too, as they would claim the same name in the image. If either name cannot be
// stored, the texts are compared as they are.
bool same_file_name(std::string_view a, std::string_view b) {
  const auto first = import_name_bytes(a);
  const auto second = import_name_bytes(b);
  if (first && second) return *first == *second;
  return a == b;
}

// The kind is what callers can branch on, while the text comes from the disk layer in each case.
// Errors not singled out here, including I/O errors other than a missing file or a denied
// permission, are reported as Other.
provider::ProviderError error_from_disk(const disk::DiskImageError& error) {
  ProviderErrorKind kind = ProviderErrorKind::Other;
  if (std::holds_alternative<disk::UnsupportedFormat>(error) ||
      std::holds_alternative<disk::CannotStream>(error)) {
    kind = ProviderErrorKind::Unsupported;
  } else if (std::holds_alternative<disk::InvalidImage>(error)) {
    kind = ProviderErrorKind::InvalidInput;
  } else if (std::holds_alternative<disk::FileGone>(error)) {
    kind = ProviderErrorKind::NotFound;
  } else if (std::holds_alternative<disk::DuplicateFileName>(error)) {
    // Another file already has the name asked for.
    kind = ProviderErrorKind::Conflict;
  } else if (const auto* io = std::get_if<disk::Io>(&error)) {
    if (io->error.kind() == cbm::IoErrorKind::NotFound) kind = ProviderErrorKind::NotFound;
    if (io->error.kind() == cbm::IoErrorKind::PermissionDenied) {
      kind = ProviderErrorKind::PermissionDenied;
    }
  }
  return {kind, disk::fmt_image_error(error)};
}

provider::ProviderError error_from_io(const platform::OsError& error) {
  ProviderErrorKind kind = ProviderErrorKind::Other;
  if (error.kind == platform::OsErrorKind::NotFound) kind = ProviderErrorKind::NotFound;
  if (error.kind == platform::OsErrorKind::PermissionDenied) {
    kind = ProviderErrorKind::PermissionDenied;
  }
  return {kind, error.message};
}

// The inverse of entry_from_disk's id. The provider is compared first, because another provider's
// opaque text could happen to look like valid hex. "474F" decodes to 4 * 16 + 7 = 0x47 and 4 * 16
// + 15 = 0x4F. That the file exists is not checked here; the later read or edit finds that out.
ProviderResult<std::pair<std::string, disk::Bytes>> decode_entry_id(
    const provider::ProviderId& id, const provider::EntryId& entry) {
  if (entry.location.provider != id) {
    return refuse(ProviderErrorKind::InvalidInput,
                  "Disk-image location belongs to a different provider");
  }
  // Converted only to check that the text is a usable host path; the text itself is returned.
  auto path = host_path::to_path(entry.location.opaque);
  if (!path) return std::unexpected(path.error());
  const std::string_view hex = entry.opaque;
  // Refusing an odd length first also keeps hex[i + 1] in the loop below within the text.
  if (hex.size() % 2 != 0) {
    return refuse(ProviderErrorKind::InvalidInput, "Invalid disk-image entry identity");
  }
  disk::Bytes name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hex_digit(hex[i]);
    const int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return refuse(ProviderErrorKind::InvalidInput, "Invalid disk-image entry identity");
    }
    name.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return std::pair{entry.location.opaque, std::move(name)};
}

// The id is built from the stored bytes and not from the displayed text, so it finds the file
// again even where the display form cannot show each byte. Permissions and modification time are
// left empty rather than filled with made-up values.
provider::ProviderEntry entry_from_disk(const provider::LocationId& location,
                                        const disk::DiskEntry& entry) {
  return provider::ProviderEntry{
      .size = entry.size,
      .id = {location, hex_of(entry.name)},
      .display_name = entry.display_name,
      .name = entry.host_name,
      .type_label = disk::file_type_label(entry),
      .permissions = std::nullopt,
      .modified = std::nullopt,
      .hidden = false,
      .kind = provider::EntryKind::File,
  };
}

// Checks that the location belongs to this provider and holds a valid host path, then returns the
// path text unchanged. The file is not opened, so a missing image shows up in the call that reads
// it.
ProviderResult<std::string> CbmImageProvider::image_path(
    const provider::LocationId& location) const {
  if (location.provider != id_) {
    return refuse(ProviderErrorKind::InvalidInput,
                  "Disk-image location belongs to a different provider");
  }
  if (auto path = host_path::to_path(location.opaque); !path) {
    return std::unexpected(path.error());
  }
  return location.opaque;
}

// Images are reached by opening a host file with open_host_image, so there is no starting location
// to offer.
ProviderResult<std::vector<provider::ProviderLocation>> CbmImageProvider::roots() {
  return provider::no_roots();
}

// Opens the image again instead of trusting the id, so a location whose file is gone or no longer
// parses gives an error.
ProviderResult<provider::ProviderLocation> CbmImageProvider::location(
    const provider::LocationId& location) {
  auto path = image_path(location);
  if (!path) return std::unexpected(path.error());
  return open_host_image(id_, *path);
}

ProviderResult<std::vector<provider::ProviderEntry>> CbmImageProvider::list(
    const provider::LocationId& location) {
  auto path = image_path(location);
  if (!path) return std::unexpected(path.error());
  auto listed = read_listing(*path);
  if (!listed) return disk_failure(listed.error());
  const disk::DiskListing& listing = **listed;
  std::vector<provider::ProviderEntry> entries;
  entries.reserve(listing.entries.size());
  for (const disk::DiskEntry& entry : listing.entries) {
    entries.push_back(entry_from_disk(location, entry));
  }
  return entries;
}

ProviderResult<provider::ProviderLocation> CbmImageProvider::open_folder(const provider::EntryId&) {
  return cannot("browse a disk file as a folder");
}

// Going up leaves the image: the result is the host folder that holds the file, as a location of
// the "local" provider, not of this one.
ProviderResult<std::optional<provider::ProviderLocation>> CbmImageProvider::parent(
    const provider::LocationId& location) {
  auto path = image_path(location);
  if (!path) return std::unexpected(path.error());
  const std::filesystem::path folder = std::filesystem::path(*path).parent_path();
  if (folder.empty()) return std::nullopt;
  auto found = local::location_for_path(provider::ProviderId{"local"}, folder);
  if (!found) return std::unexpected(found.error());
  return std::optional(std::move(*found));
}

ProviderResult<provider::ProviderEntry> CbmImageProvider::create_folder(const provider::LocationId&,
                                                                        std::string_view) {
  return cannot("create a directory");
}

ProviderResult<provider::ProviderEntry> CbmImageProvider::create_file(const provider::LocationId&,
                                                                      std::string_view) {
  return cannot("create a file");
}

// The entry id contains the name, so a successful rename makes the old id useless; callers must go
// on with the returned entry.
ProviderResult<provider::ProviderEntry> CbmImageProvider::rename(const provider::EntryId& entry,
                                                                 std::string_view new_name) {
  auto decoded = decode_entry_id(id_, entry);
  if (!decoded) return std::unexpected(decoded.error());
  auto& [path, stored] = *decoded;
  if (!platform::utf8::valid(new_name))
    return refuse(ProviderErrorKind::InvalidInput, std::string(kNotText));
  // The text from the first dot on is dropped: "NEW.PRG" gives "NEW". Without a dot, find returns
  // npos and the whole name is kept. The file's type is not changed by the rename.
  const std::string name(new_name.substr(0, new_name.find('.')));

  // Another file of that name is refused here, as an import is.
  auto listed = read_listing(path);
  if (!listed) return disk_failure(listed.error());
  auto bytes = disk::validate_file_name(name);
  if (!bytes) return disk_failure(bytes.error());
  for (const disk::DiskEntry& other : (*listed)->entries) {
    // The file being renamed is left out of the comparison, so giving it the name it already has
    // is not a conflict with itself.
    if (other.name == *bytes && other.name != stored) {
      return refuse(ProviderErrorKind::Conflict,
                    "'" + other.display_name + "' already exists in the image.");
    }
  }

  auto edited = edit(path, mutate::Rename{std::move(stored), name});
  if (!edited) return disk_failure(edited.error());
  // Taken from the listing the edit returns, so the entry and its id reflect the image after the
  // change without another read.
  for (const disk::DiskEntry& renamed : edited->entries) {
    if (platform::equal_ignoring_ascii_case(renamed.display_name, name)) {
      return entry_from_disk(entry.location, renamed);
    }
  }
  return refuse(ProviderErrorKind::Other, "'" + name + "' is not in the image after renaming.");
}

// The last flag confirms deleting a folder with its contents; it is ignored because the entries
// here are files. A delete that is not permanent is refused before the id is even decoded.
ProviderResult<bool> CbmImageProvider::delete_entry(const provider::EntryId& entry, bool permanent,
                                                    bool) {
  if (!permanent) return cannot("move a file to the trash; delete it permanently instead");
  auto decoded = decode_entry_id(id_, entry);
  if (!decoded) return std::unexpected(decoded.error());
  auto edited = edit(decoded->first, mutate::Delete{std::move(decoded->second)});
  if (!edited) return disk_failure(edited.error());
  return true;
}

ProviderResult<std::unique_ptr<provider::Reader>> CbmImageProvider::open_read(
    const provider::EntryId& entry) {
  auto decoded = decode_entry_id(id_, entry);
  if (!decoded) return std::unexpected(decoded.error());
  const std::string& path = decoded->first;
  // The kept listing is used without going through read_listing, so a hit costs one stat of the
  // image and no parsing.
  if (auto kept = image_reuse::peek_kept(path, kListingKey)) {
    // The kept listing holds the image's bytes, which serve the file while the image still has
    // the stamp they were read under; else the file is found again in the image as it is now.
    const auto& listing = *std::static_pointer_cast<const disk::DiskListing>(kept->value);
    auto stream = disk::read_file(listing, decoded->second);
    if (const auto now = image_reuse::stamp_of(path);
        now && image_reuse::same_file_state(*now, kept->stamp)) {
      // A failed lookup counts only when the stamp still matches. With a changed image the file
      // may have been added since the listing was read, so the error is dropped and the lookup is
      // repeated below.
      if (!stream) return disk_failure(stream.error());
      return std::make_unique<DiskFileReader>(std::move(*stream));
    }
    // The outdated listing is dropped before the fresh read, which inside a job keeps its own
    // result in its place.
    image_reuse::forget(path);
  }
  auto listed = read_listing(path);
  if (!listed) return disk_failure(listed.error());
  auto stream = disk::read_file(**listed, decoded->second);
  if (!stream) return disk_failure(stream.error());
  return std::make_unique<DiskFileReader>(std::move(*stream));
}

ProviderResult<provider::OpenedUpload> CbmImageProvider::open_write(
    const provider::LocationId& location, std::string_view name) {
  return import(location, name, std::nullopt);
}

// The old entry must be in the target image: an id holds just name bytes, and in another image the
// same bytes could name a different file, which finish would then delete.
ProviderResult<provider::OpenedUpload> CbmImageProvider::open_replacing(
    const provider::LocationId& location, std::string_view name, const provider::EntryId& old) {
  auto decoded = decode_entry_id(id_, old);
  if (!decoded) return std::unexpected(decoded.error());
  if (old.location != location) {
    return refuse(ProviderErrorKind::InvalidInput, "The file to replace is in another image");
  }
  return import(location, name, std::move(decoded->second));
}

// Shared by open_write, with nothing to replace, and open_replacing. The checks that need only the
// name and the listing come before staging, so a refused import fails before the caller sends its
// data and creates no file.
ProviderResult<provider::OpenedUpload> CbmImageProvider::import(
    const provider::LocationId& location, std::string_view name,
    std::optional<disk::Bytes> replaces) {
  auto path = image_path(location);
  if (!path) return std::unexpected(path.error());
  if (!platform::utf8::valid(name))
    return refuse(ProviderErrorKind::InvalidInput, std::string(kNotText));
  SplitName split = split_host_name(name);
  // A type is required because the directory entry has to record one, and guessing it from the
  // contents is not attempted.
  if (!split.type) {
    return refuse(ProviderErrorKind::InvalidInput,
                  "'" + std::string(name) +
                      "' does not name a CBM file type. Choose PRG, SEQ or USR, or give the "
                      "name a .prg, .seq or .usr extension.");
  }
  auto listed = read_listing(*path);
  if (!listed) return disk_failure(listed.error());
  auto bytes = disk::validate_file_name(split.name);
  if (!bytes) return disk_failure(bytes.error());
  for (const disk::DiskEntry& entry : (*listed)->entries) {
    // replaces is optional: when it is empty the second comparison is true for each entry, so an
    // equal name is a conflict. When it holds the old file's name, that one entry is passed over,
    // since finish deletes it before the import.
    if (entry.name == *bytes && entry.name != replaces) {
      return refuse(ProviderErrorKind::Conflict,
                    "'" + entry.display_name + "' already exists in the image.");
    }
  }
  // The incoming file's host copy is held while the upload lives; those of killed imports go.
  (void)platform::files::remove_staging_leftovers(real_folder_of(*path), ".vessmer-import-", {});
  // Mode 0600 lets only the owner read the file's contents while they wait outside the image.
  auto staging =
      platform::files::create_staging_file(real_folder_of(*path), ".vessmer-import-", {}, 0600);
  if (!staging) {
    return std::unexpected(error_from_io(
        platform::os_fail(staging.error(), "cannot stage an import into " + *path).error()));
  }
  // The id is known before the data arrives because it depends on the name alone. The entry it
  // denotes exists in the image once finish has succeeded, not before.
  return provider::OpenedUpload{
      .id = {location, hex_of(*bytes)},
      .upload = std::make_unique<CbmImageUpload>(*path, std::move(split.name), std::move(*staging),
                                                 *split.type, std::move(replaces)),
  };
}

ProviderResult<provider::ProviderEntry> CbmImageProvider::move_within(const provider::EntryId&,
                                                                      const provider::LocationId&,
                                                                      std::string_view) {
  return cannot("move a file inside itself; it has no folders");
}

}  // namespace cbm_image
