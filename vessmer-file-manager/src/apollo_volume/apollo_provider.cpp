/*
 * Maps the generic file operations onto requests to an Apollo server. An operation first turns its
 * id into a UTF-8 Amiga path and, below the root, checks that path's volume against the known list
 * before the client may connect; the client's failures come back through provider_error. Creating
 * and deleting also list the drawer first, to learn whether the name is there and whether it is a
 * file or a drawer. The volume list is the state these calls share: the constructor fills it, a
 * successful root listing replaces it, and volumes_lock_ guards the later reads and the
 * replacement.
 */
#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"

#include "platform/src/ascii_case.hpp"
#include "vessmer-file-manager/src/provider/listing_order.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <variant>

#include "platform/src/utf8.hpp"
#include "zqm-core/src/unicode.hpp"

namespace apollo_volume {

namespace {

using platform::equal_ignoring_ascii_case;
using provider::EntryKind;
using provider::LocationCapability;
using provider::ProviderErrorKind;
using provider::refuse;

// Put before the host to form the provider id, so host "amiga" gives "apollo:amiga".
// path_of_location compares whole ids, which keeps the locations of two hosts apart.
constexpr std::string_view kIdPrefix = "apollo:";

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += separator;
    out += name;
  }
  return out;
}

// Keeps two forms of the name: the id holds the server's own bytes, which path_of_entry later
// decodes to rebuild the path, while name and display_name hold text.
provider::ProviderEntry entry_of(const provider::LocationId& location,
                                 const apollo::ApolloEntry& item) {
  provider::ProviderEntry entry;
  entry.id = {location, item.raw_name};
  entry.display_name = provider::display_text(item.name);
  entry.name = item.name;
  // A drawer's size stays unset rather than zero, so it cannot be mistaken for an empty file.
  if (!item.is_drawer) entry.size = item.size;
  entry.kind = item.is_drawer ? EntryKind::Directory : EntryKind::File;
  return entry;
}

// The result views either a literal or `other`, which the caller owns and must keep alive as long
// as it uses the view. Status 9, for instance, fills `other` with "the server reported reason 9".
std::string_view delete_reason(std::uint16_t status, std::string& other) {
  switch (status) {
    case 0:
      return "the server gave no reason";
    case 1:
      return "the file is in use";
    case 2:
      return "the path was not found";
    case 3:
      return "another delete is already underway";
    case 4:
      return "the path is not a valid one";
    case 5:
      return "the server did not say why; it answers this for a name it cannot find";
    default:
      other = "the server reported reason " + std::to_string(status);
      return other;
  }
}

}  // namespace

// Walks whole characters, not bytes: "é" is the two bytes C3 A9 in UTF-8, decodes to E9 and leaves
// as one byte. A character above U+00FF becomes "?", which loses it, so names about to be created
// go through check_name first.
std::string to_latin1(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = platform::utf8::decode(text, at);
    out += static_cast<char>(decoded.code <= 0xFF ? decoded.code : '?');
    at += decoded.length;
  }
  return out;
}

std::string from_latin1(std::string_view bytes) {
  std::string out;
  // Without the unsigned cast a byte such as E9 would be negative where char is signed, and would
  // widen to a huge code point instead of U+00E9.
  for (const char c : bytes) platform::utf8::append(out, static_cast<unsigned char>(c));
  return out;
}

// Builds paths one level at a time: "" and "Work" give "Work:", then "Sources" gives
// "Work:Sources", then "Demo" gives "Work:Sources/Demo". The name is not checked here; callers
// pass one already known to hold no separator.
std::string join_path(std::string_view drawer, std::string_view name) {
  if (drawer.empty()) return std::string(name) + ":";
  if (drawer.ends_with(':')) return std::string(drawer) + std::string(name);
  return std::string(drawer) + "/" + std::string(name);
}

std::string last_component(std::string_view path) {
  // The slash is looked for first because a deep path also holds a colon: "Work:Sources/Demo" must
  // give "Demo", not "Sources/Demo".
  if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
    return std::string(path.substr(slash + 1));
  const auto colon = path.find(':');
  if (colon == std::string_view::npos) return std::string(path);
  // A bare volume such as "Work:" has nothing after its colon, so the volume name itself is
  // returned; delete_entry and location_for_path rely on that for their texts.
  if (colon + 1 == path.size()) return std::string(path.substr(0, colon));
  return std::string(path.substr(colon + 1));
}

