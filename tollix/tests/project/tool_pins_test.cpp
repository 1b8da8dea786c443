// The built-in tool tables: lookups by pair, rows that share one download agreeing on it, the
// Linux rows this build installs from, the mirror list naming the pins' own digests, the
// entries the embedded manifest publishes, and the words of a failed install.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tollix/src/manifest/embedded_manifest.hpp"
#include "tollix/src/manifest/hosted.hpp"
#include "tollix/src/manifest/mirrors.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace tool_pins_test {

using namespace manifest;

// The span only views a platform's rows and owns nothing, so the pin functions must hand out
// storage that outlives the call. The name serves as the prefix of failure messages.
struct Table {
  const char* name;
  std::span<const ToolPin> pins;
};
// Builds a new list on each call, in the order linux, macos, windows. That order decides which row
// of a shared download is met first and so becomes the one later rows are compared with.
std::vector<Table> tables() {
  return {{"linux", linux_pins()}, {"macos", macos_pins()}, {"windows", windows_pins()}};
}

// Upper-case hex fails as well as a wrong length. Digests are compared as plain text in these
// tests, so two spellings of one digest would count as different.
bool lower_hex_64(const std::string& digest) {
  return digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One download of a table: a pin's own archive or a part of an assembled plan.
struct Download {
  // Text for failure messages, such as "linux vbcc.program part the vlink linker" for a part, or
  // "linux vbcc.ndk" for a row with its own archive.
  std::string where;
  std::string url;
  std::string sha256;
  std::uint64_t bytes;
  bool mirrored;
};
std::vector<Download> downloads(const Table& table) {
  std::vector<Download> out;
  for (const ToolPin& pin : table.pins) {
    const std::string where = std::string(table.name) + " " + pin.adapter_id + "." + pin.field_key;
    if (const auto* assembled = std::get_if<install_plan::Assembled>(&pin.plan)) {
      for (const ArchivePart& part : assembled->parts)
        out.push_back({where + " part " + part.description, part.url, part.sha256, part.bytes,
                       part.mirrored});
    } else {
      out.push_back({where, pin.url, pin.sha256, pin.bytes, pin.mirrored});
    }
  }
  return out;
}

// Takes what follows the last slash. Without a slash, rfind returns npos, and npos + 1 wraps to 0,
// so the whole text is returned. A query after the last slash would stay in the name.
std::string file_name(const std::string& url) {
  return url.substr(url.rfind('/') + 1);
}

// Checks the rules that the other tests and the lookups lean on: one row per adapter and field
// pair within a table, digests in one spelling, and assembled rows that repeat their first part.
// The same pair may appear again in another platform's table, since the set starts empty for each
// one.
TEST(ToolPins, EveryRowIsWellFormedAndUniqueByItsPair) {
  for (const Table& table : tables()) {
    SCOPED_TRACE(table.name);
    std::set<std::pair<std::string, std::string>> pairs;
    for (const ToolPin& pin : table.pins) {
      SCOPED_TRACE(pin.adapter_id + "." + pin.field_key);
      // The second value of emplace is false when the pair is already in the set, which is how a
      // duplicate row shows up.
      EXPECT_TRUE(pairs.emplace(pin.adapter_id, pin.field_key).second) << "listed twice";
      EXPECT_TRUE(lower_hex_64(pin.sha256)) << pin.sha256;
      EXPECT_TRUE(pin.url.starts_with("https://") || pin.url.starts_with("http://")) << pin.url;
      // A member has to be a relative path that cannot climb out of its folder. The search for two
      // dots is a plain text search, so a name such as "a..b" is refused too.
      EXPECT_FALSE(pin.member.empty() || pin.member.starts_with('/') ||
                   pin.member.find("..") != std::string::npos)
          << pin.member;
      EXPECT_FALSE(pin.label.empty() || pin.version.empty() || pin.vendor.empty() ||
                   pin.package.empty());
      if (const auto* assembled = std::get_if<install_plan::Assembled>(&pin.plan)) {
        // This has to be an ASSERT: front() on an empty vector is undefined, so the test must stop
        // before the next lines.
        ASSERT_FALSE(assembled->parts.empty());
        // downloads() relies on this equality when it leaves out the url of an assembled row. If
        // the two differed, the row's own address would escape the shared-download and mirror
        // checks.
        EXPECT_EQ(pin.url, assembled->parts.front().url) << "the row names its first part";
        EXPECT_EQ(pin.sha256, assembled->parts.front().sha256);
        for (const ArchivePart& part : assembled->parts) {
          EXPECT_TRUE(lower_hex_64(part.sha256)) << part.description;
          EXPECT_FALSE(part.files.empty()) << part.description;
        }
      }
    }
  }
}

// The first half compares across the three platforms by exact url, so a digest changed in one
// table but not in another fails here. The second half compares rows within one table.
TEST(ToolPins, OneDownloadHasOneDigestAndSizeWherePinsShareIt) {
  std::map<std::string, Download> seen;
  for (const Table& table : tables()) {
    for (const Download& d : downloads(table)) {
      // For a url already seen, emplace changes nothing and returns the earlier entry. Later rows
      // are therefore compared with the first one met, and the message can name both places.
      auto [it, fresh] = seen.emplace(d.url, d);
      if (fresh) continue;
      EXPECT_EQ(it->second.sha256, d.sha256) << d.where << " and " << it->second.where;
      EXPECT_EQ(it->second.bytes, d.bytes) << d.where << " and " << it->second.where;
    }
  }
  // Pins of one archive also share its folder and its package.
  for (const Table& table : tables()) {
    for (const ToolPin& a : table.pins) {
      for (const ToolPin& b : table.pins) {
        // Rows are told apart by address, so a row is not compared with itself. Both orders of a
        // pair are visited, which means one mismatch is reported twice.
        if (&a == &b || a.url != b.url) continue;
        // The joined text is compared, not the two fields apart: vendor "a-b" with version "c"
        // would equal vendor "a" with version "b-c".
        EXPECT_EQ(a.vendor + "-" + a.version, b.vendor + "-" + b.version) << a.label;
        EXPECT_EQ(a.package, b.package) << a.label;
      }
    }
  }
}

// The cases cover both ways a lookup can miss: a pair with no row, and a pair that differs from a
// row just by letter case or a trailing space. The same pair is also asked of different tables,
// since a tool pinned on one platform may be absent on another.
TEST(ToolPins, LookupsCompareBothTextsExactly) {
  struct Case {
    std::span<const ToolPin> pins;
    const char* adapter_id;
    const char* field_key;
    const char* label;  // nullptr: nothing found
  } cases[] = {
      {linux_pins(), "vbcc", "ndk", "AmigaOS NDK 3.2 headers"},
      {linux_pins(), "vbcc", "program", "vbcc (Amiga C compiler)"},
      {linux_pins(), "vbcc", "jar", nullptr},
      {linux_pins(), "VBCC", "ndk", nullptr},
      {linux_pins(), "vbcc ", "ndk", nullptr},
      {linux_pins(), "kickassembler", "java", "Java runtime (Temurin JRE)"},
      // Found on PATH here, so not pinned.
      {linux_pins(), "vice-x64sc", "program", nullptr},
      {linux_pins(), "mega65-etherload", "ftp", nullptr},
      {windows_pins(), "vice-x64sc", "program", "VICE x64sc"},
      {windows_pins(), "mega65-etherload", "ftp", "MEGA65 mega65_ftp"},
      {macos_pins(), "amiberry", "program", "Amiberry"},
      {windows_pins(), "amiberry", "program", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adapter_id) + "." + c.field_key);
    const ToolPin* pin = find_pin(c.pins, c.adapter_id, c.field_key);
    if (c.label == nullptr) {
      EXPECT_EQ(pin, nullptr);
    } else {
      // Stops the test on a missing row, because the next line reads through the pointer.
      ASSERT_NE(pin, nullptr);
      EXPECT_EQ(pin->label, c.label);
    }
  }
  // Comparing data() asks for the same storage, not merely equal rows. A copy of the Linux table
  // with identical contents would fail both checks.
  EXPECT_EQ(builtin_pins().data(), linux_pins().data());
  EXPECT_EQ(hosted::pins_in_force().data(), builtin_pins().data())
      << "no hosted manifest re-pins here";
}

