#include "tollix/src/manifest/tool_pin.hpp"

namespace manifest {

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
  return "zip";
}

std::string_view url_host(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
    url.remove_prefix(scheme + 3);
  return url.substr(0, url.find('/'));
}

std::string install_error_text(const InstallError& error, const ToolPin& pin) {
  const std::string named = pin.label + " " + pin.version;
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
      const std::string actual = e.actual.substr(0, 12);
      const std::string expected = e.expected.substr(0, 12);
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
