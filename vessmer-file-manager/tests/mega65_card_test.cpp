// The MEGA65 card provider over the stand-in mega65_ftp, whose card is a folder: identities and
// locations, listings and their order, refusals that start no run, renames and moves, deletes,
// and the copies through host temporary files and ".ZQM" staging names on the card, with what
// abort reports after each way a finish can fail and what the next copy removes of a killed one.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/src/files.hpp"
#include "vessmer-file-manager/src/mega65_card/card_staging.hpp"
#include "vessmer-file-manager/src/mega65_card/mega65_card_provider.hpp"
#include "vessmer-file-manager/tests/apollo_volume_fixture.hpp"
#include "vessmer-file-manager/tests/mega65_card_fixture.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

namespace mega65_card_test {

namespace fs = std::filesystem;
using apollo_volume_test::outcome;
using apollo_volume_test::PrivateTemp;
using apollo_volume_test::read_file;
using apollo_volume_test::write_file;
using mega65_card_fixture::commands_of;
using mega65_card_fixture::names_in;
using mega65_card_fixture::random_bytes;

class Mega65Card : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fake_->program().empty());
    open(mega65_ftp::Network{});
  }
  // May be called again within a test to switch to another target or time limit. It replaces
  // card_, so ids taken from the provider before belong to the earlier identity.
  void open(const mega65_ftp::Mega65Target& target, mega65_ftp::Limit limit = {10, 0}) {
    auto opened = mega65_card::identity(fake_->program(), target, limit);
    ASSERT_TRUE(opened) << outcome(opened);
    card_ = *opened;
  }
  [[nodiscard]] provider::LocationId at(const std::string& path) const {
    return {card_->id(), path};
  }
  [[nodiscard]] provider::EntryId entry(const std::string& folder, const std::string& name) const {
    // Builds an id without asking the card, so a test can name entries that do not exist.
    return {at(folder), mega65_card::child_path(folder, name)};
  }
  [[nodiscard]] fs::path card() const { return fake_->card(); }
  [[nodiscard]] std::size_t runs() const { return fake_->runs().size(); }
  // The commands of the runs since `from`.
  [[nodiscard]] std::vector<std::string> runs_since(std::size_t from) const {
    // Keeps one string per run, so the size of the result is the number of runs and a test can
    // check the split as well as the commands.
    std::vector<std::string> out;
    const auto all = fake_->runs();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(commands_of(all[i]));
    return out;
  }

  PrivateTemp temp_;
  std::unique_ptr<transfer_test::FakeMega65Ftp> fake_ =
      std::make_unique<transfer_test::FakeMega65Ftp>();
  std::shared_ptr<mega65_card::Mega65CardProvider> card_;
};

