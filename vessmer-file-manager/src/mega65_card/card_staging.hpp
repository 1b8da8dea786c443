// Whole-file copies between host temporary files and the card: a read fetches the file before
// its reader is handed out; an upload collects its bytes and, at finish, puts them on the card
// under a fresh staging name and renames that to the final name, so that no file is ever seen
// half written under its own name. Abort tells which staging file is left, or that the outcome
// of the final rename is unknown and a file of the final name cannot be called a leftover.
#pragma once

#include <optional>
#include <string>

#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/staging/staged_file.hpp"
#include "vessmer-transfer/src/mega65ftp/driver.hpp"

namespace mega65_card {

class Mega65CardUpload final : public provider::Upload {
 public:
  Mega65CardUpload(mega65_ftp::Mega65FtpTool options, std::string folder, std::string name,
                   provider::LocationId folder_id, staging::StagedFile staged);

  [[nodiscard]] provider::IoResult<std::size_t> write(std::string_view bytes) override;
  [[nodiscard]] provider::IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) override;
  [[nodiscard]] bool is_write_vectored() const override { return false; }
  [[nodiscard]] provider::IoResult<void> flush() override { return {}; }
  [[nodiscard]] std::optional<provider::IoResult<std::size_t>> write_from(
      int from, std::size_t limit) override;
  [[nodiscard]] provider::ProviderResult<void> finish() override;
  [[nodiscard]] provider::ProviderResult<std::optional<provider::EntryId>> abort() override;

  [[nodiscard]] const std::optional<std::string>& staging_name() const { return staging_name_; }
  [[nodiscard]] bool verdict_lost() const { return verdict_lost_; }

 private:
  mega65_ftp::Mega65FtpTool options_;
  std::string target_path_;
  std::string folder_;
  std::string name_;
  provider::LocationId folder_id_;
  std::optional<std::string> staging_name_;
  std::optional<staging::StagedFile> staged_;
  bool verdict_lost_ = false;
};

}  // namespace mega65_card
