// The Apollo provider over the loopback stand-in of the file server: opening, identities and
// parents, the mounted-volume check (and that a refused request never reaches the server),
// listings and their order, new drawers, deletes, the refused operations, and the client's
// errors as the provider's.
#include <atomic>
#include <thread>

#include "vessmer-file-manager/tests/apollo_volume_fixture.hpp"

namespace apollo_volume_test {

using provider::ProviderErrorKind;

// The provider's id is checked against the trimmed host, so an address typed with stray blanks
// gives the same identity as the plain one. Every location carries that id, and two spellings
// would otherwise count as two providers.
TEST_F(ApolloVolume, OpeningTrimsTheHostAndRefusesABlankHostOrAServerWithoutVolumes) {
  start(121, {"Work"});
  auto opened = apollo_volume::open_provider("  " + host() + "\t ", transfer_test::kApolloShort);
  ASSERT_TRUE(opened) << outcome(opened);
  EXPECT_EQ((*opened)->id().text, "apollo:" + host());
  EXPECT_EQ((*opened)->server_version(), "ApolloExplorer 1.2.3");
  // Drains what opening logged, so the empty log expected below speaks only for the call with the
  // blank host.
  static_cast<void>(server_->take_log());

  // The no-break space counts as blank too, so this host trims to nothing and is refused before
  // any connection is tried.
  EXPECT_EQ(outcome(apollo_volume::open_provider(" \t\u00a0 ")),
            "InvalidInput: Enter the Apollo's host name or address.");
  EXPECT_EQ(server_->take_log(), "") << "nothing was asked";

  fs::remove_all(volume("Work"));
  EXPECT_EQ(outcome(apollo_volume::open_provider(host(), transfer_test::kApolloShort)),
            "Unavailable: " + host() +
                " answered, but reported no mounted volumes \u2014 there is nothing to browse.");
}

TEST_F(ApolloVolume, LocationsNameTheirPathAndParentsClimbToTheRoot) {
  start(122, {"Work"});
  struct Case {
    std::string path, name, display, parent;
  };
  // Climbing drops one step at a time: Work:A/B goes to Work:A, then to Work:, then to the empty
  // path that lists the volumes. The volume keeps its colon in the path and the display text but
  // loses it in the name.
  const std::vector<Case> cases = {
      {"", host(), host() + " \u00b7 volumes", "none"},
      {"Work:", "Work", host() + " \u00b7 Work:", ""},
      {"Work:A", "A", host() + " \u00b7 Work:A", "Work:"},
      {"Work:A/B", "B", host() + " \u00b7 Work:A/B", "Work:A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto location = provider_->location(at(c.path));
    ASSERT_TRUE(location) << outcome(location);
    EXPECT_EQ(location->name, c.name);
    EXPECT_EQ(location->display, c.display);
    EXPECT_EQ(location->kind, provider::LocationKind::Retro);
    EXPECT_FALSE(location->capabilities.contains(provider::LocationCapability::Rename));
    EXPECT_FALSE(location->capabilities.contains(provider::LocationCapability::NewEmptyFile));
    EXPECT_TRUE(location->capabilities.contains(provider::LocationCapability::MoveInto));
    auto parent = provider_->parent(at(c.path));
    ASSERT_TRUE(parent) << outcome(parent);
    // The result has two layers: the outer one tells success from failure, the inner one whether
    // there is a parent. "none" is written for a missing parent because the empty string is
    // already the path of the root, which is the parent of Work:.
    EXPECT_EQ(*parent ? (*parent)->id.opaque : "none", c.parent);
  }
  // Neither A nor C exists on the server. The new path is built from text alone, with a slash
  // below a drawer and a colon after a volume, which is why the log is still empty at the end.
  auto opened = provider_->open_folder(entry("Work:A", "C"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->id.opaque, "Work:A/C");
  EXPECT_EQ(provider_->open_folder(entry("", "Work"))->id.opaque, "Work:");
  EXPECT_EQ(server_->take_log(), "") << "no request";
}

TEST_F(ApolloVolume, IdentitiesThisProviderDidNotIssueAreRefused) {
  start(123, {"Work"});
  struct Case {
    const char* what;
    provider::EntryId entry;
    std::string expected;
  };
  // These identities are put together by hand, because the fixture's entry() would convert the
  // name first. The path that is not UTF-8 is left out of its message, while the others are quoted
  // back; quotes inside a name come out escaped, so a/"b" is shown as "a/\"b\"".
  const std::vector<Case> cases = {
      {"another provider",
       {{{"apollo:elsewhere"}, "Work:"}, "a"},
       "InvalidInput: Location belongs to a different provider"},
      {"a path that is not UTF-8",
       {at("Work:\xff"), "a"},
       "InvalidInput: Not an Apollo path this provider issued"},
      {"a path without a volume",
       {at(":Sources"), "a"},
       "InvalidInput: Not an Apollo path this provider issued: :Sources"},
      {"a name holding a slash",
       {at("Work:"), "a/\"b\""},
       "InvalidInput: Not an Apollo entry this provider issued: \"a/\\\"b\\\"\""},
      {"an empty name",
       {at("Work:"), ""},
       "InvalidInput: Not an Apollo entry this provider issued: \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(provider_->open_folder(c.entry)), c.expected);
  }
  // Checked once after the loop, so it covers all the cases: an identity is judged before anything
  // is sent.
  EXPECT_EQ(server_->take_log(), "");
}

TEST_F(ApolloVolume, ARequestOnAVolumeThatIsNotMountedNeverReachesTheServer) {
  // The volume is WORK on the server and Work in the request below, so the mounted check must
  // compare without regard to case or it would refuse a volume that is there.
  start(124, {"WORK", "System"});
  fs::create_directories(volume("WORK") / "Sources");
  EXPECT_EQ(outcome(provider_->list(at("Work:Sources"))), "ok") << "ASCII case is ignored";
  // The accepted listing did reach the server. Its log lines are dropped here so that the later
  // check sees only the refused requests.
  static_cast<void>(server_->take_log());

  // The volumes are named in sorted order, System before WORK, although they were made the other
  // way round. One text serves all five operations, so they must refuse alike.
  const std::string refused = "NotFound: 'Data:' is not mounted on " + host() +
                              ". It has: System, WORK. Nothing was sent: a path on an unknown "
                              "volume pops a requester on the Amiga that blocks the server until "
                              "someone answers it.";
  EXPECT_EQ(outcome(provider_->list(at("Data:"))), refused);
  EXPECT_EQ(outcome(provider_->create_folder(at("Data:"), "New")), refused);
  EXPECT_EQ(outcome(provider_->open_read(entry("Data:", "f"))), refused);
  // The path here is Data:x, a drawer below the volume, yet the message names only Data:, the part
  // that decides the refusal.
  EXPECT_EQ(outcome(provider_->open_write(at("Data:x"), "f")), refused);
  EXPECT_EQ(outcome(provider_->delete_entry(entry("Data:", "f"), true, false)), refused);
  EXPECT_EQ(server_->take_log(), "");

  // A root listing refreshes what is mounted.
  fs::create_directories(volume("Data"));
  // The order matters: the volume is added after opening, and the provider learns of it from this
  // listing. Only then does the same request that was refused above succeed.
  ASSERT_TRUE(provider_->list(at("")));
  EXPECT_EQ(outcome(provider_->list(at("Data:"))), "ok");
}

TEST_F(ApolloVolume, ListingsPutFoldersFirstAndIgnoreCase) {
  start(125, {"work", "DH0", "Ram"});
  // Names are made out of order and in mixed case on purpose. Sorting by bytes would give B a c
  // and Zed alpha; the expected order is a B c and alpha Zed, with both drawers before the files.
  for (const char* name : {"c", "a", "B"}) write_file(volume("work") / name, "x");
  for (const char* name : {"Zed", "alpha"}) fs::create_directories(volume("work") / name);
  write_file(volume("work") / "caf\u00e9", "12345");
  // Joins the names in the order received and marks folders with a slash, so one string checks
  // both order and kind. It reads the result without testing it, so callers assert success first.
  const auto names = [](const provider::ProviderResult<std::vector<provider::ProviderEntry>>& r) {
    std::string out;
    for (const auto& e : *r)
      out += e.display_name + (e.kind == provider::EntryKind::Directory ? "/ " : " ");
    return out;
  };
  auto root = provider_->list(at(""));
  ASSERT_TRUE(root) << outcome(root);
  EXPECT_EQ(names(root), "DH0/ Ram/ work/ ");
  // A volume has no size to show; the field is absent rather than zero.
  EXPECT_FALSE(root->at(0).size);
  auto drawer = provider_->list(at("work:"));
  ASSERT_TRUE(drawer) << outcome(drawer);
  EXPECT_EQ(names(drawer), "alpha/ Zed/ a B c caf\u00e9 ");
  const auto& cafe = drawer->back();
  // The identity keeps the single byte E9 for the accented letter, while the shown name is UTF-8,
  // where the same letter takes two bytes. Building a request from the shown name without
  // converting it back would ask for a different name.
  EXPECT_EQ(cafe.id.opaque, "caf\xe9") << "the server's ISO-8859-1 bytes";
  EXPECT_EQ(cafe.name, "caf\u00e9");
  EXPECT_EQ(cafe.size, 5u);
  EXPECT_FALSE(cafe.modified);
  // The volume is mounted, so this passes the volume check and the answer is about the drawer
  // itself, with its full path.
  EXPECT_EQ(outcome(provider_->list(at("work:nothing"))),
            "NotFound: 'work:nothing' is not on " + host() + ".");
}

TEST_F(ApolloVolume, NewDrawersCheckTheirNameAndNeverReplace) {
  start(126, {"Work"});
  fs::create_directories(volume("Work") / "DEMO");
  struct Case {
    std::string location, name, expected;
  };
  // Demo clashes with DEMO because names are compared without regard to case, even where the
  // host's file system would hold both. The u with umlaut exists in ISO-8859-1 and passes; the
  // euro sign does not and is named in the error. The byte FF alone is not valid UTF-8, so that
  // message cannot quote the name.
  const std::vector<Case> cases = {
      {"Work:", "Demo", "Conflict: 'Demo' already exists on " + host() + "."},
      {"Work:", "M\u00fcll", "ok"},
      {"Work:", "Euro\u20ac",
       "InvalidInput: 'Euro\u20ac' contains '\u20ac', which Amiga text "
       "encoding cannot represent."},
      {"Work:", "", "InvalidInput: Enter a name."},
      {"Work:", "..", "InvalidInput: Enter a name."},
      {"Work:", "a/b", "InvalidInput: 'a/b' is a path, not a name."},
      {"Work:", "a:b", "InvalidInput: 'a:b' is a path, not a name."},
      {"Work:", "\xff", "InvalidInput: That name is not text the Amiga can hold."},
      {"", "Vol",
       "Unsupported: " + host() +
           " lists its volumes here; open one to put something "
           "in it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(provider_->create_folder(at(c.location), c.name)), c.expected);
  }
  EXPECT_TRUE(fs::is_directory(volume("Work") / "M\u00fcll"));
  auto made = provider_->create_folder(at("Work:DEMO"), "Inner");
  ASSERT_TRUE(made) << outcome(made);
  EXPECT_EQ(made->kind, provider::EntryKind::Directory);
  EXPECT_FALSE(made->size);
  EXPECT_TRUE(fs::is_directory(volume("Work") / "DEMO" / "Inner"));
}

// The client with its drawer delete answering success without deleting anything: a server
// that reports success for a drawer it kept.
class KeepsDrawers final : public apollo_volume::ApolloRequests {
 public:
  // Shares ownership of the real client, so the requests passed on stay valid whatever happens to
  // the provider it was taken from.
  explicit KeepsDrawers(std::shared_ptr<const apollo_volume::ApolloRequests> real)
      : real_(std::move(real)) {}
  apollo::ApolloResult<apollo_volume::Probe> connect_and_probe() const override {
    return real_->connect_and_probe();
  }
  apollo::ApolloResult<std::vector<apollo::ApolloEntry>> connect_and_list_drawer(
      std::string_view path) const override {
    return real_->connect_and_list_drawer(path);
  }
  apollo::ApolloResult<void> connect_and_create_drawer(std::string_view path) const override {
    return real_->connect_and_create_drawer(path);
  }
  apollo::ApolloResult<void> connect_and_delete_file(std::string_view path) const override {
    return real_->connect_and_delete_file(path);
  }
  // The one method that does not pass its call on. Since listings still come from the real server,
  // the drawer goes on being listed after this success.
  apollo::ApolloResult<void> connect_and_delete_drawer(std::string_view) const override {
    return {};
  }
  apollo::ApolloResult<std::uint64_t> connect_and_download(
      std::string_view path, apollo::ApolloWriter& sink) const override {
    return real_->connect_and_download(path, sink);
  }
  apollo::ApolloResult<std::uint64_t> connect_and_upload(
      std::string_view path, std::uint64_t size, apollo::ApolloReader& source) const override {
    return real_->connect_and_upload(path, size, source);
  }

 private:
  std::shared_ptr<const apollo_volume::ApolloRequests> real_;
};

TEST_F(ApolloVolume, DeletesArePermanentAskForConfirmationOfFoldersAndCheckTheResult) {
  start(127, {"Work"});
  write_file(volume("Work") / "file.prg", "x");
  write_file(volume("Work") / "busy.locked", "x");
  write_file(volume("Work") / "Dir" / "inner", "x");
  write_file(volume("Work") / "Kept" / "inner", "x");
  struct Case {
    const char* what;
    provider::EntryId entry;
    bool permanent, recursive;
    std::string expected;
    // Whether the request reached the server at all, and whether a delete was sent.
    bool contacted, deleted;
  };
  // The order of the cases matters, as they share one folder tree: file.prg must survive the trash
  // case to be deleted as FILE.PRG, and Dir must survive the unconfirmed case. A volume and the
  // trash are refused without contact; an unconfirmed folder or a missing file is found out by
  // asking, but no delete follows.
  const std::vector<Case> cases = {
      {"a volume", entry("", "Work"), true, true,
       "Unsupported: 'Work' is a volume of " + host() + "; it cannot be deleted from here.", false,
       false},
      {"to the trash", entry("Work:", "file.prg"), false, false,
       "Unsupported: " + host() + " has no trash; deletion there is permanent.", false, false},
      {"a folder without confirmation", entry("Work:", "Dir"), true, false,
       "InvalidInput: Recursive deletion was not confirmed for 'Dir'.", true, false},
      {"a file that is gone", entry("Work:", "gone.prg"), true, false,
       "NotFound: 'gone.prg' is no longer on " + host() + ".", true, false},
      {"a file in use", entry("Work:", "busy.locked"), true, false,
       "Other: " + host() + " could not delete 'busy.locked': the file is in use.", true, true},
      {"a file, found ignoring case", entry("Work:", "FILE.PRG"), true, false, "ok", true, true},
      {"a folder, confirmed", entry("Work:", "Dir"), true, true, "ok", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(provider_->delete_entry(c.entry, c.permanent, c.recursive)), c.expected);
    // Taking the log empties it, so each case is judged on its own requests.
    const std::string log = server_->take_log();
    EXPECT_EQ(!log.empty(), c.contacted) << log;
    // A delete is recognised by a log line that begins with 24. Both forms are needed: the line
    // may be the first one or follow a line break, and a plain search for the number could match
    // in the middle of another line.
    EXPECT_EQ(log.find("\n24 ") != std::string::npos || log.starts_with("24 "), c.deleted) << log;
  }
  EXPECT_FALSE(fs::exists(volume("Work") / "file.prg"));
  EXPECT_FALSE(fs::exists(volume("Work") / "Dir"));

  // Built directly, with its volumes given, so that the wrapped client can be put in place of the
  // one that opening would make.
  apollo_volume::ApolloProvider keeping(host(), "ApolloExplorer 1.2.3",
                                        std::make_shared<KeepsDrawers>(provider_->client()),
                                        {"Work"});
  // The identity uses this provider's own id, as a foreign one is refused. The delete is answered
  // with success, so the error can only come from looking at the drawer again afterwards.
  EXPECT_EQ(outcome(keeping.delete_entry({{keeping.id(), "Work:"}, "Kept"}, true, true)),
            "Other: 'Kept' is still on " + host() +
                " after deleting it \u2014 something in it could not be removed.");
}

TEST_F(ApolloVolume, RenamesEmptyFilesAndMovesInPlaceAreRefusedWithoutAConnection) {
  start(128, {"Work"});
  EXPECT_EQ(outcome(provider_->create_file(at("Work:"), "a")),
            "Unsupported: " + host() +
                " cannot store an empty file: the server abandons a zero-byte transfer without "
                "confirming it.");
  EXPECT_EQ(outcome(provider_->rename(entry("Work:", "a"), "b")),
            "Unsupported: " + host() +
                " cannot rename: its server ignores the result and answers as if it had made a "
                "folder, so a rename could not be confirmed.");
  // The kind differs from the two refusals above: CrossDevice says the move can still be done as a
  // copy followed by a delete, where Unsupported offers no other way.
  EXPECT_EQ(outcome(provider_->move_within(entry("Work:", "a"), at("Work:x"), "a")),
            "CrossDevice: " + host() +
                " cannot move anything in place; this move is a copy and a delete.");
  // No file named a was ever made in Work:, and nothing was asked about it: these operations are
  // refused before any lookup.
  EXPECT_EQ(server_->take_log(), "");
}

TEST(ApolloVolumeErrors, TheClientsErrorsBecomeTheProvidersKinds) {
  const apollo::Cause cause{111, "Connection refused"};
  struct Case {
    apollo::ApolloError error;
    const char* expected;  // "Kind" alone when the message is the client's own text
  };
  // The kind does not follow from the error's type alone: a Refused error is a Conflict when its
  // text says the name already exists, and Other if not. For deletes the message names just the
  // last part of the path, so Work:d/f gives f and Work: gives Work without its colon. A reason
  // outside the known ones, such as 77, is shown as its number.
  const std::vector<Case> cases = {
      {apollo::Invalid{"refusing to send an empty file to Work:a"}, "InvalidInput"},
      {apollo::Resolve{std::nullopt, "amiga"}, "Unavailable"},
      {apollo::Connect{cause, "10.0.0.5"}, "Unavailable"},
      {apollo::Stalled{"waiting for the version"}, "Unavailable"},
      {apollo::Socket{cause}, "Unavailable"},
      {apollo::Protocol{9, "ACK"}, "Other"},
      {apollo::ShortWrite{10, 4}, "Other"},
      {apollo::Refused{"the Apollo refused Work:a: it already exists as a file"}, "Conflict"},
      {apollo::Refused{"the Apollo refused Work:a while making a drawer"}, "Other"},
      {apollo::Missing{"Work:gone"}, "NotFound: 'Work:gone' is not on amiga."},
      {apollo::DeleteFailed{0, "Work:d/f"},
       "Other: amiga could not delete 'f': the server gave no reason."},
      {apollo::DeleteFailed{1, "Work:f"}, "Other: amiga could not delete 'f': the file is in use."},
      {apollo::DeleteFailed{2, "Work:"},
       "Other: amiga could not delete 'Work': the path was not found."},
      {apollo::DeleteFailed{3, "Work:f"},
       "Other: amiga could not delete 'f': another delete is already underway."},
      {apollo::DeleteFailed{4, "Work:f"},
       "Other: amiga could not delete 'f': the path is not a valid one."},
      {apollo::DeleteFailed{5, "Work:f"},
       "Other: amiga could not delete 'f': the server did not say why; it answers this for a name "
       "it cannot find."},
      {apollo::DeleteFailed{77, "Work:f"},
       "Other: amiga could not delete 'f': the server reported reason 77."},
  };
  for (const Case& c : cases) {
    const auto mapped = apollo_volume::provider_error(c.error, "amiga");
    const std::string got = provider::debug_form(mapped.kind) + ": " + mapped.message;
    // An expected text without a colon is a kind alone and is completed with the client's own
    // wording. "Unavailable" thus becomes "Unavailable: " and the formatted error, while the
    // NotFound and delete cases are compared as written.
    const std::string expected = std::string(c.expected).find(':') == std::string::npos
                                     ? std::string(c.expected) + ": " + apollo::fmt_error(c.error)
                                     : std::string(c.expected);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace apollo_volume_test
