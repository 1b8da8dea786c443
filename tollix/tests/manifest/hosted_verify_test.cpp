// Accepting a signed tool manifest: the signature first, then the document's checks with the
// first fault's text; the order of tool versions; the status texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tollix/src/manifest/hosted_status.hpp"
#include "tollix/src/manifest/hosted_verify.hpp"
#include "tollix/tests/manifest/signing.hpp"

namespace hosted_verify_test {

using manifest::hosted::Rejection;
using manifest::hosted::note::BadSignature;
using manifest::hosted::note::Malformed;
using manifest_testing::entry_json;
using manifest_testing::manifest_json;
using manifest_testing::Signer;

// Signs the document with a key that lives for the whole test run and verifies it under the same
// key. The signature therefore holds whatever the text is, and a rejection comes from the
// document's own checks.
std::expected<manifest::Manifest, Rejection> signed_and_verified(const std::string& document) {
  static const Signer signer;
  return manifest::verify_hosted_manifest(document, signer.sign(document), signer.key);
}

// One good signature is taken first, then the document, the key and the signature are each changed
// alone while the other two stay as they were.
TEST(HostedManifestSignature, OnlyTheExactSignedBytesUnderTheKeyVerify) {
  const Signer signer;
  const std::string document = manifest_json(3, {entry_json("acme", "program", "0.98")});
  std::vector<unsigned char> signature = signer.sign(document);
  const auto good = manifest::verify_hosted_manifest(document, signature, signer.key);
  // The manifest may be read only after this has passed, because good holds a Rejection otherwise.
  ASSERT_TRUE(good);
  EXPECT_EQ(good->sequence, 3u);
  ASSERT_EQ(good->pins.size(), 1u);
  EXPECT_EQ(good->pins[0].version, "0.98");

  // One text covers a changed document, a foreign key and a changed signature, since verification
  // cannot tell which of the three is at fault.
  const Rejection does_not_verify = BadSignature{"it does not verify against this Tollix's key"};
  std::string flipped = document;
  // Turns the final '8' (0x38) into '9' (0x39), so the document still parses and offers version
  // 0.99. The signature alone can refuse it.
  flipped[flipped.find("0.98") + 3] ^= 0x01;
  EXPECT_EQ(manifest::verify_hosted_manifest(flipped, signature, signer.key).error(),
            does_not_verify);
  // A trailing space means nothing to the JSON reader, but it is one more byte than was signed.
  EXPECT_EQ(manifest::verify_hosted_manifest(document + " ", signature, signer.key).error(),
            does_not_verify);
  const Signer other;
  EXPECT_EQ(manifest::verify_hosted_manifest(document, signature, other.key).error(),
            does_not_verify);
  std::vector<unsigned char> bent = signature;
  // Byte 17 lies in the first 32 bytes of the signature, the encoded point; the scalar in the
  // other half stays intact.
  bent[17] ^= 0x80;
  EXPECT_EQ(manifest::verify_hosted_manifest(document, bent, signer.key).error(), does_not_verify);

  // The length has its own message and is checked before the verification. At 65 the first 64
  // bytes are still the good signature, so this case fails if extra bytes are merely cut off.
  for (const std::size_t size : {63u, 65u, 0u}) {
    std::vector<unsigned char> sized = signature;
    sized.resize(size);
    EXPECT_EQ(
        manifest::verify_hosted_manifest(document, sized, signer.key).error(),
        Rejection(BadSignature{"the signature is " + std::to_string(size) + " bytes, not 64"}));
  }
}

// The signature passed below is 63 bytes long, which would give the length message if it were
// looked at first. Getting the key's message instead proves the order of the checks.
TEST(HostedManifestSignature, AKeyThatIsNoPointIsRefusedBeforeTheSignature) {
  const Signer signer;
  const std::string document = manifest_json(1, {});
  const Rejection bad_key = BadSignature{"this Tollix's key is not an ed25519 key"};
  for (const char* hex :
       {"", "not hex at all", "0000000000000000000000000000000000000000000000000000000000000000",
        "0100000000000000000000000000000000000000000000000000000000000000"}) {
    // The conversion has no error result to test here, so text that is not a key comes to light
    // when the key is used.
    const manifest::PublicKey key = manifest::hosted::key_from_hex(hex);
    EXPECT_EQ(
        manifest::verify_hosted_manifest(document, std::vector<unsigned char>(63), key).error(),
        bad_key)
        << hex;
  }
  // The build's own key is a usable one.
  EXPECT_EQ(manifest::verify_hosted_manifest(document, signer.sign(document),
                                             manifest::hosted::compiled_key())
                .error(),
            Rejection(BadSignature{"it does not verify against this Tollix's key"}));
}

TEST(HostedManifestDocument, SignedButUnacceptableDocumentsNameTheirFault) {
  // A well-formed release feed. It is used where the fault lies elsewhere, so that the feed cannot
  // be the reason for the rejection.
  const std::string feed_ok = R"({"stable":{"version":"0.6.0","url":"https://e/t","sha256":")" +
                              std::string(64, 'b') + R"(","notes":"https://e/n"}})";
  struct Case {
    std::string document;
    std::string fault;
  };
  // The schema must equal 1, so both 0 and 2 are refused. The date holds a blank and a
  // JSON-escaped tab, which counts as no date at all. Positions start at 0: in the last case the
  // good acme entry is 0 and the vasm entry is 1.
  const std::vector<Case> cases = {
      {manifest_json(1, {}, "", "2"), "schema 2, this Tollix reads 1"},
      {manifest_json(1, {}, "", "0"), "schema 0, this Tollix reads 1"},
      {R"({"schema":1,"sequence":1,"published":" \t","pins":[]})", "no publication date"},
      {manifest_json(1, {},
                     R"({"stable":{"version":"2.0.0-rc.1","url":"https://e/t","sha256":")" +
                         std::string(64, 'b') + R"(","notes":"https://e/n"}})"),
       "tollix stable: a stable release cannot carry a prerelease tag"},
      // The entries are judged in order: the first bad one is named by its position.
      {manifest_json(1, {entry_json("acme", "program", "0.98"), entry_json("vasm", "program", "")},
                     feed_ok),
       "entry 1 (vasm.program): no version"},
  };
  // The whole text is compared, so a document with a second fault would show if the checks changed
  // their order.
  for (const Case& c : cases)
    EXPECT_EQ(signed_and_verified(c.document).error(), Rejection(Malformed{c.fault})) << c.document;
  // The wording of a syntax error comes from the reader of the JSON, so the test asks just for the
  // alternative and for the mention of the line.
  const auto not_json = signed_and_verified(R"({"schema":1,)");
  ASSERT_FALSE(not_json);
  // Must stop the test on failure, since std::get below throws for any other alternative.
  ASSERT_TRUE(std::holds_alternative<Malformed>(not_json.error()));
  EXPECT_NE(std::get<Malformed>(not_json.error()).text.find("line 1"), std::string::npos);
  // Both documents are signed with their suffix in place, so the reader decides: white space after
  // the closing brace is accepted, another character is not.
  EXPECT_TRUE(signed_and_verified(manifest_json(1, {}, feed_ok) + " \n"));
  EXPECT_FALSE(signed_and_verified(manifest_json(1, {}, feed_ok) + "x"));
}

