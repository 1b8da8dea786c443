// Turning read answers into documents: the binary test, file times, decoding with the file's
// encoding and line endings, job ids, and the refusal texts.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/load.hpp"
#include "vessmer-editor/src/app/open.hpp"
#include "vessmer-editor/src/io/load.hpp"
#include "vessmer-editor/src/io/refusals.hpp"
#include "vessmer-editor/src/io/save.hpp"
#include "vessmer-editor/tests/io/io_support.hpp"
#include "vessmer-text/src/codec.hpp"

namespace load_test {

using namespace io_test;
using editor_io::DocumentRefusal;

// Checks the steps between a file's raw bytes and an editor document, mostly through tables of
// inputs and expected results. The byte scan sorts content into binary, plain text and text that
// decoding will change. Decoding then keeps the encoding, line endings and file time needed to
// write the file back. The remaining tests cover the shared job counter, the refusal sentences
// with their tones, and line break normalisation. Only the job counter test needs an editor
// window; the others call plain functions.
TEST(BinaryTest, CountsControlBytesAndZeros) {
  // The limit is one control byte in a hundred, inclusive: 1 of 100 bytes is binary, 1 of 101
  // falls just below and is text.
  const std::string form_feeds_100 = std::string(99, 'a') + '\f';
  const std::string form_feeds_101 = std::string(100, 'a') + '\f';
  // The NUL is added as a character, because a string literal converted to std::string would end
  // at it. The two samples are 10 and 16 bytes long.
  const std::string one_nul_10 = std::string("abcd") + '\0' + "efghi";
  const std::string one_nul_16 = std::string("abcdefg") + '\0' + "hijklmno";
  // Tabs, line breaks and bytes from 0x80 up do not count as control bytes, so Latin-1 text and
  // even 0xff 0xfe pass as text.
  const std::string text_like = "col\tumn\r\nL\xe4nge \xff\xfe\r\n";
  struct Case {
    std::string_view content;
    bool binary;
  } cases[] = {
      {"", false},
      {one_nul_10, true},
      {one_nul_16, true},
      {form_feeds_100, true},
      {form_feeds_101, false},
      {text_like, false},
      {"\x7f", true},
      {"\x1b[0m plain", true},  // one escape in ten bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor_io::looks_binary(c.content), c.binary) << testing::PrintToString(c.content);
  }
}

TEST(BinaryTest, EveryByteValueCountsAsControlOrNotWhereverItStands) {
  // One byte among 99 letters is at 1 %: binary exactly when it is a control byte. Each place
  // in the first 32 bytes and the tail puts it in a different lane of the scan.
  for (int b = 1; b < 256; ++b) {
    // Tab (9), line feed (10) and carriage return (13) are the exceptions below 32. Zero is left
    // out of the loop, because a NUL makes content binary at any share.
    const bool control = (b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 31) || b == 127;
    for (std::size_t at : {0, 7, 15, 16, 31, 32, 63, 64, 95, 99}) {
      std::string text(100, 'a');
      text[at] = static_cast<char>(b);
      EXPECT_EQ(editor_io::looks_binary(text), control) << "byte " << b << " at " << at;
    }
  }
}

TEST(BinaryTest, ALargeFileLookedAtInPartsCountsAllOfThem) {
  // 24 MiB: one control byte in every 100 is binary, one fewer in the whole file is not, and
  // one NUL anywhere is, even in the last part.
  const std::size_t size = std::size_t{24} << 20;
  std::string hundredth(size, 'a');
  // Sets 251,659 escapes in 25,165,824 bytes. Times 100 that is 25,165,900, just over the size, so
  // the share reaches 1 %. With one fewer the product is 25,165,800, just under it. A scan that
  // judged or rounded each part alone could miss this.
  for (std::size_t i = 0; i < size; i += 100) hundredth[i] = '\x1b';
  std::string fewer = hundredth;
  fewer[0] = 'a';
  std::string nul(size, 'a');
  nul[size - 1] = '\0';
  EXPECT_TRUE(editor_io::looks_binary(hundredth));
  EXPECT_FALSE(editor_io::looks_binary(fewer));
  EXPECT_TRUE(editor_io::looks_binary(nul));
}

// The one-pass kind of a file's bytes agrees with the binary test and with what decoding keeps:
// plain text is its own decoded text, any other text decodes to something else.
TEST(BinaryTest, TheKindOfContentAgreesWithTheBinaryTestAndTheDecoder) {
  using editor_io::ContentKind;
  // About 1 MiB, one part: one control byte in every 100 is binary, one fewer is not.
  std::string hundredth(std::size_t{1} << 20, 'a');
  // Here 10,486 escapes stand in 1,048,576 bytes, and 100 times that is 1,048,600, so the content
  // is binary. With 10,485 the product is 1,048,500 and the content stays text.
  for (std::size_t i = 0; i < hundredth.size(); i += 100) hundredth[i] = '\x1b';
  std::string fewer = hundredth;
  fewer[0] = 'a';
  std::string late_cr(70'000, 'a');
  // The carriage return comes after almost 70,000 plain bytes, so a scan that settled on plain
  // text early would be caught.
  late_cr[69'990] = '\r';
  std::string late_latin1(70'000, 'a');
  // 0xe9 opens a three-byte UTF-8 sequence, but the content ends there. A check that ignores an
  // unfinished sequence at the end would wrongly call this plain.
  late_latin1[69'999] = '\xe9';
  struct Case {
    std::string content;
    ContentKind kind;
  } cases[] = {
      {"", ContentKind::PlainText},
      {"lda #1\n\trts\n", ContentKind::PlainText},
      {"caf\xc3\xa9 \xe2\x82\xac\n", ContentKind::PlainText},
      {"caf\xe9\n", ContentKind::Text},
      {"one\r\ntwo", ContentKind::Text},
      {"one\rtwo", ContentKind::Text},
      {late_cr, ContentKind::Text},
      {late_latin1, ContentKind::Text},
      {std::string("ab") + '\0' + "cd", ContentKind::Binary},
      {std::string(99, 'a') + '\f', ContentKind::Binary},
      {hundredth, ContentKind::Binary},
      {fewer, ContentKind::PlainText},
  };
  for (const Case& c : cases) {
    // Long samples are named by size, so that a failure does not print a megabyte of text.
    const std::string shown = c.content.size() < 40 ? testing::PrintToString(c.content)
                                                     : std::to_string(c.content.size()) + " bytes";
    EXPECT_EQ(editor_io::content_kind(c.content), c.kind) << shown;
    EXPECT_EQ(editor_io::looks_binary(c.content), c.kind == ContentKind::Binary) << shown;
    if (c.kind != ContentKind::Binary) {
      // Holds in both directions: plain text must decode to itself, and other text must decode to
      // something different. Binary content is left out, as it is not decoded as text.
      EXPECT_EQ(vessmer_text::codec::decode_owned_text(c.content).text == c.content,
                c.kind == ContentKind::PlainText)
          << shown;
    }
  }
}

TEST(FileTimes, CarryWholeSecondsOutOfNanoseconds) {
  // Nanoseconds may exceed one second and carry over: -1 s with 1,500,000,000 ns becomes 0 s with
  // 500,000,000 ns. A carry that would overflow the seconds gives no time at all, not a wrapped
  // one.
  struct Case {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::optional<fs_agent::Timestamp> time;
  } cases[] = {
      {-1, 1'500'000'000, fs_agent::Timestamp{0, 500'000'000}},
      {10, 999'999'999, fs_agent::Timestamp{10, 999'999'999}},
      {10, 4'000'000'000u, fs_agent::Timestamp{14, 0}},
      {-5, 0, fs_agent::Timestamp{-5, 0}},
      {std::numeric_limits<std::int64_t>::max(), 1'000'000'000, std::nullopt},
      {10'000'000'000, 0, std::nullopt},  // past the system clock's range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor_io::modification_time(c.seconds, c.nanoseconds), c.time) << c.seconds;
  }
}

fs_agent::HelperPayload::Read read_of(std::string content, std::optional<fs_agent::Timestamp> t) {
  // Takes the size before the next line moves the content away; in the other order the metadata
  // could report an emptied string.
  fs_agent::FileMetadata metadata{{fs_agent::FsEntryKind::File{}}, content.size(), t, false};
  return {wire_path::from_path("/w/f"), metadata, std::move(content)};
}

TEST(DecodeLoadedFile, KeepsEncodingLineEndingsAndBytes) {
  // 0xe9 followed by a carriage return is not valid UTF-8, so the decoder falls back to Latin-1.
  // The text holds LF breaks, while the metadata remembers what encoding back needs.
  auto latin = editor_io::decode_loaded_file("/w/l.txt", read_of("caf\xe9\r\nna\xefve\r\n", {}));
  const auto& text = std::get<vessmer_text::TextDocument>(latin.content);
  EXPECT_EQ(text.text().to_string(), "caf\u00e9\nna\u00efve\n");
  EXPECT_EQ(text.metadata().encoding, vessmer_text::TextEncoding::Latin1);
  EXPECT_EQ(text.encode(), std::string("caf\xe9\r\nna\xefve\r\n")) << "written back byte-exact";

  // Empty content is editable text, not a byte view, and its file time is still carried over.
  auto empty = editor_io::decode_loaded_file("/w/e", read_of("", fs_agent::Timestamp{3, 7}));
  EXPECT_TRUE(std::holds_alternative<vessmer_text::TextDocument>(empty.content));
  EXPECT_EQ(empty.modified, (fs_agent::Timestamp{3, 7}));

  // The explicit length of 7 keeps the bytes from the first NUL on; without it the string would
  // stop after four.
  const std::string raw("PK\x03\x04\0\0\x01", 7);
  auto bytes = editor_io::decode_loaded_file("/w/z.zip", read_of(raw, {}));
  ASSERT_TRUE(std::holds_alternative<ByteContent>(bytes.content));
  EXPECT_EQ(std::get<ByteContent>(bytes.content).bytes, raw);
  // The path comes from the argument: the answer built by read_of names /w/f instead.
  EXPECT_EQ(bytes.path, "/w/z.zip");
}

TEST(JobIds, ReadsAndSavesShareOneCounter) {
  FakeHelper helper;
  helper.files["/w/a.txt"] = {"abc"};
  EditorApp app = editor_test::window();
  editor_app::open_file(app, "/w/a.txt");
  ASSERT_EQ(app.outbox.size(), 1u);
  EXPECT_EQ(app.outbox[0].id, 1u);
  helper.serve(app);
  edit(app, focused_id(app), "x");
  const auto started = editor_io::start_save(app, focused_id(app), std::nullopt, nullptr);
  ASSERT_TRUE(started);
  // The read took 1 and the save takes the next number, so an id never names both a read and a
  // save.
  EXPECT_EQ(*started, 2u);

  // At the top of its range the counter stays put and hands out the same id again; it does not
  // wrap round to 0.
  app.next_request_id = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(editor_io::take_job_id(app), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(editor_io::take_job_id(app), std::numeric_limits<std::uint64_t>::max());
}

TEST(RefusalTexts, EveryKindHasItsSentenceAndTone) {
  struct Case {
    DocumentRefusal kind;
    const char* text;
    std::uint8_t tone;
  } cases[] = {
      {DocumentRefusal::NotOpen, "That document is no longer open", 2},
      {DocumentRefusal::ByteView, "Byte view is read-only", 1},
      {DocumentRefusal::StillLoading, "This file is still loading", 1},
      {DocumentRefusal::NeverLoaded,
       "This file never loaded \xe2\x80\x94 reload it from disk before saving it", 2},
      {DocumentRefusal::ReadOnly, "This document is read-only", 1},
      {DocumentRefusal::SaveRunning, "A save for this document is already running", 1},
      {DocumentRefusal::NoFile, "This document has no file to write", 1},
      {DocumentRefusal::PathLeased,
       "File Manager is changing this path; try again when the transfer finishes", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor_io::refusal_message(c.kind), c.text);
    // Printing the enum value must give the same sentence, so that messages built either way
    // cannot drift apart.
    EXPECT_EQ(testing::PrintToString(c.kind), c.text) << "the display form agrees";
    EXPECT_EQ(editor_io::refusal_tone(c.kind), c.tone) << c.text;
  }
  namespace re = editor_io::rename_error;
  EXPECT_EQ(editor_io::rename_refusal(re::PathSeparator{}),
            "A name cannot contain a path separator");
  EXPECT_EQ(editor_io::rename_refusal(re::ReservedName{}), "That name is reserved");
  // The name carried by the error becomes part of the sentence, just as the system's message does
  // for a failed rename below.
  EXPECT_EQ(editor_io::rename_refusal(re::AlreadyExists{"b.asm"}), "b.asm already exists");
  EXPECT_EQ(editor_io::rename_refusal(re::NoFileToRename{}), "This document has no file to rename");
  EXPECT_EQ(editor_io::rename_refusal(re::RenameFailed{"Permission denied"}),
            "Rename failed: Permission denied");
  // A rename that was tried and failed has the stronger tone; a name refused beforehand has the
  // milder one.
  EXPECT_EQ(editor_io::rename_tone(re::RenameFailed{""}), 2);
  EXPECT_EQ(editor_io::rename_tone(re::ReservedName{}), 1);
}

TEST(DocumentFromText, NormalisesEveryBreakToLf) {
  // CR LF has to be read as one break: treating the two characters separately would put an empty
  // line between a and b.
  EXPECT_EQ(document_from_text("a\r\nb\rc\n").text().to_string(), "a\nb\nc\n");
  EXPECT_EQ(document_from_text("plain\n").text().to_string(), "plain\n");
  // Two CR LF pairs in a row leave one empty line between x and y, the same as two LFs, so pairs
  // are not merged with each other either.
  EXPECT_EQ(document_from_text("x\r\n\r\ny").len_lines(), document_from_text("x\n\ny").len_lines());
}

}  // namespace load_test
