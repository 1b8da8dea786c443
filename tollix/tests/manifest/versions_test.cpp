// Reading semantic versions, their order, and the checks of the release feed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/manifest/versions.hpp"

namespace versions_test {

using updates::parse_version;

// Both < and > are asked for each pair, so the two operators have to agree about it.
TEST(SemanticVersions, LowerVersionsOrderBelowHigherOnes) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Compared as text, 1.10.0 would come before 1.9.0 and 10.0.0 before 9.0.0, because '1' sorts
  // before '9'. The last pair differs by one at the top of the 64-bit range, where a double would
  // round both numbers to the same value.
  for (const Case& c : std::vector<Case>{
           {"0.5.0-beta.7", "0.5.0-beta.10"},  // numeric identifiers by value
           {"0.5.0-beta.7", "0.5.0-rc.1"},     // alphanumeric ones byte by byte
           {"0.5.0-beta", "0.5.0-beta.7"},     // more identifiers is higher
           {"0.5.0-beta.7", "0.5.0"},
           {"0.5.0-rc.1", "0.5.0"},
           {"0.5.0-1", "0.5.0-alpha"},  // numeric below alphanumeric
           {"0.5.0-alpha", "0.5.0-alphabet"},
           {"0.4.99", "0.5.0"},
           {"1.9.0", "1.10.0"},
           {"9.0.0", "10.0.0"},
           {"0.0.18446744073709551614", "0.0.18446744073709551615"},
       }) {
    const auto lower = parse_version(c.lower);
    const auto higher = parse_version(c.higher);
    // The dereferences below need both values, so a failed parse ends the test here.
    ASSERT_TRUE(lower && higher) << c.lower << " / " << c.higher;
    EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
    EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
  }
}

TEST(SemanticVersions, BuildMetadataIsReadAndDropped) {
  EXPECT_EQ(parse_version("0.5.0+build.7"), parse_version("0.5.0"));
  EXPECT_EQ(parse_version("1.2.3-rc.1+x-y.2"), parse_version("1.2.3-rc.1"));
  const auto version = parse_version("12.0.3-beta.7");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 12u);
  EXPECT_EQ(version->patch, 3u);
  // Identifiers keep their kind: beta is held as text and 7 as a number, which is what lets beta.7
  // order below beta.10.
  EXPECT_EQ(version->pre, (std::vector<updates::Identifier>{std::string("beta"), 7u}));
}

TEST(SemanticVersions, MalformedTextsDoNotParse) {
  // A number may not start with a zero unless it is zero itself, which rules out 00.5.0, 0.05.0
  // and beta.07. 18446744073709551616 is 2^64, one more than 64 bits hold, and has to fail instead
  // of wrapping round to 0.
  for (const char* text : {"0.5",
                           "00.5.0",
                           "0.5.0-",
                           "0.5.0-beta.07",
                           "0.5.0+",
                           "0.5.0.1",
                           "",
                           "0.05.0",
                           "0.5.00",
                           "a.b.c",
                           "0.5.0-beta..1",
                           "0.5.0-be_ta",
                           "0.5.0+a..b",
                           "0.5.0+a_b",
                           "-1.0.0",
                           "1.0.0 ",
                           "18446744073709551616.0.0",
                           "0.0.99999999999999999999",
                           "0.5.0-18446744073709551616",
                           "1..0"})
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  // The near side of the same rules: a lone 0 is a number, 00a may start with zeros because its
  // letter makes it text, a second hyphen belongs to the identifier, and 2^64 - 1 still fits.
  for (const char* text :
       {"0.0.0", "0.5.0-0", "0.5.0-0a.00a", "0.5.0-x-y", "18446744073709551615.0.0"})
    EXPECT_TRUE(parse_version(text)) << text;
}

TEST(SemanticVersions, NumbersAndPrereleasesReadOnTheirOwn) {
  // The result is an optional, so a 0 that was read differs from a text that was refused.
  EXPECT_EQ(updates::parse_version_number("0"), 0u);
  EXPECT_EQ(updates::parse_version_number("18446744073709551615"), UINT64_MAX);
  // The whole text has to be digits. General number readers such as strtoull would accept the sign
  // of +1 and stop quietly at the letter of 1a.
  for (const char* text : {"", "01", "+1", "1a", "18446744073709551616"})
    EXPECT_FALSE(updates::parse_version_number(text)) << text;
  EXPECT_EQ(updates::parse_prerelease("rc.0.x-1"),
            (std::vector<updates::Identifier>{std::string("rc"), 0u, std::string("x-1")}));
  EXPECT_FALSE(updates::parse_prerelease("rc.01"));
}

// Gives a release whose url, hash and notes pass the check, so a case that spoils one field can
// only be refused for that field. Sixty-four times 'c' is a valid lowercase hex text.
manifest::Release release(std::string version) {
  return {std::move(version), "https://example.org/tollix.tar.gz", std::string(64, 'c'),
          "http://example.org/notes"};
}

TEST(ReleaseFeed, TheFirstFaultIsNamedWithItsRelease) {
  struct Case {
    std::optional<manifest::Release> stable;
    std::optional<manifest::Release> beta;
    std::optional<std::string> fault;
  };
  // Takes the release by value and returns the changed copy, so that a case can be written in one
  // expression inside the table.
  auto with = [](manifest::Release r, auto change) {
    change(r);
    return r;
  };
  // An absent release is no fault, and the ban on prerelease tags holds for stable alone. The
  // scheme is matched with its case, so HTTPS is refused in the same words as ftp.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {release("2.0.0"), release("2.1.0-rc.1"), std::nullopt},
      {std::nullopt, release("2.0.0-rc.1"), std::nullopt},
      {release("2.0.0-rc.1"), std::nullopt,
       "stable: a stable release cannot carry a prerelease tag"},
      {release("2.0"), std::nullopt, "stable: the version is not a semantic version"},
      {std::nullopt, release("v2.0.0"), "beta: the version is not a semantic version"},
      {with(release("1.0.0"), [](auto& r) { r.url = "ftp://example.org/t"; }), std::nullopt,
       "stable: the url is not http(s)"},
      {with(release("1.0.0"), [](auto& r) { r.url = "HTTPS://example.org/t"; }), std::nullopt,
       "stable: the url is not http(s)"},
      {release("1.0.0"), with(release("1.1.0-b"), [](auto& r) { r.sha256[3] = 'C'; }),
       "beta: sha256 is not 64 lowercase hex digits"},
      {with(release("1.0.0"), [](auto& r) { r.sha256.pop_back(); }), std::nullopt,
       "stable: sha256 is not 64 lowercase hex digits"},
      {std::nullopt, with(release("1.1.0-b"), [](auto& r) { r.notes = "notes.html"; }),
       "beta: the notes url is not http(s)"},
      // The stable release is judged first.
      {release("x"), release("y"), "stable: the version is not a semantic version"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(updates::validate_releases({cases[i].stable, cases[i].beta}), cases[i].fault)
        << "case " << i;
}

}  // namespace versions_test