TEST(HostedManifestDocument, EachEntryCheckHasItsReason) {
  // The entry under test follows a good one, so its position is 1.
  const std::string prior = entry_json("acme", "program", "0.98", R"(,"os":"linux")");
  // The reason is the bare text of the check; the loop below adds the position and the tool's name
  // around it.
  struct Case {
    std::string entry;
    const char* reason;  // nullptr: accepted
  };
  // Consists of the highest hex digit at the full length. It serves as a good digest, and as one
  // that is too long once a digit is added.
  const std::string long_hex = std::string(64, 'f');
  // Writes the entry out by hand, because the url is the value under test. Its digest and size are
  // acceptable, so the url is the one thing that can be refused.
  const auto with_url = [](const char* url) {
    return std::string(R"({"adapter_id":"vasm","field_key":"program","version":"2.0f","url":")") +
           url + R"(","sha256":")" + std::string(64, '0') + R"(","bytes":1})";
  };
  // The same for the digest: url, version and size are good.
  const auto with_sha = [](const std::string& sha) {
    return R"({"adapter_id":"vasm","field_key":"program","version":"2.0f","url":"http://e/v","sha256":")" +
           sha + R"(","bytes":1})";
  };
  const std::vector<Case> cases = {
      {entry_json("vasm", "program", " \\t "), "no version"},
      {entry_json("vasm", "program", ".2"), "the version must be one plain name"},
      {entry_json("vasm", "program", "2.0 f"), "the version must be one plain name"},
      {entry_json("vasm", "program", "2/0"), "the version must be one plain name"},
      {entry_json("vasm", "program", "2.0f_1+b-c"), nullptr},
      {entry_json("vasm", "program", std::string(64, '7')), nullptr},
      {entry_json("vasm", "program", std::string(65, '7')),
       "the version is longer than 64 characters"},
      {entry_json("vasm", "program", std::string(100'000, '7')),
       "the version is longer than 64 characters"},
      {with_url("ftp://e/v"), "the url is not http(s)"},
      {with_url("https:/e/v"), "the url is not http(s)"},
      {with_url("HTTP://e/v"), "the url is not http(s)"},
      {with_url("http://"), nullptr},
      {with_sha(std::string(63, 'a')), "sha256 is not 64 lowercase hex digits"},
      {with_sha(std::string(63, 'a') + "A"), "sha256 is not 64 lowercase hex digits"},
      {with_sha(std::string(63, 'a') + "g"), "sha256 is not 64 lowercase hex digits"},
      {with_sha(long_hex + "0"), "sha256 is not 64 lowercase hex digits"},
      {R"({"adapter_id":"vasm","field_key":"program","version":"2","url":"http://e","sha256":")" +
           long_hex + R"(","bytes":0})",
       "no size"},
      {entry_json("vasm", "program", "2", R"(,"member":"")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"/bin/vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"\\\\server\\share\\vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"C:vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"bin/../../vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"bin\\..\\vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"./vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":".config/vasm")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"bin/.hidden")"),
       "member must be a relative path inside the install"},
      {entry_json("vasm", "program", "2", R"(,"member":"bin/./vasm")"), nullptr},
      {entry_json("vasm", "program", "2", R"(,"member":"bin//vasm/")"), nullptr},
      {entry_json("vasm", "program", "2", R"(,"os":"Linux")"),
       R"(os must be "macos", "windows" or "linux")"},
      {entry_json("vasm", "program", "2", R"(,"os":"")"),
       R"(os must be "macos", "windows" or "linux")"},
      {entry_json("acme", "program", "0.99", R"(,"os":"linux")"), "listed twice"},
      {entry_json("acme", "program", "0.99", R"(,"os":"windows")"), nullptr},
      {entry_json("acme", "program", "0.99"), nullptr},
      {entry_json("acme", "program", "0.99", R"(,"archive":"dmg")"), nullptr},
  };
  for (const Case& c : cases) {
    // Both entries go into one document, because the repeat check needs an earlier entry to
    // compare with.
    const auto verified = signed_and_verified(manifest_json(9, {prior, c.entry}));
    if (!c.reason) {
      EXPECT_TRUE(verified) << c.entry;
      continue;
    }
    // The message names an entry by its adapter and field alone, so the other members can stay at
    // their defaults.
    manifest::Entry named;
    // The quotes make the search match the complete JSON string, not a part of a longer value.
    // Only the entry under test is searched, so the acme entry before it does not count.
    named.adapter_id = c.entry.find("\"acme\"") != std::string::npos ? "acme" : "vasm";
    named.field_key = "program";
    const std::string expected = manifest::hosted::entry_error(1, named, c.reason);
    ASSERT_FALSE(verified) << c.entry;
    EXPECT_EQ(verified.error(), Rejection(Malformed{expected})) << c.entry;
  }
  // The loop above builds its expected texts with entry_error itself. This literal is what fixes
  // the wording and the zero-based position.
  manifest::Entry vbcc_ndk;
  vbcc_ndk.adapter_id = "vbcc";
  vbcc_ndk.field_key = "ndk";
  EXPECT_EQ(manifest::hosted::entry_error(4, vbcc_ndk, "no size"), "entry 4 (vbcc.ndk): no size");
}

