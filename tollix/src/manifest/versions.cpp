/*
 * Turns version texts into comparable records and uses the same parser to check the releases of an
 * update feed. parse_version peels a text from its tail: build metadata first, then the
 * prerelease, then exactly three numbers, with parse_version_number applying one digit rule to all
 * numeric parts. Nothing is shared between calls; a text that breaks a rule comes back as an
 * absent value, and validate_releases turns such a result into a sentence naming the release at
 * fault.
 */
#include "tollix/src/manifest/versions.hpp"

#include <algorithm>

namespace updates {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Splits at "." into pieces that are each non-empty and made of letters, digits and "-".
std::optional<std::vector<std::string_view>> identifiers(std::string_view text) {
  std::vector<std::string_view> out;
  while (true) {
    // Without a dot, substr takes the whole rest and the loop ends after this piece. After a
    // trailing dot, as in "rc.", one more turn sees an empty piece and rejects the text. The
    // pieces are views, so the caller's text must outlive them.
    const std::size_t dot = text.find('.');
    const std::string_view piece = text.substr(0, dot);
    if (piece.empty() || !std::ranges::all_of(piece, is_identifier_char)) return std::nullopt;
    out.push_back(piece);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifiers(const Identifier& a, const Identifier& b) {
  // The index is the alternative's position in the Identifier variant, so reordering its two types
  // would reverse this rule.
  if (a.index() != b.index()) return a.index() <=> b.index();  // numeric below alphanumeric
  if (const auto* n = std::get_if<std::uint64_t>(&a)) return *n <=> std::get<std::uint64_t>(b);
  const std::string& x = std::get<std::string>(a);
  const std::string& y = std::get<std::string>(b);
  const int c = x.compare(y);  // byte order, a prefix being lower
  return c < 0   ? std::strong_ordering::less
         : c > 0 ? std::strong_ordering::greater
                 : std::strong_ordering::equal;
}

// An absent result means the release passed. The first failing check decides the message. Build
// metadata does not count as a prerelease tag, so "1.2.0+5" passes as stable while "1.2.0-rc.1"
// does not.
std::optional<std::string> release_fault(const manifest::Release& release, bool stable) {
  const std::optional<SemanticVersion> version = parse_version(release.version);
  if (!version) return "the version is not a semantic version";
  if (stable && !version->pre.empty()) return "a stable release cannot carry a prerelease tag";
  if (!manifest::is_http_address(release.url)) return "the url is not http(s)";
  if (!manifest::is_sha256_hex(release.sha256)) return "sha256 is not 64 lowercase hex digits";
  if (!manifest::is_http_address(release.notes)) return "the notes url is not http(s)";
  return std::nullopt;
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // Exactly one side has a prerelease here, and that side is lower: 1.0.0-rc.1 comes before 1.0.0.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t common = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < common; ++i)
    if (auto c = compare_identifiers(a.pre[i], b.pre[i]); c != 0) return c;
  // With all shared identifiers equal, the longer list is higher: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a.pre.size() <=> b.pre.size();
}

std::optional<std::uint64_t> parse_version_number(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes; a 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::vector<Identifier>> parse_prerelease(std::string_view text) {
  const auto pieces = identifiers(text);
  if (!pieces) return std::nullopt;
  std::vector<Identifier> out;
  out.reserve(pieces->size());
  for (const std::string_view piece : *pieces) {
    // Only pure digits become a number and so fall under the leading-zero and range rules: "01"
    // fails the whole prerelease, while "01a" is kept as text.
    if (std::ranges::all_of(piece, is_digit)) {
      const std::optional<std::uint64_t> number = parse_version_number(piece);
      if (!number) return std::nullopt;
      out.emplace_back(*number);
    } else {
      out.emplace_back(std::string(piece));
    }
  }
  return out;
}

std::optional<SemanticVersion> parse_version(std::string_view text) {
  // The plus must be handled before the dash, because build metadata may itself contain dashes:
  // "1.0.0+a-b" has no prerelease.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (!identifiers(text.substr(plus + 1))) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  // Only the first dash separates; later ones belong to an identifier, so "1.0.0-rc-1" yields the
  // single identifier "rc-1".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = parse_prerelease(text.substr(dash + 1));
    if (!pre) return std::nullopt;
    version.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const std::optional<std::uint64_t> number = parse_version_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *fields[i] = *number;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return version;
}

std::optional<std::string> validate_releases(const manifest::Releases& releases) {
  if (releases.stable)
    if (auto fault = release_fault(*releases.stable, true)) return "stable: " + *fault;
  if (releases.beta)
    if (auto fault = release_fault(*releases.beta, false)) return "beta: " + *fault;
  return std::nullopt;
}

}  // namespace updates

namespace manifest {

bool is_http_address(std::string_view text) {
  return text.starts_with("https://") || text.starts_with("http://");
}

bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace manifest
