// The Apollo and the MEGA65 card registered in the router beside the host folders: a file
// copied from a host folder to each device and back, chunk by chunk through the router as a
// transfer does, comes back byte for byte, and the identities stay with their providers.
#include <random>

#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/tests/apollo_volume_fixture.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

namespace device_router_test {

namespace fs = std::filesystem;
using apollo_volume_test::outcome;
using apollo_volume_test::read_file;
using apollo_volume_test::write_file;

// Reads the source to its end in chunks into a new file at the destination, then finishes;
// abort after a failure. The new file's id.
provider::ProviderResult<provider::EntryId> copy(provider::Provider& through,
                                                 const provider::EntryId& source,
                                                 const provider::LocationId& destination,
                                                 std::string_view name) {
  auto reader = through.open_read(source);
  if (!reader) return std::unexpected(reader.error());
  auto opened = through.open_write(destination, name);
  if (!opened) return std::unexpected(opened.error());
  std::string chunk(64 * 1024, '\0');
  for (;;) {
    auto n = (*reader)->read(chunk);
    if (!n || *n == 0) break;
    if (!opened->upload->write_all(std::string_view(chunk.data(), *n))) break;
  }
  if (auto done = opened->upload->finish(); !done) {
    static_cast<void>(opened->upload->abort());
    return std::unexpected(done.error());
  }
  return opened->id;
}

TEST(DeviceRouter, FilesGoFromAHostFolderToEachDeviceAndBackUnchanged) {
  apollo_volume_test::PrivateTemp temp;
  auto host_folder = platform::files::make_private_folder("device-router-test");
  ASSERT_TRUE(host_folder);
  const std::string folder = *host_folder;
  std::mt19937 random(9);
  std::string bytes(1'000'000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  write_file(fs::path(folder) / "demo.prg", bytes);

  local::LocalServices services;
  services.no_trash = true;
  auto local =
      std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}, std::move(services));
  router::ProviderRouter router(local);

  transfer_test::ApolloServer server(137);
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  fs::create_directories(server.root() / "Work");
  auto apollo = apollo_volume::open_provider(server.address(), transfer_test::kApolloShort);
  ASSERT_TRUE(apollo) << outcome(apollo);
  router.register_provider(*apollo);

  transfer_test::FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  auto card = mega65_card::identity(fake.program(), mega65_ftp::Network{}, {10, 0});
  ASSERT_TRUE(card) << outcome(card);
  router.register_provider(*card);

  const provider::LocationId host{{"local"}, folder};
  auto listed = router.list(host);
  ASSERT_TRUE(listed) << outcome(listed);
  ASSERT_EQ(listed->size(), 1u);
  const provider::EntryId source = listed->front().id;

  struct Device {
    const char* what;
    provider::LocationId drawer;
    fs::path stored;
  };
  const std::vector<Device> devices = {
      {"the Apollo", {(*apollo)->id(), "Work:"}, server.root() / "Work" / "demo.prg"},
      {"the MEGA65 card", {(*card)->id(), "/"}, fs::path(fake.card()) / "demo.prg"},
  };
  for (const Device& device : devices) {
    SCOPED_TRACE(device.what);
    auto there = copy(router, source, device.drawer, "demo.prg");
    ASSERT_TRUE(there) << outcome(there);
    EXPECT_EQ(there->location.provider, device.drawer.provider);
    EXPECT_EQ(read_file(device.stored), bytes);
    const std::string back_name = std::string("back-") + device.drawer.provider.text.substr(0, 6);
    auto back = copy(router, *there, host, back_name);
    ASSERT_TRUE(back) << outcome(back);
    EXPECT_EQ(read_file(fs::path(folder) / back_name), bytes);
    EXPECT_EQ(temp.files(), 0u) << "no host copy outlives its transfer";
  }
  static_cast<void>(platform::files::remove_tree(folder));
}

}  // namespace device_router_test