// A repeat is the same adapter, field and os. The first pair differs in its version, 3.9 and 3.10,
// and still counts as one, because a missing os means macos. In the accepted document each entry
// differs from the others in os or field, even with the same version.
TEST(HostedManifestDocument, AnAbsentOsCountsAsMacosAlsoForRepeats) {
  const auto repeated = signed_and_verified(
      manifest_json(1, {entry_json("vice-x64sc", "program", "3.9"),
                        entry_json("vice-x64sc", "program", "3.10", R"(,"os":"macos")")}));
  EXPECT_EQ(repeated.error(), Rejection(Malformed{"entry 1 (vice-x64sc.program): listed twice"}));
  EXPECT_TRUE(signed_and_verified(
      manifest_json(1, {entry_json("vice-x64sc", "program", "3.9"),
                        entry_json("vice-x64sc", "program", "3.9", R"(,"os":"windows")"),
                        entry_json("vice-x64sc", "program", "3.9", R"(,"os":"linux")"),
                        entry_json("vice-x64sc", "ftp", "3.9")})));
}

TEST(PinVersions, TheOrderReadsDigitRunsByValue) {
  using manifest::hosted::compare_pin_versions;
  // The order is that of the hosted version relative to the embedded one, so greater means an
  // upgrade.
  struct Case {
    const char* hosted;
    const char* embedded;
    std::strong_ordering order;
  };
  // In 2.10 against 2.9 the dots match and then 10 beats 9. Leading zeros do not count, so 02.9
  // equals 2.9 and 000 equals 0. A version that is a prefix of the other is the lower one, and a
  // digit run ranks below other text at the same place. The thirty-digit number is too large for
  // 64 bits; it must win over the shorter run of nines without being converted to an integer type.
  for (const Case& c : std::vector<Case>{
           {"2.10", "2.9", std::strong_ordering::greater},
           {"2.9", "2.10", std::strong_ordering::less},
           {"0.9h", "0.9g", std::strong_ordering::greater},
           {"3.2", "3.2R4", std::strong_ordering::less},
           {"02.9", "2.9", std::strong_ordering::equal},
           {"2.0f", "2.0f", std::strong_ordering::equal},
           {"21.0.12.1", "21.0.9.1", std::strong_ordering::greater},
           {"1a", "1.5", std::strong_ordering::greater},  // "a" above "."
           {"5", "5b", std::strong_ordering::less},
           {"1.x", "1.0", std::strong_ordering::greater},  // a digit run below another run
           {"000", "0", std::strong_ordering::equal},
           {"20260807182148-dev", "20260807182147-dev", std::strong_ordering::greater},
           {"123456789012345678901234567890", "99999999999999999999999999999",
            std::strong_ordering::greater},
       }) {
    EXPECT_EQ(compare_pin_versions(c.hosted, c.embedded), c.order)
        << c.hosted << " vs " << c.embedded;
  }
}

