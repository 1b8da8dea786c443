/*
 * Serves one Ultimate's files over FTP, turning its replies into the provider's locations, entries
 * and errors. A call that needs the device first checks the names and ids it was given, then
 * leases a control connection from the shared pool and judges each step by its reply code. Where a
 * refusal could mean several things, MLST is asked what is really there. Ids and commands carry
 * the raw path bytes; escaped display text is for labels and messages. A listing runs on its own
 * lease, while a download or upload takes its caller's lease along.
 */
#include "vessmer-file-manager/src/ultimate/ultimate_provider.hpp"

#include <algorithm>

#include "platform/src/ascii_case.hpp"
#include "platform/src/net.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"
#include "zqm-core/src/unicode.hpp"

namespace ultimate {

using provider::EntryId;
using provider::EntryKind;
using provider::LocationCapability;
using provider::LocationId;
using provider::ProviderEntry;
using provider::ProviderErrorKind;
using provider::ProviderLocation;
using provider::ProviderResult;
using provider::refuse;
using ultimate_ftp::ConnectionLease;
using ultimate_ftp::FtpConnection;
using ultimate_ftp::FtpReply;
using ultimate_ftp::MlsxFacts;

namespace {

// Counted in bytes, not characters: a name of 63 bytes passes check_name and one of 64 is refused,
// and a letter that takes two bytes in UTF-8 counts twice.
constexpr std::size_t kLongestName = 63;
// Where probe_hidden_entry cuts the name it reports; a name this long or longer gets an ellipsis.
constexpr std::size_t kReportedNameBytes = 32;
// One folder's listing, in bytes and in entries: far more than a FAT folder holds, and little
// enough to be held in memory.
constexpr std::size_t kListingBytes = std::size_t{16} << 20;
// Counts the entries kept, so unreadable lines and the "." and ".." rows do not use it up.
constexpr std::size_t kListingRows = 65536;

// For labels and messages only: an id or a command built from this text could name a different
// entry than the raw bytes do.
std::string text_of(std::string_view bytes) {
  return provider::display_text(bytes);
}

// The first byte a FAT name cannot hold, escaped for a message.
std::optional<std::string> forbidden_in_name(std::string_view name) {
  // Stops at the first offender, so a name with several is reported for one of them. Bytes of 0x80
  // and up pass, which lets UTF-8 names through.
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\t':
        return "\\t";
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '"':
        return "\\\"";
      case '\\':
        return "\\\\";
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '|':
        return std::string(1, c);
      default:
        // Tested on the unsigned copy: where char is signed, a UTF-8 byte such as 0xC3 is negative
        // as `c` and would count as a control character.
        if (byte < 0x20) {
          const char* digits = "0123456789abcdef";
          std::string hex = byte >= 0x10 ? std::string{digits[byte >> 4], digits[byte & 15]}
                                         : std::string{digits[byte]};
          return "\\u{" + hex + "}";
        }
    }
  }
  return std::nullopt;
}

// Takes the host from the connection; refusal_error picks the error's kind from the reply code, so
// callers pass the reply that was refused and not a later one.
std::unexpected<provider::ProviderError> refusal(const FtpConnection& connection,
                                                 const FtpReply& reply, std::string_view action,
                                                 std::string_view path) {
  return std::unexpected(ultimate_ftp::refusal_error(connection.host, reply, action, path));
}

std::unexpected<provider::ProviderError> already_exists(std::string_view path,
                                                        std::string_view host) {
  return refuse(ProviderErrorKind::Conflict,
                ultimate_ftp::fill("'{}' already exists on {}.", text_of(base_name(path)), host));
}

// The facts of the first line of a 250 MLST reply after its first one that parses.
std::optional<MlsxFacts> facts_of(const FtpReply& reply) {
  for (std::size_t i = 1; i < reply.lines.size(); ++i) {
    // The facts line of an MLST reply is indented, and parse_mlsx_line splits facts from name at a
    // space. With the indent left on, " type=file;size=5; a.prg" would split before its facts.
    std::string_view line = reply.lines[i];
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (auto facts = ultimate_ftp::parse_mlsx_line(line)) return facts;
  }
  return std::nullopt;
}

