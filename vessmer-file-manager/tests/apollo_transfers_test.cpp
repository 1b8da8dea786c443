// Contents to and from the Apollo stand-in through the provider: byte-identical round trips
// through host temporary files that do not outlive their owner, an empty file, a name taken in
// another case, uploads that fail before and after the data started (and what abort then
// says), and the connector's one connection per request.
#include <future>
#include <random>
#include <thread>

#include "vessmer-file-manager/src/apollo_volume/apollo_transfers.hpp"
#include "vessmer-file-manager/tests/apollo_volume_fixture.hpp"

namespace apollo_transfers_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apollo_volume_test::ApolloVolume;
using apollo_volume_test::outcome;
using apollo_volume_test::read_file;
using apollo_volume_test::write_file;
using transfer_test::apollo_frame;
using transfer_test::hex;

// Drives uploads and downloads through the provider against a scripted server whose volumes are
// host folders. An upload gathers its bytes in a host temporary file, finish sends them, and abort
// reports what a failed transfer left behind; a download is fetched into such a file, which its
// reader then serves. The tests follow this by counting temporary files, taking the server's log
// and looking into the volume folders. The last two tests call the connector directly, below the
// provider, to check its connections and errors.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

std::string read_all(provider::Reader& reader) {
  std::string out;
  EXPECT_TRUE(reader.read_to_end(out));
  return out;
}

// One script line that makes the server send a single frame. The cases with a dropped connection
// play it twice, so that data flows before the server closes.
const std::string kAck = "send " + hex(apollo_frame(5, std::string(1, '\x01')));

