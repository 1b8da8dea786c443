/*
 * Reads the settings JSON into a Config, renders a Config back to text, and decides what a save
 * may overwrite. Each record is read through a table of keys whose index picks the member to fill,
 * so a table and the code that uses its indexes must change together. save_hosted and save_own
 * read the file again, merge the caller's settings into it and replace it only when the rendered
 * bytes differ; a file they cannot read or parse ends the save untouched. save_settings chooses
 * between them by surface. save_own also needs the settings as last read, to tell the window's
 * changes from those made elsewhere.
 */
#include "vessmer-file-manager/src/config/config_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace config {
namespace {

using zqm::json::Array;
using zqm::json::Error;
using zqm::json::Float32;
using zqm::json::Node;
using zqm::json::Object;
using zqm::json::Reader;
using zqm::json::Result;
using zqm::json::Value;

// Records a field at a time; every nested record may also be an array of its values.
constexpr Reader::Form kNested{.array = Reader::ArrayForm::Defaults,
                               .repeats = Reader::Repeats::KnownOnly};
constexpr Reader::Form kPlaceForm{.array = Reader::ArrayForm::Defaults,
                                  .repeats = Reader::Repeats::KnownOnly,
                                  .long_array = Reader::LongArray::Length};
constexpr Reader::Form kTop{.repeats = Reader::Repeats::KnownOnly};

// Any JSON number as a 32-bit float; beyond the float range it is infinite, as the
// conversion of an IEEE double rounds it (spelled out: the plain cast is undefined there).
Result<float> single(const Reader& r, const Node& node) {
  auto number = r.number(node);
  if (!number) return std::unexpected(std::move(number.error()));
  const double d = *number;
  // Halfway between the largest float and 2^128 rounds up to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  // Only finite values need this: 1e39 becomes infinity and -1e39 negative infinity, while 1e38
  // goes on to the plain cast, as do doubles that are already infinite or NaN.
  if (std::isfinite(d) && std::fabs(d) >= kOverflow)
    return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

Result<Place> read_place(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 2> kFields = {{{"provider", true}, {"path", true}}};
  Place place;
  auto ok = r.record(node, "struct Place", kFields, kPlaceForm,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       // Index 0 is provider and 1 is path, as in kFields; reordering the table
                       // alone would swap the two texts without an error.
                       return zqm::json::into(r.string(v), i == 0 ? place.provider : place.path);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return place;
}

Result<SshfsConnection> read_sshfs(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 2> kFields = {
      {{"remote", true}, {"mount_point", true}}};
  SshfsConnection connection;
  auto ok = r.record(node, "struct SshfsConnection", kFields, kNested,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       return zqm::json::into(r.string(v),
                                              i == 0 ? connection.remote : connection.mount_point);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return connection;
}

Result<Mega65Settings> read_mega65(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 1> kFields = {{{"connect_warning_seen", false}}};
  // The default false stands when the key is absent, which is how config_value writes a warning
  // not yet seen.
  Mega65Settings settings;
  auto ok = r.record(node, "struct Mega65Settings", kFields, kNested,
                     [&](std::size_t, const Node& v) -> Result<void> {
                       return zqm::json::into(r.boolean(v), settings.connect_warning_seen);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return settings;
}

Result<RunSettings> read_run(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 8> kFields = {{{"amiga"},
                                                            {"floppy_emulator"},
                                                            {"floppy_config"},
                                                            {"floppy_drive"},
                                                            {"hdf_config"},
                                                            {"hdf_mode"},
                                                            {"d81_mode"},
                                                            {"ultimate_disk_mode"}}};
  RunSettings run;
  // One index serves both lists: key 3, "floppy_drive", fills slot 3. The compiler does not check
  // that they agree, so a new choice goes at the same position in both, and in run_value for
  // writing.
  std::optional<std::string>* const slots[] = {
      &run.amiga,      &run.floppy_emulator, &run.floppy_config, &run.floppy_drive,
      &run.hdf_config, &run.hdf_mode,        &run.d81_mode,      &run.ultimate_disk_mode};
  auto ok = r.record(node, "struct RunSettings", kFields, kNested,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       return zqm::json::into(r.optional_string(v), *slots[i]);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return run;
}

Result<ColumnWidths> read_widths(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 5> kFields = {
      {{"name"}, {"size"}, {"modified"}, {"permissions"}, {"type"}}};
  // Starts from the struct's defaults, so a width whose key is absent keeps its own, such as 300
  // for name.
  ColumnWidths widths;
  float* const slots[] = {&widths.name, &widths.size, &widths.modified, &widths.permissions,
                          &widths.type};
  auto ok = r.record(node, "struct ColumnWidths", kFields, kNested,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       // No lower limit is applied here, and single may give infinity;
                       // merge_settings is where widths are brought into range.
                       return zqm::json::into(single(r, v), *slots[i]);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return widths;
}

Result<FileSettings> read_file_settings(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 6> kFields = {{{"show_size"},
                                                            {"show_modified"},
                                                            {"show_permissions"},
                                                            {"show_type"},
                                                            {"exact_size"},
                                                            {"widths"}}};
  FileSettings file;
  bool* const flags[] = {&file.show_size, &file.show_modified, &file.show_permissions,
                         &file.show_type, &file.exact_size};
  auto ok = r.record(node, "struct FileSettings", kFields, kNested,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       // Indexes 0 to 4 are the flags. Index 5 is the nested widths record and
                       // would lie beyond the flags array.
                       if (i < 5) return zqm::json::into(r.boolean(v), *flags[i]);
                       return zqm::json::into(read_widths(r, v), file.widths);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return file;
}

// The key order of the file; the first four are the places, read after the whole object.
constexpr std::array<Reader::Field, 11> kConfigFields = {{{"bookmarks"},
                                                          {"recents"},
                                                          {"last_left"},
                                                          {"last_right"},
                                                          {"theme"},
                                                          {"font_size"},
                                                          {"show_menu_bar"},
                                                          {"sshfs_connections"},
                                                          {"mega65"},
                                                          {"run"},
                                                          {"file"}}};
// Must equal the number of place keys at the front of kConfigFields. Indexes 0 to 3 wait for
// read_place_member; index 4, theme, goes straight to read_member, which has no case for a place.
constexpr std::size_t kPlaceKeys = 4;

// Takes indexes 0 to 3 only. Any other would land in last_right through the default, so
// parse_config sends it nothing from kPlaceKeys up.
Result<void> read_place_member(const Reader& r, Config& c, std::size_t index, const Node& v) {
  const auto place = [&](const Node& n) { return read_place(r, n); };
  switch (index) {
    case 0:
      return zqm::json::into_list(r, v, c.bookmarks, place);
    case 1:
      return zqm::json::into_list(r, v, c.recents, place);
    case 2:
      return zqm::json::into_optional(v, c.last_left, place);
    default:
      return zqm::json::into_optional(v, c.last_right, place);
  }
}

// The case numbers are positions in kConfigFields, so a key inserted in the middle of that table
// shifts the cases after it. The default is index 10, the column settings.
Result<void> read_member(const Reader& r, Config& c, std::size_t index, const Node& v) {
  switch (index) {
    case 4:
      return zqm::json::into_optional(v, c.theme, [&](const Node& n) { return r.string(n); });
    case 5:
      return zqm::json::into_optional(v, c.font_size, [&](const Node& n) { return single(r, n); });
    case 6:
      return zqm::json::into_optional(v, c.show_menu_bar,
                                      [&](const Node& n) { return r.boolean(n); });
    case 7:
      return zqm::json::into_list(r, v, c.sshfs_connections,
                                  [&](const Node& n) { return read_sshfs(r, n); });
    case 8:
      return zqm::json::into_optional(v, c.mega65,
                                      [&](const Node& n) { return read_mega65(r, n); });
    case 9:
      return zqm::json::into_optional(v, c.run, [&](const Node& n) { return read_run(r, n); });
    default:
      return zqm::json::into(read_file_settings(r, v), c.file);
  }
}

// ---- writing ---------------------------------------------------------------------------------

constexpr zqm::json::NumberLayout kLayout{zqm::json::kPlain32, zqm::json::kPlain64};

Value place_value(const Place& place) {
  return Object{{"provider", place.provider}, {"path", place.path}};
}

Value places_value(const std::vector<Place>& places) {
  Array items;
  items.reserve(places.size());
  for (const Place& place : places) items.push_back(place_value(place));
  return items;
}

// An unset place is written as null rather than left out, so last_left and last_right appear in
// each rendered config, unlike theme or font_size.
Value optional_place(const std::optional<Place>& place) {
  return place ? place_value(*place) : Value(nullptr);
}

Value run_value(const RunSettings& run) {
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"amiga", &run.amiga},
      {"floppy_emulator", &run.floppy_emulator},
      {"floppy_config", &run.floppy_config},
      {"floppy_drive", &run.floppy_drive},
      {"hdf_config", &run.hdf_config},
      {"hdf_mode", &run.hdf_mode},
      {"d81_mode", &run.d81_mode},
      {"ultimate_disk_mode", &run.ultimate_disk_mode}};
  Object members;
  // value points to an optional: one star tests whether the choice is set, two reach its text.
  // When no choice is set the result is an empty object, which still differs from a config without
  // a run record.
  for (const auto& [key, value] : fields)
    if (*value) members.emplace_back(key, **value);
  return members;
}

// Writes the whole record, defaults included. Turning off only the size column therefore puts the
// other flags and the five widths into the file as well.
Value file_value(const FileSettings& file) {
  const ColumnWidths& w = file.widths;
  return Object{{"show_size", file.show_size},
                {"show_modified", file.show_modified},
                {"show_permissions", file.show_permissions},
                {"show_type", file.show_type},
                {"exact_size", file.exact_size},
                {"widths", Object{{"name", Float32{w.name}},
                                  {"size", Float32{w.size}},
                                  {"modified", Float32{w.modified}},
                                  {"permissions", Float32{w.permissions}},
                                  {"type", Float32{w.type}}}}};
}

// The key order and the rules for leaving members out fix the exact bytes of the file. The saves
// compare bytes to see whether anything changed, so altering either makes them rewrite an
// otherwise unchanged file once.
Value config_value(const Config& c) {
  Object members;
  members.emplace_back("bookmarks", places_value(c.bookmarks));
  members.emplace_back("recents", places_value(c.recents));
  members.emplace_back("last_left", optional_place(c.last_left));
  members.emplace_back("last_right", optional_place(c.last_right));
  if (c.theme) members.emplace_back("theme", *c.theme);
  if (c.font_size) members.emplace_back("font_size", Float32{*c.font_size});
  if (c.show_menu_bar) members.emplace_back("show_menu_bar", *c.show_menu_bar);
  // An empty list of mounts leaves its key out, whereas bookmarks and recents are written even
  // when empty.
  if (!c.sshfs_connections.empty()) {
    Array mounts;
    for (const SshfsConnection& s : c.sshfs_connections)
      mounts.push_back(Object{{"remote", s.remote}, {"mount_point", s.mount_point}});
    members.emplace_back("sshfs_connections", std::move(mounts));
  }
  if (c.mega65) {
    Object mega65;
    // Only a true flag is written. A record holding false becomes an empty object, which keeps it
    // apart from an unset record.
    if (c.mega65->connect_warning_seen) mega65.emplace_back("connect_warning_seen", true);
    members.emplace_back("mega65", std::move(mega65));
  }
  if (c.run) members.emplace_back("run", run_value(*c.run));
  // A NaN width compares unequal, so a file holding one is written whole.
  if (!(c.file == FileSettings{})) members.emplace_back("file", file_value(c.file));
  return members;
}

// ---- the file --------------------------------------------------------------------------------

// Far above any settings file of the File Manager.
constexpr std::size_t kLargestFile = std::size_t{64} << 20;

// Three outcomes: no file (exists false, no error), a file that could not be used (exists true,
// error set, bytes empty) and a file that was read (exists true, bytes filled). Test error before
// using bytes, or a failed read looks like an empty file.
struct FileBytes {
  bool exists = false;
  std::string bytes;
  std::optional<std::string> error;
};

// The system's reason without the path the platform's message names.
std::string reason_of(const std::string& message, const std::string& path) {
  // "cannot open /a/config.json: Permission denied" becomes "Permission denied"; a message with
  // neither beginning is returned whole.
  for (const std::string& head : {"cannot open " + path + ": ", "cannot read " + path + ": "})
    if (message.starts_with(head)) return message.substr(head.size());
  return message;
}

FileBytes read_bytes(const std::filesystem::path& path) {
  auto read = platform::files::read_file(path.string(), kLargestFile);
  if (!read) {
    // A missing file is a normal first start, not an error: load then gives defaults, and the
    // saves merge into a default Config.
    if (read.error().kind == platform::OsErrorKind::NotFound) return {};
    return {true, {}, reason_of(read.error().message, path.string())};
  }
  // The whole text is checked before parsing, so strings taken from it into a Config come from
  // valid UTF-8.
  if (!platform::utf8::valid(*read))
    return {true, {}, std::string("stream did not contain valid UTF-8")};
  return {true, std::move(*read), std::nullopt};
}

std::expected<void, std::string> replace(const std::filesystem::path& path,
                                         std::string_view bytes) {
  auto replaced = platform::files::replace_settings_file(path.string(), bytes);
  if (!replaced) return std::unexpected(std::move(replaced.error().message));
  return {};
}

float at_least_narrowest(float width) {
  // Needed before std::max, which would return a NaN or positive infinite width unchanged.
  if (!std::isfinite(width)) return kNarrowestColumn;
  return std::max(width, kNarrowestColumn);
}

}  // namespace

void save_sshfs_connection(Config& config, const SshfsConnection& connection) {
  auto& list = config.sshfs_connections;
  // Removing first moves a known connection to the front instead of listing it twice. The
  // connection must not refer to an element of this list, because erasing shifts the elements
  // before the insert reads it.
  std::erase(list, connection);
  list.insert(list.begin(), connection);
  // A new connection on a full list of 20 makes 21, and the resize drops the last one, the oldest.
  if (list.size() > kMostSshfsConnections) list.resize(kMostSshfsConnections);
}

bool remove_sshfs_connection(Config& config, std::size_t index) {
  auto& list = config.sshfs_connections;
  // The index is unsigned, so this one test also covers an empty list.
  if (index >= list.size()) return false;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

Result<Config> parse_config(std::string_view text) {
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(std::move(document.error()));
  const Reader r(text);
  const Node& root = document->root;
  Config c;
  // The places are set aside while the object is scanned, and read when it has ended.
  std::vector<std::pair<std::size_t, const Node*>> places;
  // Because the places wait, an error in another member is the one reported when both are bad,
  // even if the place stands earlier in the text.
  auto ok = r.record(root, "struct Config", kConfigFields, kTop,
                     [&](std::size_t index, const Node& v) -> Result<void> {
                       if (index < kPlaceKeys) {
                         // The pointer is used after the callback has returned, so the node must
                         // belong to document, which lives until the end of this function.
                         places.emplace_back(index, &v);
                         return {};
                       }
                       return read_member(r, c, index, v);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  for (const auto& [index, node] : places) {
    auto read = read_place_member(r, c, index, *node);
    // Only the message of a place's error is kept; it is reported at the root object, not at the
    // place.
    if (!read) return std::unexpected(r.at(root, std::move(read.error().message)));
  }
  return c;
}

std::string render_config(const Config& config) {
  return zqm::json::write_pretty(config_value(config), kLayout);
}

// Sorts the keys, whereas render_config keeps the order of config_value, so the same settings can
// give different bytes through the two.
std::string render_document(const zqm::json::Value& document) {
  return zqm::json::write_pretty(zqm::json::sorted(document), kLayout);
}

// A missing file gives defaults and no error; an unreadable or malformed one gives defaults with
// the reason. The caller has to keep that reason, since the defaults then do not stand for the
// file's content, and save_settings writes nothing while blocks.read_error is set.
Loaded load(const std::filesystem::path& path) {
  const FileBytes file = read_bytes(path);
  if (file.error) return {Config{}, file.error};
  if (!file.exists) return {};
  auto parsed = parse_config(file.bytes);
  if (!parsed) return {Config{}, parsed.error().text()};
  return {std::move(*parsed), std::nullopt};
}

// Reads and merges nothing: whatever the file held is replaced by this config. save_hosted and
// save_own are the routes that start from the file's present content.
std::expected<void, std::string> write_config_json(const std::filesystem::path& path,
                                                   const Config& config) {
  return replace(path, render_config(config));
}

std::expected<void, std::string> write_atomically(const std::filesystem::path& path,
                                                  const zqm::json::Value& document) {
  return replace(path, render_document(document));
}

// Copies the look, the mounts, the run and MEGA65 choices and the column settings. Bookmarks,
// recents, the last places and show_menu_bar stay as the target has them, which is what lets
// save_hosted keep the file's own.
void merge_settings(Config& target, const Config& source) {
  target.theme = source.theme;
  target.font_size = source.font_size;
  target.mega65 = source.mega65;
  target.run = source.run;
  target.sshfs_connections = source.sshfs_connections;
  target.file = source.file;
  ColumnWidths& w = target.file.widths;
  // Works on the target's copy, so the source keeps its widths. A NaN or infinite width ends up as
  // kNarrowestColumn.
  for (float* width : {&w.name, &w.size, &w.modified, &w.permissions, &w.type})
    *width = at_least_narrowest(*width);
}

// The file's content is the base and the pane's settings go over it. Unlike save_own there is no
// record of what was last read, so the pane's value wins for each member merge_settings copies,
// apart from the theme.
std::expected<void, std::string> save_hosted(const std::filesystem::path& path,
                                             const Config& in_memory) {
  const FileBytes file = read_bytes(path);
  // Going on would write the pane's settings over defaults and lose the bookmarks and places in a
  // file that merely failed to read.
  if (file.error) return std::unexpected(*file.error);
  Config base;
  if (file.exists) {
    auto parsed = parse_config(file.bytes);
    if (!parsed) return std::unexpected(parsed.error().text());
    base = std::move(*parsed);
  }
  // merge_settings overwrites the theme, so the file's is set aside and put back: with "a" in the
  // file and "b" in the pane, "a" stays. Without a file it stays unset.
  std::optional<std::string> theme = std::move(base.theme);
  merge_settings(base, in_memory);
  base.theme = std::move(theme);
  const std::string bytes = render_config(base);
  // A pane saves after every navigation, mostly with nothing changed: no write, no sync.
  if (file.exists && bytes == file.bytes) return {};
  return replace(path, bytes);
}

// The pane starts from a default Config and takes only what merge_settings copies, so the file's
// theme arrives but its bookmarks, recents and last places do not. A load error is passed on
// beside the defaults.
Loaded start_hosted(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  Loaded loaded = load(*path);
  Config pane;
  merge_settings(pane, loaded.config);
  return {std::move(pane), std::move(loaded.error)};
}

namespace {

// A list whose newest entries come first (recents, remote mounts): the entries the window put
// first since it read the list are its shortest head after which the rest of its list keeps
// the read list's order. Those go first, what the window removed goes, the file's others follow.
template <class T>
void merge_newest_first(std::vector<T>& file, const std::vector<T>& read,
                        const std::vector<T>& mine, std::size_t most) {
  // The window changed nothing, so the file's list stands as it is, including its length.
  if (mine == read) return;
  // Tests whether the window's entries from this position on appear in the read list in the same
  // order, gaps allowed. The search goes on from the last match, so an entry that was moved
  // forward makes the test fail.
  const auto rest_in_read_order = [&](std::size_t from) {
    std::size_t at = 0;
    for (std::size_t i = from; i < mine.size(); ++i) {
      while (at < read.size() && read[at] != mine[i]) ++at;
      if (at == read.size()) return false;
      ++at;
    }
    return true;
  };
  // Read [A,B,C] and mine [C,A,B] give a head of 1: C, A, B is out of order but A, B is not, so C
  // counts as newly put first. An empty rest passes, so the loop ends at the latest at the list's
  // size.
  std::size_t head = 0;
  while (head < mine.size() && !rest_in_read_order(head)) ++head;
  std::vector<T> merged(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(head));
  // With read [A,B,C], mine [D,A,C] and file [E,A,B,C], the head is D, E stays because the window
  // never read it, and B goes because the window dropped it: [D,E,A,C].
  for (auto& entry : file) {
    const bool removed = std::ranges::find(read, entry) != read.end() &&
                         std::ranges::find(mine, entry) == mine.end();
    // Skips entries already placed by the head. An entry another program removed from the file
    // comes back only if it is in the head.
    if (!removed && std::ranges::find(merged, entry) == merged.end()) merged.push_back(entry);
  }
  if (merged.size() > most) merged.resize(most);
  file = std::move(merged);
}

// Bookmarks keep their order, oldest first: the file's without the window's removals, then the
// window's additions.
void merge_additions(std::vector<Place>& file, const std::vector<Place>& read,
                     const std::vector<Place>& mine) {
  // A bookmark goes only when the window had read it and no longer lists it; one added elsewhere
  // is not in read and stays.
  std::erase_if(file, [&](const Place& place) {
    return std::ranges::find(read, place) != read.end() &&
           std::ranges::find(mine, place) == mine.end();
  });
  for (const Place& place : mine) {
    // Read [A,B], mine [A,C] and file [A,B,D] give [A,D,C]. A bookmark the window read but the
    // file has since lost is not added again, and a mere change of order in the window is not
    // carried over.
    if (std::ranges::find(read, place) == read.end() &&
        std::ranges::find(file, place) == file.end()) {
      file.push_back(place);
    }
  }
}

template <class T>
void take_if_changed(T& file, const T& read, const T& mine) {
  // The file's value survives unless the window's differs from what it read. A NaN width never
  // equals the one read, so it is taken each time.
  if (!(mine == read)) file = mine;
}

}  // namespace

// last_read has to be the settings the window started from or last saved; the difference between
// it and in_memory is what counts as the window's own change. The file's values stand elsewhere.
void merge_changes(Config& file, const Config& last_read, const Config& in_memory) {
  merge_additions(file.bookmarks, last_read.bookmarks, in_memory.bookmarks);
  merge_newest_first(file.recents, last_read.recents, in_memory.recents, kMostRecents);
  merge_newest_first(file.sshfs_connections, last_read.sshfs_connections,
                     in_memory.sshfs_connections, kMostSshfsConnections);
  take_if_changed(file.last_left, last_read.last_left, in_memory.last_left);
  take_if_changed(file.last_right, last_read.last_right, in_memory.last_right);
  take_if_changed(file.theme, last_read.theme, in_memory.theme);
  take_if_changed(file.font_size, last_read.font_size, in_memory.font_size);
  take_if_changed(file.show_menu_bar, last_read.show_menu_bar, in_memory.show_menu_bar);
  take_if_changed(file.mega65, last_read.mega65, in_memory.mega65);
  // Compared and taken as one value: changing only d81_mode also puts the window's other run
  // choices over the file's.
  take_if_changed(file.run, last_read.run, in_memory.run);
  FileSettings& to = file.file;
  const FileSettings& read = last_read.file;
  const FileSettings& mine = in_memory.file;
  // The column settings go member by member, so a column shown here does not undo a width changed
  // by another program.
  take_if_changed(to.show_size, read.show_size, mine.show_size);
  take_if_changed(to.show_modified, read.show_modified, mine.show_modified);
  take_if_changed(to.show_permissions, read.show_permissions, mine.show_permissions);
  take_if_changed(to.show_type, read.show_type, mine.show_type);
  take_if_changed(to.exact_size, read.exact_size, mine.exact_size);
  take_if_changed(to.widths.name, read.widths.name, mine.widths.name);
  take_if_changed(to.widths.size, read.widths.size, mine.widths.size);
  take_if_changed(to.widths.modified, read.widths.modified, mine.widths.modified);
  take_if_changed(to.widths.permissions, read.widths.permissions, mine.widths.permissions);
  take_if_changed(to.widths.type, read.widths.type, mine.widths.type);
}

std::expected<void, std::string> save_own(const std::filesystem::path& path,
                                          const Config& in_memory, Config& last_read) {
  // Opening a folder saves; most saves change nothing.
  if (in_memory == last_read) return {};
  // Read afresh, because another program may have written since last_read was taken.
  const FileBytes file = read_bytes(path);
  if (file.error) return std::unexpected(*file.error);
  Config merged;
  if (file.exists) {
    auto parsed = parse_config(file.bytes);
    if (!parsed) return std::unexpected(parsed.error().text());
    merged = std::move(*parsed);
  }
  merge_changes(merged, last_read, in_memory);
  const std::string bytes = render_config(merged);
  if (!file.exists || bytes != file.bytes) {
    // A failed write returns before last_read moves on, so the next call finds the same changes
    // and tries again.
    if (auto wrote = replace(path, bytes); !wrote) return wrote;
  }
  // Takes in_memory and not merged. Entries another program added are in merged but not in the
  // window; recorded as read, they would look like the window's removals at the next save and be
  // deleted.
  last_read = in_memory;
  return {};
}

std::expected<void, std::string> save_settings(Surface surface,
                                               const std::optional<std::filesystem::path>& path,
                                               const Config& in_memory, Config& last_read,
                                               const SaveBlocks& blocks) {
  // Success here does not mean a write: without a path, or while either block is set, the settings
  // are left unsaved and no error is returned.
  if (!path || blocks.read_error || blocks.migration_error) return {};
  switch (surface) {
    case Surface::ReadOnly:
      return {};
    case Surface::WorkbenchPane:
      // last_read is left alone on this route; only save_own compares against it and updates it.
      return save_hosted(*path, in_memory);
    case Surface::OwnWindow:
      return save_own(*path, in_memory, last_read);
  }
  // Reached only by a value outside the three surfaces, for which nothing is written.
  return {};
}

}  // namespace config
