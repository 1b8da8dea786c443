// Named machines in the shared setup: queries, adding with ids and defaults, adopting without
// duplicates, renaming, addresses, drawers and removal with the default passed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "vessmer-run/tests/json_print.hpp"

namespace setup_machines_test {

using setup_store::MachineKind;
using setup_store::SetupDocument;

// Returns an empty document when the text cannot be parsed, so the caller runs on with the failure
// already recorded. It uses EXPECT because ASSERT returns without a value and cannot stand in a
// function that returns one.
SetupDocument parsed(const std::string& bytes) {
  auto document = setup_store::parse_document(bytes);
  EXPECT_TRUE(document) << document.error();
  return document ? std::move(*document) : SetupDocument{};
}

// Nothing is escaped, so the texts must not hold quotes or backslashes. The extra members must
// bring their own leading comma, as they are placed straight after the kind.
std::string machine(const std::string& id, const std::string& name, const std::string& kind,
                    const std::string& more = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "kind": ")" + kind + "\"" + more +
         "}";
}

// Without defaults the member is left out altogether, not written as an empty object. The tests
// compare whole documents, so the two would not be equal.
std::string file_of(const std::vector<std::string>& machines, const std::string& defaults = "") {
  std::string list;
  for (const auto& m : machines) list += (list.empty() ? "" : ", ") + m;
  return R"({"machines": [)" + list + "]" +
         (defaults.empty() ? "" : R"(, "defaults": )" + defaults) + "}";
}

// Success becomes the empty string, which lets a table hold the expected outcome of an edit in one
// field.
std::string error_text(const std::expected<void, setup_store::SetupError>& result) {
  return result ? "" : result.error().text();
}

// Holds one record of a kind the program does not know and two defaults that must not count: c64u
// names an Apollo, and mega65 is a number.
TEST(SetupMachines, QueriesSkipUnknownKindsAndCheckDefaults) {
  const SetupDocument d = parsed(file_of(
      {machine("m000000000001", "Desk", "c64u", R"(, "address": " 10.0.0.2 ")"),
       machine("m000000000002", "Spectrum", "zx81"), machine("m000000000003", "Vampire", "apollo"),
       machine("m000000000004", "Den", "c64u")},
      R"({"c64u": "m000000000003", "apollo": "m000000000003", "mega65": 7})"));
  // Three of the four records: the zx81 is passed over without making the document unreadable.
  EXPECT_EQ(setup_store::parse_machines(d).size(), 3u);
  EXPECT_EQ(setup_store::machines_of_kind(d, MachineKind::c64u).size(), 2u);
  // The address is stored with blanks around it and comes back trimmed.
  EXPECT_EQ(setup_store::machine_by_id(d, "m000000000001")->address, "10.0.0.2");
  EXPECT_FALSE(setup_store::machine_by_id(d, "m000000000002")) << "an unknown kind";
  // Names are matched without regard to case or outer blanks, so " DEN " finds Den.
  EXPECT_EQ(setup_store::machine_by_name(d, " DEN ")->id, "m000000000004");
  EXPECT_FALSE(setup_store::default_machine(d, MachineKind::c64u)) << "an Apollo's id";
  EXPECT_EQ(setup_store::default_machine(d, MachineKind::apollo)->id, "m000000000003");
  EXPECT_FALSE(setup_store::default_machine(d, MachineKind::mega65)) << "not a text";
}

TEST(SetupMachines, AddingChecksNameAndAddressAndMakesTheFirstTheDefault) {
  // The c64u default names Desk, which is a MEGA65. It is set but not valid, so the first C64
  // Ultimate added below has to replace it.
  SetupDocument d =
      parsed(file_of({machine("m000000000001", "Desk", "mega65")}, R"({"c64u": "m000000000001"})"));
  // Works on the one document d by reference, so the comparison after the calls covers all the
  // failures together. An addition that succeeds by mistake gives an empty text and fails its
  // check.
  const auto fails = [&](MachineKind kind, std::string_view name,
                         std::optional<std::string_view> address) {
    auto added = setup_store::add_machine(d, kind, name, address);
    return added ? std::string() : added.error().text();
  };
  EXPECT_EQ(fails(MachineKind::c64u, "  ", "h"), "a machine needs a name");
  // Names are unique across kinds: Desk is a MEGA65 and still blocks a C64 Ultimate. The message
  // shows the name trimmed but in the case it was given.
  EXPECT_EQ(fails(MachineKind::c64u, "  dESK ", "h"),
            "a machine named \u201CdESK\u201D already exists");
  // An address of blanks counts as none, the same as std::nullopt for the Apollo in the next
  // check.
  EXPECT_EQ(fails(MachineKind::c64u, "Ultimate", "   "), "a C64 Ultimate needs an address");
  EXPECT_EQ(fails(MachineKind::apollo, "Vampire", std::nullopt), "a Apollo needs an address");
  const SetupDocument unchanged =
      parsed(file_of({machine("m000000000001", "Desk", "mega65")}, R"({"c64u": "m000000000001"})"));
  EXPECT_EQ(d.whole, unchanged.whole) << "failures change nothing";

  auto first = setup_store::add_machine(d, MachineKind::c64u, " Ultimate ", " 10.0.0.9 ");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(setup_store::default_machine(d, MachineKind::c64u)->id, *first)
      << "a default naming another kind's machine is replaced";
  // The default is now valid, so a second machine of the kind must leave it alone.
  auto second = setup_store::add_machine(d, MachineKind::c64u, "Spare", "10.0.0.10");
  ASSERT_TRUE(second);
  EXPECT_EQ(setup_store::default_machine(d, MachineKind::c64u)->id, *first);
  // A MEGA65 may be added without an address. It becomes the default although Desk is of the same
  // kind and came first: what counts is that no default was set, not being the first record.
  auto mega = setup_store::add_machine(d, MachineKind::mega65, "Bench", std::nullopt);
  ASSERT_TRUE(mega);
  EXPECT_EQ(setup_store::default_machine(d, MachineKind::mega65)->id, *mega)
      << "Desk was no default";

  // Looks at the raw JSON and not the typed machines, to see what would be written. New records go
  // at the end, so the order is Desk, Ultimate, Spare, Bench.
  const auto& list =
      std::get<zqm::json::Array>(zqm::json::find(*d.whole.object(), "machines")->data);
  // Compares the full object, so an extra member would fail too. Name and address were given with
  // outer blanks and are stored without them.
  EXPECT_EQ(list[1],
            zqm::json::Value(zqm::json::Object{
                {"address", "10.0.0.9"}, {"id", *first}, {"kind", "c64u"}, {"name", "Ultimate"}}));
  EXPECT_EQ(zqm::json::find(*list[3].object(), "address"), nullptr) << "no address member";
  EXPECT_EQ(d.machines.size(), 4u) << "the typed members follow";
  // An id is the letter m and twelve hex digits, which hold 48 bits. The search begins at position
  // 1 to step over the letter.
  for (const auto& id : {*first, *second, *mega}) {
    ASSERT_EQ(id.size(), 13u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
  }
}

TEST(SetupMachines, IdsOfOneClockTickNeverRepeat) {
  // The same clock reading again and again: each id steps over those taken, of any kind.
  SetupDocument d;
  std::vector<std::string> ids;
  // Each round builds the document again with all the ids made so far, under the kind "x". The
  // typed machines leave out unknown kinds, so an id maker that looked only at those would hand
  // out the same id again.
  for (int n = 0; n < 5; ++n) {
    ids.push_back(setup_store::make_machine_id(d, 0x123456789abcdef0ull, 77));
    std::vector<std::string> list;
    for (const auto& taken : ids) list.push_back(machine(taken, taken, "x"));
    d = parsed(file_of(list));
  }
  // The low 48 bits of the clock with the process id above bit 40: 0x56 ^ 77 is 0x1b.
  EXPECT_EQ(ids.front(), "m1b789abcdef0");
  // A set drops duplicates, so equal sizes mean that all five ids differ.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  // Added one after the other, in the same tick or not.
  SetupDocument added;
  // Starts from a default-made document without any file text. The number in the name is needed
  // because a repeated name would be refused before the id mattered.
  for (int n = 0; n < 50; ++n) {
    ASSERT_TRUE(setup_store::add_machine(added, MachineKind::mega65, "m " + std::to_string(n),
                                         std::nullopt));
  }
  std::set<std::string> unique;
  for (const auto& m : added.machines) unique.insert(m.id);
  EXPECT_EQ(unique.size(), 50u);
}

TEST(SetupMachines, AdoptingFindsByAddressOrNumbersTheName) {
  // Both "C64 Ultimate" and "C64 Ultimate 2" are taken, which sets up the numbering below, and
  // Desk has no address, which sets up the match on a blank one.
  SetupDocument d = parsed(
      file_of({machine("m000000000001", "C64 Ultimate", "c64u", R"(, "address": "Ultimate.Local")"),
               machine("m000000000002", "C64 Ultimate 2", "c64u", R"(, "address": "10.0.0.2")"),
               machine("m000000000003", "Desk", "mega65")}));
  const SetupDocument before = d;
  // The address decides, without regard to case or outer blanks. The suggested name "x" is not
  // used, and the record found is not renamed.
  auto found = setup_store::adopt_machine(d, MachineKind::c64u, " ultimate.local ", "x");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (setup_store::AdoptedMachine{"m000000000001", false}));
  // Finding an existing machine must leave the document alone; not even a default is set.
  EXPECT_EQ(d.whole, before.whole);
  // A blank address is treated as no address and meets the MEGA65 that has none, so adopting again
  // does not pile up records.
  auto no_address = setup_store::adopt_machine(d, MachineKind::mega65, "  ", "y");
  ASSERT_TRUE(no_address);
  EXPECT_EQ(*no_address, (setup_store::AdoptedMachine{"m000000000003", false}));

  // A blank name falls back to the name of the kind. That name and the one with 2 are taken, so
  // the first free one is "C64 Ultimate 3".
  auto created = setup_store::adopt_machine(d, MachineKind::c64u, "10.0.0.3", "  ");
  ASSERT_TRUE(created) << created.error().text();
  EXPECT_TRUE(created->created);
  EXPECT_EQ(setup_store::machine_by_id(d, created->id)->name, "C64 Ultimate 3");
  EXPECT_EQ(setup_store::machine_by_id(d, created->id)->address, "10.0.0.3");
  // With nothing to match, adopting turns into adding and keeps its rules, so an Apollo without an
  // address is refused.
  auto refused = setup_store::adopt_machine(d, MachineKind::apollo, std::nullopt, "Vampire");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "a Apollo needs an address");
}