TEST_F(Mega65Card, IdentityNamesTheCardByWhereItIsAndProbesItOnce) {
  struct Case {
    mega65_ftp::Mega65Target target;
    std::string id, title;
  };
  // The id keeps the whole address or path, while the title is the short form for people.
  // "/images/" ends in a slash and so has no file name to show, which is why the general title is
  // used.
  const std::vector<Case> cases = {
      {mega65_ftp::Network{}, "mega65:discovered", "MEGA65 SD card"},
      {mega65_ftp::Network{"10.0.0.65"}, "mega65:10.0.0.65", "MEGA65 10.0.0.65"},
      {mega65_ftp::CardImage{"/images/sd.img"}, "mega65-image:/images/sd.img", "sd.img"},
      {mega65_ftp::CardImage{"/images/"}, "mega65-image:/images/", "SD card image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::size_t before = runs();
    open(c.target);
    EXPECT_EQ(card_->id().text, c.id);
    EXPECT_EQ(card_->title(), c.title);
    EXPECT_EQ(card_->options().limit.seconds, 10u);
    // Comparing with a vector of one string demands exactly one run for opening, and that this run
    // is a listing of the root.
    EXPECT_EQ(runs_since(before), std::vector<std::string>{"cd \"/\"; dirent_raw 1; dir"});
  }
  // With no limit given the default is 600 seconds, far longer than the 10 these tests use to keep
  // a stuck run short.
  auto lasting = mega65_card::identity(fake_->program(), mega65_ftp::Network{});
  ASSERT_TRUE(lasting);
  EXPECT_EQ((*lasting)->options().limit.seconds, 600u);

  // A wrong tool path must be noticed before anything is started, so the number of runs has to
  // stay the same.
  const std::size_t before = runs();
  EXPECT_EQ(outcome(mega65_card::identity(fake_->folder() + "/absent", mega65_ftp::Network{})),
            "Unavailable: mega65_ftp is not at " + fake_->folder() +
                "/absent \u2014 set the tool path in Connections.");
  EXPECT_EQ(runs(), before) << "nothing was started";

  fake_->behave("stdout ERROR: Unable to initialize the network\n");
  EXPECT_EQ(outcome(mega65_card::identity(fake_->program(), mega65_ftp::Network{})),
            "Unavailable: No MEGA65 answered. Either it is switched off or it is not on this "
            "network. (ERROR: Unable to initialize the network)");
}

TEST_F(Mega65Card, LocationsParentsAndListingOrder) {
  auto root = card_->roots();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->at(0).name, "MEGA65 SD card");
  EXPECT_EQ(root->at(0).display, "MEGA65 SD card:/");
  EXPECT_FALSE(root->at(0).capabilities.contains(provider::LocationCapability::Trash));
  EXPECT_TRUE(root->at(0).capabilities.contains(provider::LocationCapability::Rename));
  EXPECT_EQ(root->at(0).kind, provider::LocationKind::Retro);
  const auto parent_of = [&](const std::string& path) {
    auto parent = card_->parent(at(path));
    // Folds three outcomes into one string: the error, the parent's path, or "none" when the call
    // succeeds but there is no parent, as at the root.
    return !parent ? outcome(parent) : *parent ? (*parent)->id.opaque : std::string("none");
  };
  EXPECT_EQ(parent_of("/"), "none");
  EXPECT_EQ(parent_of("/GAMES"), "/");
  EXPECT_EQ(parent_of("/GAMES/OLD"), "/GAMES");
  EXPECT_EQ(card_->location(at("/GAMES/OLD"))->display, "MEGA65 SD card:/GAMES/OLD");
  EXPECT_EQ(card_->location(at("/GAMES/OLD"))->name, "OLD");

  fs::create_directories(card() / "b");
  fs::create_directories(card() / "a");
  write_file(card() / "A", "12345");
  auto listed = card_->list(at("/"));
  ASSERT_TRUE(listed) << outcome(listed);
  std::string order;
  for (const auto& e : *listed)
    order += e.name + (e.size ? "=" + std::to_string(*e.size) : "/") + " ";
  // The file "A" comes last although 'A' (0x41) is below 'a' (0x61), so folders are placed ahead
  // of files before names are compared. The size after "=" shows the 5 bytes written above.
  EXPECT_EQ(order, "a/ b/ A=5 ");
  EXPECT_EQ(listed->back().id.opaque, "/A") << "one slash below the root";
  EXPECT_TRUE(listed->back().modified) << "the card's date";
  auto opened = card_->open_folder(listed->front().id);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->id.opaque, "/a");
  // Finding the prefix at position 0 means "starts with". Just the kind is checked here, since the
  // rest of the text comes from the driver.
  EXPECT_EQ(outcome(card_->list(at("/nothing"))).rfind("NotFound: ", 0), 0u);
}

TEST_F(Mega65Card, RefusalsStartNoRun) {
  const std::size_t before = runs();
  // The path "/" is valid on the card too, so nothing but the provider id can cause the refusal.
  const provider::LocationId foreign{{"local"}, "/"};
  // The calls are made while this vector is built, between the two readings of the run count.
  // Entry "/A" is not on the card, yet no row reports NotFound, because that would take a run to
  // learn. The last row is refused for the same reason of cost: a move to another folder is
  // recognised from the two paths alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {outcome(card_->list(foreign)), "InvalidInput: Location belongs to a different provider"},
      {outcome(card_->open_read({foreign, "/A"})),
       "InvalidInput: Entry belongs to a different provider"},
      {outcome(card_->list(at("GAMES"))), "InvalidInput: Not an absolute card path: GAMES"},
      {outcome(card_->create_folder(at("/"), "")), "InvalidInput: Enter a file name."},
      {outcome(card_->create_folder(at("/"), ".")), "InvalidInput: Enter a file name."},
      {outcome(card_->create_file(at("/"), "..")), "InvalidInput: Enter a file name."},
      {outcome(card_->open_write(at("/"), "a/b")), "InvalidInput: 'a/b' is a path, not a name."},
      {outcome(card_->rename(entry("/", "A"), "\xff")),
       "InvalidInput: That name is not text the SD card can hold."},
      {outcome(card_->delete_entry(entry("/", "A"), false, true)),
       "Unsupported: MEGA65 SD card has no trash; deletion there is permanent."},
      {outcome(card_->delete_entry({at("/"), "/"}, true, true)),
       "InvalidInput: Cannot delete the root of MEGA65 SD card"},
      {outcome(card_->rename({at("/"), "/"}, "X")),
       "InvalidInput: Cannot rename the root of MEGA65 SD card"},
      {outcome(card_->move_within({at("/"), "/"}, at("/"), "X")),
       "InvalidInput: Cannot move the root of MEGA65 SD card"},
      {outcome(card_->open_read({at("/"), "/"})),
       "InvalidInput: Cannot read the root of MEGA65 SD card as a file"},
      {outcome(card_->move_within(entry("/", "A"), at("/GAMES"), "A")),
       "CrossDevice: MEGA65 SD card can only rename within one directory; this move is a copy "
       "and a delete."},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
  EXPECT_EQ(runs(), before);
}

