// The hosted manifest fetched from a loopback download server: what each answer of the server
// puts in force, what is saved as this computer's verified copy, the next start reading that
// copy, the bounds of time and size, and one request however many threads ask.
#include <gtest/gtest.h>

#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/src/environment.hpp"
#include "platform/src/files.hpp"
#include "platform/src/process.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/tests/manifest/signing.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace hosted_fetch_test {

using namespace manifest;
using namespace manifest::hosted;
using manifest_testing::entry_json;
using manifest_testing::manifest_json;
using manifest_testing::Signer;
namespace fs = std::filesystem;

// Tests `HostedManifests` against a Python server on the loopback address, started from a path
// relative to the working directory. A test writes a document and its signature into the served
// folder, starts the server, and hands its address, the signer's key, a data folder and a two-row
// pin table to `HostedManifests`. `load_saved_copy` reads the data folder and `fetch_outcome` asks
// the server. The tests then compare the status text, the pins in force, the saved files and the
// server's log, which gains a line per request.
const std::string kServer = "../../tollix/tests/manifest/manifest_server.py";

// A file that does not exist reads as an empty string. `requests` relies on this to give 0 before
// the log is there, and the redirect test to accept a log that was never written.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Bytes are written unchanged, since a signature covers the exact bytes. The stream closes before
// the function returns, so a server or a new `HostedManifests` can read the file at once.
void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The URL and member are built from `pin.adapter_id`, because `adapter` has been moved from by
// then. The digest and size are fillers: nothing here downloads a tool.
ToolPin row(std::string adapter, std::string field, std::string label, std::string version) {
  ToolPin pin;
  pin.plan = install_plan::Archive{};
  pin.adapter_id = std::move(adapter);
  pin.field_key = std::move(field);
  pin.label = std::move(label);
  pin.version = std::move(version);
  pin.url = "https://vendor.example/" + pin.adapter_id + ".zip";
  pin.sha256 = std::string(64, '1');
  pin.member = "bin/" + pin.adapter_id;
  pin.bytes = 100;
  return pin;
}

// The order matters, as tests look at pins by index: row 0 is the one that `document` overrides,
// row 1 must stay as it is.
const std::vector<ToolPin> kTable = {row("kickassembler", "jar", "KickAssembler", "5.25"),
                                     row("acme", "program", "ACME", "0.97")};

// A manifest of `sequence` that pins KickAssembler to `jar_version` on this build.
std::string document(std::uint64_t sequence, const std::string& jar_version = "5.26",
                     std::string_view tollix = "") {
  // The version defaults to 5.26 while the table has 5.25, so the pin alone shows whether a hosted
  // document is in force. Equal arguments must give equal bytes, because tests compare saved files
  // with a second call.
  return manifest_json(
      sequence, {entry_json("kickassembler", "jar", jar_version, R"(,"os":"linux")")}, tollix);
}

class HostedFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made =
        platform::files::make_private_folder("tollix-hosted-", fs::temp_directory_path().string());
    ASSERT_TRUE(made) << made.error().message;
    root_ = *made;
    served_ = root_ / "served";
    // Only named here, not created: a fetch has to make the folder itself, and one test blocks
    // that by putting a file in its parent's place.
    data_ = root_ / "data" / "tollix";
    log_ = root_ / "requests.log";
    fs::create_directories(served_);
  }
  void TearDown() override {
    // The error code keeps a failed removal from throwing. `server_` is a member, so it still
    // exists at this point and is destroyed with the fixture.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // What the server offers: the document and a signature of it (or the given signature bytes).
  void serve(const std::string& doc,
             std::optional<std::vector<unsigned char>> signature = std::nullopt) {
    // Both files are replaced, so calling this again changes what a running server offers. Without
    // a given signature the document is signed correctly, even when its content is malformed,
    // which lets tests reach the checks that come after the signature.
    write_all(served_ / kManifestFile, doc);
    const std::vector<unsigned char> sig = signature.value_or(signer_.sign(doc));
    write_all(served_ / kSignatureFile, std::string(sig.begin(), sig.end()));
  }
  // A verified copy already on this computer.
  void save_copy(const std::string& doc) {
    // Uses the same file names and key as a fetched copy, so it counts as verified without a
    // server having been asked.
    fs::create_directories(data_);
    write_all(data_ / kManifestFile, doc);
    const std::vector<unsigned char> sig = signer_.sign(doc);
    write_all(data_ / kSignatureFile, std::string(sig.begin(), sig.end()));
  }
  // The argument changes how the server answers: a number of seconds to hold each answer back,
  // `endless`, or `redirect=` with an address. `emplace` destroys an earlier server before it
  // starts the new one, so a reference from an earlier call is no longer valid.
  transfer_test::Standin& start_server(const std::string& stall = "") {
    std::vector<std::string> args = {served_.string(), log_.string()};
    if (!stall.empty()) args.push_back(stall);
    server_.emplace(kServer, args);
    EXPECT_EQ(server_->failure(), "");
    return *server_;
  }
  FetchSettings settings(std::string host) const {
    return {"http://" + std::move(host), signer_.key, data_, kTable};
  }
  // Starts a new server with each call; settings made by an earlier call then point to a server
  // that is gone.
  FetchSettings served() { return settings("127.0.0.1:" + std::to_string(start_server().port())); }
  std::size_t requests() const {
    // Counts line ends, so a line still being written does not count yet.
    const std::string log = read_all(log_);
    return static_cast<std::size_t>(std::ranges::count(log, '\n'));
  }

  Signer signer_;
  fs::path root_;
  fs::path served_;  // what the server offers
  fs::path data_;    // this computer's data folder
  fs::path log_;     // the server's requests
  std::optional<transfer_test::Standin> server_;
};

TEST_F(HostedFetch, AVerifiedFetchIsSavedAndPutInForce) {
  // The release feed goes into the signed document beside the pins; its digest just has to be 64
  // characters long.
  const std::string feed = R"({"beta":{"version":"0.5.0-beta.8","url":"https://e/t","sha256":")" +
                           std::string(64, 'b') + R"(","notes":"https://e/n"}})";
  serve(document(3, "5.26", feed));
  HostedManifests manifests(served());
  EXPECT_EQ(manifests.pins_in_force()[0].version, "5.25") << "nothing in force before the fetch";
  const ManifestStatus status = manifests.fetch_outcome();
  EXPECT_EQ(status_text(status),
            "Tool manifest: hosted #3, published 2026-12-01 — fetched\n"
            "  hosted pin: KickAssembler 5.25 → 5.26\n");
  ASSERT_TRUE(status.releases);
  EXPECT_EQ(status.releases->beta->version, "0.5.0-beta.8");
  EXPECT_EQ(manifests.pins_in_force()[0].version, "5.26");
  // The document has no entry for ACME, so its built-in row must come through unchanged in all
  // fields.
  EXPECT_EQ(manifests.pins_in_force()[1], kTable[1]);
  // Both files are kept byte for byte, since the next start verifies the saved document against
  // the saved signature again.
  EXPECT_EQ(read_all(data_ / kManifestFile), read_all(served_ / kManifestFile));
  EXPECT_EQ(read_all(data_ / kSignatureFile), read_all(served_ / kSignatureFile));
  EXPECT_EQ(manifests.fetch_outcome(), status) << "one outcome per run";
  // One request for the manifest and one for its signature; the second `fetch_outcome` above added
  // none.
  EXPECT_EQ(requests(), 2u);
}