// For entries that must exist: inspect's empty result becomes a NotFound error here, so a caller
// has only facts or an error to handle.
ProviderResult<MlsxFacts> require_entry(FtpConnection& connection, std::string_view path) {
  auto facts = inspect(connection, path);
  if (!facts) return std::unexpected(std::move(facts.error()));
  if (!*facts)
    return refuse(
        ProviderErrorKind::NotFound,
        ultimate_ftp::fill("'{}' is not on {}.", text_of(base_name(path)), connection.host));
  // Two layers come off: the expected, known to hold a value, and the optional, known to be
  // filled.
  return std::move(**facts);
}

// The name of an entry a folder's listing hides, or none when there is none.
ProviderResult<std::optional<std::string>> probe_hidden_entry(FtpConnection& connection,
                                                              std::string_view folder) {
  // The "*" is a wildcard for the device to match inside the folder. check_path refuses that
  // character in a caller's path, so the pattern can only come from here.
  auto reply = ultimate_ftp::command(connection, "MLST ", join_path(folder, "*"));
  if (!reply) return std::unexpected(std::move(reply.error()));
  // The device's answer when nothing matches: the folder is really empty, and delete_path then
  // reports the original refusal.
  if (reply->code == 501) return std::nullopt;
  if (reply->code != 250) return refusal(connection, *reply, "inspect", folder);
  const auto facts = facts_of(*reply);
  // Something matched but its line could not be parsed. The result is still a filled optional, so
  // delete_path goes on to say that the folder holds an entry, without a name for it.
  if (!facts) return std::string();
  if (facts->name.size() >= kReportedNameBytes)
    return text_of(std::string_view(facts->name).substr(0, kReportedNameBytes)) + "…";
  return text_of(facts->name);
}

// One listing row with its full path already joined, so that list and delete_path can use it
// without knowing the folder it came from.
struct Listed {
  std::string path;
  MlsxFacts facts;
};

// CWD, then MLSD over a passive data connection, read whole, on a lease of its own.
ProviderResult<std::vector<Listed>> list_raw(
    const std::shared_ptr<ultimate_ftp::ConnectionPool>& pool, std::string_view folder) {
  // Held only until this function returns. delete_path calls it at each level of a tree while
  // keeping its own connection, and since the lease is gone before it descends, depth does not
  // pile up connections.
  auto lease = ultimate_ftp::lease(pool);
  if (!lease) return std::unexpected(std::move(lease.error()));
  FtpConnection& connection = *lease->connection;
  // MLSD is sent below without a path and lists the working directory, so this has to succeed
  // first. A pooled connection may have been left in another folder by an earlier call.
  auto cwd = ultimate_ftp::command(connection, "CWD ", folder);
  if (!cwd) return std::unexpected(std::move(cwd.error()));
  if (cwd->code != 250)
    return refuse(
        ProviderErrorKind::NotFound,
        ultimate_ftp::fill("No such directory on {}: {}", connection.host, text_of(folder)));
  // The passive port must be open before MLSD is sent, because the device sends the rows over it.
  auto data = ultimate_ftp::ultimate_ftp_pasv(connection);
  if (!data) return std::unexpected(std::move(data.error()));
  auto mlsd = ultimate_ftp::command(connection, "MLSD", "");
  if (!mlsd) return std::unexpected(std::move(mlsd.error()));
  // 125 is the same go-ahead when the data connection was accepted first, as for RETR and STOR.
  if (mlsd->code != 150 && mlsd->code != 125) return refusal(connection, *mlsd, "list", folder);
  // Captures by reference, so it may be called only while the lease and the folder's text are
  // alive, as they are throughout this function.
  const auto too_long = [&](std::string_view bound) {
    return refuse(ProviderErrorKind::Other,
                  ultimate_ftp::fill("The listing of {} on {} holds more than {}; it was not read.",
                                     text_of(folder), connection.host, bound));
  };
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // Each receive gets a fresh deadline: the time-out limits a silence, not the whole listing,
    // which may take longer as long as bytes keep coming.
    auto got = platform::net::receive(
        data->get(), buffer, std::chrono::steady_clock::now() + ultimate_ftp::kDataTimeout);
    if (!got) return std::unexpected(ultimate_ftp::connection_lost(*lease, got.error().text));
    // Zero bytes mean that the device closed the data connection, which is how the end of a
    // listing is marked. Whether it was complete is told by the reply read below.
    if (*got == 0) break;
    // Checked before the append, so no more than 16 MiB is ever held; a listing of exactly that
    // size is accepted.
    if (bytes.size() + *got > kListingBytes) {
      // Its completion reply is still to come: the connection is not used again.
      connection.broken = true;
      return too_long("16 MiB");
    }
    bytes.append(buffer, *got);
  }
  data->reset();
  // The completion reply has to be taken off the control connection even when the rows look
  // complete. Left there, it would be read as the answer to the next command sent on this
  // connection.
  auto done = ultimate_ftp::read_reply(connection);
  if (!done) return std::unexpected(std::move(done.error()));
  if (done->code != 226) return refusal(connection, *done, "list", folder);
  std::vector<Listed> listed;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    // Without a line feed `feed` is npos and substr takes all that is left, so a last row that
    // lacks its line end still counts.
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    auto facts = ultimate_ftp::parse_mlsx_line(line);
    // Rows that do not parse are skipped rather than failing the listing. "." and ".." must go, or
    // a recursive delete would descend into the folder itself or its parent.
    if (!facts || facts->name == "." || facts->name == "..") continue;
    // The row that would be number 65,537 ends the listing with an error; a shortened list is not
    // returned. The completion reply was already read, so unlike the byte limit above this leaves
    // the connection usable.
    if (listed.size() == kListingRows) return too_long("65,536 entries");
    std::string path = join_path(folder, facts->name);
    listed.push_back({std::move(path), std::move(*facts)});
  }
  return listed;
}

