/*
 * Turns the manifest's JSON text into plain records by walking the parsed tree from the top down:
 * manifest() hands each pin to entry() and the release feed to releases(), which hands each
 * channel to release(). These four fill a local record through Reader::record, whose callback gets
 * a field's position in a table and stores the value by that number. The first error is passed up
 * as it stands and the half-filled record is dropped. Calls share nothing but the constant field
 * tables.
 */
#include "tollix/src/manifest/manifest_records.hpp"

#include <algorithm>
#include <array>

namespace manifest {
namespace {

using zqm::json::into;
using zqm::json::into_list;
using zqm::json::into_optional;
using zqm::json::Node;
using zqm::json::Reader;
using Field = Reader::Field;
template <class T>
using Result = zqm::json::Result<T>;

// Every record is also accepted as an array of all its values, optional ones included.
constexpr auto kWhole = Reader::ArrayForm::Whole;

// The order here is used in three places: the array form of an entry, the case numbers in entry()
// and the positions entry_field() returns. Moving or inserting a field means renumbering that
// switch. The flag is false for just the three fields that are std::optional in Entry.
constexpr std::array<Field, 9> kEntryFields = {{{"adapter_id", true},
                                                {"field_key", true},
                                                {"version", true},
                                                {"url", true},
                                                {"sha256", true},
                                                {"bytes", true},
                                                {"member", false},
                                                {"archive", false},
                                                {"os", false}}};

Result<Release> release(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 4> kFields = {
      {{"version", true}, {"url", true}, {"sha256", true}, {"notes", true}}};
  Release out;
  // The callback's i is an index into kFields, so case 0 is "version" and the default is index 3,
  // "notes". A fifth field would need its own case, or it would overwrite notes.
  auto ok = r.record(v, "struct Release", kFields, kWhole,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       switch (i) {
                         case 0:
                           return into(r.string(f), out.version);
                         case 1:
                           return into(r.string(f), out.url);
                         case 2:
                           return into(r.string(f), out.sha256);
                         default:
                           return into(r.string(f), out.notes);
                       }
                     });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<Releases> releases(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 2> kFields = {{{"stable", false}, {"beta", false}}};
  Releases out;
  auto ok = r.record(v, "struct Releases", kFields, kWhole,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       // A channel that is left out stays an empty optional, so a feed with
                       // neither channel is still a valid Releases.
                       return into_optional(f, i == 0 ? out.stable : out.beta,
                                            [&](const Node& n) { return release(r, n); });
                     });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<Entry> entry(const Reader& r, const Node& v) {
  Entry out;
  auto ok = r.record(v, "struct Entry", kEntryFields, kWhole,
                     [&](std::size_t i, const Node& f) -> Result<void> {
                       switch (i) {
                         case 0:
                           return into(r.string(f), out.adapter_id);
                         case 1:
                           return into(r.string(f), out.field_key);
                         case 2:
                           return into(r.string(f), out.version);
                         case 3:
                           return into(r.string(f), out.url);
                         case 4:
                           return into(r.string(f), out.sha256);
                         case 5:
                           // The one number in an entry; the fields after it go through
                           // optional_string, because their members may stay empty.
                           return into(r.u64(f), out.bytes);
                         case 6:
                           return into(r.optional_string(f), out.member);
                         case 7:
                           return into(r.optional_string(f), out.archive);
                         default:
                           return into(r.optional_string(f), out.os);
                       }
                     });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Result<Manifest> manifest(const Reader& r, const Node& v) {
  static constexpr std::array<Field, 5> kFields = {{{"schema", true},
                                                    {"sequence", true},
                                                    {"published", true},
                                                    {"pins", true},
                                                    {"tollix", false}}};
  Manifest out;
  auto ok = r.record(
      v, "struct Manifest", kFields, kWhole, [&](std::size_t i, const Node& f) -> Result<void> {
        switch (i) {
          case 0:
            return into(r.u64(f), out.schema);
          case 1:
            return into(r.u64(f), out.sequence);
          case 2:
            return into(r.string(f), out.published);
          case 3:
            // The same reader is passed down to each item, so an error deep inside a pin is placed
            // in the whole text, not in the item.
            return into_list(r, f, out.pins, [&](const Node& item) { return entry(r, item); });
          default:
            return into_optional(f, out.tollix, [&](const Node& n) { return releases(r, n); });
        }
      });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

}  // namespace

Result<Manifest> read_manifest(std::string_view text) {
  // Repeats are kept for the record reader to refuse: inside a skipped value they do no harm.
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(document.error());
  // The reader gets the text as well as the tree. The document has to live until manifest()
  // returns; the result owns its strings, so afterwards neither the document nor the text is
  // needed.
  return manifest(Reader(text), document->root);
}

namespace hosted {

std::size_t entry_field(std::string_view key) {
  // Compares the key's characters exactly: "bytes" gives 5, while "Bytes" runs to the end and
  // gives 9, the size of the table.
  const auto found = std::ranges::find(kEntryFields, key, &Field::key);
  return static_cast<std::size_t>(found - kEntryFields.begin());
}

}  // namespace hosted
}  // namespace manifest
