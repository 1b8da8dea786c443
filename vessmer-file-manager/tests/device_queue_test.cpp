// Copies to and from the Apollo stand-in and the stand-in mega65_ftp's card through the
// transfer queue, polled as the File Manager polls it: host files there and back byte for byte
// with the card's staging name present only from its put to its rename, a final rename stopped
// at the time limit, Apollo uploads that drop or stall, and an empty host file on each device.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vessmer-file-manager/src/apollo_volume/apollo_provider.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-file-manager/tests/apollo_volume_fixture.hpp"
#include "vessmer-file-manager/tests/mega65_card_fixture.hpp"
#include "vessmer-file-manager/tests/queue_fixture.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

namespace device_queue_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apollo_volume_test::outcome;
using mega65_card_fixture::commands_of;
using mega65_card_fixture::names_in;
using mega65_card_fixture::random_bytes;
using provider::ProviderLocation;

// The queue's host folders and memory devices, with the Apollo stand-in and the card of the
// stand-in mega65_ftp registered beside them; host staging files go to a private TMPDIR.
class DeviceQueue : public queue_fixture::QueueTest {
 protected:
  void start_apollo(int n, const apollo::ApolloTimeouts& timeouts) {
    server = std::make_unique<transfer_test::ApolloServer>(n);
    ASSERT_TRUE(server->failure().empty()) << server->failure();
    fs::create_directories(server->root() / "Work");
    auto opened = apollo_volume::open_provider(server->address(), timeouts);
    ASSERT_TRUE(opened) << outcome(opened);
    apollo = *opened;
    router->register_provider(apollo);
    static_cast<void>(server->take_log());
  }
  void start_card(mega65_ftp::Limit limit) {
    ASSERT_FALSE(fake.program().empty());
    auto opened = mega65_card::identity(fake.program(), mega65_ftp::Network{}, limit);
    ASSERT_TRUE(opened) << outcome(opened);
    card = *opened;
    router->register_provider(card);
  }
  [[nodiscard]] ProviderLocation drawer() const {
    return router->location({apollo->id(), "Work:"}).value_or(ProviderLocation{});
  }
  [[nodiscard]] ProviderLocation card_root() const {
    return router->location({card->id(), "/"}).value_or(ProviderLocation{});
  }
  [[nodiscard]] std::vector<std::string> card_commands_since(std::size_t from) const {
    std::vector<std::string> out;
    const auto all = fake.runs();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(commands_of(all[i]));
    return out;
  }

  apollo_volume_test::PrivateTemp staging;
  std::unique_ptr<transfer_test::ApolloServer> server;
  std::shared_ptr<apollo_volume::ApolloProvider> apollo;
  transfer_test::FakeMega65Ftp fake;
  std::shared_ptr<mega65_card::Mega65CardProvider> card;
};

TEST_F(DeviceQueue, HostFilesGoToEachDeviceAndBackByteIdentical) {
  start_apollo(141, transfer_test::kApolloShort);
  start_card({10, 0});
  const std::string bytes = random_bytes(1'000'000, 11);
  write("src/demo.prg", bytes);
  struct Device {
    const char* what;
    ProviderLocation into;
    fs::path stored;
  };
  const std::vector<Device> devices = {
      {"the Apollo", drawer(), server->root() / "Work" / "demo.prg"},
      {"the MEGA65 card", card_root(), fs::path(fake.card()) / "demo.prg"},
  };
  for (const Device& device : devices) {
    SCOPED_TRACE(device.what);
    const std::size_t runs_before = fake.runs().size();
    copy({host_entry("src/demo.prg")}, device.into);
    auto done = finish();
    EXPECT_EQ(text(done.outcome), "Copied 'demo.prg' to '" + device.into.name + "'.");
    EXPECT_EQ(top_state(), queue_fixture::kCompleted);
    EXPECT_EQ(queue.finished.front().bytes, bytes.size());
    EXPECT_EQ(apollo_volume_test::read_file(device.stored), bytes);
    EXPECT_EQ(staging.files(), 0u) << "no host staging file outlives its job";

    auto back = entry(device.into.id, "demo.prg");
    write("back/.keep", "");
    copy({back}, folder("back"));
    EXPECT_EQ(text(finish().outcome), "Copied 'demo.prg' to 'back'.");
    EXPECT_EQ(read("back/demo.prg"), bytes);
    EXPECT_EQ(staging.files(), 0u);
    fs::remove(at("back/demo.prg"));

    if (device.into.id.provider != card->id()) continue;
    // On the card the file is put under a staging name, which the very next run renames; it
    // is on the card for nothing in between.
    const auto commands = card_commands_since(runs_before);
    std::size_t put = commands.size();
    for (std::size_t i = 0; i < commands.size(); ++i)
      if (commands[i].find("; put \"") != std::string::npos) put = i;
    ASSERT_LT(put + 1, commands.size()) << "a put followed by a run";
    const std::string& put_run = commands[put];
    const std::size_t quote = put_run.rfind(" \"");
    const std::string staged = put_run.substr(quote + 2, put_run.size() - quote - 3);
    EXPECT_TRUE(staged.starts_with(".ZQM")) << staged;
    EXPECT_EQ(commands[put + 1], "cd \"/\"; rename \"" + staged + "\" \"demo.prg\"");
    for (std::size_t i = 0; i < put; ++i)
      EXPECT_EQ(commands[i].find(staged), std::string::npos) << commands[i];
    EXPECT_EQ(names_in(fake.card()), "demo.prg ");
  }
}