// Zero stands for a plan of another kind. An assembled plan without parts would give zero too, so
// the table below also checks the index of the plan.
std::size_t part_count(const ToolPin& pin) {
  const auto* assembled = std::get_if<install_plan::Assembled>(&pin.plan);
  return assembled == nullptr ? 0 : assembled->parts.size();
}

// Fixes the Linux table row by row, order included, because the rows are matched by position.
// Adding, removing or moving a pin means changing this list and the fixed positions used at the
// end of the test.
TEST(ToolPins, TheLinuxTableBuildsFromSourceWhatIsNotOnDebian) {
  struct Row {
    const char* pair;
    // This is the position of the alternative in the plan variant: 0, 1 or 2 in the order named
    // here. Reordering the variant's types would change these numbers without any pin having
    // changed.
    std::size_t plan;  // Archive, BuildProgram, Assembled
    std::size_t parts;
    const char* member;
    ArchiveKind archive;
  } rows[] = {
      {"kickassembler.java", 0, 0, "jdk-21.0.12.1+1-jre/bin/java", ArchiveKind::TarGz},
      {"kickassembler.jar", 0, 0, "KickAss.jar", ArchiveKind::Zip},
      {"acme.program", 1, 0, "acme", ArchiveKind::TarGz},
      {"vbcc.program", 2, 5, "bin/vc", ArchiveKind::TarGz},
      {"vasm.program", 2, 1, "vasmm68k_mot", ArchiveKind::TarGz},
      {"vbcc.ndk", 0, 0, "Include_H", ArchiveKind::Lha},
  };
  // The sizes must agree before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(linux_pins().size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ToolPin& pin = linux_pins()[i];
    SCOPED_TRACE(rows[i].pair);
    // Joining the pair with a dot gives one text to compare and to show, such as "vbcc.ndk".
    EXPECT_EQ(pin.adapter_id + "." + pin.field_key, rows[i].pair);
    EXPECT_EQ(pin.plan.index(), rows[i].plan);
    EXPECT_EQ(part_count(pin), rows[i].parts);
    EXPECT_EQ(pin.member, rows[i].member);
    EXPECT_EQ(pin.archive, rows[i].archive);
    EXPECT_FALSE(pin.programs_folder) << "every Linux tool goes to the data folder's tools";
  }

  // The runtime takes the Windows row's words and flags; the jar and the headers are the
  // Windows rows' own files; ACME is the macOS source build.
  const ToolPin& java = linux_pins()[0];
  const ToolPin& windows_java = *find_pin(windows_pins(), "kickassembler", "java");
  EXPECT_EQ(java.label, windows_java.label);
  EXPECT_EQ(java.package, windows_java.package);
  EXPECT_EQ(java.vendor + "-" + java.version, windows_java.vendor + "-" + windows_java.version);
  // The runtime rows cannot be compared whole as the jar and headers are, since the Linux row has
  // its own archive. The shared fields are compared one group at a time, and tie puts the three
  // flags into one check.
  EXPECT_EQ(
      std::tie(java.pinned_release, java.programs_folder, java.mirrored),
      std::tie(windows_java.pinned_release, windows_java.programs_folder, windows_java.mirrored));
  EXPECT_EQ(file_name(java.url), "OpenJDK21U-jre_x64_linux_hotspot_21.0.12.1_1.tar.gz");
  // These three compare the entire row, so a change of digest, size or label on one platform must
  // be made on the other too.
  EXPECT_EQ(linux_pins()[1], *find_pin(windows_pins(), "kickassembler", "jar"));
  EXPECT_EQ(linux_pins()[5], *find_pin(windows_pins(), "vbcc", "ndk"));
  EXPECT_EQ(linux_pins()[2], *find_pin(macos_pins(), "acme", "program"));
}