TEST(ManifestStatusText, TheFirstLineAndOneLinePerPinNote) {
  using namespace manifest::hosted;
  // A status left at its defaults describes the embedded manifest. The note then adds why the
  // network copy is not in use.
  manifest::ManifestStatus status;
  status.note = note::Unreachable{"Failed to connect to 127.0.0.1 port 9"};
  EXPECT_EQ(manifest::status_text(status),
            "Tool manifest: embedded in this Tollix; the network copy was not used: "
            "unreachable (Failed to connect to 127.0.0.1 port 9)\n");

  // Starts from a fresh status, or the Unreachable note from above would remain in it.
  status = {};
  status.published = "2026-12-01";
  status.sequence = 5;
  status.source = ManifestSource::SavedCopy;
  // A number here adds the clause about the next start, since the manifest in use is still #5.
  status.newer_saved = 7;
  // A Refused note stores the embedded version before the hosted one, while its text names them
  // the other way round: 2.0e would downgrade 2.0f. The archive word contains a quote, a backslash
  // and a line feed, which must come out escaped so that one note stays on one line.
  status.pin_notes = {
      pin_note::Applied{"ACME", "0.97", "0.98"},
      pin_note::Refused{"vasm (m68k, Motorola syntax)", "2.0f", "2.0e"},
      pin_note::BuiltFromSource{"vbcc (Amiga C compiler)"},
      pin_note::UnknownTool{"nope", "program"},
      pin_note::UnknownArchive{"KickAssembler", "d\"m\\g\n"},
  };
  EXPECT_EQ(manifest::status_text(status),
            "Tool manifest: hosted #5, published 2026-12-01 — this PC's verified copy; a newer #7 "
            "is saved and applies at the next start\n"
            "  hosted pin: ACME 0.97 → 0.98\n"
            "  refused: vasm (m68k, Motorola syntax) 2.0e would downgrade the embedded 2.0f\n"
            "  ignored: vbcc (Amiga C compiler) is built from source, so its pin stays embedded\n"
            "  ignored: nope.program is not a tool this Tollix knows\n"
            "  ignored: KickAssembler as \"d\\\"m\\\\g\\n\", which this Tollix cannot unpack\n");
  // With newer_saved cleared and the source changed, the tail of the line is the one word
  // "fetched". The pin notes are still set, but status_line leaves them out and ends without a
  // line feed.
  status.newer_saved.reset();
  status.source = ManifestSource::Fetched;
  EXPECT_EQ(status_line(status), "Tool manifest: hosted #5, published 2026-12-01 — fetched");
}

TEST(ManifestStatusText, NotesHaveTheirWording) {
  using namespace manifest::hosted;
  struct Case {
    ManifestNote note;
    const char* text;
  };
  // Older holds the offered number first and the verified one second. The long number is the
  // largest unsigned 64-bit value, which must be printed in full and not as a negative number.
  for (const Case& c : std::vector<Case>{
           {note::Unreachable{"curl: (6)"}, "unreachable (curl: (6))"},
           {note::BadSignature{"x"}, "bad signature (x)"},
           {note::Malformed{"no size"}, "signed but malformed (no size)"},
           {note::Older{4, 5}, "it offered #4, older than the verified #5 already on this PC"},
           {note::Older{0, 18446744073709551615u},
            "it offered #0, older than the verified #18446744073709551615 already on this PC"},
       })
    EXPECT_EQ(note_text(c.note), c.text);
}

}  // namespace hosted_verify_test
