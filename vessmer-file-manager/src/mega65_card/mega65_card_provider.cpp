/*
 * Turns provider requests on locations and entries into runs of the mega65_ftp driver, and turns
 * its records and errors back into provider types. A request first has its identifier checked for
 * owner and path form, then any new name is checked, and only then does the driver run, so a
 * refusal at those steps costs no run. Card paths travel as plain strings in the identifiers and
 * are split into folder and name where the driver wants them apart. The provider's methods share
 * nothing but its id, driver options and title, which they don't change, so each listing reflects
 * the card at the time of that call.
 */
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/src/ascii_case.hpp"
#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"
#include "vessmer-file-manager/src/provider/listing_order.hpp"
#include "vessmer-transfer/src/mega65ftp/operations.hpp"
#include "zqm-core/src/unicode.hpp"

namespace mega65_card {

namespace {

using provider::EntryKind;
using provider::LocationCapability;
using provider::ProviderErrorKind;
using provider::refuse;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The file name of an image path, with what is not text replaced.
std::string image_title(std::string_view path) {
  // "/cards/sd.img" gives "sd.img". A path ending in "/" has an empty last part, so the fixed
  // title is used instead.
  const std::string name = base_name(path);
  return name.empty() ? std::string("SD card image") : platform::utf8::lossy(name);
}

}  // namespace

// Both identifier checks, folder_of and path_of, end here. The UTF-8 test comes first because the
// second refusal quotes the text in its message. The path is otherwise passed on unchanged:
// repeated or trailing slashes and ".." parts are not normalised.
ProviderResult<std::string> card_path(std::string_view opaque) {
  if (!platform::utf8::valid(opaque))
    return refuse(ProviderErrorKind::InvalidInput, "Not a card path this provider issued");
  if (!opaque.starts_with('/'))
    return refuse(ProviderErrorKind::InvalidInput,
                  "Not an absolute card path: " + std::string(opaque));
  return std::string(opaque);
}

// The refusal for "/" quotes the name, so it has to follow the UTF-8 test. Rejecting "/" also
// keeps child_path honest: a name joined to a folder adds exactly one level.
ProviderResult<std::string> check_name(std::string_view name) {
  if (!platform::utf8::valid(name))
    return refuse(ProviderErrorKind::InvalidInput, "That name is not text the SD card can hold.");
  if (name.empty() || name == "." || name == "..")
    return refuse(ProviderErrorKind::InvalidInput, "Enter a file name.");
  if (contains(name, "/"))
    return refuse(ProviderErrorKind::InvalidInput,
                  "'" + std::string(name) + "' is a path, not a name.");
  return std::string(name);
}

std::string base_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/GAMES/A.D81" splits into "/GAMES" and "A.D81", and "/A.D81" into "/" and "A.D81". The root
// itself gives "/" with an empty name, which is why rename, move_within and delete_entry turn the
// root away before they use the parts.
SplitPath split_path(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"/", std::string(path)};
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)),
          std::string(path.substr(slash + 1))};
}

// The root already ends in the separator, so it is handled apart: "/" and "A" give "/A" rather
// than "//A".
std::string child_path(std::string_view folder, std::string_view name) {
  if (folder == "/") return "/" + std::string(name);
  return std::string(folder) + "/" + std::string(name);
}

provider::ProviderEntry entry_from_record(const provider::LocationId& folder,
                                          const mega65_ftp::CardEntry& record) {
  provider::ProviderEntry entry;
  // The identifier is built from the raw record name, not the display text, because later calls
  // cut this path up again and hand its parts to the driver.
  entry.id = {folder, child_path(folder.opaque, record.name)};
  entry.display_name = provider::display_text(record.name);
  entry.name = record.name;
  // A directory's size stays unset, whatever number the record carries; create_folder relies on
  // this when it passes 0.
  if (!record.is_dir) entry.size = record.size;
  entry.kind = record.is_dir ? EntryKind::Directory : EntryKind::File;
  // A record without a time leaves the entry's time unset rather than giving it a made-up date.
  if (record.modified) {
    const auto& t = *record.modified;
    entry.modified = fat_clock::local_time(
        t.year, static_cast<std::int32_t>(t.month), static_cast<std::int32_t>(t.day),
        static_cast<std::int32_t>(t.hour), static_cast<std::int32_t>(t.minute),
        static_cast<std::int32_t>(t.second));
  }
  return entry;
}