TEST(ToolPins, SourceBuildsCarryTheirRecipes) {
  const ToolPin& acme = *find_pin(linux_pins(), "acme", "program");
  // std::get throws when the plan holds another kind, so a row turned into a plain archive fails
  // the test here and not at some later field.
  const auto& program = std::get<install_plan::BuildProgram>(acme.plan);
  EXPECT_EQ(program.dir, "acme-eb138ae78513a1d88c7b9c6c2b4769d806908797/src");
  // The count is asserted first because front() and back() need a source to exist. With the two
  // ends it catches a file dropped from the list, without repeating all 18 names.
  ASSERT_EQ(program.sources.size(), 18u);
  EXPECT_EQ(program.sources.front(), "acme.c");
  EXPECT_EQ(program.sources.back(), "typesystem.c");
  EXPECT_EQ(program.link_args, std::vector<std::string>{"-lm"});

  // The expected parts of the vbcc plan, in plan order. The last two have no make step and so no
  // outputs, and the last is also the one that is not mirrored.
  struct Part {
    const char* description;
    const char* make_dir;  // nullptr: no make
    std::vector<std::string> outputs;
    bool mirrored;
  } parts[] = {
      {"the vbcc compiler and its vc driver", "vbcc", {"bin/vc", "bin/vbccm68k"}, true},
      {"the vasm assembler (m68k, Motorola syntax)", "vasm", {"vasmm68k_mot"}, true},
      {"the vlink linker", "vlink", {"vlink"}, true},
      {"the Amiga C library, startup code and headers", nullptr, {}, true},
      {"the compiler configuration for a Unix host", nullptr, {}, false},
  };
  const auto& vbcc =
      std::get<install_plan::Assembled>(find_pin(linux_pins(), "vbcc", "program")->plan);
  // Guards the indexing by position in the loop and the direct use of parts 0 and 1 after it.
  ASSERT_EQ(vbcc.parts.size(), std::size(parts));
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    const ArchivePart& part = vbcc.parts[i];
    SCOPED_TRACE(parts[i].description);
    EXPECT_EQ(part.description, parts[i].description);
    EXPECT_EQ(part.mirrored, parts[i].mirrored);
    // Asserted so that the optional and the expected folder agree. Past the next line, make is
    // known to hold a value and make_dir is known not to be null.
    ASSERT_EQ(part.make.has_value(), parts[i].make_dir != nullptr);
    if (!part.make) continue;
    EXPECT_EQ(part.make->dir, parts[i].make_dir);
    EXPECT_EQ(part.make->outputs, parts[i].outputs);
    // Each built program is copied from where make leaves it.
    for (const std::string& output : part.make->outputs) {
      // An output is relative to the make folder, while a mapping starts from the unpacked
      // archive. Folder "vbcc" and output "bin/vc" must therefore appear as "vbcc/bin/vc". Without
      // such a mapping the program would be built but not copied.
      const std::string from = part.make->dir + "/" + output;
      EXPECT_TRUE(std::ranges::any_of(part.files, [&](const FileMapping& f) {
        return f.from == from;
      })) << from;
    }
  }
  EXPECT_TRUE(vbcc.parts[0].make->feed_newlines);
  EXPECT_EQ(vbcc.parts[0].make->args, std::vector<std::string>{"TARGET=m68k"});
  // Part 1 is the vasm part. The comparison with the separate vasm row below carries these
  // arguments over to that row as well.
  EXPECT_EQ(vbcc.parts[1].make->args, (std::vector<std::string>{"CPU=m68k", "SYNTAX=mot"}));

  // vasm on its own is the same source built the same way, its program at the top.
  const auto& vasm =
      std::get<install_plan::Assembled>(find_pin(linux_pins(), "vasm", "program")->plan);
  ASSERT_EQ(vasm.parts.size(), 1u);
  EXPECT_EQ(vasm.parts[0].url, vbcc.parts[1].url);
  EXPECT_EQ(vasm.parts[0].make, vbcc.parts[1].make);
  // The path on the left is the make folder plus the output. The one on the right has no folder,
  // which matches the member "vasmm68k_mot" that the Linux row names.
  EXPECT_EQ(vasm.parts[0].files, (std::vector<FileMapping>{{"vasm/vasmm68k_mot", "vasmm68k_mot"}}));
}

