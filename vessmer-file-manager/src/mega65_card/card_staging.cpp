/*
 * Passes file bytes between the host and the MEGA65's card by way of host temporary files, as the
 * card tool is given whole files by path. A read fetches the card file first and then streams the
 * host copy. An upload gathers its bytes on the host and sends them only in finish, which puts
 * them under a staging name and renames that to the real one. finish records the staging name and
 * whether the rename's outcome is unknown, and abort relies on both to tell what is left. Claim
 * files on the host let a later upload to the folder clear away what a killed job left.
 */
#include "vessmer-file-manager/src/mega65_card/card_staging.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <variant>

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-transfer/src/mega65ftp/listing.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"

namespace mega65_card {

namespace {

using provider::ProviderErrorKind;
using provider::refuse;

constexpr std::string_view kStagePrefix = "vessmer-mega65";

// Shared by the whole process, so that names made at the same clock reading still differ.
std::atomic<std::uint32_t> staging_counter{0};

std::string hex(std::uint32_t value) {
  // A 32-bit value needs at most 8 hex digits, and the ninth place is for the closing zero.
  char text[9];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// Whether a failed final rename may still have happened.
bool outcome_uncertain(const mega65_ftp::Mega65FtpError& error) {
  // With these errors the rename may have gone through unseen, and abort must not then say that
  // nothing is left. Other errors count as a definite failure.
  return std::holds_alternative<mega65_ftp::NoVerdict>(error) ||
         std::holds_alternative<mega65_ftp::ListingBroken>(error) ||
         std::holds_alternative<mega65_ftp::ToolFailed>(error);
}

// The host's claim on a staging name while the card may hold it, from before the put until
// the staging file is renamed or deleted: a held temporary file named for it. A job killed in
// between leaves the claim unheld, which tells its staging file from one a live job (of this
// program or another) is writing, and from a partial file a failed copy left on purpose.
std::string claim_path(std::string_view staging) {
  // The leading dot is dropped and letters are lowered, so the claim is found however the card
  // spells the name: `.ZQM1A2B.PRT` and `.zqm1a2b.prt` both give
  // `.vessmer-mega65-card-zqm1a2b.prt`.
  std::string name = ".vessmer-mega65-card-";
  for (const char c : staging.substr(staging.starts_with('.') ? 1 : 0))
    name += platform::ascii_lower(c);
  return platform::files::join(staging::temporary_folder(), name);
}

// Ties the claim file to a scope. Making it is best effort: on failure `fd_` stays empty, the
// upload goes on, and the destructor leaves alone a file this object did not make.
class Claim {
 public:
  explicit Claim(std::string path) : path_(std::move(path)) {
    if (auto made = platform::files::create_held_temp(path_)) fd_ = std::move(*made);
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() {
    // Runs before the member `fd_` is closed, so the name is gone before the hold ends and a
    // finished job does not leave an unheld claim in view.
    if (fd_) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  platform::UniqueFd fd_;
};

bool is_staging_name(std::string_view name) {
  // `.ZQM` and `.PRT` take 8 characters, so at least one more must stand between them.
  if (name.size() <= 8 || !name.starts_with(".") || !name.ends_with(".PRT")) return false;
  return platform::equal_ignoring_ascii_case(name.substr(0, 4), ".ZQM");
}

// Deletes from the card folder the staging files of killed jobs: those whose claim is there and
// held by nobody, the tool told not to ask, as the program's own files. What cannot be deleted
// stays.
void remove_killed_staging(const mega65_ftp::Mega65FtpTool& options, const std::string& folder,
                           const std::vector<mega65_ftp::CardEntry>& records) {
  for (const auto& record : records) {
    if (!is_staging_name(record.name)) continue;
    const std::string claim = claim_path(record.name);
    const std::string name = platform::files::name_of(claim);
    struct stat seen {};
    if (::lstat(claim.c_str(), &seen) != 0) continue;  // none made, or a job finished with it
    // A result of 1 means the claim was unheld and has now been removed. Only then is the card's
    // file deleted; a live job's claim is not removed, and its staging file stays. The name test
    // limits the removal to this one claim.
    if (platform::files::remove_leftover_temps(
            platform::files::parent_of(claim),
            [&](std::string_view candidate) { return candidate == name; }) == 1)
      static_cast<void>(mega65_ftp::delete_entry(options, folder, record.name, true));
  }
}

}  // namespace

// The hex digits are not padded: a time of 255 and a counter of 16 give `.ZQMff10.PRT`. The
// longest name has 4 + 8 + 4 + 4 = 20 characters. is_staging_name recognises this shape, so the
// two must change together.
std::string staging_name(std::uint32_t time, std::uint16_t counter) {
  return ".ZQM" + hex(time) + hex(counter) + ".PRT";
}

std::string next_staging_name() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  std::uint32_t time = 0;
  // A clock set before 1970 leaves the time at 0, and the counter alone tells the names apart.
  if (since.count() > 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    // Keeps the low 32 bits of the nanoseconds since 1970, and the unsigned sum may wrap. Exactly
    // 5 seconds gives 5,000,000,000 - 4,294,967,296 = 705,032,704. The value comes round about
    // every 4.3 seconds, which is one reason for the counter.
    time =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000u) +
        static_cast<std::uint32_t>(nanos.count());
  }
  // Only the low 16 bits are kept, so after 65,535 the counter in the name starts again at 0.
  const auto counter = static_cast<std::uint16_t>(staging_counter.fetch_add(1));
  return staging_name(time, counter);
}

// `target_path_` reads `folder` and `name` before they are moved from. Members are initialised in
// the order the class declares them, so it has to be declared ahead of `folder_` and `name_`.
Mega65CardUpload::Mega65CardUpload(mega65_ftp::Mega65FtpTool options, std::string folder,
                                   std::string name, provider::LocationId folder_id,
                                   staging::StagedFile staged)
    : options_(std::move(options)),
      target_path_(child_path(folder, name)),
      folder_(std::move(folder)),
      name_(std::move(name)),
      folder_id_(std::move(folder_id)),
      staged_(std::move(staged)) {}

provider::IoResult<std::size_t> Mega65CardUpload::write(std::string_view bytes) {
  // Both finish and abort empty `staged_`, so a write after either one is refused here.
  if (!staged_)
    return platform::fail(platform::OsErrorKind::Other, "this upload is already finished");
  return staged_->write(bytes);
}

std::optional<provider::IoResult<std::size_t>> Mega65CardUpload::write_from(int from,
                                                                            std::size_t limit) {
  if (!staged_)
    return provider::IoResult<std::size_t>(
        platform::fail(platform::OsErrorKind::Other, "this upload is already finished"));
  return staged_->write_from(from, limit);
}

provider::IoResult<std::size_t> Mega65CardUpload::write_vectored(
    std::span<const std::string_view> buffers) {
  for (std::string_view bytes : buffers)
    if (!bytes.empty()) return write(bytes);
  // Goes through write even with no bytes, so that an upload already finished gives its error
  // instead of a count of 0.
  return write({});
}

// Publishes the upload in a fixed order: list the folder, clear old staging files, claim the new
// name, put, rename. It can run only once, and a failed attempt cannot be repeated, as the host
// copy is given up at the start.
provider::ProviderResult<void> Mega65CardUpload::finish() {
  if (!staged_) return refuse(ProviderErrorKind::Other, "This upload was already finished.");
  // Out of the upload from here on, so the host copy goes on every way out.
  const staging::StagedFile staged = std::move(*staged_);
  // An optional that was moved from still holds a value; the reset is what makes later calls see
  // the upload as finished.
  staged_.reset();
  const std::string staging = next_staging_name();
  auto records = mega65_ftp::list_directory(options_, folder_);
  if (!records) return std::unexpected(upload_error(records.error(), target_path_));
  for (const auto& record : *records) {
    // Refuses before `staging_name_` is set, so abort does not take someone else's file for this
    // upload's partial.
    if (platform::equal_ignoring_ascii_case(record.name, staging))
      return refuse(ProviderErrorKind::Conflict,
                    "Staging name '" + staging + "' is already taken.");
  }
  remove_killed_staging(options_, folder_, *records);
  // Made before the put and released on return, after the clean-up delete below, so it covers the
  // whole time this call may have a staging file on the card.
  const Claim claim(claim_path(staging));
  // Set ahead of the put, because a put that fails may leave part of the file and abort searches
  // for it by this name.
  staging_name_ = staging;
  auto done = mega65_ftp::put(options_, folder_, staged.path(), staging);
  if (done) {
    done = mega65_ftp::rename(options_, folder_, staging, name_);
    // Only a failed rename can lose the verdict: a failed put never got as far as the real name.
    verdict_lost_ = !done && outcome_uncertain(done.error());
  }
  if (done) return {};
  // Best effort. The result is dropped so that the caller gets the error that stopped the upload;
  // if the file is still there, abort finds it in the listing.
  static_cast<void>(mega65_ftp::delete_entry(options_, folder_, staging, false));
  return std::unexpected(upload_error(done.error(), target_path_));
}

provider::ProviderResult<std::optional<provider::EntryId>> Mega65CardUpload::abort() {
  staged_.reset();
  // Without a staging name no put was started, so the card holds nothing of this upload.
  if (!staging_name_) return std::optional<provider::EntryId>{};
  auto records = mega65_ftp::list_directory(options_, folder_);
  if (!records) return std::unexpected(upload_error(records.error(), target_path_));
  for (const auto& record : *records) {
    // The id is built from the name as the card lists it, which may differ in case from the one
    // sent.
    if (platform::equal_ignoring_ascii_case(record.name, *staging_name_))
      return std::optional(provider::EntryId{folder_id_, child_path(folder_, record.name)});
  }
  // After a clear failure, a missing staging file means nothing is left. After a lost verdict it
  // may also mean that the rename worked, and the file under the real name could be this upload's
  // or another's, so no id is given.
  if (verdict_lost_)
    return refuse(ProviderErrorKind::Unavailable,
                  "The publish verdict for '" + name_ +
                      "' was lost and the staging name is absent; a real-name target cannot "
                      "safely be identified as this transfer's partial.");
  return std::optional<provider::EntryId>{};
}

ProviderResult<std::unique_ptr<provider::Reader>> Mega65CardProvider::open_read(
    const provider::EntryId& entry) {
  auto path = path_of(entry);
  if (!path) return std::unexpected(path.error());
  // The root has no file name to split off, so it is turned away before any temporary file is
  // made.
  if (*path == "/")
    return refuse(ProviderErrorKind::InvalidInput,
                  "Cannot read the root of " + title() + " as a file");
  const SplitPath split = split_path(*path);
  auto staged = staging::StagedFile::create(kStagePrefix);
  if (!staged)
    return refuse(ProviderErrorKind::Other, "Could not stage the copy: " + staged.error().message);
  // The whole file is fetched before the reader exists, so card errors show up on opening and not
  // in the middle of reading.
  if (auto got = mega65_ftp::get(options(), split.folder, split.name, staged->path()); !got)
    return std::unexpected(provider_error(got.error(), *path));
  // The reader takes over the host copy, which has to last as long as it is being read.
  return std::make_unique<staging::StagedReader>(std::move(*staged));
}

ProviderResult<provider::OpenedUpload> Mega65CardProvider::open_write(
    const provider::LocationId& location, std::string_view name) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  if (auto free = ensure_name_free(*folder, *checked); !free) return std::unexpected(free.error());
  auto staged = staging::StagedFile::create(kStagePrefix);
  if (!staged)
    return refuse(ProviderErrorKind::Other,
                  "Could not stage the upload: " + staged.error().message);
  provider::LocationId folder_id{id(), *folder};
  // Copies `folder_id`, so it must be formed before the next statement moves that into the upload.
  provider::EntryId new_id{folder_id, child_path(*folder, *checked)};
  auto upload = std::make_unique<Mega65CardUpload>(options(), *folder, *checked,
                                                   std::move(folder_id), std::move(*staged));
  return provider::OpenedUpload{std::move(new_id), std::move(upload)};
}

// Creates an empty file by the same put and rename as an upload, but at once and without an upload
// object, so it also has to delete the staging file itself when the rename fails.
ProviderResult<provider::ProviderEntry> Mega65CardProvider::create_file(
    const provider::LocationId& location, std::string_view name) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  if (auto free = ensure_name_free(*folder, *checked); !free) return std::unexpected(free.error());
  // Nothing is written to this host file, and that is what makes the file on the card empty.
  const auto staged = staging::StagedFile::create(kStagePrefix);
  if (!staged)
    return refuse(ProviderErrorKind::Other,
                  "Could not stage an empty file: " + staged.error().message);
  const std::string staging = next_staging_name();
  if (auto put = mega65_ftp::put(options(), *folder, staged->path(), staging); !put)
    return std::unexpected(provider_error(put.error(), staging));
  if (auto renamed = mega65_ftp::rename(options(), *folder, staging, *checked); !renamed) {
    static_cast<void>(mega65_ftp::delete_entry(options(), *folder, staging, false));
    return std::unexpected(provider_error(renamed.error(), *checked));
  }
  // The entry is put together from the checked name and fixed values; the card is not listed
  // again.
  return entry_from_record({id(), *folder}, {*checked, {}, 0, std::nullopt, false});
}

}  // namespace mega65_card
