// Reading the shared setup file: where it lives, the refusals in the order of their checks,
// what a loaded file holds (typed records beside the whole object), the name comparison, and
// files that are links, folders or missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/src/environment.hpp"
#include "platform/src/files.hpp"
#include "vessmer-run/src/setup/setup_store.hpp"
#include "vessmer-run/tests/json_print.hpp"
#include "zqm-core/src/json/writer.hpp"

namespace setup_store_test {

namespace fs = std::filesystem;
using setup_store::SetupMachine;
using zqm::json::Object;
using zqm::json::Value;

// Each test works in a private folder of its own, so files written by one test are never seen by
// another. The helpers write a file below `dir_` and hand its path to `setup_store::load`, so the
// tests exercise real files rather than strings in memory.
class SetupFile : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs without its
  // folder.
  void SetUp() override {
    auto folder = platform::files::make_private_folder("setup-store-test");
    ASSERT_TRUE(folder) << folder.error().message;
    dir_ = *folder;
  }
  void TearDown() override { static_cast<void>(platform::files::remove_tree(dir_.string())); }

  // `name` may hold a subfolder, as in "elsewhere/real.json", but that subfolder must exist
  // already, since opening a stream creates no folders. An existing file of that name is replaced.
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path goes back to a caller that loads it. Binary mode keeps the bytes exactly as given.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  // The reason a file of these bytes is refused with, or "" when it loads.
  std::string reason(const std::string& bytes) const {
    // Every call reuses the one name, so each case replaces the file of the case before it.
    auto loaded = setup_store::load(write("config.json", bytes));
    if (loaded) return "";
    // `std::get` throws when the error is of another kind, so a wrong kind of failure fails the
    // test instead of passing as an odd reason.
    return std::get<setup_store::Unreadable>(loaded.error().kind).reason;
  }

  fs::path dir_;
};

// A machine object with the three required members.
std::string machine(const std::string& id, const std::string& name,
                    const std::string& kind = "mega65") {
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "kind": ")" + kind + R"("})";
}

