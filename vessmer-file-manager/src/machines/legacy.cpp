/*
 * Parses the whole settings text into a node tree, then fills one plain record from three of its
 * keys. The record reader hands each field to a callback by index, and the host lists and the
 * MEGA65 record go through nested readers that share the same Reader. An error at an inner level
 * is passed outward, so the caller gets either a whole Legacy or an error, not a half-filled one.
 */
#include "vessmer-file-manager/src/machines/legacy.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace machines {
namespace {

using zqm::json::Node;
using zqm::json::Reader;
using zqm::json::Result;

// Shared by the top level and both nested records, so repeated keys and the array form follow the
// same rules at each depth.
constexpr Reader::Form kForm{.array = Reader::ArrayForm::Defaults,
                             .repeats = Reader::Repeats::KnownOnly};

Result<LegacyHost> read_host(const Reader& r, const Node& node) {
  static constexpr std::array<Reader::Field, 1> kFields = {{{"host", true}}};
  LegacyHost host;
  auto ok = r.record(node, "struct LegacyHost", kFields, kForm,
                     [&](std::size_t, const Node& v) -> Result<void> {
                       return zqm::json::into(r.string(v), host.host);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return host;
}

Result<LegacyMega65> read_mega65(const Reader& r, const Node& node) {
  // `address` may be left out of an object, not off the end of the array form.
  static constexpr std::array<Reader::Field, 2> kFields = {
      {{"tool", false}, {"address", false, true}}};
  LegacyMega65 mega65;
  auto ok = r.record(node, "struct LegacyMega65", kFields, kForm,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       // `i` is the position in kFields: 0 is `tool`, which leaves 1 for
                       // `address`. Reordering the table without these branches would swap the two
                       // values.
                       if (i == 0) return zqm::json::into(r.string(v), mega65.tool);
                       return zqm::json::into(r.optional_string(v), mega65.address);
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return mega65;
}

}  // namespace

Result<Legacy> parse_legacy(std::string_view text) {
  auto document = zqm::json::parse(text);
  if (!document) return std::unexpected(std::move(document.error()));
  const Reader r(text);
  static constexpr std::array<Reader::Field, 3> kFields = {
      {{"ultimate_hosts"}, {"apollo_hosts"}, {"mega65", false, true}}};
  Legacy legacy;
  const auto host = [&](const Node& n) { return read_host(r, n); };
  auto ok = r.record(document->root, "struct Legacy", kFields, kForm,
                     [&](std::size_t i, const Node& v) -> Result<void> {
                       switch (i) {
                         case 0:
                           return zqm::json::into_list(r, v, legacy.ultimate_hosts, host);
                         case 1:
                           return zqm::json::into_list(r, v, legacy.apollo_hosts, host);
                         // Only index 2, `mega65`, is left here. When the key is absent the field
                         // keeps its empty optional, which the migration takes as no MEGA65 to
                         // move.
                         default:
                           return zqm::json::into_optional(
                               v, legacy.mega65, [&](const Node& n) { return read_mega65(r, n); });
                       }
                     });
  if (!ok) return std::unexpected(std::move(ok.error()));
  return legacy;
}

}  // namespace machines
