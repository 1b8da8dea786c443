/*
 * Turns pin and install-error values into text for the user. The message builder picks a wording
 * by the error's variant and, for a digest mismatch, shortens both digests and may name the
 * download's host. The functions keep no state, and the views they return point either at string
 * literals or into the caller's own text.
 */
#include "tollix/src/manifest/tool_pin.hpp"

#include "platform/src/utf8.hpp"

namespace manifest {
namespace {

// The first characters of a text (a broken UTF-8 sequence counts as one), the whole text when
// it is shorter; a digest from outside must not be cut inside a character.
std::string first_chars(std::string_view text, std::size_t count) {
  // `end` counts bytes while `count` counts characters: a two-byte character moves `end` by 2 but
  // uses up one of the 12.
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count) end += platform::utf8::decode(text, end).length;
  return std::string(text.substr(0, end));
}

// How many characters of each digest a mismatch message shows.
constexpr std::size_t kDigestShown = 12;

}  // namespace

std::string_view archive_word(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip:
      return "zip";
    case ArchiveKind::TarGz:
      return "tar.gz";
    case ArchiveKind::Dmg:
      return "dmg";
    case ArchiveKind::Lha:
      return "lha";
  }
  // Reached only by a value outside the four enumerators, such as one cast from an integer.
  return "zip";
}

std::string_view url_host(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
    url.remove_prefix(scheme + 3);
  // With no slash left, find gives npos and substr keeps the whole rest. The view lives only as
  // long as the text behind `url`.
  return url.substr(0, url.find('/'));
}

std::string install_error_text(const InstallError& error, const ToolPin& pin) {
  const std::string named = pin.label + " " + pin.version;
  // One overload per variant: std::visit will not compile if a new error kind has none.
  struct Render {
    const std::string& named;
    const ToolPin& pin;
    std::string operator()(const install_error::DownloadFailed& e) const {
      return "could not download " + named + ": " + e.text;
    }
    std::string operator()(const install_error::FailedAfterVerify& e) const {
      return named + " downloaded and verified, but " + e.text;
    }
    std::string operator()(const install_error::VerifyFailed& e) const {
      return "could not verify " + named + ", so it was not installed: " + e.text;
    }
    std::string operator()(const install_error::BuildFailed& e) const {
      return "could not build " + named + " from source: " + e.text;
    }
    std::string operator()(const install_error::DigestMismatch& e) const {
      const std::string actual = first_chars(e.actual, kDigestShown);
      const std::string expected = first_chars(e.expected, kDigestShown);
      // The flag comes from the error, not from the pin's field of the same name.
      if (e.pinned_release) {
        return named + " did not match the bytes we pinned (" + actual + " instead of " + expected +
               "), so nothing was installed.";
      }
      return std::string(url_host(pin.url)) + " now serves something other than the " +
             pin.version + " we tested \u2014 its bytes hash to " + actual + ", not " + expected +
             ". Nothing was installed; download it yourself if you want the newer one.";
    }
  };
  return std::visit(Render{named, pin}, error);
}

}  // namespace manifest