ProviderResult<std::string> check_name(std::string_view name) {
  // Validity comes first: the later messages quote the name, and the loop below decodes it
  // character by character.
  if (!platform::utf8::valid(name))
    return refuse(ProviderErrorKind::InvalidInput, "That name is not text the Amiga can hold.");
  if (name.empty() || name == "." || name == "..")
    return refuse(ProviderErrorKind::InvalidInput, "Enter a name.");
  const std::string text(name);
  if (name.find_first_of("/:") != std::string_view::npos)
    return refuse(ProviderErrorKind::InvalidInput, "'" + text + "' is a path, not a name.");
  for (std::size_t at = 0; at < name.size();) {
    const auto decoded = platform::utf8::decode(name, at);
    // Code points up to U+00FF fit in one byte. For "a€" the loop stops at offset 1 with code 20AC
    // and length 3, and the message quotes those three bytes as one whole character.
    if (decoded.code > 0xFF) {
      return refuse(ProviderErrorKind::InvalidInput,
                    "'" + text + "' contains '" + text.substr(at, decoded.length) +
                        "', which Amiga text encoding cannot represent.");
    }
    at += decoded.length;
  }
  return text;
}

// Sorts client errors into the kinds callers act on. Failures to reach the server or to get an
// answer in time become Unavailable, a cancelled request becomes Interrupted, and most others keep
// the client's text under a kind of their own.
provider::ProviderError provider_error(const apollo::ApolloError& error, std::string_view host) {
  const std::string text = apollo::fmt_error(error);
  const std::string where(host);
  // One overload per alternative and no catch-all, so an error type added to the variant fails to
  // compile here until it is given a kind. The two references point at locals of provider_error,
  // which outlive the visit.
  struct Mapper {
    const std::string& text;
    const std::string& host;
    provider::ProviderError operator()(const apollo::Invalid&) const {
      return {ProviderErrorKind::InvalidInput, text};
    }
    provider::ProviderError operator()(const apollo::Resolve&) const { return unavailable(); }
    provider::ProviderError operator()(const apollo::Connect&) const { return unavailable(); }
    provider::ProviderError operator()(const apollo::Stalled&) const { return unavailable(); }
    provider::ProviderError operator()(const apollo::Socket&) const { return unavailable(); }
    // A server slower than the client allows an operation is as good as one that stalled.
    provider::ProviderError operator()(const apollo::Overran&) const { return unavailable(); }
    provider::ProviderError operator()(const apollo::Cancelled&) const {
      return {ProviderErrorKind::Interrupted, text};
    }
    provider::ProviderError operator()(const apollo::Protocol&) const {
      return {ProviderErrorKind::Other, text};
    }
    provider::ProviderError operator()(const apollo::ShortWrite&) const {
      return {ProviderErrorKind::Other, text};
    }
    provider::ProviderError operator()(const apollo::Refused& refused) const {
      // The refusal's wording is what tells a name clash from other refusals, so this depends on
      // the server's exact, case-sensitive phrase.
      const bool exists = refused.text.find("already exists") != std::string::npos;
      return {exists ? ProviderErrorKind::Conflict : ProviderErrorKind::Other, text};
    }
    provider::ProviderError operator()(const apollo::Missing& missing) const {
      return {ProviderErrorKind::NotFound, "'" + missing.path + "' is not on " + host + "."};
    }
    provider::ProviderError operator()(const apollo::DeleteFailed& failed) const {
      // Declared before the reason because the reason may be a view into it; both must last until
      // the message has been put together.
      std::string other;
      const std::string_view reason = delete_reason(failed.status, other);
      return {ProviderErrorKind::Other, host + " could not delete '" + last_component(failed.path) +
                                            "': " + std::string(reason) + "."};
    }
    provider::ProviderError unavailable() const { return {ProviderErrorKind::Unavailable, text}; }
  };
  return std::visit(Mapper{text, where}, error);
}

ApolloProvider::ApolloProvider(std::string host, std::string server_version,
                               std::shared_ptr<const ApolloRequests> client,
                               std::vector<std::string> volumes)
    : id_{std::string(kIdPrefix) + host},
      host_(std::move(host)),
      server_version_(std::move(server_version)),
      client_(std::move(client)),
      volumes_(std::move(volumes)) {}

// Returns a copy made under the lock, so the caller can go through it while a root listing
// replaces the original.
std::vector<std::string> ApolloProvider::volumes() const {
  std::shared_lock lock(volumes_lock_);
  return volumes_;
}