// Works in two stages: the variant's index picks a kind, then a tool failure is refined by
// searching its text. The message is the driver's own unless one of the text matches replaces or
// wraps it.
provider::ProviderError provider_error(const mega65_ftp::Mega65FtpError& error,
                                       std::string_view path) {
  std::string message = mega65_ftp::fmt_error(error);
  ProviderErrorKind kind = ProviderErrorKind::Other;
  // The cases are positions in the Mega65FtpError variant, so they must be kept in step with the
  // order of its alternatives. Reordering those would still compile but would change the kinds
  // reported, here and in upload_error.
  switch (error.index()) {
    case 0:
      kind = ProviderErrorKind::InvalidInput;
      break;  // NoAssets
    case 1:
      kind = ProviderErrorKind::NotFound;
      break;  // AssetMissing
    case 2:
      kind = ProviderErrorKind::InvalidInput;
      break;  // Unsendable
    case 3:
      kind = ProviderErrorKind::Unavailable;
      break;  // StartFailed
    case 4:
      kind = ProviderErrorKind::Unavailable;
      break;  // NoVerdict
    case 5:
      kind = ProviderErrorKind::NotFound;
      break;  // NoSuchDirectory
    case 6:
      kind = ProviderErrorKind::NotFound;
      break;  // NoSuchEntry
    case 7:
      kind = ProviderErrorKind::Conflict;
      break;  // AlreadyOnCard
    case 8:
      kind = ProviderErrorKind::Other;
      break;  // ShortCopy
    case 9:
      kind = ProviderErrorKind::Other;
      break;  // ListingBroken
    default:
      break;
  }
  // The tool reports these failures only as text, so the matches below depend on its exact
  // wording, including upper and lower case.
  if (const auto* failed = std::get_if<mega65_ftp::ToolFailed>(&error)) {
    const std::string& text = failed->message;
    // Returns at once with a message of its own, dropping the driver's text. With the path
    // "/GAMES/OLD" the user reads about 'OLD' only.
    if (contains(text, "asked for confirmation")) {
      return {ProviderErrorKind::InvalidInput,
              "Deleting '" + base_name(path) +
                  "' was not confirmed as a recursive delete, so nothing was removed."};
    }
    if (contains(text, "No response") || contains(text, "ETHLOAD.M65") ||
        contains(text, "Unable to initialize"))
      kind = ProviderErrorKind::Unavailable;
    // The tool's message is kept in brackets after the plain explanation, so the detail is still
    // there for diagnosis. "Unable to initialize" meets both this test and the one above, so it
    // gets the Unavailable kind as well as this wording.
    if (contains(text, "Unable to initialize") || contains(text, "Unable to find a mega65")) {
      message = "No MEGA65 answered. Either it is switched off or it is not on this network. (" +
                message + ")";
    }
  }
  return {kind, std::move(message)};
}

// Differs from provider_error in that the message starts with the target path and a tool failure's
// text is not searched: it stays Other with the driver's wording. NoAssets is also Other here,
// where provider_error gives InvalidInput.
provider::ProviderError upload_error(const mega65_ftp::Mega65FtpError& error,
                                     std::string_view target_path) {
  ProviderErrorKind kind = ProviderErrorKind::Other;
  switch (error.index()) {
    case 1:
      kind = ProviderErrorKind::NotFound;
      break;  // AssetMissing
    case 2:
      kind = ProviderErrorKind::InvalidInput;
      break;  // Unsendable
    case 3:
      kind = ProviderErrorKind::Unavailable;
      break;  // StartFailed
    case 4:
      kind = ProviderErrorKind::Unavailable;
      break;  // NoVerdict
    case 5:
      kind = ProviderErrorKind::NotFound;
      break;  // NoSuchDirectory
    case 6:
      kind = ProviderErrorKind::NotFound;
      break;  // NoSuchEntry
    case 7:
      kind = ProviderErrorKind::Conflict;
      break;  // AlreadyOnCard
    default:
      break;  // NoAssets, ShortCopy, ListingBroken, ToolFailed
  }
  return {kind, std::string(target_path) + ": " + mega65_ftp::fmt_error(error)};
}

// Built from the path alone without running the tool, so a location can be returned for a folder
// that is not on the card; a later listing is what finds out. Callers pass a path already checked
// by card_path, or one derived from it.
provider::ProviderLocation Mega65CardProvider::location_for_path(std::string_view path) const {
  provider::ProviderLocation location;
  location.id = {id_, std::string(path)};
  const std::string name = base_name(path);
  // The root has an empty base name and shows the card's title instead. With the title "MEGA65 SD
  // card", "/GAMES" is named "GAMES" and displayed as "MEGA65 SD card:/GAMES".
  location.name = name.empty() ? title_ : provider::display_text(name);
  location.display = title_ + ":" + provider::display_text(path);
  location.capabilities = {LocationCapability::Browse,
                           LocationCapability::NewFolder,
                           LocationCapability::NewEmptyFile,
                           LocationCapability::Read,
                           LocationCapability::Write,
                           LocationCapability::Rename,
                           LocationCapability::CopyInto,
                           LocationCapability::MoveInto,
                           LocationCapability::DeletePermanently};
  location.kind = provider::LocationKind::Retro;
  return location;
}