// RNFR and RNTO on the caller's connection. A taken new name is refused before anything is
// renamed, since a server may replace it instead of answering 450; a new name that differs
// only in letter case is the same FAT entry and is renamed in place.
ProviderResult<void> rename_path(FtpConnection& connection, std::string_view old_path,
                                 std::string_view new_path, bool is_move) {
  const std::string& host = connection.host;
  // Compares whole paths, so "/Usb0/GAME.D64" to "/Usb0/Game.d64" skips the look. MLST would find
  // the entry being renamed and report it as its own obstacle.
  if (!platform::equal_ignoring_ascii_case(old_path, new_path)) {
    auto there = inspect(connection, new_path);
    if (!there) return std::unexpected(std::move(there.error()));
    if (*there) return already_exists(new_path, host);
  }
  auto from = ultimate_ftp::command(connection, "RNFR ", old_path);
  if (!from) return std::unexpected(std::move(from.error()));
  // 350 means that the device holds the old name and waits for the new one. RNTO must be the very
  // next command on this connection, so no inspect may come between the two.
  if (from->code != 350) return refusal(connection, *from, "rename", old_path);
  auto to = ultimate_ftp::command(connection, "RNTO ", new_path);
  if (!to) return std::unexpected(std::move(to.error()));
  if (to->code == 250) return {};
  // Only 450 is looked into further, since it does not say which side was at fault; other codes
  // are reported as they stand.
  if (to->code != 450) return refusal(connection, *to, "rename", old_path);
  // The target is looked at before the source: a name taken since the first look is a Conflict, a
  // source that has gone is NotFound, and if neither explains the 450 the two places may be on
  // different drives.
  auto target = inspect(connection, new_path);
  if (!target) return std::unexpected(std::move(target.error()));
  if (*target) return already_exists(new_path, host);
  auto source = inspect(connection, old_path);
  if (!source) return std::unexpected(std::move(source.error()));
  if (!*source)
    return refuse(
        ProviderErrorKind::NotFound,
        ultimate_ftp::fill("'{}' is no longer on {}.", text_of(base_name(old_path)), host));
  // A move gets CrossDevice, so its caller can tell this case from other failures by the kind
  // alone; a rename within one folder gets Other.
  return refuse(
      is_move ? ProviderErrorKind::CrossDevice : ProviderErrorKind::Other,
      ultimate_ftp::fill("{} refused to rename '{}' in place; the two places may be different "
                         "drives.",
                         host, text_of(base_name(old_path))));
}