// Works in both directions: a listed archive must be downloaded by some mirrored pin, and a
// mirrored download must be on the list. Otherwise a stale entry or a forgotten one would go
// unnoticed.
TEST(ToolPins, TheMirrorListNamesThePinnedDigestOfEveryMirroredDownload) {
  // The mirror list knows file names and not urls, so downloads are grouped the same way. If two
  // urls end in the same name, both must have the one digest the list gives for it.
  std::map<std::string, std::vector<Download>> mirrored;  // by file name
  for (const Table& table : tables()) {
    for (const Download& d : downloads(table))
      if (d.mirrored) mirrored[file_name(d.url)].push_back(d);
  }
  std::set<std::string> listed;
  for (const MirrorArchive& archive : mirror_archives()) {
    SCOPED_TRACE(archive.file_name);
    listed.insert(archive.file_name);
    const auto it = mirrored.find(archive.file_name);
    // Must stop the test, since the next line reads through the iterator.
    ASSERT_NE(it, mirrored.end()) << "no mirrored pin downloads it";
    for (const Download& d : it->second) EXPECT_EQ(archive.digest, d.sha256) << d.where;
  }
  // The reverse direction. A key exists here just because a download was pushed under it, so
  // front() has an element to name.
  for (const auto& [name, users] : mirrored)
    EXPECT_TRUE(listed.contains(name)) << name << " is mirrored by " << users.front().where;
}