// Cases with two faults pin which check comes first. With both `machines` and `tools` set to 1 the
// answer names `tools`, and with a bad machine beside bad defaults it names the machine. A change
// that reorders the checks breaks these rows even though every single fault is still found.
TEST_F(SetupFile, RefusalsComeInTheOrderOfTheChecks) {
  // `m1` and `m2` differ in id and name, so together they pass the duplicate checks. Cases that
  // need a clash build the second machine themselves.
  const std::string m1 = machine("m000000000001", "Desk");
  const std::string m2 = machine("m000000000002", "Den");
  const struct {
    const char* what;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"a list at the top", "[]", "the top level is not a JSON object"},
      {"a text at the top", R"("x")", "the top level is not a JSON object"},
      {"tools a list", R"({"tools": []})", "`tools` is not an object"},
      {"a tool a text", R"({"tools": {"acme": "/bin/acme"}})", "`tools.acme` is not an object"},
      {"managed a text", R"({"tools": {"acme": {"managed": "x"}}})",
       "`tools.acme.managed` is not an object"},
      {"tools in key order, not as written", R"({"tools": {"vice": 1, "acme": {"managed": 2}}})",
       "`tools.acme.managed` is not an object"},
      {"tools before machines", R"({"machines": 1, "tools": 1})", "`tools` is not an object"},
      {"machines an object", R"({"machines": {}})", "`machines` is not a list"},
      {"a machine a number", R"({"machines": [)" + m1 + R"(, 7]})", "machine 2 is not an object"},
      {"the third lacks a name",
       R"({"machines": [)" + m1 + ", " + m2 + R"(, {"id": "m000000000003", "kind": "c64u"}]})",
       "machine 3 has no `name`"},
      {"an id that is no text", R"({"machines": [{"id": 1, "name": "a", "kind": "c64u"}]})",
       "machine 1 has no `id`"},
      {"the id is looked at before the name", R"({"machines": [{"kind": "c64u"}]})",
       "machine 1 has no `id`"},
      {"no kind", R"({"machines": [{"id": "m1", "name": "a"}]})", "machine 1 has no `kind`"},
      {"a shared id", R"({"machines": [)" + m1 + ", " + machine("m000000000001", "Other") + "]}",
       "two machines share the id m000000000001"},
      {"names equal but for case and spaces",
       R"({"machines": [)" + m1 + ", " + machine("m000000000002", "  dESK ") + "]}",
       "two machines are named \u201C  dESK \u201D"},
      {"names equal under Unicode lower-casing and white space",
       R"({"machines": [)" + machine("m1", "\u00C9TUDE") + ", " +
           machine("m2", "\u00A0\u00E9tude\u3000") + "]}",
       "two machines are named \u201C\u00A0\u00E9tude\u3000\u201D"},
      {"ids before names",
       R"({"machines": [)" + m1 + ", " + machine("m000000000001", "Desk") + "]}",
       "two machines share the id m000000000001"},
      {"machines before defaults", R"({"defaults": 1, "machines": [1]})",
       "machine 1 is not an object"},
      {"defaults a list", R"({"defaults": []})", "`defaults` is not an object"},
      // What the file names is quoted on one line: control characters in JSON's escapes (and
      // the line and paragraph separators, which also break a line), every other character as
      // written.
      {"a tool key holding a line feed", R"({"tools": {"\n": ""}})",
       R"(`tools.\n` is not an object)"},
      {"a tool key holding ESC, tab and DEL",
       R"({"tools": {"a\u001b[2J\t\u007f": {"managed": 1}}})",
       R"(`tools.a\u001b[2J\t\u007f.managed` is not an object)"},
      {"an id holding a carriage return and NUL",
       R"({"machines": [)" + machine(R"(m\r\u0000)", "a") + ", " + machine(R"(m\r\u0000)", "b") +
           "]}",
       R"(two machines share the id m\r\u0000)"},
      {"a name holding a C1 control and a line separator",
       R"({"machines": [)" + machine("m1", R"(x\u0085\u2028)") + ", " +
           machine("m2", R"(X\u0085\u2028)") + "]}",
       "two machines are named \u201CX\\u0085\\u2028\u201D"},
      {"a key's backslash, quote and other characters as written",
       R"({"tools": {"C:\\x \"\u00e9\u3000": 1}})",
       "`tools.C:\\x \"\u00e9\u3000` is not an object"},
      {"bad UTF-8", "{\"tools\": {\"acme\": {\"path\": \"\xC3\x28\"}}}",
       "stream did not contain valid UTF-8"},
      {"a syntax error with its place", "{\n  \"tools\": {,\n}",
       "key must be a string at line 2 column 13"},
      {"kinds, defaults and tool values are not looked at",
       R"({"defaults": {"c64u": 5, "x": []}, "machines": [)" + machine("m1", "a", "zx81") +
           R"(], "tools": {"acme": {"path": 5}}, "x": null})",
       ""},
  };
  // A mismatch does not stop the loop, so one run reports every wrong row, each with its label.
  // The last row expects "", which is how `reason` says that the file loaded.
  for (const auto& c : cases) EXPECT_EQ(reason(c.bytes), c.reason) << c.what;
}

// The whole message is compared, not only the reason, because this is the text that tells the user
// which file to repair.
TEST_F(SetupFile, AnUnreadableFileIsShownWithThePathAsGivenAndLeftAlone) {
  const fs::path path = write("config.json", "[]");
  const auto loaded = setup_store::load(path);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().text(),
            "the setup file " + path.string() +
                " cannot be read (the top level is not a JSON object); it is left untouched "
                "\u2014 fix or move it");
  // Reading the file again after the refusal shows that the load neither repaired nor replaced it.
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[]");
}

// Absence is a success and not an error, even when the folders above the file are absent too.
TEST_F(SetupFile, NoFileAndNoFolderIsTheEmptyDocument) {
  const fs::path path = dir_ / ".config" / "vessmer-labs" / "config.json";
  const auto loaded = setup_store::load(path);
  ASSERT_TRUE(loaded) << loaded.error().text();
  // The whole value is an empty object and not null, so callers can look up members in it without
  // a special case.
  EXPECT_EQ(loaded->whole, Value(Object{}));
  EXPECT_TRUE(loaded->tools.empty());
  EXPECT_TRUE(loaded->machines.empty());
  EXPECT_TRUE(loaded->defaults.empty());
  EXPECT_FALSE(fs::exists(dir_ / ".config")) << "a load creates nothing";
}