TEST_F(ApolloVolume,
       FilesGoThereAndBackByteIdenticalThroughStagedCopiesThatDoNotOutliveTheirOwner) {
  start(131, {"Work"});
  const std::string bytes = random_bytes(100'000, 1);
  auto opened = provider_->open_write(at("Work:"), "demo.prg");
  ASSERT_TRUE(opened) << outcome(opened);
  EXPECT_EQ(opened->id, entry("Work:", "demo.prg"));
  // The staged file exists from the moment of opening, before a byte is written.
  EXPECT_EQ(temp_.files(), 1u);
  // Two pieces of 40,000 and 60,000 bytes, which must join without a gap or an overlap.
  ASSERT_TRUE(opened->upload->write_all(bytes.substr(0, 40'000)));
  ASSERT_TRUE(opened->upload->write_all(bytes.substr(40'000)));
  ASSERT_TRUE(opened->upload->flush());
  EXPECT_FALSE(fs::exists(volume("Work") / "demo.prg")) << "nothing is sent before finish";
  // finish does the sending. Afterwards a late write and a second finish are both refused, each
  // with its own message.
  ASSERT_EQ(outcome(opened->upload->finish()), "ok");
  EXPECT_EQ(temp_.files(), 0u) << "finish removes the staged copy";
  EXPECT_EQ(read_file(volume("Work") / "demo.prg"), bytes);

  EXPECT_EQ(opened->upload->write("x").error().message, "this upload is already finished");
  EXPECT_EQ(outcome(opened->upload->finish()), "Other: This upload was already finished.");

  auto reader = provider_->open_read(opened->id);
  ASSERT_TRUE(reader) << outcome(reader);
  EXPECT_EQ(temp_.files(), 1u);
  EXPECT_EQ(read_all(**reader), bytes);
  // The reader owns its staged copy, so destroying the reader is what removes the file.
  reader->reset();
  EXPECT_EQ(temp_.files(), 0u) << "dropping the reader removes the copy";

  // A download that fails leaves no copy.
  EXPECT_EQ(outcome(provider_->open_read(entry("Work:", "gone"))),
            "Other: the Apollo refused Work:gone while asking to download");
  EXPECT_EQ(temp_.files(), 0u);
  // Dropped without finish: nothing sent, nothing staged.
  {
    // The inner scope destroys this upload without finish or abort, which leaves the cleaning up
    // to its destructor.
    auto dropped = provider_->open_write(at("Work:"), "dropped");
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->upload->write_all("abc"));
  }
  EXPECT_EQ(temp_.files(), 0u);
  EXPECT_FALSE(fs::exists(volume("Work") / "dropped"));
}

TEST_F(ApolloVolume, AnEmptyFileIsRefusedAtFinishAndLeavesNothing) {
  start(132, {"Work"});
  auto opened = provider_->open_write(at("Work:"), "empty.prg");
  ASSERT_TRUE(opened) << outcome(opened);
  // Taking the log also empties it, so the check further down sees only what finish and abort
  // sent.
  static_cast<void>(server_->take_log());
  EXPECT_EQ(outcome(opened->upload->finish()),
            "InvalidInput: 'empty.prg' is empty, and " + host() +
                " cannot store an empty file: the server abandons a zero-byte transfer without "
                "confirming it.");
  // Two layers again: abort itself succeeds, and the empty optional inside says that nothing was
  // left on the server.
  auto left = opened->upload->abort();
  ASSERT_TRUE(left) << outcome(left);
  EXPECT_FALSE(*left) << "no partial file";
  EXPECT_EQ(server_->take_log(), "") << "nothing was sent";
  EXPECT_FALSE(fs::exists(volume("Work") / "empty.prg"));
  EXPECT_EQ(temp_.files(), 0u);
}

TEST_F(ApolloVolume, AnUploadNeverReplacesAFileOfTheSameNameInAnyCase) {
  start(133, {"Work"});
  write_file(volume("Work") / "FOO.PRG", "old");
  // The clash is found on opening, before anything is staged, although the two names differ in
  // case.
  EXPECT_EQ(outcome(provider_->open_write(at("Work:"), "foo.prg")),
            "Conflict: 'foo.prg' already exists on " + host() + ".");
  // The empty path stands for the list of volumes, which cannot hold files.
  EXPECT_EQ(outcome(provider_->open_write(at(""), "foo.prg")),
            "Unsupported: " + host() + " lists its volumes here; open one to put something in it.");
  EXPECT_EQ(temp_.files(), 0u);
  EXPECT_EQ(read_file(volume("Work") / "FOO.PRG"), "old");
}

TEST_F(ApolloVolume, AFailedUploadSaysWhatItLeftOrThatItCannotTell) {
  start(134, {"Work"});
  struct Case {
    const char* what;
    // The stand-in's answer to the upload request; empty for none.
    std::vector<std::string> script;
    bool stop_server;       // the server is gone before finish connects
    bool server_keeps_one;  // a file of the name is there when abort looks
    std::string finish;     // the start of finish's outcome
    // started means that data had begun to flow, unknown that the request went out and no answer
    // came. With both false, nothing of this upload can be on the server.
    bool started, unknown;
    std::string abort;
  };
  // The answer of abort follows the two flags. After a start it looks for a file of that name and
  // returns it in the server's spelling, KEPT.prg. With ownership unknown it returns an error and
  // names no file. With neither flag set it reports none, even though the last case does have such
  // a file in the volume folder.
  const std::vector<Case> cases = {
      {"the connection drops after data flowed",
       {kAck, kAck, "pause 300", "close"},
       false,
       false,
       "Unavailable: socket error: ",
       true,
       false,
       "none"},
      {"the connection drops after data flowed and the server kept a file",
       {kAck, kAck, "pause 300", "close"},
       false,
       true,
       "Unavailable: socket error: ",
       true,
       false,
       "KEPT.prg"},
      {"the server stalls right after the request",
       {"silent"},
       false,
       false,
       "Unavailable: the Apollo stopped answering while ",
       false,
       true,
       "Unavailable: The upload of 'kept.prg' lost its reply before ownership was confirmed; any "
       "real-name file cannot safely be identified as this transfer's partial."},
      {"the connection is refused",
       {},
       true,
       true,
       "Unavailable: cannot reach ",
       false,
       false,
       "none"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (n++ > 0) start(134, {"Work"});
    // Reads wait long enough that the stand-in's pause before it closes never looks like a
    // stall, however loaded the machine.
    auto patient = apollo_volume::open_provider(host(), {1s, 3s, 3s});
    ASSERT_TRUE(patient) << outcome(patient);
    provider_ = *patient;
    auto opened = provider_->open_write(at("Work:"), "kept.prg");
    ASSERT_TRUE(opened) << outcome(opened);
    ASSERT_TRUE(opened->upload->write_all(random_bytes(100'000, 2)));
    // Set only after open_write has succeeded, so the script answers the upload and not a request
    // made while opening.
    if (!c.script.empty()) server_->script(c.script);
    // This too has to wait until after open_write, which would otherwise refuse the name as a
    // conflict.
    if (c.server_keeps_one) write_file(volume("Work") / "KEPT.prg", "part");
    auto keep_provider = provider_;
    if (c.stop_server) server_.reset();
    const std::string finished = outcome(opened->upload->finish());
    EXPECT_TRUE(finished.starts_with(c.finish)) << finished;
    // started and ownership_unknown are read from the concrete class, hence the cast from the
    // general upload type.
    auto* upload = dynamic_cast<apollo_volume::ApolloUpload*>(opened->upload.get());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->started(), c.started);
    EXPECT_EQ(upload->ownership_unknown(), c.unknown);
    auto left = opened->upload->abort();
    // Folds three results into one string for the table: the error text, none, or the name of the
    // partial file.
    const std::string aborted = !left                ? outcome(left)
                                : !left->has_value() ? std::string("none")
                                                     : (*left)->opaque;
    EXPECT_EQ(aborted, c.abort);
    if (left && *left) {
      EXPECT_EQ((*left)->location, at("Work:"));
    }
    EXPECT_EQ(temp_.files(), 0u);
  }
}

TEST_F(ApolloVolume, AFileOnAVolumeNoLongerMountedIsNotAskedFor) {
  start(135, {"Work", "Data"});
  write_file(volume("Data") / "f", "x");
  fs::remove_all(volume("Data"));
  // Listing the volumes again lets the provider notice that Data is gone. The log is emptied after
  // that, so the last check shows that the refusal needed no request.
  ASSERT_TRUE(provider_->list(at("")));
  static_cast<void>(server_->take_log());
  EXPECT_TRUE(outcome(provider_->open_read(entry("Data:", "f")))
                  .starts_with("NotFound: 'Data:' is not mounted"));
  EXPECT_EQ(server_->take_log(), "");
}

TEST_F(ApolloVolume, EveryRequestHasAConnectionOfItsOwn) {
  start(136, {"Work"});
  const auto& client = provider_->client();
  // A version request that fails: the volumes are not asked for.
  server_->script({"close"});
  const auto probe = client->connect_and_probe();
  EXPECT_FALSE(probe);
  const std::string log = server_->take_log();
  EXPECT_TRUE(log.starts_with("3 ")) << log;
  EXPECT_EQ(log.find("25 "), std::string::npos) << log;

  // After a stall the next request connects afresh.
  server_->script({"silent"});
  const auto stalled = client->connect_and_list_drawer("Work:");
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(std::holds_alternative<apollo::Stalled>(stalled.error()));
  EXPECT_TRUE(client->connect_and_list_drawer("Work:"));

  // An empty upload still connects, and the client refuses it.
  struct Nothing final : apollo::ApolloReader {
    std::expected<void, apollo::Cause> read(std::span<char>) override { return {}; }
  } nothing;
  const auto empty = client->connect_and_upload("Work:e", 0, nothing);
  ASSERT_FALSE(empty);
  EXPECT_EQ(apollo::fmt_error(empty.error()), "refusing to send an empty file to Work:e");

  // Two downloads at once: the first waits inside its download until the second has finished,
  // which it can only do on a connection of its own.
  const std::string a = random_bytes(200'000, 3), b = random_bytes(200'000, 4);
  write_file(volume("Work") / "a", a);
  write_file(volume("Work") / "b", b);
  std::promise<void> b_done;
  std::promise<void> a_inside;
  struct Waiting final : apollo::ApolloWriter {
    std::string got;
    std::shared_future<void> wait_for;
    std::promise<void>* inside = nullptr;
    bool saw_other = true;
    std::expected<void, apollo::Cause> write(std::span<const char> bytes) override {
      // Only the first chunk waits. Clearing the pointer lets the later ones straight through and
      // keeps the promise from being set twice, which would throw.
      if (inside) {
        inside->set_value();
        inside = nullptr;
        // The time limit turns a shared connection into a failed check: if requests queued behind
        // one another, the second download could not finish while this one waits, and saw_other
        // would become false.
        saw_other = wait_for.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
      }
      got.append(bytes.data(), bytes.size());
      return {};
    }
  };
  Waiting first;
  first.wait_for = b_done.get_future().share();
  first.inside = &a_inside;
  std::thread other([&] { EXPECT_TRUE(client->connect_and_download("Work:a", first)); });
  // Holds the second download back until the first is inside its write, so the two are certain to
  // overlap.
  a_inside.get_future().wait();
  struct Collect final : apollo::ApolloWriter {
    std::string got;
    std::expected<void, apollo::Cause> write(std::span<const char> bytes) override {
      got.append(bytes.data(), bytes.size());
      return {};
    }
  } second;
  EXPECT_TRUE(client->connect_and_download("Work:b", second));
  b_done.set_value();
  // The join has to come before first is examined, since the other thread may still be writing to
  // it.
  other.join();
  EXPECT_TRUE(first.saw_other);
  EXPECT_EQ(first.got, a);
  EXPECT_EQ(second.got, b);
}

TEST(ApolloConnector, AnUnreachableHostFailsEveryRequestAtConnecting) {
  // Nothing listens on this loopback address.
  const apollo_volume::ApolloConnector connector("127.0.0.139", transfer_test::kApolloShort);
  // Sink and Source only fill the parameters; connecting is meant to fail before either is used.
  struct Sink final : apollo::ApolloWriter {
    std::expected<void, apollo::Cause> write(std::span<const char>) override { return {}; }
  } sink;
  struct Source final : apollo::ApolloReader {
    std::expected<void, apollo::Cause> read(std::span<char>) override { return {}; }
  } source;
  // Seven requests that must all fail in the same way. The upload announces 3 bytes because a size
  // of 0 is refused as an empty file, which is a different error from the one wanted here.
  const std::vector<apollo::ApolloError> errors = {
      connector.connect_and_probe().error(),
      connector.connect_and_list_drawer("Work:").error(),
      connector.connect_and_create_drawer("Work:a").error(),
      connector.connect_and_delete_file("Work:a").error(),
      connector.connect_and_delete_drawer("Work:a").error(),
      connector.connect_and_download("Work:a", sink).error(),
      connector.connect_and_upload("Work:a", 3, source).error(),
  };
  for (const auto& error : errors)
    EXPECT_TRUE(std::holds_alternative<apollo::Connect>(error)) << apollo::fmt_error(error);
}

}  // namespace apollo_transfers_test