// The document is parsed as a reader of it would do it, so broken JSON makes parse throw and the
// test fail. The 24 entries are 11 for macOS followed by 13 for Windows.
TEST(EmbeddedManifest, PublishesTheArchiveRowsOfMacosAndWindowsOnly) {
  const nlohmann::json document = nlohmann::json::parse(hosted::embedded_manifest_json());
  EXPECT_EQ(document["schema"], 1);
  EXPECT_EQ(document["sequence"], 0);
  EXPECT_EQ(document["published"], "embedded");
  const nlohmann::json& pins = document["pins"];
  // The fixed positions 0, 11, 13 and 14 used below depend on this count and on the order checked
  // in the loop.
  ASSERT_EQ(pins.size(), 24u);
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    EXPECT_EQ(pins[i]["os"], i < 11 ? "macos" : "windows") << i;
    pairs.push_back(pins[i]["os"].get<std::string>() + " " +
                    pins[i]["adapter_id"].get<std::string>() + "." +
                    pins[i]["field_key"].get<std::string>());
  }
  // Asks for exactly one match, so a pair published twice fails the checks that expect it, just as
  // a missing one does.
  const auto has = [&](const char* pair) { return std::ranges::count(pairs, pair) == 1; };
  // The macOS acme row equals the Linux one, whose plan is a source build, so it has no place
  // among the archive rows. The Windows acme row is published.
  EXPECT_FALSE(has("macos acme.program"));
  EXPECT_TRUE(has("windows acme.program"));
  EXPECT_FALSE(has("macos vbcc.program") || has("windows vbcc.program"));
  EXPECT_FALSE(has("macos vasm.program"));
  EXPECT_TRUE(has("windows vasm.program"));
  EXPECT_TRUE(has("macos amiberry.program"));

  // Two pins of one download print it alike and themselves apart.
  const nlohmann::json& x64sc = pins[13];
  const nlohmann::json& petcat = pins[14];
  ASSERT_EQ(x64sc["adapter_id"], "vice-x64sc");
  ASSERT_EQ(petcat["adapter_id"], "petcat");
  for (const char* key : {"url", "sha256", "bytes"}) EXPECT_EQ(x64sc[key], petcat[key]) << key;
  for (const char* key : {"label", "member"}) EXPECT_NE(x64sc[key], petcat[key]) << key;
  EXPECT_EQ(x64sc["bytes"], 43865735);
  // Position 11 is the first Windows row and 0 the first macOS row. Together they fix the
  // published words for two archive kinds, including the dot in "tar.gz".
  EXPECT_EQ(pins[11]["archive"], "zip");
  EXPECT_EQ(pins[0]["archive"], "tar.gz");
}

// The platform word alone decides whether a table counts, whatever rows it carries. Under the word
// "windows" the macOS rows still give their 11 entries, while the Windows rows under "Windows"
// give none. In the last case Linux adds 0 and Windows 13.
TEST(EmbeddedManifest, OnlyThePublishedPlatformsCount) {
  struct Case {
    const char* name;
    std::vector<hosted::PlatformTable> tables;
    std::size_t entries;
  } cases[] = {
      {"linux is never published", {{"linux", linux_pins()}}, 0},
      {"a word is matched exactly", {{"Windows", windows_pins()}, {"macos ", macos_pins()}}, 0},
      {"the table's own word decides", {{"windows", macos_pins()}}, 11},
      {"one platform beside another", {{"linux", linux_pins()}, {"windows", windows_pins()}}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hosted::published_entries(c.tables).size(), c.entries);
  }
}