// Deletes depth first: a folder's listed children go before its own RMD. The deletes run on the
// caller's connection and the listings on leases from the pool. It stops at the first failure, and
// what was deleted before that stays deleted.
ProviderResult<void> delete_path(const std::shared_ptr<ultimate_ftp::ConnectionPool>& pool,
                                 FtpConnection& connection, std::string_view path, EntryKind kind,
                                 bool recursive) {
  const bool folder = kind == EntryKind::Directory;
  // Refused even for an empty folder, and before anything is listed or deleted.
  if (folder && !recursive)
    return refuse(ProviderErrorKind::InvalidInput,
                  ultimate_ftp::fill("Recursive deletion was not confirmed for {}", text_of(path)));
  if (folder) {
    auto children = list_raw(pool, path);
    if (!children) return std::unexpected(std::move(children.error()));
    for (const Listed& child : *children) {
      // The confirmation given for the top folder covers the whole tree, so children are passed
      // true.
      if (auto gone = delete_path(pool, connection, child.path, child.facts.kind, true); !gone)
        return gone;
    }
  }
  auto reply = ultimate_ftp::command(connection, folder ? "RMD " : "DELE ", path);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->code == 250) return {};
  // The reply alone does not settle the outcome. An entry that is no longer there counts as
  // deleted, whatever the device answered.
  auto still = inspect(connection, path);
  if (!still) return std::unexpected(std::move(still.error()));
  if (!*still) return {};
  // Goes by the kind the device reports now, not the one passed in. Only a folder can be held back
  // by hidden entries; anything else gets the original refusal.
  if ((*still)->kind != EntryKind::Directory) return refusal(connection, *reply, "delete", path);
  auto hidden = probe_hidden_entry(connection, path);
  if (!hidden) return std::unexpected(std::move(hidden.error()));
  if (!*hidden) return refusal(connection, *reply, "delete", path);
  return refuse(
      ProviderErrorKind::Other,
      ultimate_ftp::fill("'{}' was not removed: it still holds an entry {} hides from listings "
                         "(a name starting with '.' or a hidden file), reported as '{}'.",
                         text_of(base_name(path)), connection.host, **hidden));
}

// Sort order for list: folders first, then files, then everything else.
int kind_rank(EntryKind kind) {
  return kind == EntryKind::Directory ? 0 : kind == EntryKind::File ? 1 : 2;
}

}  // namespace

// Checks the form only and asks the device nothing. A line break would end the FTP command early,
// and "*" or "?" could make a command match other entries than the one named. "/" itself passes.
ProviderResult<void> check_path(std::string_view path) {
  if (path.empty() || path.front() != '/' ||
      path.find_first_of(std::string_view("\n\r*?\\", 5)) != std::string_view::npos)
    return refuse(ProviderErrorKind::InvalidInput,
                  ultimate_ftp::fill("Not an Ultimate path: {}", text_of(path)));
  return {};
}

// For the last component of a path that is to be created or renamed to. A "/" is among the refused
// characters, so an accepted name cannot reach into another folder once join_path has added it.
ProviderResult<void> check_name(std::string_view name) {
  const auto bad = [&](std::string reason) {
    return refuse(ProviderErrorKind::InvalidInput,
                  ultimate_ftp::fill("Name '{}' {}", text_of(name), reason));
  };
  if (name.empty() || name == "." || name == "..")
    return bad("must be one non-empty path component");
  if (name.size() > kLongestName)
    return bad(ultimate_ftp::fill("is longer than the {} bytes the Ultimate lists",
                                  std::to_string(kLongestName)));
  if (auto c = forbidden_in_name(name))
    return bad(ultimate_ftp::fill("contains '{}', which a FAT name cannot", *c));
  return {};
}

// The root already ends in its slash, so it is a case of its own: "/" and "a" give "/a", while
// "/Usb0" and "a" give "/Usb0/a".
std::string join_path(std::string_view folder, std::string_view name) {
  if (folder.empty() || folder == "/") return ultimate_ftp::fill("/{}", name);
  return ultimate_ftp::fill("{}/{}", folder, name);
}