// The owner is compared before the path is looked at, because another provider's identifier may
// also start with "/" and would otherwise pass as a card path.
ProviderResult<std::string> Mega65CardProvider::folder_of(
    const provider::LocationId& location) const {
  if (location.provider != id_)
    return refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignLocation));
  return card_path(location.opaque);
}

ProviderResult<std::string> Mega65CardProvider::path_of(const provider::EntryId& entry) const {
  if (entry.location.provider != id_)
    return refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignEntry));
  return card_path(entry.opaque);
}

// Each call is one run of the tool, which may take up to the limit in the options. The vector is
// moved out of the driver's result because the function returns a different error type.
ProviderResult<std::vector<mega65_ftp::CardEntry>> Mega65CardProvider::list_folder(
    std::string_view folder) const {
  auto records = mega65_ftp::list_directory(options_, folder);
  if (!records) return std::unexpected(provider_error(records.error(), folder));
  return std::move(*records);
}

// A failed listing is returned as its own error, so a folder that can't be read is never taken to
// mean that the name is free. "readme.txt" conflicts with "README.TXT". The answer holds only for
// the moment of the listing, since nothing reserves the name.
ProviderResult<void> Mega65CardProvider::ensure_name_free(std::string_view folder,
                                                          std::string_view name) const {
  auto records = list_folder(folder);
  if (!records) return std::unexpected(records.error());
  for (const auto& record : *records) {
    if (platform::equal_ignoring_ascii_case(record.name, name))
      return refuse(ProviderErrorKind::Conflict,
                    "'" + std::string(name) + "' already exists on " + title_ + ".");
  }
  return {};
}

ProviderResult<std::vector<provider::ProviderLocation>> Mega65CardProvider::roots() {
  return std::vector{location_for_path("/")};
}

ProviderResult<provider::ProviderLocation> Mega65CardProvider::location(
    const provider::LocationId& location) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  return location_for_path(*folder);
}

ProviderResult<std::vector<provider::ProviderEntry>> Mega65CardProvider::list(
    const provider::LocationId& location) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  auto records = list_folder(*folder);
  if (!records) return std::unexpected(records.error());
  std::vector<provider::ProviderEntry> entries;
  entries.reserve(records->size());
  // Every entry gets this same location, made from the checked folder path, so their identifiers
  // come back through path_of with the right owner.
  const provider::LocationId id{id_, *folder};
  for (const auto& record : *records) entries.push_back(entry_from_record(id, record));
  provider::sort_listing(entries);
  return entries;
}

ProviderResult<provider::ProviderLocation> Mega65CardProvider::open_folder(
    const provider::EntryId& entry) {
  auto path = path_of(entry);
  if (!path) return std::unexpected(path.error());
  return location_for_path(*path);
}

ProviderResult<std::optional<provider::ProviderLocation>> Mega65CardProvider::parent(
    const provider::LocationId& location) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  // The root answers with an empty optional, which is success without a parent and distinct from
  // an error. "/GAMES" answers with "/".
  if (*folder == "/") return std::optional<provider::ProviderLocation>{};
  return std::optional(location_for_path(split_path(*folder).folder));
}

// Doesn't call ensure_name_free, so a name already in use is for the driver to report.
ProviderResult<provider::ProviderEntry> Mega65CardProvider::create_folder(
    const provider::LocationId& location, std::string_view name) {
  auto folder = folder_of(location);
  if (!folder) return std::unexpected(folder.error());
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  if (auto made = mega65_ftp::mkdir(options_, *folder, *checked); !made)
    return std::unexpected(provider_error(made.error(), *checked));
  // The entry is put together from the known name instead of a second listing, which saves a tool
  // run. Its modified time is therefore unset until the folder is next listed.
  return entry_from_record({id_, *folder}, {*checked, {}, 0, std::nullopt, true});
}

ProviderResult<provider::ProviderEntry> Mega65CardProvider::rename(const provider::EntryId& entry,
                                                                   std::string_view new_name) {
  auto path = path_of(entry);
  if (!path) return std::unexpected(path.error());
  auto checked = check_name(new_name);
  if (!checked) return std::unexpected(checked.error());
  if (*path == "/")
    return refuse(ProviderErrorKind::InvalidInput, "Cannot rename the root of " + title_);
  const SplitPath split = split_path(*path);
  if (auto renamed = mega65_ftp::rename(options_, split.folder, split.name, *checked); !renamed)
    return std::unexpected(provider_error(renamed.error(), *checked));
  // Lists the folder again because the driver's rename returns no record, and the new entry needs
  // its size and time. By now the rename has succeeded, so an error from here on does not mean
  // that the old name is still in place.
  auto records = list_folder(split.folder);
  if (!records) return std::unexpected(records.error());
  // The comparison is exact, unlike the one in ensure_name_free: a record differing only in case
  // is not accepted as the result.
  for (const auto& record : *records)
    if (record.name == *checked) return entry_from_record({id_, split.folder}, record);
  return refuse(ProviderErrorKind::Other,
                "'" + *checked + "' is not on " + title_ + " after renaming.");
}

