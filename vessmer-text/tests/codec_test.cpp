/*
 * Checks the codec in both directions and the temporary files used for saving. Decoding turns
 * bytes into text whose breaks are bare line feeds, plus metadata that remembers the encoding and
 * the kinds of break; encoding with that metadata must give the same bytes back, directly and
 * through TextDocument. Tables, random bytes and a large input drive that round trip, and a
 * further table covers encoding refusals. The TempFiles fixture then gives each test a folder of
 * its own for creating a temporary file and moving it over a target.
 */
#include "vessmer-text/src/codec.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/src/files.hpp"
#include "vessmer-text/src/document.hpp"
#include "vessmer-text/src/temp_file.hpp"

namespace vessmer_text {
namespace codec_test {

using L = LineEnding;

// One kind for each line feed of the text, in order; a count that differs is an encoding error.
LineEndings per_break(std::vector<LineEnding> kinds) {
  return {LineEndings::PerBreak{std::move(kinds)}};
}
LineEndings uniform(LineEnding kind) {
  return {LineEndings::Uniform{kind}};
}

TEST(Codec, FilesComeBackByteForByte) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string text;
    TextMetadata metadata;
  };
  // A file whose breaks are all alike, or that has none, gets a uniform record; mixed kinds get
  // one entry per break. CR followed by LF counts as one break, so "\r\r\n" is CR then CR LF, two
  // breaks and not three. One invalid UTF-8 sequence makes the whole input Latin-1, where each
  // byte becomes one character: the cut "\xE2\x82" after "ok" turns into U+00E2 and U+0082.
  const Case cases[] = {
      {"empty", "", "", {uniform(L::Lf), TextEncoding::Utf8}},
      {"no final break", "lda #1\nrts", "lda #1\nrts", {uniform(L::Lf), TextEncoding::Utf8}},
      {"mixed",
       "a\r\nb\rc\n",
       "a\nb\nc\n",
       {per_break({L::CrLf, L::Cr, L::Lf}), TextEncoding::Utf8}},
      {"all CR LF", "x\r\ny\r\n", "x\ny\n", {uniform(L::CrLf), TextEncoding::Utf8}},
      {"lone CR at the end", "x\r", "x\n", {uniform(L::Cr), TextEncoding::Utf8}},
      {"CR CR LF", "\r\r\n", "\n\n", {per_break({L::Cr, L::CrLf}), TextEncoding::Utf8}},
      {"LF CR", "\n\r", "\n\n", {per_break({L::Lf, L::Cr}), TextEncoding::Utf8}},
      {"UTF-8",
       "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       {uniform(L::Lf), TextEncoding::Utf8}},
      {"byte-order mark",
       "\xEF\xBB\xBFx\r\n",
       "\xEF\xBB\xBFx\n",
       {uniform(L::CrLf), TextEncoding::Utf8}},
      {"Latin-1", "\xE9", "\xC3\xA9", {uniform(L::Lf), TextEncoding::Latin1}},
      {"Latin-1 with CR LF",
       "caf\xE9\r\n\xFF\r\n",
       "caf\xC3\xA9\n\xC3\xBF\n",
       {uniform(L::CrLf), TextEncoding::Latin1}},
      {"truncated sequence",
       "ok\xE2\x82",
       "ok\xC3\xA2\xC2\x82",
       {uniform(L::Lf), TextEncoding::Latin1}},
      {"overlong NUL", "\xC0\x80", "\xC3\x80\xC2\x80", {uniform(L::Lf), TextEncoding::Latin1}},
      {"surrogate",
       "\xED\xA0\x80",
       "\xC3\xAD\xC2\xA0\xC2\x80",
       {uniform(L::Lf), TextEncoding::Latin1}},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80",
       "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80",
       {uniform(L::Lf), TextEncoding::Latin1}},
      {"NUL bytes",
       std::string("a\0b\n", 4),
       std::string("a\0b\n", 4),
       {uniform(L::Lf), TextEncoding::Utf8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedText decoded = codec::decode_text(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.metadata, c.metadata);
    // Handing the bytes over decodes them alike, whether or not they can be kept as they are.
    EXPECT_EQ(codec::decode_owned_text(c.bytes), decoded);
    EXPECT_EQ(codec::encode_text(decoded.text, decoded.metadata), c.bytes);
    // The document keeps text and metadata in its own form, so its encoder is held to the same
    // bytes separately.
    const TextDocument doc = TextDocument::from_decoded(decoded);
    EXPECT_EQ(doc.encode(), c.bytes);
  }
}

TEST(Codec, AnyBytesRoundTrip) {
  std::mt19937 rng(11);
  // CR and LF fill 4 of the 14 entries, so breaks of mixed kinds often touch. The other bytes can
  // form whole or broken UTF-8 sequences, and 0xFF is never valid in UTF-8, so only a very short
  // string is likely to decode as UTF-8.
  const char pool[] = {'a',    '\r',   '\n',   '\r',   '\n',   ' ',    '\xC3',
                       '\xA9', '\xE9', '\xE2', '\x82', '\xAC', '\xFF', '\0'};
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 3000)(rng);
    for (std::size_t i = 0; i < n; ++i)
      bytes += pool[std::uniform_int_distribution<std::size_t>(0, sizeof pool - 1)(rng)];
    const DecodedText decoded = codec::decode_text(bytes);
    ASSERT_EQ(decoded.text.find('\r'), std::string::npos);
    ASSERT_EQ(codec::decode_owned_text(bytes), decoded) << round;
    ASSERT_EQ(codec::encode_text(decoded.text, decoded.metadata), bytes) << round;
    ASSERT_EQ(TextDocument::from_decoded(decoded).encode(), bytes) << round;
  }
}