// "/Usb0/a.d64" gives "a.d64", a text without a slash comes back whole, and "/" gives an empty
// name, which location_from_path relies on to recognise the root.
std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "/Usb0/a.d64" gives "/Usb0" and "/Usb0" gives "/". A slash at position 0 is the root itself and
// has to be kept, or the result would be empty and no valid path.
std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Built from the path alone, without asking the device whether it exists. The id keeps the raw
// path for later commands, and the root, which has no last component, is shown by the host's name.
ProviderLocation location_from_path(const provider::ProviderId& id, std::string_view host,
                                    std::string_view path) {
  ProviderLocation location;
  location.id = {id, std::string(path)};
  const std::string last = base_name(path);
  location.name = last.empty() ? std::string(host) : text_of(last);
  location.display = ultimate_ftp::fill("{}:{}", host, text_of(path));
  // The same for every folder, the root included: whether the device allows an action in a given
  // place shows only when it is tried.
  location.capabilities = {LocationCapability::Browse,   LocationCapability::NewFolder,
                           LocationCapability::Read,     LocationCapability::Write,
                           LocationCapability::Rename,   LocationCapability::CopyInto,
                           LocationCapability::MoveInto, LocationCapability::DeletePermanently};
  location.kind = provider::LocationKind::Retro;
  return location;
}

// The name comes from the path and not from the facts, so after a create or rename the entry
// carries the spelling the caller asked for.
ProviderEntry entry_from_facts(const LocationId& parent, std::string_view path,
                               const MlsxFacts& facts) {
  ProviderEntry entry;
  entry.id = {parent, std::string(path)};
  entry.name = base_name(path);
  entry.display_name = text_of(entry.name);
  // A file listed without a readable size has none: copies then take it as it comes.
  if (facts.kind == EntryKind::File && facts.size_listed) entry.size = facts.size;
  entry.modified = facts.modified;
  entry.kind = facts.kind;
  entry.hidden = entry.name.starts_with('.');
  return entry;
}

// Three outcomes to keep apart: an error when the connection fails or the device refuses, an empty
// optional when there is no entry (501) or no line of the reply parses, and facts otherwise.
// Callers test the expected first and the optional second.
ProviderResult<std::optional<MlsxFacts>> inspect(FtpConnection& connection, std::string_view path) {
  auto reply = ultimate_ftp::command(connection, "MLST ", path);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->code == 501) return std::nullopt;
  if (reply->code != 250) return refusal(connection, *reply, "inspect", path);
  return facts_of(*reply);
}

// `id_` reads `host` and `host_` moves it away, so `id_` has to be initialised first. The members'
// order in the class decides that, not the order written here.
UltimateProvider::UltimateProvider(std::string host, std::string label,
                                   std::shared_ptr<ultimate_ftp::ConnectionPool> pool,
                                   std::uint64_t largest_file)
    : id_{"ultimate:" + host},
      host_(std::move(host)),
      label_(std::move(label)),
      pool_(std::move(pool)),
      largest_file_(largest_file) {}

// The FTP login decides whether the device can be opened. The REST query after it only improves
// the label: if it fails, the name from the FTP login is used and opening goes on.
ProviderResult<std::shared_ptr<UltimateProvider>> open_provider(std::string_view host,
                                                                const Endpoints& endpoints) {
  const std::string trimmed(zqm::unicode::trim(host));
  if (trimmed.empty())
    return refuse(ProviderErrorKind::InvalidInput, "Enter the Ultimate's host name or address.");
  auto login = ultimate_ftp::ultimate_ftp_login(trimmed, endpoints.ftp_port);
  if (!login) return std::unexpected(std::move(login.error()));
  const ultimate_api::UltimateClient client(endpoints.rest_host.value_or(trimmed), std::nullopt,
                                            ultimate_api::kOrdinaryTimeouts);
  auto info = ultimate_api::info(client);
  std::string label = info ? ultimate_api::device_label(*info) : login->server_name;
  auto pool = std::make_shared<ultimate_ftp::ConnectionPool>(trimmed, endpoints.ftp_port);
  // The connection that logged in becomes the pool's first idle one, so the login is not wasted.
  pool->idle.push_back(std::move(login->connection));
  return std::make_shared<UltimateProvider>(trimmed, std::move(label), std::move(pool),
                                            endpoints.largest_file);
}

// Turns an id into a path that may be sent. The provider id contains the host, so an id made for
// another device is refused before its path is looked at.
ProviderResult<std::string> UltimateProvider::checked(const LocationId& id) const {
  if (id.provider != id_)
    return refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignLocation));
  if (auto path = check_path(id.opaque); !path) return std::unexpected(std::move(path.error()));
  return id.opaque;
}