// Only a path where nothing exists counts as the empty document. If these two were treated the
// same way, a caller would be told that the setup is empty although something stands in its place.
TEST_F(SetupFile, AFolderOrAFileInThePathIsAFailureNotAMissingFile) {
  fs::create_directory(dir_ / "folder");
  // This is a regular file, which the second case then uses as if it were a folder. The system
  // refuses such a path with a different error from that of a missing file.
  write("file", "");
  const struct {
    fs::path path;
    std::string reason;
  } cases[] = {
      {dir_ / "folder", "Is a directory"},
      {dir_ / "file" / "config.json", "Not a directory"},
  };
  for (const auto& c : cases) {
    const auto loaded = setup_store::load(c.path);
    ASSERT_FALSE(loaded) << c.path;
    EXPECT_EQ(std::get<setup_store::Unreadable>(loaded.error().kind).reason, c.reason) << c.path;
  }
}

// The sample mixes usable values with ones of the wrong type. The typed members leave the unusable
// ones out without refusing the file, while the whole object keeps them.
TEST_F(SetupFile, ALoadedFileHoldsItsRecordsAndEveryMemberAsRead) {
  const auto loaded = setup_store::load(write("config.json", R"({
    "zeta": {"b": 1, "a": [1.5, -2, 18446744073709551615]},
    "tools": {
      "acme": {"path": "/opt/acme", "flags": 3, "managed": {"path": "/m/acme", "n": 1}},
      "vice": {"managed": {}}
    },
    "machines": [
      {"id": "m000000000001", "name": " Desk ", "kind": "c64u", "address": " 10.0.0.2 ",
       "drawer": "  ", "has_password": true, "password_trusts": ["a", 1, "b"], "extra": 1},
      {"id": "m000000000002", "name": "Spectrum", "kind": "zx81"},
      {"id": "m000000000003", "name": "Den", "kind": "MEGA65"},
      {"id": "m000000000004", "name": "Vampire", "kind": "apollo", "drawer": "Work:src",
       "has_password": "true"}
    ],
    "defaults": {"c64u": "m000000000001", "apollo": 4}
  })"));
  // The test must stop here on failure, because everything below dereferences `loaded`.
  ASSERT_TRUE(loaded) << loaded.error().text();

  ASSERT_EQ(loaded->tools.size(), 2u);
  const auto& acme = loaded->tools.at("acme");
  // Fields keep the type they had in the file, so the number 3 stays a number here; turning it
  // down is left to the look-ups.
  EXPECT_EQ(acme.fields,
            (std::map<std::string, Value>{{"flags", std::uint64_t{3}}, {"path", "/opt/acme"}}))
      << "`managed` is no field";
  // The managed members are held as texts only, so `"n": 1` is dropped from this map.
  EXPECT_EQ(acme.managed, (std::map<std::string, std::string>{{"path", "/m/acme"}}));
  // A tool whose only member is an empty `managed` still gets an entry; `at` would throw if it had
  // none.
  EXPECT_TRUE(loaded->tools.at("vice").fields.empty());

  // Two of the four listed machines become records. The address loses its outer spaces but the
  // name keeps them, a drawer of spaces counts as none, the number among the trusts is skipped,
  // and `has_password` given as the text "true" reads as false.
  const std::vector<SetupMachine> machines = {
      {"m000000000001", " Desk ", "c64u", "10.0.0.2", std::nullopt, true, {"a", "b"}},
      {"m000000000004", "Vampire", "apollo", std::nullopt, "Work:src", false, {}},
  };
  // "MEGA65" is left out along with "zx81", so kinds are matched with their case.
  EXPECT_EQ(setup_store::machines(*loaded), machines) << "other kinds are not records";
  // The default for `apollo` is a number and is dropped.
  EXPECT_EQ(loaded->defaults, (std::map<std::string, std::string>{{"c64u", "m000000000001"}}));

  // Everything stays in the whole object, every object's keys in byte order.
  const Object& whole = *loaded->whole.object();
  std::vector<std::string> keys;
  for (const auto& [key, value] : whole) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"defaults", "machines", "tools", "zeta"}));
  // Each number keeps its own type. 18446744073709551615 is the largest unsigned 64-bit value; as
  // a double it would be rounded to 18446744073709551616.
  EXPECT_EQ(*zqm::json::find(whole, "zeta"),
            Value(Object{{"a", zqm::json::Array{1.5, std::int64_t{-2},
                                                std::uint64_t{18446744073709551615u}}},
                         {"b", std::uint64_t{1}}}));
  // The list still has all four machines, so index 1 is the "zx81" one that `machines` passes
  // over.
  const auto& listed = std::get<zqm::json::Array>(zqm::json::find(whole, "machines")->data);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(*zqm::json::find(*listed[0].object(), "extra"), Value(std::uint64_t{1}));
  EXPECT_EQ(*zqm::json::find(*listed[1].object(), "kind"), Value("zx81"));
}

