// New File, New Folder, New Disk Image, Rename and Delete through the router over host
// folders, a D64 and a device in memory: the notices, what the host is asked and told, names
// that are not one path component, and deletions that stop at a failing entry.
#include "vessmer-file-manager/src/mutations/mutations.hpp"

#include "platform/src/trash.hpp"
#include "vessmer-file-manager/src/local/names.hpp"
#include "vessmer-file-manager/tests/queue_fixture.hpp"

namespace mutations_test {

using namespace queue_fixture;
using mutations::CreateKind;
using provider::ProviderErrorKind;

// Fixture for running a request the way the program does, against the router and the folders that
// QueueTest sets up. A test hands a request to run(), checks the outcome's result and its lists of
// host paths, then calls asked() to see which approvals the host was asked for. The two checks are
// separate because a change inside an image or on a device touches no host path and asks nothing.
class Mutations : public QueueTest {
 protected:
  // Reads the fixture's router at the time of the call, so a test that swaps the router first, as
  // the Trash test does, has its request go through the new one.
  mutations::MutationOutcome run(mutations::MutationRequest request) {
    return mutations::run_job(router, granting.host, std::move(request));
  }
  // Takes the recorded requests and leaves the list empty, so each call reports what was asked
  // since the call before. A test that skips it carries old requests into its next check. The lock
  // is held until the list has been moved out.
  std::vector<approval::ApprovalRequest> asked() {
    std::lock_guard lock(granting.mutex);
    return std::exchange(granting.requests, {});
  }
  GrantingHost granting;
};

// The cases share one folder and run in order. The last one asks for a file named 'work' and
// relies on the second case having made a folder of that name, so moving or removing that case
// breaks it.
TEST_F(Mutations, Creations) {
  const ProviderLocation image = d64("dst", "disk.d64");
  const auto dst = folder("dst").id;
  // An empty result marks a case that must fail with Conflict. For the others, created and changed
  // hold full host paths. The image's refusal is fetched from the router while the table is built,
  // so the test pins that the message is passed on with 'error: ' in front, not its wording.
  const struct {
    const char* name;
    mutations::Create request;
    std::string result;
    std::vector<std::string> created, changed;
    std::vector<approval::ApprovalRequest> asked;
  } cases[] = {
      {"a file in a host folder",
       {dst, "notes.txt", CreateKind::File},
       "Created 'notes.txt'.",
       {at("dst/notes.txt")},
       {at("dst/notes.txt")},
       {{std::nullopt, at("dst/notes.txt"), 0, approval::kCreate}}},
      {"a folder, created but not changed",
       {dst, "work", CreateKind::Folder},
       "Created 'work'.",
       {at("dst/work")},
       {},
       {{std::nullopt, at("dst/work"), 0, approval::kCreate}}},
      {"a disk image",
       {dst, "new.d81", CreateKind::DiskImage, local::NewImageFormat::D81, "GAMES", "02"},
       "Created 'new.d81'.",
       {at("dst/new.d81")},
       {at("dst/new.d81")},
       {{std::nullopt, at("dst/new.d81"), 0, approval::kCreate}}},
      {"a folder on a device: no host path, nothing asked",
       {memory->root(), "dir", CreateKind::Folder},
       "Created 'dir'.",
       {},
       {},
       {}},
      {"a file inside an image: the image's refusal",
       {image.id, "FILE", CreateKind::File},
       "error: " + router->create_file(image.id, "FILE").error().message,
       {},
       {},
       {}},
      {"a disk image inside an image is refused",
       {image.id, "inner.d64", CreateKind::DiskImage},
       "error: " + std::string(provider::kForeignLocation),
       {},
       {},
       {}},
      {"a typed name that is not one path component",
       {dst, "../out", CreateKind::File},
       "error: " + std::string(local::kNameRefusal),
       {},
       {},
       {}},
      {"a name that is taken", {dst, "work", CreateKind::File}, "", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = run(c.request);
    if (c.result.empty()) {
      ASSERT_FALSE(outcome.result);
      EXPECT_EQ(outcome.result.error().kind, ProviderErrorKind::Conflict);
      // Called for its side effect: it drops whatever this case asked for, so that a case added
      // after it would start with an empty list. Whether the host was asked before the conflict
      // was found is left unchecked.
      asked();
      continue;
    }
    EXPECT_EQ(text(outcome.result), c.result);
    EXPECT_EQ(outcome.changes.created, c.created);
    EXPECT_EQ(outcome.changes.changed, c.changed);
    EXPECT_EQ(asked(), c.asked);
  }
  // From 'dst', the typed '../out' would have landed beside that folder, so this is the place to
  // look for an escaped file.
  EXPECT_FALSE(exists("out"));
  EXPECT_TRUE(fs::is_regular_file(at("dst/new.d81")));
}

TEST_F(Mutations, Renames) {
  write("dst/old.txt", "x");
  const ProviderLocation image = d64("dst", "disk.d64");
  // Something has to be on the image before it can be renamed there, so a host file is copied in
  // first. The result of the copy is discarded; the listing of exactly one entry further down is
  // what shows that it arrived.
  write("src/game.prg", "g");
  (void)transfer::plan(router, transfer::TransferKind::Copy, host_entry("src/game.prg"), image, {},
                       nullptr, std::make_shared<std::atomic<bool>>(false));
  auto outcome = run(mutations::Rename{host_entry("dst/old.txt").id, "new.txt"});
  EXPECT_EQ(text(outcome.result), "Renamed to 'new.txt'.");
  // A rename is reported as a pair of old and new path, in that order, and the approval names the
  // same two paths.
  EXPECT_EQ(
      outcome.changes.renames,
      (std::vector<std::pair<std::string, std::string>>{{at("dst/old.txt"), at("dst/new.txt")}}));
  EXPECT_EQ(asked(), (std::vector<approval::ApprovalRequest>{
                         {at("dst/old.txt"), at("dst/new.txt"), 0, approval::kRename}}));
  // A typed name that would leave the folder is refused before the host is asked.
  outcome = run(mutations::Rename{host_entry("dst/new.txt").id, "../new.txt"});
  EXPECT_EQ(outcome.result.error().message, local::kNameRefusal);
  EXPECT_TRUE(asked().empty());
  EXPECT_TRUE(exists("dst/new.txt"));
  // An image keeps names in its own character set: the notice uses what it answers.
  auto listed = router->list(image.id);
  ASSERT_TRUE(listed && listed->size() == 1);
  outcome = run(mutations::Rename{listed->front().id, "level2"});
  ASSERT_TRUE(outcome.result) << outcome.result.error().message;
  auto after = router->list(image.id);
  ASSERT_TRUE(after && after->size() == 1);
  // The expected name is read back from the image after the rename instead of being written as
  // 'level2', since the image may spell it differently.
  EXPECT_EQ(*outcome.result, "Renamed to '" + after->front().display_name + "'.");
  // The renamed entry lies inside the image, so there is no host path to report and no approval to
  // ask for.
  EXPECT_TRUE(outcome.changes.empty());
  EXPECT_TRUE(asked().empty());
}

TEST_F(Mutations, DeletionsStopAtTheFirstFailure) {
  for (const char* name : {"a", "b", "c"}) write(std::string("dst/") + name, name);
  write("dst/tree/inside", "i");
  // The third entry is a folder with a file in it. It still counts as one: three entries give
  // three removed paths, three approvals and '3 items', and 'inside' is not listed on its own.
  const std::vector three{host_entry("dst/a"), host_entry("dst/b"), host_entry("dst/tree")};
  auto outcome = run(mutations::Delete{three, true});
  EXPECT_EQ(text(outcome.result), "Permanently deleted 3 items.");
  EXPECT_EQ(outcome.changes.removed, (std::vector{at("dst/a"), at("dst/b"), at("dst/tree")}));
  EXPECT_EQ(asked().size(), 3u);
  EXPECT_EQ(names(folder("dst").id), std::vector<std::string>{"c"});

  // An empty list is a success that counts zero, not an error.
  outcome = run(mutations::Delete{{}, true});
  EXPECT_EQ(text(outcome.result), "Permanently deleted 0 items.");

  // The second entry is gone already: the first stays deleted and listed, the third is kept.
  write("dst/one", "1");
  write("dst/two", "2");
  // The entries are taken while both files exist, and 'two' is then removed behind the request's
  // back. The request therefore names an entry that was valid when it was chosen.
  const std::vector failing{host_entry("dst/one"), host_entry("dst/two"), host_entry("dst/c")};
  fs::remove(at("dst/two"));
  outcome = run(mutations::Delete{failing, true});
  ASSERT_FALSE(outcome.result);
  EXPECT_EQ(outcome.result.error().kind, ProviderErrorKind::NotFound);
  // A failed outcome still carries the changes made before the failure, so a caller has to apply
  // them even when the result is an error.
  EXPECT_EQ(outcome.changes.removed, std::vector{at("dst/one")});
  EXPECT_TRUE(exists("dst/c"));
  EXPECT_FALSE(exists("dst/one"));
}

TEST_F(Mutations, OneEntryToTheTrash) {
  local::LocalServices services;
  // The Trash is placed under the test's own root, so the test leaves the user's real one alone.
  // The router has to be rebuilt because the services are handed to the provider when it is
  // constructed.
  services.trash = platform::trash::TrashContext{root + "/Trash", ::getuid()};
  router = std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(kLocal, std::move(services)));
  write("dst/note", "kept in the Trash");
  auto outcome = run(mutations::Delete{{host_entry("dst/note")}, false});
  EXPECT_EQ(text(outcome.result), "Moved 'note' to the Trash.");
  EXPECT_EQ(outcome.changes.removed, std::vector{at("dst/note")});
  // The content is compared, not just the name, so the file must have been moved whole.
  EXPECT_EQ(read("Trash/files/note"), "kept in the Trash");
  // A move to the Trash is asked for as a delete, with no target path.
  EXPECT_EQ(asked(), (std::vector<approval::ApprovalRequest>{
                         {at("dst/note"), std::nullopt, 0, approval::kDelete}}));
}

}  // namespace mutations_test