TEST(Codec, ALargeFileCheckedInPartsDecodesAsAWholeCheckWould) {
  // Three-byte characters throughout, so that parts are cut next to sequences, and one odd
  // byte (a lone continuation, a CR, a cut sequence) placed near each end and in the middle.
  std::string plain;
  // Each line is 9 bytes, so the text ends a few bytes above 17 MiB. The literal is split because
  // a hex escape would otherwise take the digit 1 as part of itself.
  while (plain.size() < (std::size_t{17} << 20))
    plain +=
        "lda \xE2\x82\xAC"
        "1\n";
  struct Case {
    const char* name;
    std::string odd;
    std::size_t at;
  };
  // Offset size - 3 falls inside the last three-byte character: the inserted 0x82 completes the
  // sequence early and leaves 0xAC as the lone continuation. The CR keeps the input valid UTF-8
  // but breaks the uniform record. The cut sequence at offset 0 is followed by "l", which makes
  // the input Latin-1.
  const Case cases[] = {
      {"none", "", 0},
      {"a lone continuation byte near the end", "\x82", plain.size() - 3},
      {"a CR in the middle", "\r", plain.size() / 2},
      {"a sequence cut at the start", "\xE2\x82", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = plain;
    bytes.insert(c.at, c.odd);
    const DecodedText whole = codec::decode_text(bytes);
    EXPECT_TRUE(codec::decode_owned_text(bytes) == whole);  // not printed: 17 MiB
  }
}

TEST(Codec, EncodingRefusals) {
  struct Case {
    std::string text;
    TextMetadata metadata;
    FormatError error;
  };
  // A CR in the text is refused because carriage returns belong in the metadata alone. In the
  // Latin-1 rows the first character that does not fit is the one reported.
  const Case cases[] = {
      {"a\rb", {uniform(L::Lf), TextEncoding::Utf8}, {FormatError::UnexpectedCarriageReturn{}}},
      {"a\nb\n",
       {per_break({L::Lf, L::CrLf, L::Lf}), TextEncoding::Utf8},
       {FormatError::LineEndingCountMismatch{2, 3}}},
      {"\xC3\xA9\xE2\x82\xAC",
       {uniform(L::Lf), TextEncoding::Latin1},
       {FormatError::UnrepresentableLatin1{U'\u20AC'}}},
      {"\xF0\x9F\x98\x80",
       {uniform(L::Lf), TextEncoding::Latin1},
       {FormatError::UnrepresentableLatin1{U'\U0001F600'}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codec::encode_text(c.text, c.metadata).error(), c.error) << c.text;
    // The rope has an encoder of its own, which must refuse with the same error as the one for
    // strings.
    EXPECT_EQ(codec::encode_rope(Rope::from_utf8(c.text), c.metadata).error(), c.error) << c.text;
  }
}

TEST(Codec, TypedLinesFollowTheFile) {
  TextDocument doc = TextDocument::from_decoded(codec::decode_text("one\r\ntwo\r\n"));
  // Offset 4 is the start of "two" in the decoded "one\ntwo\n", where each CR LF is one character.
  // The typed "\n" must be written as CR LF.
  ASSERT_TRUE(doc.replace(CharOffset{4}, CharOffset{4}, "new\n").has_value());
  EXPECT_EQ(doc.encode(), "one\r\nnew\r\ntwo\r\n");
}

// Each test gets a fresh private folder, and TearDown removes it with whatever the test left
// inside.
class TempFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = platform::files::make_private_folder("vessmer-text-test");
    ASSERT_TRUE(made.has_value());
    folder_ = *made;
  }
  void TearDown() override { (void)platform::files::remove_tree(folder_); }
  std::string folder_;
};

// What follows this prefix in a real name is the sequence number and ".tmp". The process id keeps
// two running processes from choosing the same names.
std::string prefix_for(const std::string& folder, const std::string& name) {
  return folder + "/." + name + ".vessmer-text-" + std::to_string(::getpid()) + "-";
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions to compare with an octal literal.
  return st.st_mode & 07777;
}