TEST_F(Mega65Card, FoldersRenamesMovesAndDeletes) {
  auto made = card_->create_folder(at("/"), "GAMES");
  ASSERT_TRUE(made) << outcome(made);
  EXPECT_EQ(made->kind, provider::EntryKind::Directory);
  EXPECT_FALSE(made->size);
  // The entry is put together from the request and not from a listing, so the card's date for the
  // new folder is not known.
  EXPECT_FALSE(made->modified);
  EXPECT_TRUE(fs::is_directory(card() / "GAMES"));
  EXPECT_EQ(outcome(card_->create_folder(at("/"), "GAMES")).rfind("Conflict: ", 0), 0u);

  write_file(card() / "GAMES" / "A.PRG", "a");
  write_file(card() / "GAMES" / "B.PRG", "b");
  EXPECT_EQ(outcome(card_->rename(entry("/GAMES", "A.PRG"), "B.PRG")),
            "Conflict: B.PRG already exists on the SD card");
  auto renamed = card_->rename(entry("/GAMES", "A.PRG"), "C.PRG");
  ASSERT_TRUE(renamed) << outcome(renamed);
  EXPECT_EQ(renamed->id.opaque, "/GAMES/C.PRG");
  // A renamed entry does carry its size. That needs a listing after the rename, which is the
  // second of the two runs counted below.
  EXPECT_EQ(renamed->size, 1u);
  const std::size_t before = runs();
  // A move inside one folder is carried out as a rename, in contrast to the CrossDevice answer for
  // a move to another folder.
  auto moved = card_->move_within(entry("/GAMES", "C.PRG"), at("/GAMES"), "D.PRG");
  ASSERT_TRUE(moved) << outcome(moved);
  EXPECT_EQ(moved->id.opaque, "/GAMES/D.PRG");
  EXPECT_EQ(runs() - before, 2u) << "the rename, then a listing";
  EXPECT_EQ(names_in(card() / "GAMES"), "B.PRG D.PRG ");

  // Confirmation is demanded even for this plain file, which the host-folder provider does not ask
  // for with a link. The file must still be there afterwards.
  EXPECT_EQ(outcome(card_->delete_entry(entry("/GAMES", "D.PRG"), true, false)),
            "InvalidInput: Deleting 'D.PRG' was not confirmed as a recursive delete, so nothing "
            "was removed.");
  EXPECT_TRUE(fs::exists(card() / "GAMES" / "D.PRG"));
  EXPECT_EQ(outcome(card_->delete_entry(entry("/GAMES", "D.PRG"), true, true)), "ok");
  EXPECT_FALSE(fs::exists(card() / "GAMES" / "D.PRG"));
  EXPECT_EQ(
      outcome(card_->delete_entry(entry("/GAMES", "gone"), true, true)).rfind("NotFound: ", 0), 0u);
}