TEST(SetupMachines, EditsNeedTheRecordAndKeepAddressesWhereNeeded) {
  // The starting point of each row, parsed afresh every time, so no edit can affect the next. The
  // third record is of an unknown kind: its name is still taken, but its id cannot be edited.
  const std::string file =
      file_of({machine("m000000000001", "Desk", "mega65", R"(, "address": "10.0.0.1")"),
               machine("m000000000002", "Ultimate", "c64u", R"(, "address": "10.0.0.2")"),
               machine("m000000000003", "Spectrum", "zx81")});
  using R = std::expected<void, setup_store::SetupError>;
  // A row with an error has an empty `after`, and a row with an empty error must succeed and leave
  // exactly the file given.
  const struct {
    const char* what;
    std::function<R(SetupDocument&)> edit;
    std::string error;
    std::string after;  // the file after, "" when unchanged
  } cases[] = {
      {"rename to its own name in other case",
       [](SetupDocument& d) { return setup_store::rename_machine(d, "m000000000001", "DESK"); }, "",
       file_of({machine("m000000000001", "DESK", "mega65", R"(, "address": "10.0.0.1")"),
                machine("m000000000002", "Ultimate", "c64u", R"(, "address": "10.0.0.2")"),
                machine("m000000000003", "Spectrum", "zx81")})},
      {"rename to another's name",
       [](SetupDocument& d) { return setup_store::rename_machine(d, "m000000000001", "ultimate"); },
       "a machine named \u201Cultimate\u201D already exists", ""},
      {"rename to another's name, even one of an unknown kind",
       [](SetupDocument& d) { return setup_store::rename_machine(d, "m000000000001", "spectrum"); },
       "a machine named \u201Cspectrum\u201D already exists", ""},
      {"the name is checked before the id",
       [](SetupDocument& d) { return setup_store::rename_machine(d, "m9", " "); },
       "a machine needs a name", ""},
      {"an unknown id", [](SetupDocument& d) { return setup_store::rename_machine(d, "m9", "x"); },
       "the setup file has no machine with id m9", ""},
      {"an unknown kind's id is unknown",
       [](SetupDocument& d) { return setup_store::set_machine_drawer(d, "m000000000003", "A:b"); },
       "the setup file has no machine with id m000000000003", ""},
      {"a C64 Ultimate keeps its address",
       [](SetupDocument& d) { return setup_store::set_machine_address(d, "m000000000002", " "); },
       "a C64 Ultimate needs an address", ""},
      {"a MEGA65 may lose its address",
       [](SetupDocument& d) {
         // Taking the address away removes the member itself; the expected file has no empty or
         // null address.
         return setup_store::set_machine_address(d, "m000000000001", std::nullopt);
       },
       "",
       file_of({machine("m000000000001", "Desk", "mega65"),
                machine("m000000000002", "Ultimate", "c64u", R"(, "address": "10.0.0.2")"),
                machine("m000000000003", "Spectrum", "zx81")})},
      {"a drawer, trimmed",
       [](SetupDocument& d) {
         // The record is a C64 Ultimate, so a drawer may be set on a machine that is not an
         // Apollo.
         return setup_store::set_machine_drawer(d, "m000000000002", " Personal:Sources ");
       },
       "",
       file_of({machine("m000000000001", "Desk", "mega65", R"(, "address": "10.0.0.1")"),
                machine("m000000000002", "Ultimate", "c64u",
                        R"(, "address": "10.0.0.2", "drawer": "Personal:Sources")"),
                machine("m000000000003", "Spectrum", "zx81")})},
      {"the default of its kind",
       [](SetupDocument& d) { return setup_store::set_default_machine(d, "m000000000002"); }, "",
       file_of({machine("m000000000001", "Desk", "mega65", R"(, "address": "10.0.0.1")"),
                machine("m000000000002", "Ultimate", "c64u", R"(, "address": "10.0.0.2")"),
                machine("m000000000003", "Spectrum", "zx81")},
               R"({"c64u": "m000000000002"})")},
  };
  for (const auto& c : cases) {
    SetupDocument d = parsed(file);
    EXPECT_EQ(error_text(c.edit(d)), c.error) << c.what;
    // Checked for failing edits too: an edit that is refused must not leave half a change behind.
    EXPECT_EQ(d.whole, parsed(c.after.empty() ? file : c.after).whole) << c.what;
  }
}