// Pure construction: no check and no request. The path goes into the id unchanged, and
// path_of_location hands the same text back later; only name and display pass through
// display_text.
provider::ProviderLocation ApolloProvider::location_for_path(std::string_view path) const {
  provider::ProviderLocation location;
  location.id = {id_, std::string(path)};
  if (path.empty()) {
    location.name = host_;
    location.display = host_ + " \u00b7 volumes";
  } else {
    location.name = provider::display_text(last_component(path));
    location.display = host_ + " \u00b7 " + provider::display_text(path);
  }
  location.capabilities = {LocationCapability::Browse,
                           LocationCapability::NewFolder,
                           LocationCapability::Read,
                           LocationCapability::Write,
                           LocationCapability::CopyInto,
                           LocationCapability::MoveInto,
                           LocationCapability::DeletePermanently};
  location.kind = provider::LocationKind::Retro;
  return location;
}

// Checks the form of a location, not its presence on the server. An empty path is the root and
// passes; another path must name a volume. Whether that volume is mounted is left to
// check_mounted.
ProviderResult<std::string> ApolloProvider::path_of_location(
    const provider::LocationId& location) const {
  if (location.provider != id_)
    return refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignLocation));
  // Tested before the next refusal, which quotes the path; this message leaves the bytes out.
  if (!platform::utf8::valid(location.opaque))
    return refuse(ProviderErrorKind::InvalidInput, "Not an Apollo path this provider issued");
  if (!location.opaque.empty() && !apollo::volume_name(location.opaque))
    return refuse(ProviderErrorKind::InvalidInput,
                  "Not an Apollo path this provider issued: " + location.opaque);
  return location.opaque;
}

// Rebuilds a full path from the drawer and the entry's Latin-1 bytes. At the root an entry "Work"
// becomes "Work:", so opening a volume and opening a drawer take the same route.
ProviderResult<std::string> ApolloProvider::path_of_entry(const provider::EntryId& entry) const {
  auto path = path_of_location(entry.location);
  if (!path) return path;
  const std::string name = from_latin1(entry.opaque);
  // With a separator inside it, the name would join into a path in some other drawer than the one
  // the entry's location gives.
  if (name.empty() || name.find_first_of("/:") != std::string::npos)
    return refuse(ProviderErrorKind::InvalidInput,
                  "Not an Apollo entry this provider issued: " + apollo::quoted_path(name, '"'));
  return join_path(*path, name);
}

// Must pass before a request that carries a path, since it answers from the remembered list
// without connecting. Volume names match without regard to ASCII case, so "work:Demo" passes when
// "Work" is known, and the path comes back as it was given.
ProviderResult<std::string> ApolloProvider::check_mounted(std::string_view full_path) const {
  const auto volume = apollo::volume_name(full_path);
  if (!volume)
    return refuse(ProviderErrorKind::InvalidInput,
                  "'" + std::string(full_path) + "' names no Amiga volume, like Personal:Sources.");
  std::shared_lock lock(volumes_lock_);
  for (const std::string& known : volumes_)
    if (equal_ignoring_ascii_case(known, *volume)) return std::string(full_path);
  // The shared lock is still held here, so volumes_ is read directly. Calling volumes() would lock
  // the same shared_mutex twice on one thread, which is undefined behaviour.
  return refuse(ProviderErrorKind::NotFound,
                "'" + *volume + ":' is not mounted on " + host_ +
                    ". It has: " + joined(volumes_, ", ") +
                    ". Nothing was sent: a path on an unknown volume pops a requester on the "
                    "Amiga that blocks the server until someone answers it.");
}

// The mount check and the request belong together; drawer listings in this class go through here
// so that neither is done without the other.
ProviderResult<std::vector<apollo::ApolloEntry>> ApolloProvider::list_mounted_drawer(
    std::string_view path) const {
  if (auto mounted = check_mounted(path); !mounted) return std::unexpected(mounted.error());
  auto items = client_->connect_and_list_drawer(path);
  if (!items) return std::unexpected(provider_error(items.error(), host_));
  return std::move(*items);
}

// An empty optional means the drawer was listed and lacks the name; an error means it could not be
// listed. Callers must keep the two apart, or a lost connection would read as a free name.
ProviderResult<std::optional<apollo::ApolloEntry>> ApolloProvider::find_in_drawer(
    std::string_view drawer, std::string_view name) const {
  auto items = list_mounted_drawer(drawer);
  if (!items) return std::unexpected(items.error());
  // An exact match wins over one that differs in case, wherever it stands in the listing: looking
  // for "Demo" among "demo" and "Demo" returns the second.
  for (const auto& item : *items)
    if (item.name == name) return std::optional(item);
  for (const auto& item : *items)
    if (equal_ignoring_ascii_case(item.name, name)) return std::optional(item);
  return std::optional<apollo::ApolloEntry>{};
}