TEST_F(TempFiles, NamedBesideTheTargetAndPrivate) {
  const std::string target = folder_ + "/a.asm";
  auto temp = create_temp_file(target);
  ASSERT_TRUE(temp.has_value()) << temp.error().message;
  const std::string prefix = prefix_for(folder_, "a.asm");
  EXPECT_EQ(temp->path.substr(0, prefix.size()), prefix);
  EXPECT_EQ(temp->path.substr(temp->path.size() - 4), ".tmp");
  // The target does not exist, so there is no mode to take over and the file is open to its owner
  // only.
  EXPECT_EQ(mode_of(temp->path), 0600u);
}

TEST_F(TempFiles, TakeTheTargetsModeBeforeWriting) {
  const std::string target = folder_ + "/shared.txt";
  std::ofstream(target) << "old";
  // Set explicitly, because the mode of a newly created file depends on the umask.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  auto temp = create_temp_file(target);
  ASSERT_TRUE(temp.has_value());
  // Checked before the write, since content must not sit in a file whose mode differs from the
  // target's.
  EXPECT_EQ(mode_of(temp->path), 0640u);
  ASSERT_EQ(::write(temp->file.get(), "new", 3), 3);
  // Copied now, because the next step moves temp away.
  const std::string temp_path = temp->path;
  ASSERT_TRUE(replace_with_temp_file(std::move(*temp), target).has_value());
  EXPECT_FALSE(std::filesystem::exists(temp_path));
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(*platform::files::read_file(target, 100), "new");
}

TEST_F(TempFiles, NamesWithoutAFileOrFolder) {
  // A path ending in a slash has no file name, so "document" takes its place in the temporary
  // name.
  auto temp = create_temp_file(folder_ + "/");
  ASSERT_TRUE(temp.has_value());
  const std::string prefix = prefix_for(folder_, "document");
  EXPECT_EQ(temp->path.substr(0, prefix.size()), prefix);

  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  auto bare = create_temp_file("b.bas");
  // The working directory belongs to the whole process; it is restored before the assertion so
  // that a failure cannot leave later tests in a removed folder.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->path.substr(0, 2), "./");
}

TEST_F(TempFiles, NamesThatAreNotUnicodeStayAsBytes) {
  const std::string name = "caf\xE9.txt";
  auto temp = create_temp_file(folder_ + "/" + name);
  ASSERT_TRUE(temp.has_value());
  const std::string prefix = prefix_for(folder_, name);
  EXPECT_EQ(temp->path.substr(0, prefix.size()), prefix);
}

TEST_F(TempFiles, GiveUpAfterSixteenCollisions) {
  const std::string target = folder_ + "/t.s";
  auto first = create_temp_file(target);
  ASSERT_TRUE(first.has_value());
  // The sequence number ends the name; the next 16 are taken.
  const std::string prefix = prefix_for(folder_, "t.s");
  // stoull stops at the dot, so "7.tmp" gives 7. The loop then occupies 8 to 23, the sixteen names
  // tried next.
  const std::size_t n = std::stoull(first->path.substr(prefix.size()));
  for (std::size_t k = n + 1; k <= n + 16; ++k)
    std::ofstream(prefix + std::to_string(k) + ".tmp") << "";
  auto refused = create_temp_file(target);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, platform::OsErrorKind::AlreadyExists);
  EXPECT_EQ(refused.error().message, "could not allocate a unique temporary file");
  // The refused call used up its sixteen numbers, so this one starts past the occupied names and
  // succeeds.
  EXPECT_TRUE(create_temp_file(target).has_value());
}

TEST_F(TempFiles, OtherFailuresReturnAtOnce) {
  auto refused = create_temp_file(folder_ + "/missing/x.txt");
  ASSERT_FALSE(refused.has_value());
  // The system's own reason must come through, not the AlreadyExists that ends a run of
  // collisions.
  EXPECT_EQ(refused.error().kind, platform::OsErrorKind::NotFound);
}

TEST_F(TempFiles, AFailedReplaceRemovesTheTemporaryFile) {
  const std::string target = folder_ + "/sub";
  std::filesystem::create_directory(target);
  std::ofstream(target + "/keep") << "x";
  // The temporary file is made for sub.txt in the same parent folder, so the move onto the folder
  // "sub" is the step that fails.
  auto temp = create_temp_file(folder_ + "/sub.txt");
  ASSERT_TRUE(temp.has_value());
  const std::string temp_path = temp->path;
  // A file cannot be renamed over a folder that holds something.
  EXPECT_FALSE(replace_with_temp_file(std::move(*temp), target).has_value());
  EXPECT_FALSE(std::filesystem::exists(temp_path));
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace codec_test
}  // namespace vessmer_text