ProviderResult<std::string> UltimateProvider::checked(const EntryId& id) const {
  if (id.location.provider != id_)
    return refuse(ProviderErrorKind::InvalidInput, std::string(provider::kForeignEntry));
  if (auto path = check_path(id.opaque); !path) return std::unexpected(std::move(path.error()));
  return id.opaque;
}

// One root whose subfolders are the device's drives; nothing is sent, so this succeeds with the
// device switched off.
ProviderResult<std::vector<ProviderLocation>> UltimateProvider::roots() {
  return std::vector{location_from_path(id_, host_, "/")};
}

ProviderResult<ProviderLocation> UltimateProvider::location(const LocationId& location) {
  auto path = checked(location);
  if (!path) return std::unexpected(std::move(path.error()));
  return location_from_path(id_, host_, *path);
}

ProviderResult<std::vector<ProviderEntry>> UltimateProvider::list(const LocationId& location) {
  auto path = checked(location);
  if (!path) return std::unexpected(std::move(path.error()));
  auto listed = list_raw(pool_, *path);
  if (!listed) return std::unexpected(std::move(listed.error()));
  std::vector<ProviderEntry> entries;
  entries.reserve(listed->size());
  for (const Listed& one : *listed)
    entries.push_back(entry_from_facts(location, one.path, one.facts));
  // Stable, so entries that compare equal keep the device's order.
  std::ranges::stable_sort(entries, [](const ProviderEntry& a, const ProviderEntry& b) {
    if (kind_rank(a.kind) != kind_rank(b.kind)) return kind_rank(a.kind) < kind_rank(b.kind);
    // Compares bytes, so capitals come before small letters: "B" (0x42) precedes "a" (0x61). The
    // unsigned casts put UTF-8 letters after ASCII whether or not char is signed.
    return std::ranges::lexicographical_compare(a.display_name, b.display_name, [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  return entries;
}

ProviderResult<ProviderLocation> UltimateProvider::open_folder(const EntryId& entry) {
  auto path = checked(entry);
  if (!path) return std::unexpected(std::move(path.error()));
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  // CWD serves as the test for a folder, since the device refuses it for anything else. It leaves
  // the connection's working directory changed, which later calls do not notice: they send full
  // paths, and list_raw sends its own CWD before MLSD.
  auto cwd = ultimate_ftp::command(*lease->connection, "CWD ", *path);
  if (!cwd) return std::unexpected(std::move(cwd.error()));
  if (cwd->code != 250)
    return refuse(ProviderErrorKind::Unsupported,
                  ultimate_ftp::fill("Cannot browse as a directory: {}", text_of(*path)));
  return location_from_path(id_, host_, *path);
}

ProviderResult<std::optional<ProviderLocation>> UltimateProvider::parent(
    const LocationId& location) {
  auto path = checked(location);
  if (!path) return std::unexpected(std::move(path.error()));
  // The root has no parent. Without this test folder_of would return "/" again and walking upward
  // would never end.
  if (*path == "/") return std::nullopt;
  return location_from_path(id_, host_, folder_of(*path));
}

ProviderResult<ProviderEntry> UltimateProvider::create_folder(const LocationId& location,
                                                              std::string_view name) {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto folder = checked(location);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::string path = join_path(*folder, name);
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  FtpConnection& connection = *lease->connection;
  auto mkd = ultimate_ftp::command(connection, "MKD ", path);
  if (!mkd) return std::unexpected(std::move(mkd.error()));
  if (mkd->code == 257) {
    // MKD returns no facts, so the new folder is asked for its date and kind. An error here does
    // not undo the folder, which already exists.
    auto facts = require_entry(connection, path);
    if (!facts) return std::unexpected(std::move(facts.error()));
    return entry_from_facts(location, path, *facts);
  }
  // Asked only after a refusal, to tell a taken name, reported as Conflict, from other causes,
  // which keep the device's own reply.
  auto there = inspect(connection, path);
  if (!there) return std::unexpected(std::move(there.error()));
  if (*there) return already_exists(path, host_);
  return refusal(connection, *mkd, "create the folder", path);
}

// Sends nothing. The name is checked first, so a bad one is reported as such and not as an
// unsupported action. An upload of zero bytes may leave no file on the device, as the upload's
// finish also checks.
ProviderResult<ProviderEntry> UltimateProvider::create_file(const LocationId&,
                                                            std::string_view name) {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  return refuse(ProviderErrorKind::Unsupported,
                ultimate_ftp::fill("Creating an empty '{}' on {} is not offered; copy a file there "
                                   "instead.",
                                   text_of(name), host_));
}

ProviderResult<ProviderEntry> UltimateProvider::rename(const EntryId& entry,
                                                       std::string_view new_name) {
  if (auto ok = check_name(new_name); !ok) return std::unexpected(std::move(ok.error()));
  auto path = checked(entry);
  if (!path) return std::unexpected(std::move(path.error()));
  if (*path == "/" || path->find('/') == std::string::npos)
    return refuse(ProviderErrorKind::InvalidInput,
                  ultimate_ftp::fill("Cannot rename the root of {}", host_));
  // The folder is taken from the entry's own path, so a rename cannot move it: "/Usb0/a.d64" with
  // "b.d64" becomes "/Usb0/b.d64".
  const std::string new_path = join_path(folder_of(*path), new_name);
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  FtpConnection& connection = *lease->connection;
  if (auto done = rename_path(connection, *path, new_path, false); !done)
    return std::unexpected(std::move(done.error()));
  // Read back on the same lease once the device has renamed it. If this fails the caller gets an
  // error although the entry already has its new name.
  auto facts = require_entry(connection, new_path);
  if (!facts) return std::unexpected(std::move(facts.error()));
  return entry_from_facts(entry.location, new_path, *facts);
}

// Moves by renaming to a path in another folder, so no file content travels. Both ids must belong
// to this device, and a pair of places the device will not rename between ends in CrossDevice.
ProviderResult<ProviderEntry> UltimateProvider::move_within(const EntryId& entry,
                                                            const LocationId& destination,
                                                            std::string_view name) {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto path = checked(entry);
  if (!path) return std::unexpected(std::move(path.error()));
  auto folder = checked(destination);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::string new_path = join_path(*folder, name);
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  FtpConnection& connection = *lease->connection;
  if (auto done = rename_path(connection, *path, new_path, true); !done)
    return std::unexpected(std::move(done.error()));
  auto facts = require_entry(connection, new_path);
  if (!facts) return std::unexpected(std::move(facts.error()));
  return entry_from_facts(destination, new_path, *facts);
}

ProviderResult<bool> UltimateProvider::delete_entry(const EntryId& entry, bool permanent,
                                                    bool recursive_confirmed) {
  auto path = checked(entry);
  if (!path) return std::unexpected(std::move(path.error()));
  // Refused before a connection is leased, so a request for the trash never turns into a real
  // deletion.
  if (!permanent)
    return refuse(ProviderErrorKind::Unsupported,
                  ultimate_ftp::fill("{} has no trash; deletion there is permanent.", host_));
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  FtpConnection& connection = *lease->connection;
  // The kind is asked of the device rather than taken from the caller, because it decides between
  // DELE and a recursive removal. An entry that is already gone is NotFound here, while one that
  // vanishes during the deletion counts as deleted.
  auto facts = require_entry(connection, *path);
  if (!facts) return std::unexpected(std::move(facts.error()));
  if (auto gone = delete_path(pool_, connection, *path, facts->kind, recursive_confirmed); !gone)
    return std::unexpected(std::move(gone.error()));
  return true;
}

ProviderResult<std::unique_ptr<provider::Reader>> UltimateProvider::open_read(
    const EntryId& entry) {
  auto path = checked(entry);
  if (!path) return std::unexpected(std::move(path.error()));
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  // The lease moves into the reader, which keeps the control connection until the file has been
  // read or is given up; other calls need another one meanwhile. `largest_file_` is where the
  // reader stops a stream that does not end.
  return open_download(std::move(*lease), *path, largest_file_);
}

ProviderResult<provider::OpenedUpload> UltimateProvider::open_write(const LocationId& location,
                                                                    std::string_view name) {
  if (auto ok = check_name(name); !ok) return std::unexpected(std::move(ok.error()));
  auto folder = checked(location);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto lease = ultimate_ftp::lease(pool_);
  if (!lease) return std::unexpected(std::move(lease.error()));
  // Passes the id as well as the lease, since the finished upload reports its entry under this
  // location. The checked path is not needed again: it equals the id's own text.
  return open_upload(std::move(*lease), location, name);
}

}  // namespace ultimate