TEST_F(DeviceQueue, AFinalRenameStoppedAtTheTimeLimitLeavesTheFinalNameAlone) {
  start_card({4, 0});
  write("src/KEPT.PRG", "payload");
  fake.behave("when rename linger\n");
  copy({host_entry("src/KEPT.PRG")}, card_root());
  auto done = finish();
  ASSERT_FALSE(done.outcome);
  const std::string& message = done.outcome.error().message;
  EXPECT_TRUE(
      message.starts_with("Could not copy 'KEPT.PRG': /KEPT.PRG: mega65_ftp gave no "
                          "verdict within 4s and was stopped"))
      << message;
  EXPECT_TRUE(message.ends_with(
      " Could not determine the remaining partial file: The publish verdict for 'KEPT.PRG' was "
      "lost and the staging name is absent; a real-name target cannot safely be identified as "
      "this transfer's partial."))
      << message;
  EXPECT_EQ(top_state(), queue_fixture::kFailed);
  fake.behave("");
  EXPECT_EQ(names_in(fake.card()), "KEPT.PRG ");
  EXPECT_EQ(apollo_volume_test::read_file(fs::path(fake.card()) / "KEPT.PRG"), "payload");
  EXPECT_EQ(staging.files(), 0u);
}

// The stand-in is scripted when the job's source has been read to its end, so the scripted
// answer meets the upload itself and none of the listings before it.
TEST_F(DeviceQueue, AnApolloUploadThatDropsOrStallsSaysWhatAbortFound) {
  const std::string ack =
      "send " + transfer_test::hex(transfer_test::apollo_frame(5, std::string(1, '\x01')));
  struct Case {
    const char* what;
    std::vector<std::string> script;
    std::string failure;  // the start of the job's error
    std::string ending;   // the end of it
  };
  const std::vector<Case> cases = {
      {"the connection drops after data flowed",
       {ack, ack, "pause 300", "close"},
       "Could not copy 'kept.prg': socket error: ",
       std::string(queue::kPartialRemains)},
      {"the server stalls before reading any data",
       {"silent"},
       "Could not copy 'kept.prg': the Apollo stopped answering while ",
       " Could not determine the remaining partial file: The upload of 'kept.prg' lost its reply "
       "before ownership was confirmed; any real-name file cannot safely be identified as this "
       "transfer's partial."},
  };
  int n = 142;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reads wait long enough that the stand-in's pause before it closes is never a stall.
    start_apollo(n++, {1s, 3s, 3s});
    memory->add("", "kept.prg", random_bytes(100'000, 2));
    memory->faults.at_end = [this, script = c.script] { server->script(script); };
    copy({entry(memory->root(), "kept.prg")}, drawer());
    auto done = finish();
    ASSERT_FALSE(done.outcome);
    const std::string& message = done.outcome.error().message;
    EXPECT_TRUE(message.starts_with(c.failure)) << message;
    if (c.ending == queue::kPartialRemains) {
      EXPECT_FALSE(message.ends_with(queue::kPartialRemains)) << "abort found no partial file";
      EXPECT_EQ(message.find("Could not determine"), std::string::npos) << message;
    } else {
      EXPECT_TRUE(message.ends_with(c.ending)) << message;
    }
    EXPECT_EQ(top_state(), queue_fixture::kFailed);
    EXPECT_EQ(staging.files(), 0u);
    (void)memory->delete_entry(entry(memory->root(), "kept.prg").id, true, false);
  }
}

TEST_F(DeviceQueue, AnEmptyHostFileIsRefusedByTheApolloAndStoredOnTheCard) {
  start_apollo(144, transfer_test::kApolloShort);
  start_card({10, 0});
  write("src/empty.prg", "");
  copy({host_entry("src/empty.prg")}, drawer());
  auto done = finish();
  ASSERT_FALSE(done.outcome);
  EXPECT_EQ(done.outcome.error().message,
            "Could not copy 'empty.prg': 'empty.prg' is empty, and " + server->address() +
                " cannot store an empty file: the server abandons a zero-byte transfer without "
                "confirming it.");
  EXPECT_EQ(server->take_log().find("16 size="), std::string::npos) << "nothing was sent";
  EXPECT_FALSE(fs::exists(server->root() / "Work" / "empty.prg"));

  copy({host_entry("src/empty.prg")}, card_root());
  EXPECT_EQ(text(finish().outcome), "Copied 'empty.prg' to '" + card_root().name + "'.");
  const fs::path stored = fs::path(fake.card()) / "empty.prg";
  ASSERT_TRUE(fs::exists(stored));
  EXPECT_EQ(fs::file_size(stored), 0u);
  EXPECT_EQ(staging.files(), 0u);
}

}  // namespace device_queue_test