ProviderResult<std::vector<provider::ProviderLocation>> ApolloProvider::roots() {
  return std::vector{location_for_path("")};
}

// Answered from the id alone, so success says nothing about whether the drawer still exists.
ProviderResult<provider::ProviderLocation> ApolloProvider::location(
    const provider::LocationId& location) {
  auto path = path_of_location(location);
  if (!path) return std::unexpected(path.error());
  return location_for_path(*path);
}

ProviderResult<std::vector<provider::ProviderEntry>> ApolloProvider::list(
    const provider::LocationId& location) {
  auto path = path_of_location(location);
  if (!path) return std::unexpected(path.error());
  std::vector<provider::ProviderEntry> entries;
  // The root has no path to list; its entries are the volumes from a fresh probe. This is also the
  // only place that renews volumes_, so a disk mounted later becomes usable once the root has been
  // listed again.
  if (path->empty()) {
    auto probe = client_->connect_and_probe();
    if (!probe) return std::unexpected(provider_error(probe.error(), host_));
    {
      // The exclusive lock covers just the assignment. The probe runs before it, so a slow server
      // does not hold up threads that read the list, and a failed probe leaves the old list in
      // place.
      std::unique_lock lock(volumes_lock_);
      volumes_ = probe->volumes;
    }
    // Volumes are made to look like drawers, with the raw name encoded by to_latin1 so that
    // path_of_entry can decode it like any other entry's.
    for (const std::string& volume : probe->volumes)
      entries.push_back(entry_of(location, {volume, to_latin1(volume), 0, true}));
  } else {
    auto items = list_mounted_drawer(*path);
    if (!items) return std::unexpected(items.error());
    for (const auto& item : *items) entries.push_back(entry_of(location, item));
  }
  provider::sort_listing(entries);
  return entries;
}

ProviderResult<provider::ProviderLocation> ApolloProvider::open_folder(
    const provider::EntryId& entry) {
  auto path = path_of_entry(entry);
  if (!path) return std::unexpected(path.error());
  return location_for_path(*path);
}

// Cuts one level at a time: "Work:Sources/Demo" gives "Work:Sources", that gives "Work:", and that
// gives the root. The root itself has no parent, which is an empty optional and not an error.
ProviderResult<std::optional<provider::ProviderLocation>> ApolloProvider::parent(
    const provider::LocationId& location) {
  auto path = path_of_location(location);
  if (!path) return std::unexpected(path.error());
  const std::string_view text = *path;
  if (text.empty()) return std::optional<provider::ProviderLocation>{};
  if (const auto slash = text.rfind('/'); slash != std::string_view::npos)
    return std::optional(location_for_path(text.substr(0, slash)));
  const auto colon = text.find(':');
  if (colon + 1 == text.size()) return std::optional(location_for_path(""));
  // Keeps the colon: "Work:" is a volume's path, while "Work" alone names no volume and would be
  // refused when the location is used.
  return std::optional(location_for_path(text.substr(0, colon + 1)));
}

ProviderResult<provider::ProviderEntry> ApolloProvider::create_folder(
    const provider::LocationId& location, std::string_view name) {
  auto path = path_of_location(location);
  if (!path) return std::unexpected(path.error());
  if (path->empty())
    return refuse(ProviderErrorKind::Unsupported,
                  host_ + " lists its volumes here; open one to put something in it.");
  auto checked = check_name(name);
  if (!checked) return std::unexpected(checked.error());
  const std::string full = join_path(*path, *checked);
  if (auto mounted = check_mounted(full); !mounted) return std::unexpected(mounted.error());
  // The name is looked up before anything is created. Because the lookup falls back to ignoring
  // ASCII case, "demo" conflicts with an existing "Demo".
  auto found = find_in_drawer(*path, *checked);
  if (!found) return std::unexpected(found.error());
  if (*found)
    return refuse(ProviderErrorKind::Conflict,
                  "'" + *checked + "' already exists on " + host_ + ".");
  if (auto made = client_->connect_and_create_drawer(full); !made)
    return std::unexpected(provider_error(made.error(), host_));
  // The entry is built from the name without listing the drawer again. check_name has already
  // ruled out characters above U+00FF, so to_latin1 puts in no "?" here.
  return entry_of(location, {*checked, to_latin1(*checked), 0, true});
}

ProviderResult<provider::ProviderEntry> ApolloProvider::create_file(const provider::LocationId&,
                                                                    std::string_view) {
  return refuse(ProviderErrorKind::Unsupported,
                host_ +
                    " cannot store an empty file: the server abandons a zero-byte transfer "
                    "without confirming it.");
}