// Removal works on a path and not on a document in memory, so these tests need a real file in a
// folder of their own.
class SetupRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    auto folder = platform::files::make_private_folder("setup-machines-test");
    ASSERT_TRUE(folder);
    dir_ = *folder;
    path_ = dir_ + "/config.json";
  }
  // The result is dropped on purpose: a folder that cannot be removed does not fail the test.
  void TearDown() override { static_cast<void>(platform::files::remove_tree(dir_)); }
  // Writes the file, removes one record and reads the file back, so the tests compare what reached
  // the disk. Each call replaces the file, which lets one test run several removals in turn.
  SetupDocument after_removing(const std::string& file, const std::string& id) {
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before the removal opens it.
    std::ofstream(path_) << file;
    auto removed = setup_store::remove_machine_record(path_, id);
    EXPECT_TRUE(removed) << removed.error().text();
    // EXPECT_TRUE above does not stop the function, so the value must not be touched without this
    // test.
    if (removed) {
      EXPECT_EQ(removed->id, id);
    }
    auto loaded = setup_store::load(path_);
    EXPECT_TRUE(loaded);
    return loaded ? std::move(*loaded) : SetupDocument{};
  }
  std::string dir_;
  std::string path_;
};

TEST_F(SetupRemoval, TheDefaultPassesToTheOnlyOneLeft) {
  const std::string a = machine("m000000000001", "A", "mega65");
  const std::string b = machine("m000000000002", "B", "mega65");
  const std::string c = machine("m000000000003", "C", "mega65");
  const std::string u = machine("m000000000004", "U", "c64u", R"(, "address": "h")");
  // With B and C left there is no single heir. The mega65 entry was the only default, so the whole
  // member goes; an empty `defaults` object would make the documents differ.
  EXPECT_EQ(
      after_removing(file_of({a, b, c}, R"({"mega65": "m000000000001"})"), "m000000000001").whole,
      parsed(file_of({b, c})).whole)
      << "two left: no default, and no `defaults`";
  // Heirs are counted within the kind: B is the only MEGA65 left although U is still there. The
  // c64u default is not touched.
  EXPECT_EQ(
      after_removing(file_of({a, b, u}, R"({"mega65": "m000000000001", "c64u":
                           "m000000000004"})"),
                     "m000000000001")
          .whole,
      parsed(file_of({b, u}, R"({"mega65": "m000000000002", "c64u": "m000000000004"})")).whole)
      << "one left: it becomes the default";
  EXPECT_EQ(after_removing(file_of({a}), "m000000000001").whole, parsed(file_of({})).whole)
      << "an empty list stays";
  // A machine of a kind this product does not know stays as it is.
  const std::string z = machine("m000000000009", "Z", "zx81", R"(, "extra": [1])");
  EXPECT_EQ(after_removing(file_of({a, z}), "m000000000001").whole, parsed(file_of({z})).whole);

  // The helper expects success, so the failing removal writes its file and makes its call
  // directly.
  std::ofstream(path_) << file_of({a});
  const auto unknown = setup_store::remove_machine_record(path_, "m9");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "the setup file has no machine with id m9");
}

}  // namespace setup_machines_test
