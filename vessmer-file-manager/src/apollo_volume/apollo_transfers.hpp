// Moving file contents to and from an Apollo through host temporary files: a download is
// fetched whole before its reader is handed out, and an upload collects its bytes and sends
// them in one transfer at finish, because the server must be told the size before the first
// byte. The upload remembers whether any staged byte was read for sending, so that abort can
// say which file of its name the server may hold, or that it cannot tell.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vessmer-file-manager/src/apollo_volume/connector.hpp"
#include "vessmer-file-manager/src/provider/provider.hpp"
#include "vessmer-file-manager/src/staging/staged_file.hpp"

namespace apollo_volume {

class ApolloUpload final : public provider::Upload {
 public:
  struct Target {
    std::string host;
    std::string path;    // the new file's full Amiga path
    std::string name;    // as checked
    std::string drawer;  // the receiving drawer's path
    provider::EntryId id;
  };
  ApolloUpload(Target target, std::shared_ptr<const ApolloRequests> client,
               staging::StagedFile staged)
      : target_(std::move(target)), client_(std::move(client)), staged_(std::move(staged)) {}

  [[nodiscard]] provider::IoResult<std::size_t> write(std::string_view bytes) override;
  [[nodiscard]] provider::IoResult<std::size_t> write_vectored(
      std::span<const std::string_view> buffers) override;
  [[nodiscard]] bool is_write_vectored() const override { return false; }
  [[nodiscard]] provider::IoResult<void> flush() override { return {}; }
  [[nodiscard]] std::optional<provider::IoResult<std::size_t>> write_from(
      int from, std::size_t limit) override;
  [[nodiscard]] provider::ProviderResult<void> finish() override;
  [[nodiscard]] provider::ProviderResult<std::optional<provider::EntryId>> abort() override;

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] bool ownership_unknown() const { return ownership_unknown_; }

 private:
  Target target_;
  std::shared_ptr<const ApolloRequests> client_;
  std::optional<staging::StagedFile> staged_;
  bool started_ = false;
  bool ownership_unknown_ = false;
};

}  // namespace apollo_volume