// The work handed to the fetch runs on the caller's thread while curl waits on the server (the
// request has reached it, its answer not yet), once; the outcome is the fetched one. A later
// caller's work runs too, after the one fetch.
TEST_F(HostedFetch, WorkHandedToTheFetchRunsWhileTheServerIsAsked) {
  serve(document(3));
  // The server holds each answer back for 2 s: the signature is asked for only after that.
  HostedManifests manifests(settings("127.0.0.1:" + std::to_string(start_server("2").port())));
  const std::thread::id caller = std::this_thread::get_id();
  int runs = 0;
  std::size_t seen_at_server = 0;
  const ManifestStatus status = manifests.fetch_outcome([&] {
    ++runs;
    EXPECT_EQ(std::this_thread::get_id(), caller);
    // The deadline keeps the test from hanging. If the work ran before the request was sent, the
    // loop would wait out its 10 seconds and `seen_at_server` would be 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (requests() == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen_at_server = requests();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen_at_server, 1u) << "curl asked the server, and waits for it, while the work runs";
  EXPECT_FALSE(status.note);
  EXPECT_EQ(manifests.pins_in_force()[0].version, "5.26");
  // The stored outcome is returned without another fetch, but the work passed in must still run,
  // so the count goes to 2.
  EXPECT_EQ(manifests.fetch_outcome([&] { ++runs; }), status);
  EXPECT_EQ(runs, 2);
}

TEST_F(HostedFetch, ACopySavedByOneRunIsInForceAtTheNextStart) {
  serve(document(3));
  {
    // The first object is gone before the next one is made, so the data folder is all that links
    // the two runs.
    HostedManifests first(served());
    ASSERT_FALSE(first.fetch_outcome().note);
  }
  // The next run starts without the network: the saved copy is in force, without releases.
  HostedManifests next(settings("127.0.0.1:1"));
  next.load_saved_copy();
  const std::optional<ManifestStatus> in_force = next.status_in_force();
  ASSERT_TRUE(in_force);
  EXPECT_EQ(status_line(*in_force),
            "Tool manifest: hosted #3, published 2026-12-01 — this PC's verified copy");
  EXPECT_FALSE(in_force->releases);
  EXPECT_EQ(next.pins_in_force()[0].version, "5.26");

  // A copy that no longer verifies is ignored without a word.
  write_all(data_ / kManifestFile, document(3, "5.27"));
  // The signature file still belongs to the document with 5.26, so it does not match the changed
  // bytes. The start then behaves as if there were no copy: no status, and the table's 5.25.
  HostedManifests changed(settings("127.0.0.1:1"));
  changed.load_saved_copy();
  EXPECT_FALSE(changed.status_in_force());
  EXPECT_EQ(changed.pins_in_force()[0].version, "5.25");
}

TEST_F(HostedFetch, AnOlderNetworkCopyIsRefusedAndNotSaved) {
  save_copy(document(5, "5.27"));
  const std::string saved = read_all(data_ / kManifestFile);
  // The offered document names a higher tool version, 5.30 against 5.27, but a lower sequence, 4
  // against 5. The sequence decides, so a validly signed older manifest cannot replace a newer
  // one.
  serve(document(4, "5.30"));
  HostedManifests manifests(served());
  manifests.load_saved_copy();
  const ManifestStatus status = manifests.fetch_outcome();
  EXPECT_EQ(status_text(status),
            "Tool manifest: hosted #5, published 2026-12-01 — this PC's verified copy; the network "
            "copy was not used: it offered #4, older than the verified #5 already on this PC\n"
            "  hosted pin: KickAssembler 5.25 → 5.27\n");
  EXPECT_EQ(read_all(data_ / kManifestFile), saved);
  EXPECT_EQ(manifests.pins_in_force()[0].version, "5.27");
}

TEST_F(HostedFetch, ANewerNetworkCopyIsSavedForTheNextStart) {
  save_copy(document(5, "5.27"));
  serve(document(7, "5.30"));
  HostedManifests manifests(served());
  // Loading first puts #5 in force. The fetch may then replace the files on disk but not the pins,
  // which stay the same for the rest of this run.
  manifests.load_saved_copy();
  const ManifestStatus status = manifests.fetch_outcome();
  EXPECT_EQ(
      status_line(status),
      "Tool manifest: hosted #5, published 2026-12-01 — this PC's verified copy; a newer #7 is "
      "saved and applies at the next start");
  EXPECT_EQ(read_all(data_ / kManifestFile), document(7, "5.30"));
  EXPECT_EQ(manifests.pins_in_force()[0].version, "5.27") << "the pins stay those of #5";

  // The same sequence again is stored again and reported as fetched.
  HostedManifests again(served());
  again.load_saved_copy();
  EXPECT_EQ(status_line(again.fetch_outcome()),
            "Tool manifest: hosted #7, published 2026-12-01 — fetched");
}

TEST_F(HostedFetch, AFetchWithoutASavedCopyThatFailsNamesWhy) {
  std::vector<unsigned char> flipped_signature = signer_.sign(document(2));
  // Flipping one bit keeps the length at 64, so this reaches the verification itself; the
  // shortened signature below fails on its length.
  flipped_signature[5] ^= 0x01;
  std::vector<unsigned char> short_signature = signer_.sign(document(2));
  short_signature.pop_back();
  std::string big = document(2);
  // The padding alone is 1048576 bytes, so the whole document is over the limit. It goes in before
  // the last character, and `serve` signs the result, which leaves size as the reason for refusal.
  big.insert(big.size() - 1, R"(,"padding":")" + std::string(1'048'576, 'p') + "\"");
  struct Case {
    std::string doc;
    std::optional<std::vector<unsigned char>> signature;
    std::string note;
  };
  const std::vector<Case> cases = {
      {document(2), short_signature, "bad signature (the signature is 63 bytes, not 64)"},
      {document(2), flipped_signature,
       "bad signature (it does not verify against this Tollix's key)"},
      {manifest_json(2, {}, "", "2"), std::nullopt,
       "signed but malformed (schema 2, this Tollix reads 1)"},
      {manifest_json(2, {entry_json("acme", "program", "1", R"(,"os":"Linux")")}), std::nullopt,
       R"(signed but malformed (entry 0 (acme.program): os must be "macos", "windows" or "linux"))"},
      {big, std::nullopt, "unreachable (curl: (63) Maximum file size exceeded)"},
  };
  // A new server and a new object for each case. As no case saves a copy, the next one also starts
  // with the built-in table.
  for (const Case& c : cases) {
    serve(c.doc, c.signature);
    HostedManifests manifests(served());
    const ManifestStatus status = manifests.fetch_outcome();
    EXPECT_EQ(
        status_text(status),
        "Tool manifest: embedded in this Tollix; the network copy was not used: " + c.note + "\n");
    EXPECT_FALSE(fs::exists(data_ / kManifestFile));
    EXPECT_EQ(manifests.pins_in_force()[0], kTable[0]) << "the built-in table stays in force";
  }

  // The manifest itself is still served and valid; without its signature file it must not be used.
  serve(document(2));
  fs::remove(served_ / kSignatureFile);
  HostedManifests unsigned_copy(served());
  EXPECT_EQ(
      status_line(unsigned_copy.fetch_outcome()),
      "Tool manifest: embedded in this Tollix; the network copy was not used: unreachable (curl: "
      "(22) The requested URL returned error: 404)");
}

TEST_F(HostedFetch, AClosedPortOrAStallingServerIsUnreachable) {
  // A port nothing listens on: the one a stopped server had.
  unsigned closed_port = 0;
  {
    // The server is destroyed at the closing brace, which frees its port; connecting there is then
    // refused at once instead of timing out.
    transfer_test::Standin gone(kServer, {served_.string(), log_.string()});
    closed_port = gone.port();
  }
  // Without a saved copy the built-in table stays in force.
  HostedManifests bare(settings("127.0.0.1:" + std::to_string(closed_port)));
  const std::string text = status_text(bare.fetch_outcome());
  EXPECT_TRUE(
      text.starts_with("Tool manifest: embedded in this Tollix; the network copy was not "
                       "used: unreachable (curl: (7) Failed to connect to 127.0.0.1 port "))
      << text;
  // Only the start and the end are compared, because the rest of curl's message varies.
  EXPECT_TRUE(text.ends_with(")\n")) << text;
  EXPECT_EQ(bare.pins_in_force()[0], kTable[0]);

  save_copy(document(5, "5.27"));
  // `load_saved_copy` is not called here, yet #5 is in force afterwards: `fetch_outcome` takes up
  // the saved copy by itself.
  HostedManifests closed(settings("127.0.0.1:" + std::to_string(closed_port)));
  const ManifestStatus refused = closed.fetch_outcome();
  const std::string line = status_line(refused);
  EXPECT_TRUE(line.starts_with(
      "Tool manifest: hosted #5, published 2026-12-01 — this PC's verified "
      "copy; the network copy was not used: unreachable (curl: (7) Failed to connect to "
      "127.0.0.1 port "))
      << line;
  EXPECT_EQ(closed.pins_in_force()[0].version, "5.27") << "the verified copy is in force";

  serve(document(6));
  // The 8 seconds must stay longer than the fetch is willing to wait, otherwise #6 would arrive
  // and be saved.
  const unsigned port = start_server("8").port();
  HostedManifests stalled(settings("127.0.0.1:" + std::to_string(port)));
  const ManifestStatus waited = stalled.fetch_outcome();
  ASSERT_TRUE(waited.note);
  EXPECT_TRUE(std::holds_alternative<note::Unreachable>(*waited.note)) << status_line(waited);
  EXPECT_EQ(read_all(data_ / kManifestFile), document(5, "5.27"));
}

// A body sent without a length, never ending: curl's own size limit cannot judge it, so the
// download file must stop at the limit while it is written, and the fetch fail with one line.
TEST_F(HostedFetch, AnEndlessBodyIsCutAtTheLimitWhileItIsWritten) {
  const unsigned port = start_server("endless").port();
  HostedManifests manifests(settings("127.0.0.1:" + std::to_string(port)));
  // The name carries the process id. The fetch runs on a thread of this process, so `getpid` gives
  // the same number here.
  const fs::path download = data_ / (".fetch-" + std::to_string(::getpid()) + ".json");
  std::uintmax_t largest = 0;
  std::optional<ManifestStatus> status;
  std::atomic<bool> done = false;
  {
    // `status` is a plain variable written by the thread. It is read after the closing brace,
    // where the `jthread` has been joined; until then the loop looks only at the atomic flag.
    std::jthread fetch([&] {
      status = manifests.fetch_outcome();
      done = true;
    });
    while (!done) {
      std::error_code absent;
      // The file is absent before the download starts and after it is cleaned up, so a failed size
      // query is skipped and not taken as a size.
      const std::uintmax_t size = fs::file_size(download, absent);
      if (!absent) largest = std::max(largest, size);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(status_text(*status),
            "Tool manifest: embedded in this Tollix; the network copy was not used: unreachable "
            "(the server sent more than 1048576 bytes for manifest-v1.json)\n");
  // One byte past the limit is allowed: reading 1048577 bytes is enough to know that a body is
  // longer than 1048576.
  EXPECT_LE(largest, kDocumentLimit + 1);
  EXPECT_FALSE(fs::exists(download));
}

// The manifest comes from the configured host or not at all: a server that sends the client
// elsewhere is not followed, even to a server that would offer a signed manifest.
TEST_F(HostedFetch, ARedirectIsNotFollowed) {
  serve(document(3));
  const fs::path elsewhere_log = root_ / "elsewhere.log";
  // This second server offers the same signed files, so a followed redirect would succeed and show
  // in the status. Its separate log shows that it was not even asked.
  transfer_test::Standin elsewhere(kServer, {served_.string(), elsewhere_log.string()});
  ASSERT_EQ(elsewhere.failure(), "");
  const unsigned port =
      start_server("redirect=http://127.0.0.1:" + std::to_string(elsewhere.port())).port();
  HostedManifests manifests(settings("127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(status_line(manifests.fetch_outcome()),
            "Tool manifest: embedded in this Tollix; the network copy was not used: unreachable "
            "(curl: (47) Maximum (0) redirects followed)");
  EXPECT_EQ(read_all(elsewhere_log), "");
  EXPECT_FALSE(fs::exists(data_ / kManifestFile));
}

// A run killed while curl was downloading leaves its download files behind; the next start
// removes those, and only those: a running fetch's files (held by their process) and other
// names stay.
TEST_F(HostedFetch, TheDownloadFilesOfKilledFetchesAreRemovedAtStart) {
  // A start of this test program whose fetch waits on a stalling server, killed meanwhile.
  serve(document(3));
  // Holds the answer for 30 seconds, longer than the 20 seconds the test waits below, so the child
  // is still fetching when it is killed.
  const unsigned port = start_server("30").port();
  platform::process::Command command;
  // Runs this same test program again, with a filter that leaves just `OneStart`; the environment
  // variables tell that test to act instead of skipping.
  command.program = fs::read_symlink("/proc/self/exe").string();
  command.arguments = {"--gtest_filter=HostedFetchStart.OneStart"};
  command.environment.set("TOLLIX_TEST_MANIFEST_HOST", "127.0.0.1:" + std::to_string(port))
      .set("TOLLIX_TEST_MANIFEST_DATA", data_.string())
      .set("TOLLIX_TEST_MANIFEST_FETCH", "1");
  auto killed = platform::process::spawn(command);
  ASSERT_TRUE(killed) << killed.error().message;
  // The child names its download file by its own process id, not by that of this test.
  const std::string stem = ".fetch-" + std::to_string(killed->pid()) + ".json";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A logged request proves that the download is under way. Killing the child earlier could leave
  // no file to clean up.
  while (requests() < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  killed->kill_group();
  // Waiting makes sure the process has ended, so it no longer holds its file when the next start
  // looks for leftovers.
  ASSERT_TRUE(killed->wait());
  ASSERT_TRUE(fs::exists(data_ / stem)) << "the killed fetch left its download file";

  write_all(data_ / ".fetch-17.json.sig", std::string(1000, 'x'));
  // Each name misses the pattern in one way: no number, an extra ending, no leading dot.
  const std::vector<std::string> kept = {".fetch-x.json", ".fetch-12.json.tmp", "fetch-3.json"};
  for (const std::string& name : kept) write_all(data_ / name, "x");
  // This name does fit the pattern, so being held is what must save it. `running` keeps the hold
  // until the end of the test.
  auto running = platform::files::create_held_temp((data_ / ".fetch-99.json").string());
  ASSERT_TRUE(running);

  HostedManifests start(settings("127.0.0.1:1"));
  start.load_saved_copy();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(data_))
    left.insert(entry.path().filename().string());
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert(".fetch-99.json");
  // Comparing the whole folder catches both mistakes: a leftover that stays (the killed child's
  // file, `.fetch-17.json.sig`) and a file removed by error.
  EXPECT_EQ(left, expected);
}

TEST_F(HostedFetch, ThreadsAskingAtOnceMakeOneFetch) {
  serve(document(4));
  HostedManifests manifests(served());
  // The size is fixed before the threads start, so the slots do not move and each thread writes to
  // its own. The `jthread`s are joined at the closing brace, before the slots are read.
  std::vector<ManifestStatus> seen(8);
  {
    std::vector<std::jthread> askers;
    for (ManifestStatus& slot : seen)
      askers.emplace_back([&manifests, &slot] { slot = manifests.fetch_outcome(); });
  }
  for (const ManifestStatus& status : seen) EXPECT_EQ(status, seen[0]);
  EXPECT_EQ(status_line(seen[0]), "Tool manifest: hosted #4, published 2026-12-01 — fetched");
  EXPECT_EQ(requests(), 2u) << "one manifest and one signature request";
}

TEST_F(HostedFetch, AFolderThatCannotBeMadeIsTheFetchsFailure) {
  // The parent of `data_` is now a regular file, so the folder cannot be created. No request is
  // made: the folder has to exist before the server is asked.
  write_all(root_ / "data", "a file where the folder should be");
  HostedManifests manifests(served());
  const std::string line = status_line(manifests.fetch_outcome());
  EXPECT_TRUE(
      line.starts_with("Tool manifest: embedded in this Tollix; the network copy was not used: "
                       "unreachable (cannot create " +
                       data_.string() + ": "))
      << line;
  EXPECT_EQ(requests(), 0u);
}

// One start of the workbench, run as a process of its own by the test below: the verified copy
// put in force, then, when asked, the fetch; each reported on a line of its own beginning "@ ".
TEST(HostedFetchStart, OneStart) {
  const platform::Environment environment = platform::Environment::current();
  const auto host = environment.get("TOLLIX_TEST_MANIFEST_HOST");
  // In a normal run of all tests the variable is unset and this test skips; it does its work when
  // another test starts it as a child.
  if (!host) GTEST_SKIP() << "run as a process of its own by HostedFetch.EachStartIsAProcess";
  HostedManifests start(FetchSettings{
      "http://" + std::string(*host),
      key_from_hex(environment.get("TOLLIX_TEST_MANIFEST_KEY").value_or("")),
      fs::path(std::string(environment.get("TOLLIX_TEST_MANIFEST_DATA").value_or(""))), kTable});
  start.load_saved_copy();
  const std::optional<ManifestStatus> in_force = start.status_in_force();
  // Both lines are printed before the fetch, so they describe what the saved copy alone puts in
  // force.
  std::printf("@ in force: %s\n", in_force ? status_line(*in_force).c_str() : "the built-in table");
  std::printf("@ jar: %s\n", start.pins_in_force()[0].version.c_str());
  if (environment.get("TOLLIX_TEST_MANIFEST_FETCH"))
    std::printf("@ fetched: %s\n", status_line(start.fetch_outcome()).c_str());
}

TEST_F(HostedFetch, EachStartIsAProcess) {
  // Two hex digits for each of the 32 key bytes and one place for the ending zero: 65.
  char key[65];
  sodium_bin2hex(key, sizeof key, signer_.key.data(), signer_.key.size());
  // The lines of one start of this test program, fetching or not.
  const auto start = [&](bool fetch) {
    platform::process::Command command;
    command.program = fs::read_symlink("/proc/self/exe").string();
    command.arguments = {"--gtest_filter=HostedFetchStart.OneStart"};
    // The port is read when the lambda runs, so `start_server` has to come before the first
    // `start`.
    command.environment
        .set("TOLLIX_TEST_MANIFEST_HOST", "127.0.0.1:" + std::to_string(server_->port()))
        .set("TOLLIX_TEST_MANIFEST_KEY", key)
        .set("TOLLIX_TEST_MANIFEST_DATA", data_.string());
    if (fetch) command.environment.set("TOLLIX_TEST_MANIFEST_FETCH", "1");
    auto ran = platform::process::run(std::move(command), {.time_limit = std::chrono::seconds(30)});
    EXPECT_TRUE(ran && ran->status.succeeded());
    std::string lines;
    std::istringstream output(ran ? ran->output : "");
    for (std::string line; std::getline(output, line);)
      if (line.starts_with("@ ")) lines += line.substr(2) + "\n";
    return lines;
  };
  serve(document(3, "5.26"));
  start_server();
  // The jar is still 5.25 here although the fetch succeeds, because that line is printed first.
  // The second start shows 5.26 from the saved copy without fetching.
  EXPECT_EQ(start(true),
            "in force: the built-in table\n"
            "jar: 5.25\n"
            "fetched: Tool manifest: hosted #3, published 2026-12-01 — fetched\n");
  EXPECT_EQ(start(false),
            "in force: Tool manifest: hosted #3, published 2026-12-01 — this PC's verified copy\n"
            "jar: 5.26\n");
  // The server keeps running and offers the new files; #2 is older than the saved #3 and must
  // leave it untouched.
  serve(document(2, "5.30"));
  EXPECT_EQ(
      start(true),
      "in force: Tool manifest: hosted #3, published 2026-12-01 — this PC's verified copy\n"
      "jar: 5.26\n"
      "fetched: Tool manifest: hosted #3, published 2026-12-01 — this PC's verified copy; the "
      "network copy was not used: it offered #2, older than the verified #3 already on this "
      "PC\n");
  EXPECT_EQ(read_all(data_ / kManifestFile), document(3, "5.26"));
  // Two fetching starts with two requests each. The refused #2 also cost a request for its
  // signature.
  EXPECT_EQ(requests(), 4u) << "only the fetching starts asked the server";
}

}  // namespace hosted_fetch_test