ProviderResult<provider::ProviderEntry> ApolloProvider::rename(const provider::EntryId&,
                                                               std::string_view) {
  return refuse(ProviderErrorKind::Unsupported,
                host_ +
                    " cannot rename: its server ignores the result and answers as if it had made "
                    "a folder, so a rename could not be confirmed.");
}

ProviderResult<provider::ProviderEntry> ApolloProvider::move_within(const provider::EntryId&,
                                                                    const provider::LocationId&,
                                                                    std::string_view) {
  return refuse(ProviderErrorKind::CrossDevice,
                host_ + " cannot move anything in place; this move is a copy and a delete.");
}

// Returns true only once the deletion has been accepted and, for a drawer, a second listing no
// longer shows it. The refusals that need no server come before the first connection, apart from
// the recursion check, which needs the entry's kind.
ProviderResult<bool> ApolloProvider::delete_entry(const provider::EntryId& entry, bool permanent,
                                                  bool recursive_confirmed) {
  if (!permanent)
    return refuse(ProviderErrorKind::Unsupported,
                  host_ + " has no trash; deletion there is permanent.");
  auto full = path_of_entry(entry);
  if (!full) return std::unexpected(full.error());
  auto drawer = path_of_location(entry.location);
  if (!drawer) return std::unexpected(drawer.error());
  const std::string name = last_component(*full);
  if (drawer->empty())
    return refuse(ProviderErrorKind::Unsupported,
                  "'" + name + "' is a volume of " + host_ + "; it cannot be deleted from here.");
  // The id does not say whether it stands for a file or a drawer, and the two are deleted by
  // different requests, so the drawer is listed to find out.
  auto found = find_in_drawer(*drawer, name);
  if (!found) return std::unexpected(found.error());
  if (!*found)
    return refuse(ProviderErrorKind::NotFound, "'" + name + "' is no longer on " + host_ + ".");
  if (auto mounted = check_mounted(*full); !mounted) return std::unexpected(mounted.error());
  if (!(*found)->is_drawer) {
    if (auto done = client_->connect_and_delete_file(*full); !done)
      return std::unexpected(provider_error(done.error(), host_));
    return true;
  }
  // Asked only for a drawer, and before the delete is sent, so an unconfirmed call changes nothing
  // on the server.
  if (!recursive_confirmed)
    return refuse(ProviderErrorKind::InvalidInput,
                  "Recursive deletion was not confirmed for '" + name + "'.");
  if (auto done = client_->connect_and_delete_drawer(*full); !done)
    return std::unexpected(provider_error(done.error(), host_));
  // A drawer delete that reports success may still leave something behind, so the name is looked
  // up again. If this listing fails its error is returned although the delete was sent; an error
  // here does not mean the drawer is intact.
  auto again = find_in_drawer(*drawer, name);
  if (!again) return std::unexpected(again.error());
  if (*again)
    return refuse(ProviderErrorKind::Other,
                  "'" + name + "' is still on " + host_ +
                      " after deleting it \u2014 something in it could not be removed.");
  return true;
}

ProviderResult<std::shared_ptr<ApolloProvider>> open_provider(std::string_view host) {
  return open_provider(host, apollo::kBrowseTimeouts);
}

ProviderResult<std::shared_ptr<ApolloProvider>> open_provider(
    std::string_view host, const apollo::ApolloTimeouts& timeouts) {
  const std::string trimmed(zqm::unicode::trim(host));
  if (trimmed.empty())
    return refuse(ProviderErrorKind::InvalidInput, "Enter the Apollo's host name or address.");
  auto client = std::make_shared<const ApolloConnector>(trimmed, timeouts);
  auto probe = client->connect_and_probe();
  if (!probe) return std::unexpected(provider_error(probe.error(), trimmed));
  // With no known volume check_mounted would refuse each path, so such a provider could do nothing
  // but list an empty root.
  if (probe->volumes.empty())
    return refuse(ProviderErrorKind::Unavailable,
                  trimmed +
                      " answered, but reported no mounted volumes \u2014 there is nothing to "
                      "browse.");
  const auto& v = probe->version;
  std::string version = "ApolloExplorer " + std::to_string(v[0]) + "." + std::to_string(v[1]) +
                        "." + std::to_string(v[2]);
  // The probe's volumes seed the provider, which lets a saved path be opened before the root is
  // ever listed. The same connector goes along, so later requests keep this host and these
  // time-outs.
  return std::make_shared<ApolloProvider>(trimmed, std::move(version), std::move(client),
                                          std::move(probe->volumes));
}

}  // namespace apollo_volume