ProviderResult<provider::ProviderEntry> Mega65CardProvider::move_within(
    const provider::EntryId& entry, const provider::LocationId& destination,
    std::string_view name) {
  auto path = path_of(entry);
  if (!path) return std::unexpected(path.error());
  auto target = folder_of(destination);
  if (!target) return std::unexpected(target.error());
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  if (*path == "/")
    return refuse(ProviderErrorKind::InvalidInput, "Cannot move the root of " + title_);
  // The folders are compared as text. Moving "/GAMES/A.D81" to "/GAMES" under a new name goes on
  // as a rename, while "/DEMOS" as destination is answered with CrossDevice, before the driver has
  // run.
  if (split_path(*path).folder != *target)
    return refuse(ProviderErrorKind::CrossDevice,
                  title_ +
                      " can only rename within one directory; this move is a copy and a "
                      "delete.");
  if (auto renamed = mega65_ftp::rename(options_, *target, base_name(*path), *checked); !renamed)
    return std::unexpected(provider_error(renamed.error(), *checked));
  // As in rename, the entry comes from a fresh listing taken after the card has changed.
  auto records = list_folder(*target);
  if (!records) return std::unexpected(records.error());
  for (const auto& record : *records)
    if (record.name == *checked) return entry_from_record({id_, *target}, record);
  return refuse(ProviderErrorKind::Other,
                "'" + *checked + "' is not on " + title_ + " after moving.");
}

// A request for the trash is refused rather than carried out as a permanent deletion, so the
// caller must ask for that explicitly.
ProviderResult<bool> Mega65CardProvider::delete_entry(const provider::EntryId& entry,
                                                      bool permanent, bool recursive_confirmed) {
  auto path = path_of(entry);
  if (!path) return std::unexpected(path.error());
  if (!permanent)
    return refuse(ProviderErrorKind::Unsupported,
                  title_ + " has no trash; deletion there is permanent.");
  if (*path == "/")
    return refuse(ProviderErrorKind::InvalidInput, "Cannot delete the root of " + title_);
  const SplitPath split = split_path(*path);
  // The recursive confirmation goes to the driver as given. If the tool then asks for
  // confirmation, provider_error turns its text into a refusal, and it needs the full path here to
  // name the entry.
  if (auto deleted =
          mega65_ftp::delete_entry(options_, split.folder, split.name, recursive_confirmed);
      !deleted)
    return std::unexpected(provider_error(deleted.error(), *path));
  return true;
}

ProviderResult<std::shared_ptr<Mega65CardProvider>> identity(const std::string& program,
                                                             const mega65_ftp::Mega65Target& source,
                                                             mega65_ftp::Limit limit) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted. A bare program name is
  // looked up in the current directory, not through PATH. Execute permission is not tested here.
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return refuse(ProviderErrorKind::Unavailable, "mega65_ftp is not at " +
                                                      provider::display_text(program) +
                                                      " \u2014 set the tool path in Connections.");
  std::string id;
  std::string title;
  if (const auto* network = std::get_if<mega65_ftp::Network>(&source)) {
    // The id is what folder_of and path_of compare, so it must come out the same for the same
    // source. Without an address the id is fixed, so all discovered machines share it.
    id = network->address ? "mega65:" + *network->address : "mega65:discovered";
    title = network->address ? "MEGA65 " + *network->address : "MEGA65 SD card";
  } else {
    const auto& image = std::get<mega65_ftp::CardImage>(source);
    // An image at "/cards/sd.img" gets the id "mega65-image:/cards/sd.img" and the title "sd.img".
    // Images of the same file name in different folders thus share a title but not an id.
    id = "mega65-image:" + provider::display_text(image.path);
    title = image_title(image.path);
  }
  auto card = std::make_shared<Mega65CardProvider>(
      std::move(id), mega65_ftp::Mega65FtpTool{program, source, limit}, std::move(title));
  // The probe uses the new provider's own options, program, source and limit alike. When it fails,
  // the only reference goes away and the caller gets just the error.
  if (auto probe = mega65_ftp::list_directory(card->options(), "/"); !probe)
    return std::unexpected(provider_error(probe.error(), "/"));
  return card;
}

}  // namespace mega65_card
