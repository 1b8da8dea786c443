#include "vessmer-run/src/keychain.hpp"

namespace keychain {
namespace {

class Unsupported final : public Keychain {
 public:
  std::expected<std::optional<std::string>, std::string> password(std::string_view) const override {
    return std::unexpected(std::string(kUnsupported));
  }
  std::expected<void, std::string> set_password(std::string_view, std::string_view) override {
    return std::unexpected(std::string(kUnsupported));
  }
  std::expected<void, std::string> remove_password(std::string_view) override {
    return std::unexpected(std::string(kUnsupported));
  }
};

}  // namespace

std::shared_ptr<Keychain> unsupported() {
  return std::make_shared<Unsupported>();
}

}  // namespace keychain
