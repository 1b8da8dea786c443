// The checks of Amiga paths that every path-taking Apollo operation makes before anything is
// sent, and the volume part that deploy planning reads.
#include <gtest/gtest.h>

#include <string>

#include "vessmer-transfer/src/apollo/operations.hpp"
#include "vessmer-transfer/tests/apollo_fixture.hpp"

namespace apollo_paths_test {

using namespace apollo;

// Runs tables of path strings through check_destination and volume_name and compares each result
// with an exact value. A good destination comes back as its Latin-1 bytes plus a closing zero
// byte, which the helper shows as hex after "bytes "; a bad one comes back as an error, which the
// helper turns into its message. One expected string per row therefore covers both outcomes, and a
// change to an error's wording shows up here as a failure.
std::string checked(std::string_view path) {
  const auto r = check_destination(path);
  return r ? "bytes " + transfer_test::hex(*r) : fmt_error(r.error());
}

TEST(ApolloPaths, DestinationsAreCheckedAndEncodedAsLatin1) {
  // The volume is looked for first: the row ending in \r\n gets this message and not the one about
  // control characters. An empty part before the colon counts as no volume.
  const std::string no_volume = "the destination must name a volume, like Personal:Sources — got ";
  const std::string latin1_255 = "W:" + std::string(253, 'a');
  const std::string latin1_256 = "W:" + std::string(254, 'a');
  // The limit counts encoded bytes without the closing zero. This path takes 256 bytes in UTF-8,
  // but é becomes the single byte E9, so 2 + 1 + 252 = 255 still fits.
  const std::string accented_255 = "W:\u00e9" + std::string(252, 'a');
  const struct {
    std::string path;
    std::string outcome;
  } cases[] = {
      {"Work:a", "bytes " + transfer_test::hex(std::string("Work:a\0", 7))},
      {"W:caf\u00e9 \x7f\u0080\u00ff", "bytes 573a636166e9207f80ff00"},
      {"Personal:", "bytes 506572736f6e616c3a00"},
      {"Sources", no_volume + "\"Sources\""},
      {":Sources", no_volume + "\":Sources\""},
      {"", no_volume + "\"\""},
      {"a\"b\\c\r\n", no_volume + "\"a\\\"b\\\\c\\r\\n\""},
      {std::string("x\0y\x01\u200b", 7), no_volume + "\"x\\0y\\u{1}\\u{200b}\""},
      {"Work:a\tb", "the name contains a control character: \"Work:a\\tb\""},
      {"Work:\u20ac",
       "the destination contains '\u20ac', which Amiga text encoding cannot represent: "
       "\"Work:\u20ac\""},
      {"Work:\u2028",
       "the destination contains '\\u{2028}', which Amiga text encoding cannot represent: "
       "\"Work:\\u{2028}\""},
      // A character that cannot be sent stops the check before a later control character.
      {"Work:\u20ac\t",
       "the destination contains '\u20ac', which Amiga text encoding cannot "
       "represent: \"Work:\u20ac\\t\""},
      {"Work:\xff",
       "the destination contains '\ufffd', which Amiga text encoding cannot "
       "represent: \"Work:\ufffd\""},
      {latin1_255, "bytes " + transfer_test::hex(latin1_255 + '\0')},
      {accented_255, "bytes 573ae9" + transfer_test::hex(std::string(252, 'a') + '\0')},
      {latin1_256,
       "the destination is longer than the protocol's 255 bytes: \"" + latin1_256 + "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(checked(c.path), c.outcome) << c.path;
}

TEST(ApolloPaths, TheVolumeIsTheTextBeforeTheFirstColon) {
  // An empty volume is reported as std::nullopt, not as an empty string, so a caller has one case
  // to test for.
  const struct {
    const char* path;
    std::optional<std::string> volume;
  } cases[] = {
      {"Personal:Sources", "Personal"}, {"Personal:", "Personal"}, {"a:b:c", "a"},
      {":Sources", std::nullopt},       {"Sources", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(volume_name(c.path), c.volume) << c.path;
}

}  // namespace apollo_paths_test
