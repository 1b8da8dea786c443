// An Apollo provider over the loopback stand-in of the Apollo's file server, with volumes made
// as folders, and the helpers the Apollo tests share.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace apollo_volume_test {

namespace fs = std::filesystem;

// "Kind: message", or "ok".
template <class T>
std::string outcome(const provider::ProviderResult<T>& result) {
  if (result) return "ok";
  return provider::debug_form(result.error().kind) + ": " + result.error().message;
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The staged copies go to a private TMPDIR, so a test can see that none is left.
class PrivateTemp {
 public:
  PrivateTemp() {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    auto folder = platform::files::make_private_folder("apollo-volume-tmp");
    if (folder) folder_ = *folder;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  ~PrivateTemp() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    if (!folder_.empty()) static_cast<void>(platform::files::remove_tree(folder_));
  }
  PrivateTemp(const PrivateTemp&) = delete;
  PrivateTemp& operator=(const PrivateTemp&) = delete;
  // The staged copies there (hidden files; the stand-in keeps its folder there too).
  [[nodiscard]] std::size_t files() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
      n += entry.path().filename().string().starts_with(".");
    return n;
  }

 private:
  std::optional<std::string> old_;
  std::string folder_;
};

class ApolloVolume : public ::testing::Test {
 protected:
  // Starts the stand-in on 127.0.0.n with these volumes and opens the provider with short
  // time-outs.
  void start(int n, const std::vector<std::string>& volumes) {
    server_ = std::make_unique<transfer_test::ApolloServer>(n);
    ASSERT_TRUE(server_->failure().empty()) << server_->failure();
    for (const std::string& volume : volumes) fs::create_directories(server_->root() / volume);
    auto opened = apollo_volume::open_provider(server_->address(), transfer_test::kApolloShort);
    ASSERT_TRUE(opened) << opened.error().message;
    provider_ = *opened;
    static_cast<void>(server_->take_log());
  }
  [[nodiscard]] const std::string& host() const { return server_->address(); }
  [[nodiscard]] provider::LocationId at(const std::string& path) const {
    return {provider_->id(), path};
  }
  [[nodiscard]] provider::EntryId entry(const std::string& drawer, const std::string& name) const {
    return {at(drawer), apollo_volume::to_latin1(name)};
  }
  [[nodiscard]] fs::path volume(const std::string& name) const { return server_->root() / name; }

  PrivateTemp temp_;
  std::unique_ptr<transfer_test::ApolloServer> server_;
  std::shared_ptr<apollo_volume::ApolloProvider> provider_;
};

}  // namespace apollo_volume_test
