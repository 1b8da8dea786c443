// The Apollo provider's requests to the file server: every request opens a connection of its
// own with fixed time-outs, runs its one exchange (the probe runs two), closes the connection
// and hands back the client's result or error unchanged. Nothing is kept between requests, so
// two requests on two threads never wait for each other and a failure leaves nothing behind.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/src/apollo/protocol.hpp"

namespace apollo_volume {

struct Probe {
  std::array<std::uint8_t, 3> version{};
  std::vector<std::string> volumes;
};

// The operations in their fixed order; shared by the provider and its uploads.
class ApolloRequests {
 public:
  virtual ~ApolloRequests() = default;
  [[nodiscard]] virtual apollo::ApolloResult<Probe> connect_and_probe() const = 0;
  [[nodiscard]] virtual apollo::ApolloResult<std::vector<apollo::ApolloEntry>>
  connect_and_list_drawer(std::string_view path) const = 0;
  [[nodiscard]] virtual apollo::ApolloResult<void> connect_and_create_drawer(
      std::string_view path) const = 0;
  [[nodiscard]] virtual apollo::ApolloResult<void> connect_and_delete_file(
      std::string_view path) const = 0;
  [[nodiscard]] virtual apollo::ApolloResult<void> connect_and_delete_drawer(
      std::string_view path) const = 0;
  // The bytes written to the sink.
  [[nodiscard]] virtual apollo::ApolloResult<std::uint64_t> connect_and_download(
      std::string_view path, apollo::ApolloWriter& sink) const = 0;
  // The bytes sent, equal to `size`.
  [[nodiscard]] virtual apollo::ApolloResult<std::uint64_t> connect_and_upload(
      std::string_view path, std::uint64_t size, apollo::ApolloReader& source) const = 0;
};

// The host (trimmed, without a port) and the three time-outs; never changed once made.
class ApolloConnector final : public ApolloRequests {
 public:
  ApolloConnector(std::string host, apollo::ApolloTimeouts timeouts)
      : host_(std::move(host)), timeouts_(timeouts) {}

  [[nodiscard]] const std::string& host() const { return host_; }
  [[nodiscard]] const apollo::ApolloTimeouts& timeouts() const { return timeouts_; }

  [[nodiscard]] apollo::ApolloResult<Probe> connect_and_probe() const override;
  [[nodiscard]] apollo::ApolloResult<std::vector<apollo::ApolloEntry>> connect_and_list_drawer(
      std::string_view path) const override;
  [[nodiscard]] apollo::ApolloResult<void> connect_and_create_drawer(
      std::string_view path) const override;
  [[nodiscard]] apollo::ApolloResult<void> connect_and_delete_file(
      std::string_view path) const override;
  [[nodiscard]] apollo::ApolloResult<void> connect_and_delete_drawer(
      std::string_view path) const override;
  [[nodiscard]] apollo::ApolloResult<std::uint64_t> connect_and_download(
      std::string_view path, apollo::ApolloWriter& sink) const override;
  [[nodiscard]] apollo::ApolloResult<std::uint64_t> connect_and_upload(
      std::string_view path, std::uint64_t size, apollo::ApolloReader& source) const override;

 private:
  std::string host_;
  apollo::ApolloTimeouts timeouts_;
};

}  // namespace apollo_volume