// The same link is loaded twice, once with a good target and once with a damaged one.
TEST_F(SetupFile, ALinkIsReadThroughAndNamedAsGiven) {
  fs::create_directory(dir_ / "elsewhere");
  const fs::path target = write("elsewhere/real.json", R"({"defaults": {"mega65": "m1"}})");
  fs::create_symlink(target, dir_ / "config.json");
  auto loaded = setup_store::load(dir_ / "config.json");
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->defaults.at("mega65"), "m1");

  // The target is overwritten by its own path, so the link itself is not touched. A lone brace is
  // an unfinished object and is refused.
  write("elsewhere/real.json", "{");
  loaded = setup_store::load(dir_ / "config.json");
  ASSERT_FALSE(loaded);
  // The error carries the path of the link and not of its target, so the message shows the path
  // that the caller used.
  EXPECT_EQ(std::get<setup_store::Unreadable>(loaded.error().kind).path,
            (dir_ / "config.json").string());
  EXPECT_TRUE(fs::is_symlink(dir_ / "config.json"));
}

// Both sides are trimmed of Unicode white space and then lower-cased, so a tab, an em space, a
// no-break space and an ideographic space at the ends do not count. Two names made only of white
// space are equal, since both become empty.
TEST(SetupNames, CompareTrimmedAndLowerCased) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Desk", "desk", true},
      {" Desk\t", "DESK", true},
      {"\u2003Amiga \u00DCber\u00A0", "amiga \u00FCber", true},
      {"\u0130stanbul", "i\u0307stanbul", true},  // full lower-casing: İ is i and a dot above
      {"\u0130stanbul", "istanbul", false},
      {"STRASSE", "stra\u00DFe", false},  // lower-casing, not case folding
      {"Desk 2", "Desk  2", false},       // inner spaces count
      {"", " \u3000", true},
  };
  // For "STRASSE" the lower-cased form is "strasse", while the other side keeps its sharp s, so
  // the two differ; only case folding would make them meet.
  for (const auto& c : cases) {
    EXPECT_EQ(setup_store::names_equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

// The environment is passed in as a value, so the test can try each case without changing the
// variables of its own process.
TEST(SetupPath, HomeElseThePasswordDatabase) {
  const fs::path below = fs::path(".config") / "vessmer-labs" / "config.json";
  EXPECT_EQ(setup_store::default_path(platform::Environment::none().set("HOME", "/home/ann")),
            "/home/ann" / below);
  // The entry lies in storage that a later look-up may overwrite, so the folder is copied into a
  // path before `default_path` is called.
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const fs::path database_home = entry->pw_dir;
  // An empty HOME counts as unset. Used as it is, it would give the relative path
  // `.config/vessmer-labs/config.json`, which depends on the current folder.
  EXPECT_EQ(setup_store::default_path(platform::Environment::none().set("HOME", "")),
            database_home / below);
  EXPECT_EQ(setup_store::default_path(platform::Environment::none()), database_home / below);
}

}  // namespace setup_store_test