TEST_F(Mega65Card, CopiesGoThroughHostFilesAndAStagingNameRenamedAtTheEnd) {
  fs::create_directories(card() / "GAMES");
  // The fixed seed makes the contents the same in each run, and random bytes include NULs and line
  // ends that a text-minded copy would damage. They are written in two pieces of 100'000 and
  // 200'000 to show that the pieces are joined in order.
  const std::string bytes = random_bytes(300'000, 7);
  auto opened = card_->open_write(at("/GAMES"), "DEMO.PRG");
  ASSERT_TRUE(opened) << outcome(opened);
  EXPECT_EQ(opened->id, entry("/GAMES", "DEMO.PRG"));
  ASSERT_TRUE(opened->upload->write_all(bytes.substr(0, 100'000)));
  ASSERT_TRUE(opened->upload->write_all(bytes.substr(100'000)));
  ASSERT_TRUE(opened->upload->flush());
  // Writing and flushing reach the host file alone. Nobody looking at the card sees a half-written
  // file during that time.
  EXPECT_EQ(names_in(card() / "GAMES"), "") << "nothing on the card before finish";
  const std::size_t before = runs();
  ASSERT_EQ(outcome(opened->upload->finish()), "ok");
  EXPECT_EQ(temp_.files(), 0u);
  // staging_name belongs to the card provider's own upload class, so the general pointer has to be
  // cast before the name can be compared with the recorded commands.
  const auto* upload = dynamic_cast<mega65_card::Mega65CardUpload*>(opened->upload.get());
  ASSERT_TRUE(upload && upload->staging_name());
  const std::string staging = *upload->staging_name();
  // The staging name is on the card from the put until the rename, and only then.
  const auto finish_runs = runs_since(before);
  // Finish takes three runs in a fixed order: a listing, the put under the staging name, and the
  // rename to the final name. Putting straight to the final name would leave a broken file there
  // if the copy stopped midway.
  ASSERT_EQ(finish_runs.size(), 3u);
  EXPECT_EQ(finish_runs[0], "cd \"/GAMES\"; dirent_raw 1; dir");
  EXPECT_TRUE(finish_runs[1].starts_with("cd \"/GAMES\"; put \"/")) << finish_runs[1];
  EXPECT_TRUE(finish_runs[1].ends_with("\" \"" + staging + "\"")) << finish_runs[1];
  EXPECT_EQ(finish_runs[2], "cd \"/GAMES\"; rename \"" + staging + "\" \"DEMO.PRG\"");
  EXPECT_EQ(names_in(card() / "GAMES"), "DEMO.PRG ");
  EXPECT_EQ(read_file(card() / "GAMES" / "DEMO.PRG"), bytes);
  EXPECT_EQ(opened->upload->write("x").error().message, "this upload is already finished");
  // A second finish must be an error and not a second publish. Writing after finish is refused
  // too, with a message of its own.
  EXPECT_EQ(outcome(opened->upload->finish()), "Other: This upload was already finished.");

  auto reader = card_->open_read(opened->id);
  ASSERT_TRUE(reader) << outcome(reader);
  std::string back;
  ASSERT_TRUE((*reader)->read_to_end(back));
  EXPECT_EQ(back, bytes);
  // The reader works from a host copy of the card file, which has to live as long as the reader
  // does. Resetting the reader is what removes it, and a failed open must leave none behind.
  EXPECT_EQ(temp_.files(), 1u);
  reader->reset();
  EXPECT_EQ(temp_.files(), 0u) << "the reader's copy goes with it";
  EXPECT_EQ(outcome(card_->open_read(entry("/GAMES", "gone"))).rfind("NotFound: ", 0), 0u);
  EXPECT_EQ(temp_.files(), 0u);

  // An empty host file is stored as an empty card file.
  auto empty = card_->open_write(at("/GAMES"), "EMPTY.PRG");
  ASSERT_TRUE(empty);
  ASSERT_EQ(outcome(empty->upload->finish()), "ok");
  EXPECT_TRUE(fs::exists(card() / "GAMES" / "EMPTY.PRG"));
  EXPECT_EQ(fs::file_size(card() / "GAMES" / "EMPTY.PRG"), 0u);

  // A new empty file: an entry without a date, though the card file has one.
  auto created = card_->create_file(at("/GAMES"), "NEW.SEQ");
  // create_file goes by the same staging route, so afterwards neither a staging name on the card
  // nor a host file may remain.
  ASSERT_TRUE(created) << outcome(created);
  EXPECT_EQ(created->size, 0u);
  EXPECT_FALSE(created->modified);
  EXPECT_EQ(created->kind, provider::EntryKind::File);
  EXPECT_EQ(names_in(card() / "GAMES"), "DEMO.PRG EMPTY.PRG NEW.SEQ ");
  EXPECT_EQ(temp_.files(), 0u);
}

// A copy killed between its put and its rename leaves its staging file on the card and its
// host copy in the temporary folder; the next copy into that folder removes both, and leaves
// a staging name a live job claims and a failed copy's partial file, which nobody claims.
TEST_F(Mega65Card, TheNextCopyIntoAFolderRemovesWhatAKilledCopyLeft) {
  fs::create_directories(card() / "GAMES");
  // The two staging files differ in one respect: no claim exists for 1234, while 5678 gets one
  // below. Both must survive, since a file without a claim may be the partial result that a failed
  // copy reported to its user.
  write_file(card() / "GAMES" / ".ZQM1234.PRT", "a failed copy's partial file");
  write_file(card() / "GAMES" / ".ZQM5678.PRT", "a live job's staging file");
  // A claim is a host file whose name contains the staging name in lower case without its leading
  // dot: ".ZQM5678.PRT" becomes "zqm5678.prt". The handle in `held` stays open to the end of the
  // test, which marks the job as live.
  const std::string live_claim =
      platform::files::join(staging::temporary_folder(), ".vessmer-mega65-card-zqm5678.prt");
  auto held = platform::files::create_held_temp(live_claim);
  ASSERT_TRUE(held);
  const auto card_names = [&] { return names_in(card() / "GAMES"); };

  // Hanging at the rename stops the child at a known point: the put is complete and the final name
  // does not exist yet.
  fake_->behave("when rename hang\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child uses the provider inherited from the parent and leaves through _exit, so that it
  // does not run the parent's test teardown or destructors and delete the shared folders.
  if (child == 0) {
    auto opened = card_->open_write(at("/GAMES"), "DEMO.PRG");
    if (opened && opened->upload->write_all("demo")) (void)opened->upload->finish();
    ::_exit(0);
  }
  // Killed once its staging file is on the card: the rename never comes.
  for (int polls = 0; polls < 2000 && std::ranges::count(card_names(), ' ') < 3; ++polls)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The hang must be cleared before the next copy, whose own rename would otherwise be stuck as
  // well.
  fake_->behave("");
  const std::string left = card_names();
  // names_in puts a space after each name, so three spaces mean three files: the two made above
  // and the killed copy's staging file. The polling loop waits for the same count, for at least
  // 2000 pauses of 10 ms, or 20 seconds, before giving up.
  ASSERT_EQ(std::ranges::count(left, ' '), 3) << left;
  EXPECT_EQ(temp_.files(), 3u) << "the host copy, its claim and the live claim";

  auto opened = card_->open_write(at("/GAMES"), "NEXT.PRG");
  ASSERT_TRUE(opened) << outcome(opened);
  ASSERT_TRUE(opened->upload->write_all("next"));
  ASSERT_EQ(outcome(opened->upload->finish()), "ok");
  // Of the three staging files just the one from the killed copy has gone. On the host its copy
  // and claim have gone as well, which takes the count from 3 to 1.
  EXPECT_EQ(card_names(), ".ZQM1234.PRT .ZQM5678.PRT NEXT.PRG ");
  EXPECT_EQ(temp_.files(), 1u) << "the live claim";
  EXPECT_TRUE(fs::exists(live_claim));
  ::unlink(live_claim.c_str());
}

TEST_F(Mega65Card, AbortTellsWhatAFailedFinishLeft) {
  struct Case {
    const char* what;
    std::string behaviour;
    bool taken_meanwhile;    // another file of the final name appears before finish
    bool finish;             // whether finish is called at all
    std::string finished;    // the start of its outcome
    std::string aborted;     // "none", "staging" (the staging file's id) or the error
    std::string card_after;  // the names left, the staging name written as STAGING
  };
  // Expected where the rename did take effect on the card but its answer was lost. The staging
  // name is gone and a file stands under the final name, yet it might be someone else's, so abort
  // returns an error instead of claiming it.
  const std::string lost =
      "Unavailable: The publish verdict for 'KEPT.PRG' was lost and the staging name is absent; "
      "a real-name target cannot safely be identified as this transfer's partial.";
  // The rows follow finish from its start to its end: not called, failed at the put, and failed at
  // the rename in three ways. The "4s" in the time limit row comes from the limit of 4 given to
  // open below.
  const std::vector<Case> cases = {
      {"aborted before finish", "", false, false, "", "none", "OTHER.PRG "},
      {"the put fails and the staging file cannot be deleted",
       "when put stdout ERROR: the card is full\n", false, true,
       "Other: /KEPT.PRG: ERROR: the card is full", "staging", "STAGING OTHER.PRG "},
      {"the final rename is stopped at the time limit", "when rename linger\n", false, true,
       "Unavailable: /KEPT.PRG: mega65_ftp gave no verdict within 4s and was stopped", lost,
       "KEPT.PRG OTHER.PRG "},
      {"the final rename prints a failure", "when rename stdout ERROR: bad sector\n", false, true,
       "Other: /KEPT.PRG: ERROR: bad sector", lost, "KEPT.PRG OTHER.PRG "},
      {"the final name was taken meanwhile", "", true, true,
       "Conflict: /KEPT.PRG: KEPT.PRG already exists on the SD card", "staging",
       "STAGING KEPT.PRG OTHER.PRG "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_ = std::make_unique<transfer_test::FakeMega65Ftp>();
    open(mega65_ftp::Network{}, {4, 0});
    write_file(card() / "OTHER.PRG", "someone else's");
    auto opened = card_->open_write(at("/"), "KEPT.PRG");
    ASSERT_TRUE(opened) << outcome(opened);
    ASSERT_TRUE(opened->upload->write_all("payload"));
    // Set after open_write so that opening works normally and the failure hits finish.
    fake_->behave(c.behaviour);
    // The rival file must appear after open_write, which would otherwise refuse the name at once.
    // It stands for another program that takes the name during the copy.
    if (c.taken_meanwhile) write_file(card() / "KEPT.PRG", "theirs");
    if (c.finish) {
      const std::string finished = outcome(opened->upload->finish());
      EXPECT_TRUE(finished.starts_with(c.finished)) << finished;
    }
    const auto* upload = dynamic_cast<mega65_card::Mega65CardUpload*>(opened->upload.get());
    // Read before abort. It stays empty when finish was not called, since no staging name has been
    // chosen by then.
    const std::string staging = upload->staging_name().value_or("");
    // The script is cleared so that abort talks to a card that answers again, and its report
    // reflects what is there and not a second failure.
    fake_->behave("");
    auto left = opened->upload->abort();
    // Unfolds the two levels of the answer: an error, success with nothing left, or the id of the
    // file left behind. An id other than the staging file is shown in full, so that a wrong answer
    // can be read in the failure message.
    const std::string aborted = !left                              ? outcome(left)
                                : !*left                           ? std::string("none")
                                : (*left)->opaque == "/" + staging ? std::string("staging")
                                                                   : (*left)->opaque;
    EXPECT_EQ(aborted, c.aborted);
    std::string after = names_in(card());
    // The staging name changes from run to run, so it is replaced by a fixed word before the
    // comparison. It sorts first because it begins with '.', which is below the capital letters.
    if (!staging.empty() && after.find(staging) != std::string::npos)
      after.replace(after.find(staging), staging.size(), "STAGING");
    EXPECT_EQ(after, c.card_after);
    EXPECT_EQ(read_file(card() / "OTHER.PRG"), "someone else's");
    if (fs::exists(card() / "KEPT.PRG")) {
      // Under the final name stands either the rival's file, when the name was taken meanwhile, or
      // the complete payload, when the rename worked unnoticed. Abort may delete neither.
      EXPECT_EQ(read_file(card() / "KEPT.PRG"), c.taken_meanwhile ? "theirs" : "payload")
          << "a file under the final name is left alone";
    }
    // Whatever happened on the card, the host copy must be gone after abort.
    EXPECT_EQ(temp_.files(), 0u);
  }
}

TEST_F(Mega65Card, ANameTakenInAnotherCaseIsRefusedBeforeAnythingIsWritten) {
  // FAT names do not differ by case, so "foo.prg" and "FOO.PRG" are one name on a real card. The
  // check happens in open_write itself, before a host file is made, so the user need not wait for
  // a whole copy to learn of the conflict.
  write_file(card() / "foo.prg", "old");
  EXPECT_EQ(outcome(card_->open_write(at("/"), "FOO.PRG")),
            "Conflict: 'FOO.PRG' already exists on MEGA65 SD card.");
  EXPECT_EQ(outcome(card_->create_file(at("/"), "Foo.Prg")),
            "Conflict: 'Foo.Prg' already exists on MEGA65 SD card.");
  EXPECT_EQ(temp_.files(), 0u);
  EXPECT_EQ(names_in(card()), "foo.prg ");
}

}  // namespace mega65_card_test
