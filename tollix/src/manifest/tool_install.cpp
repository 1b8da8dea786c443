#include "tollix/src/manifest/tool_install.hpp"

namespace tool_install {

namespace {
std::unexpected<manifest::InstallError> not_built(std::string what) {
  return std::unexpected(manifest::InstallError{
      manifest::install_error::FailedAfterVerify{std::move(what) + " is not built yet"}});
}
}  // namespace

std::string fmt_unpack_error(const LhaUnpackError&) {
  return "LHA unpacking is not built yet";
}

std::expected<std::vector<std::string>, LhaUnpackError> unpack_lha(std::span<const std::byte>,
                                                                   const std::filesystem::path&) {
  return std::unexpected(lha_unpack_error::Read{"LHA unpacking is not built yet"});
}

std::expected<void, manifest::InstallError> untar(const std::filesystem::path&,
                                                  const std::filesystem::path&) {
  return not_built("unpacking");
}

std::expected<void, manifest::InstallError> unpack(manifest::ArchiveKind,
                                                   const std::filesystem::path&,
                                                   const std::filesystem::path&) {
  return not_built("unpacking");
}

std::expected<void, std::string> remove_quarantine(const std::filesystem::path&) {
  return std::unexpected(std::string("removing the download flag is not built yet"));
}

}  // namespace tool_install