TEST(InstallErrorText, EachFailureIsOneLineInThePinsWords) {
  // A copy, so the new url does not reach the built-in table.
  ToolPin pin = *find_pin(windows_pins(), "vasm", "program");
  pin.url = "http://sun.example:8080/vasm/bin/rel/vasmm68k_mot_Win64.zip";
  const std::string a(64, 'a');
  // Twelve characters plus 52 make the full 64. The first twelve differ from the rest and from the
  // other digest, so the text shows where the cut falls and which digest is which.
  const std::string b = "0123456789ab" + std::string(52, 'f');
  // A digest mismatch holds the pinned digest, then the one found, then a flag. With the flag set
  // the message speaks of the bytes pinned, otherwise it blames the host for serving something
  // new. The messages print the found digest first, the reverse of the order stored.
  struct Case {
    InstallError error;
    const char* text;
  } cases[] = {
      {install_error::DownloadFailed{"curl: (6) Could not resolve host"},
       "could not download vasm (m68k, Motorola syntax) 2.0f: curl: (6) Could not resolve host"},
      {install_error::FailedAfterVerify{"cannot move it into place: Permission denied"},
       "vasm (m68k, Motorola syntax) 2.0f downloaded and verified, but cannot move it into "
       "place: Permission denied"},
      {install_error::VerifyFailed{"cannot read /s/download: Input/output error"},
       "could not verify vasm (m68k, Motorola syntax) 2.0f, so it was not installed: cannot "
       "read /s/download: Input/output error"},
      {install_error::BuildFailed{"make said nothing"},
       "could not build vasm (m68k, Motorola syntax) 2.0f from source: make said nothing"},
      {install_error::DigestMismatch{a, b, true},
       "vasm (m68k, Motorola syntax) 2.0f did not match the bytes we pinned (0123456789ab "
       "instead of aaaaaaaaaaaa), so nothing was installed."},
      {install_error::DigestMismatch{a, b, false},
       "sun.example:8080 now serves something other than the 2.0f we tested \u2014 its bytes "
       "hash to 0123456789ab, not aaaaaaaaaaaa. Nothing was installed; download it yourself if "
       "you want the newer one."},
  };
  for (const Case& c : cases) EXPECT_EQ(install_error_text(c.error, pin), c.text);
}

// The pin's address carries a path and a query, neither of which may show up in the message; just
// "kick.example" does.
TEST(InstallErrorText, DigestsAreCutToTwelveCharactersAndTheAddressToItsHost) {
  ToolPin pin = *find_pin(windows_pins(), "kickassembler", "jar");
  pin.url = "https://kick.example/downloads/KickAssembler.zip?from=release-5.25";
  std::string accented;
  // Fourteen letters of two bytes each. Cut by characters, twelve remain, which is 24 bytes; a cut
  // at twelve bytes would leave six.
  for (int i = 0; i < 14; ++i) accented += "\u00e9";
  struct Case {
    const char* what;
    install_error::DigestMismatch error;
    const char* text;
  } cases[] = {
      {"a digest under 12 characters is shown whole",
       {"0123456789abcdef", "abc", true},
       "KickAssembler 5.25 did not match the bytes we pinned (abc instead of 0123456789ab), so "
       "nothing was installed."},
      {"both short, the changed download",
       {"", "abc", false},
       "kick.example now serves something other than the 5.25 we tested \u2014 its bytes hash to "
       "abc, not . Nothing was installed; download it yourself if you want the newer one."},
      {"characters are counted, not bytes",
       {accented, "0123456789abc", false},
       "kick.example now serves something other than the 5.25 we tested \u2014 its bytes hash to "
       "0123456789ab, not "
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9. "
       "Nothing was installed; download it yourself if you want the newer one."},
      {"exactly 12 characters stay whole",
       {"0123456789ab", "ba9876543210", true},
       "KickAssembler 5.25 did not match the bytes we pinned (ba9876543210 instead of "
       "0123456789ab), so nothing was installed."},
  };
  for (const Case& c : cases) EXPECT_EQ(install_error_text(c.error, pin), c.text) << c.what;
}

TEST(InstallErrorText, TheHostIsWhatFollowsTheSchemeUpToTheNextSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://example.org/a/b.zip", "example.org"},
      {"http://example.org:8080/x", "example.org:8080"},
      {"https://example.org", "example.org"},
      {"example.org/a", "example.org"},
      {"ftp://a://b/c", "a:"},
      {"", ""},
      {"a", "a"},
      {"x://", ""},
      {"https://u@h:8/p?q", "u@h:8"},
      {"https://h?q=/x", "h?q="},
      {"//h/p", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}

}  // namespace tool_pins_test
