/*
 * Decides whether downloaded or saved bytes become a Manifest. verify_hosted_manifest checks the
 * key, the signature's length and the signature itself, and only then hands the same bytes to
 * check_document, which parses them and checks the schema, the date, the releases and each entry.
 * The first fault ends the work and comes back as a BadSignature or a Malformed note.
 * compare_pin_versions stands apart from that path and gives tool versions their order.
 */
#include "tollix/src/manifest/hosted_verify.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "tollix/src/manifest/versions.hpp"

namespace manifest {
namespace {

using hosted::note::BadSignature;
using hosted::note::Malformed;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_plain_name_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

// Walks the path piece by piece, splitting at both kinds of slash. A piece that begins with a dot
// is refused, which covers ".." and hidden names alike; empty pieces and a "." after the first
// piece change nothing and are passed over. So "bin/./tool" is accepted, while "./tool" and
// "bin/../tool" are not.
bool is_inside_path(std::string_view member) {
  if (member.empty() || member.front() == '/' || member.front() == '\\') return false;
  if (member.size() >= 2 && member[1] == ':') return false;  // a drive
  bool first = true;
  while (true) {
    const std::size_t cut = member.find_first_of("/\\");
    const std::string_view piece = member.substr(0, cut);
    const bool dropped = piece.empty() || (!first && piece == ".");
    if (!dropped && piece.front() == '.') return false;
    first = false;
    if (cut == std::string_view::npos) return true;
    member.remove_prefix(cut + 1);
  }
}

// Kept at namespace scope because entry_fault returns a view of it, which must outlive the call.
const std::string kVersionTooLong =
    "the version is longer than " + std::to_string(hosted::kVersionLimit) + " characters";

std::string_view os_of(const Entry& entry) {
  return entry.os ? std::string_view(*entry.os) : std::string_view("macos");
}

std::optional<std::string_view> entry_fault(const Entry& entry) {
  if (trimmed(entry.version).empty()) return "no version";
  // The check above leaves at least one character, so front() is defined here. Spaces around a
  // version are not forgiven: " 1.2" is refused for its space.
  if (entry.version.front() == '.' || !std::ranges::all_of(entry.version, is_plain_name_char))
    return "the version must be one plain name";
  if (entry.version.size() > hosted::kVersionLimit) return kVersionTooLong;
  if (!is_http_address(entry.url)) return "the url is not http(s)";
  if (!is_sha256_hex(entry.sha256)) return "sha256 is not 64 lowercase hex digits";
  if (entry.bytes == 0) return "no size";
  if (entry.member && !is_inside_path(*entry.member))
    return "member must be a relative path inside the install";
  const std::string_view os = os_of(entry);
  if (os != "macos" && os != "windows" && os != "linux")
    return "os must be \"macos\", \"windows\" or \"linux\"";
  return std::nullopt;
}

bool sodium_ready() {
  // The static runs sodium_init once even with several threads calling; it answers 0 the first
  // time and 1 when the library was already set up, so both count as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

namespace hosted {

PublicKey key_from_hex(std::string_view hex) {
  PublicKey key{};
  std::size_t length = 0;
  // No characters are ignored and no end pointer is given, so sodium_hex2bin fails on any text
  // that is not hex throughout. The fill also wipes bytes decoded before the bad one.
  if (hex.size() != 64 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
          0 ||
      length != key.size())
    key.fill(0);
  return key;
}

std::string entry_error(std::size_t position, const Entry& entry, std::string_view reason) {
  return "entry " + std::to_string(position) + " (" + entry.adapter_id + "." + entry.field_key +
         "): " + std::string(reason);
}

// Compares run by run. For "1.10" and "1.9" the runs "1" and "." are equal, then "10" has more
// digits than "9", so "1.10" is the newer.
std::strong_ordering compare_pin_versions(std::string_view a, std::string_view b) {
  const auto next_chunk = [](std::string_view& text) {
    // The loop below calls this only while both texts hold something, so front() is defined and
    // each call takes at least one character.
    const bool digits = is_digit(text.front());
    std::size_t end = 1;
    while (end < text.size() && is_digit(text[end]) == digits) ++end;
    const std::string_view chunk = text.substr(0, end);
    text.remove_prefix(end);
    return chunk;
  };
  while (!a.empty() && !b.empty()) {
    std::string_view x = next_chunk(a);
    std::string_view y = next_chunk(b);
    const bool x_digits = is_digit(x.front());
    const bool y_digits = is_digit(y.front());
    if (x_digits != y_digits)
      return x_digits ? std::strong_ordering::less : std::strong_ordering::greater;
    if (x_digits) {
      // Without leading zeros, the longer digit run is the larger number and equal lengths compare
      // as text, so no run can overflow an integer. One digit always stays: "000" becomes "0".
      const auto strip = [](std::string_view& d) {
        while (d.size() > 1 && d.front() == '0') d.remove_prefix(1);
      };
      strip(x);
      strip(y);
      if (x.size() != y.size()) return x.size() <=> y.size();
    }
    if (const int c = x.compare(y); c != 0)
      return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Reached when the runs so far were equal and at least one text is used up; false orders before
  // true, so "1.2" is below "1.2.1".
  return !a.empty() <=> !b.empty();
}

std::expected<Manifest, Rejection> check_document(std::string_view document) {
  auto read = read_manifest(document);
  if (!read) return std::unexpected(Malformed{read.error().text()});
  Manifest& manifest = *read;
  if (manifest.schema != 1)
    return std::unexpected(
        Malformed{"schema " + std::to_string(manifest.schema) + ", this Tollix reads 1"});
  if (trimmed(manifest.published).empty()) return std::unexpected(Malformed{"no publication date"});
  if (manifest.tollix)
    if (auto fault = updates::validate_releases(*manifest.tollix))
      return std::unexpected(Malformed{"tollix " + *fault});
  // Holds views into the manifest's own strings, so the pins must not change while it is in use.
  // An entry without an os counts as "macos" and therefore clashes with one that names it.
  std::set<std::tuple<std::string_view, std::string_view, std::string_view>> seen;
  for (std::size_t i = 0; i < manifest.pins.size(); ++i) {
    const Entry& entry = manifest.pins[i];
    std::optional<std::string_view> fault = entry_fault(entry);
    if (!fault && !seen.emplace(entry.adapter_id, entry.field_key, os_of(entry)).second)
      fault = "listed twice";
    if (fault) return std::unexpected(Malformed{entry_error(i, entry, *fault)});
  }
  // manifest is a reference into read, so without the move the whole document would be copied.
  return std::move(manifest);
}

}  // namespace hosted

std::expected<Manifest, hosted::Rejection> verify_hosted_manifest(
    std::string_view document, std::span<const unsigned char> signature, const PublicKey& key) {
  if (!sodium_ready() || crypto_core_ed25519_is_valid_point(key.data()) != 1)
    return std::unexpected(BadSignature{"this Tollix's key is not an ed25519 key"});
  // The library call below takes no length for the signature and reads 64 bytes, so a shorter one
  // must be turned away first.
  if (signature.size() != crypto_sign_BYTES)
    return std::unexpected(
        BadSignature{"the signature is " + std::to_string(signature.size()) + " bytes, not 64"});
  if (crypto_sign_verify_detached(signature.data(),
                                  reinterpret_cast<const unsigned char*>(document.data()),
                                  document.size(), key.data()) != 0)
    return std::unexpected(BadSignature{"it does not verify against this Tollix's key"});
  return hosted::check_document(document);
}

}  // namespace manifest
