// The helper pipe's byte format: golden vectors, width limits and decode reasons.
#include "platform/src/files.hpp"
#include "vessmer-editor/src/fs_agent/frame.hpp"
#include "vessmer-editor/src/fs_agent/wire.hpp"
#include "vessmer-editor/tests/test_support.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

namespace codec_test {

using namespace fs_agent;
using fs_test::hex;
using fs_test::to_hex;
using fs_test::wp;

// Answers share id 7 and owner {1, 2}, which is why the golden answer frames below carry 07 and 01
// 02 near their start. A test that needs other values overwrites them afterwards.
HelperAnswer answer_with(HelperRequestKind kind, std::optional<WirePath> subject,
                         HelperOutcome outcome) {
  HelperAnswer answer;
  answer.id = 7;
  answer.owner = {1, 2};
  answer.kind = kind;
  answer.subject = std::move(subject);
  answer.outcome = std::move(outcome);
  return answer;
}

TEST(HelperFrames, WorkedExamplesEncodeAndDecodeByteForByte) {
  const WirePath ca = wp("C:\\a");
  struct Request {
    const char* name;
    HelperRequest request;
    const char* frame;
  };
  // The first four bytes are the length of what follows, lowest byte first, and do not count
  // themselves. In the first frame 0A announces 10 bytes, in the second 0B announces 11. A path is
  // a count of units and then the units, so C:\a becomes 04 43 3A 5C 61.
  const Request requests[] = {
      {"read",
       {7, 0, {1, 2}, RequestBody::for_path(HelperRequestKind::Read, ca)},
       "0A 00 00 00 07 00 01 02 01 04 43 3A 5C 61"},
      {"compare references",
       {1, 0, {0, 0}, RequestBody::compare({CompareRequest::References{wp("C:\\g")}})},
       "0B 00 00 00 01 00 00 00 05 01 04 43 3A 5C 67"},
  };
  for (const auto& c : requests) {
    SCOPED_TRACE(c.name);
    auto bytes = frame::encode_request(c.request);
    ASSERT_TRUE(bytes);
    // Passing the golden text through hex and back gives both sides the same spelling, so letter
    // case and spacing in the table do not matter.
    EXPECT_EQ(to_hex(*bytes), to_hex(hex(c.frame)));
    wire::Bytes encoded = hex(c.frame), body;
    frame::MemoryInput input(encoded);
    auto decoded = frame::read_request(input, body);
    ASSERT_TRUE(decoded);
    // A successful read can also mean the end of the stream, so the request has to be taken out of
    // a variant.
    EXPECT_EQ(std::get<HelperRequest>(*decoded), c.request);
  }

  HelperAnswer compare_failure = answer_with(
      HelperRequestKind::Compare, std::nullopt,
      std::unexpected(HelperFailure(ComparisonError{ComparisonError::GitUnavailable{"x"}})));
  // The golden frame for this case has id 1 and a zero owner, so the helper's defaults are
  // replaced.
  compare_failure.id = 1;
  compare_failure.owner = {0, 0};
  struct Answer {
    const char* name;
    HelperAnswer answer;
    const char* frame;
  };
  // Each length word covers the whole body: 0E is 14 bytes and 19 is 25. The failing read carries
  // the path twice, once as the answer's subject and once inside the error, and its error code 2
  // is written as 04 because signed values are zigzag coded.
  const Answer answers[] = {
      {"repo root, none found",
       answer_with(HelperRequestKind::RepoRoot, ca, HelperPayload{HelperPayload::RepoRoot{}}),
       "0E 00 00 00 07 00 01 02 04 00 04 43 3A 5C 61 00 04 00"},
      {"read failing with not found",
       answer_with(HelperRequestKind::Read, ca,
                   std::unexpected(HelperFailure(
                       FsError{HelperRequestKind::Read, ca, FsErrorKind::NotFound, 2, "x"}))),
       "19 00 00 00 07 00 01 02 01 00 04 43 3A 5C 61 01 00 01 01 04 43 3A 5C 61 00 01 04 01 78"},
      {"compare failing with git unavailable", compare_failure,
       "0B 00 00 00 01 00 00 00 05 01 01 01 00 01 78"},
  };
  for (const auto& c : answers) {
    SCOPED_TRACE(c.name);
    auto bytes = frame::encode_answer(c.answer);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(to_hex(*bytes), to_hex(hex(c.frame)));
    // The helper's own frames are the same bytes.
    auto written = frame::encode_answer_frame(c.answer);
    ASSERT_TRUE(written);
    EXPECT_EQ(to_hex(written->head), to_hex(hex(c.frame)));
    // The tail is reserved for the content of a successful Read, and none of these answers is one,
    // so the head alone is the complete frame.
    EXPECT_EQ(written->tail, "");
    wire::Bytes encoded = hex(c.frame), body;
    frame::MemoryInput input(encoded);
    auto decoded = frame::read_answer(input, body);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<HelperAnswer>(*decoded), c.answer);
  }
}

TEST(HelperFrames, SingleValuesUseTheShortestForms) {
  struct Case {
    const char* name;
    std::function<void(wire::Writer&)> write;
    const char* bytes;
  };
  // Seven bits go into each byte, lowest group first, and the high bit says that more follow. 300
  // is 2 * 128 + 44, so it becomes ac (44 with the high bit) and 02. Signed values are zigzag
  // mapped first: 0, -1, 1, -2 become 0, 1, 2, 3, and the smallest i32 becomes 0xFFFFFFFF, which
  // takes five bytes.
  const Case cases[] = {
      {"300", [](wire::Writer& w) { w.u64(300); }, "ac 02"},
      {"0x20000000", [](wire::Writer& w) { w.u32(0x20000000); }, "80 80 80 80 02"},
      {"u64 max", [](wire::Writer& w) { w.u64(~std::uint64_t{0}); },
       "ff ff ff ff ff ff ff ff ff 01"},
      {"i32 -1", [](wire::Writer& w) { w.i32(-1); }, "01"},
      {"i32 1", [](wire::Writer& w) { w.i32(1); }, "02"},
      {"i32 min", [](wire::Writer& w) { w.i32(-2147483647 - 1); }, "ff ff ff ff 0f"},
      {"i64 -2", [](wire::Writer& w) { w.i64(-2); }, "03"},
      {"unit 0x7f", [](wire::Writer& w) { w.u16(0x7F); }, "7f"},
      {"unit 0x80", [](wire::Writer& w) { w.u16(0x80); }, "80 01"},
      {"unit 0xffff", [](wire::Writer& w) { w.u16(0xFFFF); }, "ff ff 03"},
  };
  for (const auto& c : cases) {
    wire::Bytes out;
    wire::Writer w(out);
    c.write(w);
    EXPECT_EQ(to_hex(out), to_hex(hex(c.bytes))) << c.name;
  }
}

TEST(HelperFrames, SignedValuesRoundTripAtTheirEdges) {
  // The smallest and largest values use all 64 bits once zigzag mapped, so a mapping that loses
  // the top bit or the sign fails here even when small values pass.
  for (std::int64_t v :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1},
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    wire::Bytes out;
    wire::Writer(out).i64(v);
    wire::Reader r(out);
    EXPECT_EQ(r.i64(), v);
    EXPECT_TRUE(r.ok());
  }
  for (std::int32_t v : {std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max(), -2, 2}) {
    wire::Bytes out;
    wire::Writer(out).i32(v);
    wire::Reader r(out);
    EXPECT_EQ(r.i32(), v);
    EXPECT_TRUE(r.ok());
  }
}

// Encodes, compares with the golden bytes, and decodes back to the same value.
template <class T>
void expect_golden(const char* name, const T& value, const char* bytes) {
  SCOPED_TRACE(name);
  // Both directions are compared with the same fixed bytes. A plain round trip would still pass if
  // writer and reader changed in the same way, while the other end of the pipe would no longer
  // understand them.
  EXPECT_EQ(to_hex(wire::encode_record(value)), to_hex(hex(bytes)));
  wire::Bytes golden = hex(bytes);
  auto decoded = wire::decode_record<T>(golden);
  // The reason is printed as its number. The assertion must end the helper here, since the next
  // line reads the decoded value.
  ASSERT_TRUE(decoded) << "reason " << static_cast<int>(decoded.error());
  EXPECT_EQ(*decoded, value);
}

TEST(HelperRecords, GoldenBytesOfEveryRecord) {
  // This value is used twice below, on its own and at the head of a scan result, so the two golden
  // strings must begin with the same bytes.
  const Baseline baseline{
      wp("/r"), "HEAD~1", std::nullopt, "aa", "bb", "cc", BaselineMode::SinceCommonAncestor};
  expect_golden("empty path", WirePath{}, "00");
  // The leading 03 counts units, not bytes: the three units take 1, 2 and 3 bytes, six in all.
  expect_golden("units of 1, 2 and 3 bytes", WirePath{{0x7F, 0x80, 0xFFFF}},
                "03 7f 80 01 ff ff 03");
  // Seconds are signed, so -2 becomes 03, while the second field is a plain varint. That keeps
  // times before the epoch as short as those just after it.
  expect_golden("time before 1970", Timestamp{-2, 500000000}, "03 80 ca b5 ee 01");
  expect_golden("the epoch", Timestamp{0, 0}, "00 00");
  expect_golden("kind file", FsEntryKind{FsEntryKind::File{}}, "00");
  expect_golden("kind link to unreadable",
                FsEntryKind{FsEntryKind::LinkTo{LinkTarget::TargetUnreadable}}, "02 03");
  expect_golden("kind link", FsEntryKind{FsEntryKind::Link{}}, "03");
  // The size 4096 is unsigned and becomes 80 20. The time is signed, so 1700000000 is doubled to
  // 3400000000 before it is split into the five bytes 80 c4 9f d5 0c; the 5 after it stays 05.
  expect_golden(
      "metadata",
      FileMetadata{{FsEntryKind::LinkTo{LinkTarget::Folder}}, 4096, Timestamp{1700000000, 5}, true},
      "02 01 80 20 01 80 c4 9f d5 0c 05 01");
  // An optional value is a byte 01 followed by the value, or a single 00. The path here is
  // therefore 01 02 2f 61 and the code 01 04, while the next record has 00 in both places.
  expect_golden(
      "fs error",
      FsError{HelperRequestKind::Read, wp("/a"), FsErrorKind::NotFound, 2, "No such file"},
      "01 01 02 2f 61 00 01 04 0c 4e 6f 20 73 75 63 68 20 66 69 6c 65");
  expect_golden("fs error without path or code",
                FsError{HelperRequestKind::Compare, std::nullopt, FsErrorKind::HelperInternal,
                        std::nullopt, ""},
                "05 00 14 00 00");
  expect_golden("list entry",
                ListEntry{wp("/d/x"), wp("x"), {FsEntryKind::LinkTo{LinkTarget::TargetUnreadable}}},
                "04 2f 64 2f 78 01 78 02 03");
  expect_golden("list problem",
                ListProblem{std::nullopt, wp("/d"), FsErrorKind::PermissionDenied, 13, "denied"},
                "00 01 02 2f 64 01 01 1a 06 64 65 6e 69 65 64");
  expect_golden("discover item", DiscoverItem{wp("/r"), "t"}, "02 2f 72 01 01 74");
  // A variant is written as the index of its alternative and then that alternative's fields. The
  // three head states start with 00, 01 and 02, and the last has nothing after its index.
  // Reordering the alternatives would change the format.
  expect_golden("head on branch", HeadState{HeadState::OnBranch{"main", "ab"}},
                "00 04 6d 61 69 6e 02 61 62");
  expect_golden("head detached", HeadState{HeadState::Detached{"ab"}}, "01 02 61 62");
  expect_golden("head unborn", HeadState{HeadState::Unborn{}}, "02");
  expect_golden("discovered repository",
                DiscoveredRepository{wp("/r"),
                                     wp("/r/.git"),
                                     wp("/r/.git"),
                                     RepositoryKind::Worktree,
                                     {HeadState::Detached{"ab"}},
                                     {wp("/r/f")}},
                "02 2f 72 07 2f 72 2f 2e 67 69 74 07 2f 72 2f 2e 67 69 74 01 01 02 61 62 01 04 2f "
                "72 2f 66");
  expect_golden("discover problem",
                DiscoverProblem{wp("/x"), std::nullopt, {RepositoryProblem::GitRefused{"no"}}},
                "02 2f 78 00 02 02 6e 6f");
  expect_golden("repository problem bare", RepositoryProblem{RepositoryProblem::BareRepository{}},
                "01");
  // Text is counted in bytes: 0b is the 11 bytes of the short name and 18 the 24 bytes of the full
  // one.
  expect_golden("git reference",
                GitReference{"origin/main", "refs/remotes/origin/main", RefKind::RemoteBranch, "ab",
                             false, "up"},
                "0b 6f 72 69 67 69 6e 2f 6d 61 69 6e 18 72 65 66 73 2f 72 65 6d 6f 74 65 73 2f 6f "
                "72 69 67 69 6e 2f 6d 61 69 6e 01 02 61 62 00 01 02 75 70");
  expect_golden("baseline", baseline,
                "02 2f 72 06 48 45 41 44 7e 31 00 02 61 61 01 02 62 62 02 63 63 01");
  expect_golden("buffer text", BufferText{wp("/r/f"), 3, 300, "hi"},
                "04 2f 72 2f 66 03 ac 02 02 68 69");
  // These are the bytes of the buffer text above without the text at the end, with 300 again as ac
  // 02.
  expect_golden("buffer ref", BufferRef{wp("/r/f"), 3, 300}, "04 2f 72 2f 66 03 ac 02");
  expect_golden("side binary content",
                ChangeSide{ChangeSide::Content{FileMode::Executable, {ContentData::Binary{12}}}},
                "01 01 01 0c");
  // Both sizes are unsigned: 9000000 becomes c0 a8 a5 04, and 8388608, which is 2^23, becomes 80
  // 80 80 04, three empty groups of seven bits and then 4 * 2^21.
  expect_golden(
      "side too large",
      ChangeSide{ChangeSide::Unavailable{{SideProblem::TooLargeToLoad{9000000, 8388608}}}},
      "06 00 c0 a8 a5 04 80 80 80 04");
  expect_golden("side variant 5", ChangeSide{ChangeSide::Marker{3}}, "05 03");
  expect_golden("side symlink", ChangeSide{ChangeSide::Symlink{wp("t")}}, "02 01 74");
  expect_golden("side folder", ChangeSide{ChangeSide::Folder{}}, "04");
  // The old path is present only because the file was renamed, so it has a 01 in front. The score
  // 95 at the end is optional too and appears as 01 5f.
  expect_golden("changed file (rename)",
                ChangedFile{wp("b"),
                            wp("/r/b"),
                            wp("a"),
                            ChangeStatus::Renamed,
                            {ChangeSide::Absent{}},
                            {ChangeSide::Content{FileMode::Regular, {ContentData::Text{"x"}}}},
                            OnDisk::FromBuffer,
                            true,
                            std::nullopt,
                            95},
                "01 62 04 2f 72 2f 62 01 01 61 03 00 01 00 00 01 78 02 01 00 01 5f");
  expect_golden("scan note for a path",
                ScanNote{ScanNote::ForPath{wp("/r/b"), "rename detection was skipped"}},
                "01 04 2f 72 2f 62 1c 72 65 6e 61 6d 65 20 64 65 74 65 63 74 69 6f 6e 20 77 61 73 "
                "20 73 6b 69 70 70 65 64");
  // The three empty lists add one zero count each, so the record is the baseline's bytes followed
  // by 00 00 00.
  expect_golden("empty scan result", ScanResult{baseline, {}, {}, {}},
                "02 2f 72 06 48 45 41 44 7e 31 00 02 61 61 01 02 62 62 02 63 63 01 00 00 00");
  expect_golden("compare request resolve",
                CompareRequest{CompareRequest::ResolveBaseline{wp("/r"), "main",
                                                               BaselineMode::SinceCommonAncestor}},
                "02 02 2f 72 04 6d 61 69 6e 01");
  expect_golden("compare request discover",
                CompareRequest{CompareRequest::Discover{{{wp("/r"), {}}}}}, "00 01 02 2f 72 00");
  expect_golden(
      "compare answer references",
      CompareAnswer{CompareAnswer::References{wp("/r"), {HeadState::Unborn{}}, {}, "main"}},
      "01 02 2f 72 02 00 01 04 6d 61 69 6e");
  // The exit code is an optional signed value: 01 says it is there, and 128 doubles to 256, which
  // is 80 02.
  expect_golden("comparison error git failed",
                ComparisonError{ComparisonError::GitFailed{"diff", 128, "bad"}},
                "01 04 64 69 66 66 01 80 02 03 62 61 64");
  expect_golden("comparison error ambiguous",
                ComparisonError{ComparisonError::ReferenceAmbiguous{"x", {"a", "b"}}},
                "08 01 78 02 01 61 01 62");
  expect_golden("comparison error io",
                ComparisonError{ComparisonError::Io{"read", std::nullopt, "m"}},
                "0e 04 72 65 61 64 00 01 6d");
  // The byte ff cannot occur in UTF-8, so this field must travel as raw bytes without the check
  // that error messages get. The same byte in a message would be refused.
  expect_golden(
      "comparison error raw bytes",
      ComparisonError{ComparisonError::PathNotRepresentable{"ls", std::string("\xff", 1)}},
      "03 02 6c 73 01 ff");
  // The length given to the string is needed: built from the literal alone it would stop at the
  // zero byte and be empty. The content is the last field, which lets a frame put the file's bytes
  // after everything else.
  expect_golden(
      "read payload",
      HelperPayload{HelperPayload::Read{
          wp("/a"), {{FsEntryKind::File{}}, 2, std::nullopt, false}, std::string("\0\xff", 2)}},
      "01 02 2f 61 00 02 00 00 02 00 ff");
  // A link answers with two sets of metadata, its own and, as an optional value, that of its
  // target. The 01 before the target's fields marks it as present.
  expect_golden("metadata payload of a link",
                HelperPayload{HelperPayload::Metadata{
                    {{FsEntryKind::LinkTo{LinkTarget::Folder}}, 0, std::nullopt, false},
                    FileMetadata{{FsEntryKind::Folder{}}, 4096, std::nullopt, true}}},
                "02 02 01 00 00 00 01 01 80 20 00 01");
  expect_golden(
      "list payload",
      HelperPayload{HelperPayload::List{{{wp("/d/x"), wp("x"), {FsEntryKind::File{}}}}, {}}},
      "00 01 04 2f 64 2f 78 01 78 00 00");
}

TEST(HelperRecords, DecodeReasonsOfMalformedRecords) {
  using wire::DecodeReason;
  struct Case {
    const char* name;
    std::function<std::optional<DecodeReason>(const wire::Bytes&)> decode;
    const char* bytes;
    std::optional<DecodeReason> reason;  // nothing: decodes
  };
  // The argument is a typed null pointer that only tells the generic lambda which record to
  // decode; it is not dereferenced. The returned function turns success into nothing, so a case
  // can compare the reason directly.
  auto as = []<class T>(T*) {
    return [](const wire::Bytes& b) -> std::optional<DecodeReason> {
      auto r = wire::decode_record<T>(b);
      if (r) return std::nullopt;
      return r.error();
    };
  };
  auto path = as((WirePath*)nullptr);
  auto status_of_change = as((ChangedFile*)nullptr);
  auto error = as((FsError*)nullptr);
  auto side = as((ChangeSide*)nullptr);
  auto metadata = as((FileMetadata*)nullptr);
  // Limits are tested from both sides where it matters. A unit has 16 bits, so its third byte may
  // hold two of them: 03 passes and 04 does not. Error kind 20 is accepted and 21 refused. A zero
  // written as 80 00 is longer than needed but is still read. C3 opens a two-byte character that
  // 28 cannot complete.
  const Case cases[] = {
      {"path: 5 units, 3 present", path, "05 61 62 63", DecodeReason::UnexpectedEnd},
      {"path: third byte 4", path, "01 ff ff 04", DecodeReason::BadVarint},
      {"path: third byte 3", path, "01 ff ff 03", std::nullopt},
      {"path: long zero", path, "80 00", std::nullopt},
      {"change status 8", status_of_change, "01 62 01 62 00 08 00 00 01 00 00 00",
       DecodeReason::ValueRefused},
      {"on disk 3", status_of_change, "01 62 01 62 00 02 00 00 03 00 00 00",
       DecodeReason::ValueRefused},
      {"error kind 21", error, "01 00 15 00 00", DecodeReason::ValueRefused},
      {"error kind 20", error, "01 00 14 00 00", std::nullopt},
      {"error os code option 2", error, "01 00 00 02", DecodeReason::BadOption},
      {"error message C3 28", error, "01 00 00 00 02 c3 28", DecodeReason::BadUtf8},
      {"error message past the end", error, "01 00 00 00 09 61", DecodeReason::UnexpectedEnd},
      {"side index 7", side, "07", DecodeReason::ValueRefused},
      {"side variant 5 value 4", side, "05 04", DecodeReason::ValueRefused},
      {"side problem 4", side, "06 04", DecodeReason::ValueRefused},
      {"side file mode 2", side, "01 02", DecodeReason::ValueRefused},
      {"metadata ends inside", metadata, "00 05", DecodeReason::UnexpectedEnd},
      {"metadata read-only 2", metadata, "00 05 00 02", DecodeReason::BadBool},
      {"entry kind 4", metadata, "04", DecodeReason::ValueRefused},
      {"u64 tenth byte 2",
       [](const wire::Bytes& b) -> std::optional<DecodeReason> {
         // Reading a number returns a plain value, so a bad varint shows only in the reader's
         // recorded failure. Nine bytes carry 63 bits of a u64, which leaves one bit for the tenth
         // byte, and 02 is too much.
         wire::Reader r(b);
         (void)r.u64();
         return r.failure();
       },
       "ff ff ff ff ff ff ff ff ff 02", DecodeReason::BadVarint},
      {"u32 fifth byte 16",
       [](const wire::Bytes& b) -> std::optional<DecodeReason> {
         // Four bytes carry 28 bits, so the fifth may hold four more: 10 is 16 and overflows,
         // while the 0f of the next case completes 0xFFFFFFFF.
         wire::Reader r(b);
         (void)r.u32();
         return r.failure();
       },
       "ff ff ff ff 10", DecodeReason::BadVarint},
      {"u32 fifth byte 15",
       [](const wire::Bytes& b) -> std::optional<DecodeReason> {
         wire::Reader r(b);
         EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
         return r.failure();
       },
       "ff ff ff ff 0f", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.decode(hex(c.bytes)), c.reason) << c.name;
  }
}

// The first byte selects the list payload. In the count, five bytes of 80 skip 35 bits and 20 adds
// 32 * 2^35, which is 2^40. The failure is an ordinary end of input, reported without reserving
// room for the claimed entries.
TEST(HelperRecords, AFalseCountReservesNoMoreThanTheBodyHolds) {
  // A count of 2^40 entries in a body of a few bytes must fail, not allocate.
  auto decoded = wire::decode_record<HelperPayload>(hex("00 80 80 80 80 80 20"));
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), wire::DecodeReason::UnexpectedEnd);
  wire::Reader r(hex("00 00 00 00"));
  EXPECT_EQ(r.reserve_for(1 << 30, 2), 0u);
  EXPECT_EQ(r.reserve_for(4, 2), 4u);
  wire::Bytes big(4 << 20);
  wire::Reader wide(big);
  // This body has a byte for each of the 4 * 2^20 claimed entries, yet the reservation is capped:
  // 524288 times the 2 passed as second argument is 1 MiB. Larger lists have to grow as their
  // entries are read.
  EXPECT_EQ(wide.reserve_for(4 << 20, 2), 524288u);
}

TEST(HelperFrames, FrameFailuresAndTheirTexts) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* text;  // nothing: the end of the stream
  };
  // An end before the first byte is a normal end of the stream, but an end inside the length word
  // is an error. The limit itself is 0x20000000: 00 00 00 20 passes the length check and fails
  // only for its missing body, while 01 00 00 20 is one more, 536870913, and is refused by its
  // length.
  const Case cases[] = {
      {"nothing at all", "", nullptr},
      {"two bytes of a length", "02 00", "the message ended part-way"},
      {"length 0", "00 00 00 00",
       "the message could not be decoded: Hit the end of buffer, expected more data"},
      {"over the limit", "01 00 00 20", "the message claims to be 536870913 bytes"},
      {"at the limit, body missing", "00 00 00 20 07", "the message ended part-way"},
  };
  for (const auto& c : cases) {
    wire::Bytes bytes = hex(c.bytes), body;
    frame::MemoryInput input(bytes);
    auto result = frame::read_request(input, body);
    // The end of the stream comes back as a successful result holding EndOfStream, so a caller
    // must look at the variant and not only at success.
    if (c.text == nullptr) {
      ASSERT_TRUE(result) << c.name;
      EXPECT_TRUE(std::holds_alternative<frame::EndOfStream>(*result)) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().text(), c.text) << c.name;
    }
  }
  EXPECT_EQ(frame::HelperFrameError::io(EPIPE).text(), "Broken pipe (os error 32)");
}

TEST(HelperFrames, TheBodyBufferGrowsWithTheBytesNotWithTheLengthWord) {
  // Nine bytes: a length word claiming the largest body, then five bytes of it.
  wire::Bytes claim = hex("00 00 00 20 01 02 03 04 05"), body;
  frame::MemoryInput lying(claim);
  auto failed = frame::read_request(lying, body);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "the message ended part-way");
  // The length word claims 512 MiB, but five body bytes arrive, so the buffer may not have passed
  // 64 KiB.
  EXPECT_LE(body.capacity(), std::size_t{1} << 16);

  // An honest 32 MiB body ends in a buffer of its own size, not the next power of two.
  HelperAnswer big =
      answer_with(HelperRequestKind::List, wp("/big"), HelperPayload{HelperPayload::List{}});
  // One very long message makes the frame large without using a Read's content, so all of it has
  // to go through the body buffer.
  std::get<HelperPayload::List>(big.outcome->value)
      .problems.assign(1, ListProblem{std::nullopt, std::nullopt, FsErrorKind::Other, std::nullopt,
                                      std::string(32 << 20, 'x')});
  auto encoded = frame::encode_answer(big);
  ASSERT_TRUE(encoded);
  frame::MemoryInput honest(*encoded);
  auto read = frame::read_answer(honest, body);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<HelperAnswer>(*read), big);
  // The encoded frame is four bytes longer than the body because the length word is not kept in
  // it.
  EXPECT_EQ(body.size(), encoded->size() - 4);
  EXPECT_EQ(body.capacity(), body.size());

  // A file's bytes go straight into their own string; the body keeps only the fields before.
  HelperAnswer file = answer_with(HelperRequestKind::Read, wp("/big"),
                                  HelperPayload{HelperPayload::Read{wp("/big"), {}, {}}});
  std::string& content = std::get<HelperPayload::Read>(file.outcome->value).content;
  content.assign(32 << 20, 'x');
  // Different first and last bytes make a shifted or cut content fail the comparison, which a run
  // of equal letters could hide.
  content.front() = 'a';
  content.back() = 'z';
  auto file_frame = frame::encode_answer(file);
  ASSERT_TRUE(file_frame);
  frame::MemoryInput file_input(*file_frame);
  auto file_read = frame::read_answer(file_input, body);
  ASSERT_TRUE(file_read);
  EXPECT_EQ(std::get<HelperAnswer>(*file_read), file);
  const auto& got =
      std::get<HelperPayload::Read>(std::get<HelperAnswer>(*file_read).outcome->value);
  EXPECT_EQ(got.content.capacity(), got.content.size());
  // The same buffer held 32 MiB a moment ago, so reading the file answer must also have released
  // that room.
  EXPECT_LE(body.capacity(), std::size_t{1} << 16);
  // Cut anywhere, it ends part-way, as the whole body would.
  for (const std::size_t cut :
       {std::size_t{70000}, file_frame->size() / 2, file_frame->size() - 1}) {
    const wire::Bytes part(file_frame->begin(), file_frame->begin() + static_cast<long>(cut));
    frame::MemoryInput cut_input(part);
    auto failed_read = frame::read_answer(cut_input, body);
    ASSERT_FALSE(failed_read) << cut;
    EXPECT_EQ(failed_read.error().text(), "the message ended part-way") << cut;
  }

  // A small frame after it gives the large buffer back.
  auto small = frame::encode_request(
      HelperRequest{1, 0, {}, RequestBody::for_path(HelperRequestKind::List, wp("/"))});
  ASSERT_TRUE(small);
  frame::MemoryInput next(*small);
  ASSERT_TRUE(frame::read_request(next, body));
  EXPECT_LE(body.capacity(), std::size_t{1} << 16);
}

// Writes the frame into one end on a thread of its own while the other end reads it; both
// ends are closed after.
std::pair<std::expected<void, frame::WriteFailure>, frame::ReadResult<HelperAnswer>> send_through(
    int ends[2], const frame::AnswerFrame& written) {
  // The writer thread stores its result here. It is read only after the join, so the two threads
  // do not touch it at the same time.
  std::expected<void, frame::WriteFailure> sent;
  // A pipe holds only a limited number of bytes. Writing megabytes before anyone reads would block
  // for good, so writing and reading must run side by side.
  std::thread writer([&] {
    sent = frame::write_all(ends[1], written);
    // Closing this end is what tells the reader that no more bytes will come. Without it, a frame
    // that stops early would leave read_answer waiting instead of failing.
    close(ends[1]);
  });
  frame::FdInput input(ends[0]);
  wire::Bytes body;
  auto read = frame::read_answer(input, body);
  // The reading end stays open until the writer is done, because writing to a pipe whose reading
  // end is closed fails.
  writer.join();
  close(ends[0]);
  return {sent, std::move(read)};
}

TEST(HelperFrames, AReadAnswersFileBytesFollowItsFieldsThroughAPipe) {
  // Small enough to be read into the body, large enough to be read into place, and large
  // enough that the pipe takes it in many partial writes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    HelperAnswer file = answer_with(HelperRequestKind::Read, wp("/f"),
                                    HelperPayload{HelperPayload::Read{wp("/f"), {}, {}}});
    std::string& content = std::get<HelperPayload::Read>(file.outcome->value).content;
    // The repeating alphabet makes most lost, doubled or swapped pieces visible, since
    // neighbouring bytes differ.
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>('a' + i % 26);
    auto whole = frame::encode_answer(file);
    ASSERT_TRUE(whole);
    auto written = frame::encode_answer_frame(file);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->tail, content);
    // The head alone equals the start of the complete frame, so its length word already counts the
    // tail. A writer that sent only the head would leave the reader waiting for the content.
    ASSERT_EQ(written->head.size() + size, whole->size());
    EXPECT_TRUE(std::equal(written->head.begin(), written->head.end(), whole->begin()));

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const auto [sent, read] = send_through(ends, *written);
    EXPECT_TRUE(sent);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::get<HelperAnswer>(*read), file);
  }
}

// A Read answer whose bytes the writer takes from the file itself: the frame read on the other
// end is the one the bytes in memory make, spliced into a pipe or copied into a socket; a file
// shorter than its frame announced stops the frame with its own failure.
TEST(HelperFrames, AReadAnswersBytesSentFromTheFileMakeTheSameFrame) {
  auto made = platform::files::make_private_folder("frame-file-tail");
  ASSERT_TRUE(made);
  const std::string path = *made + "/f";
  std::string content;
  // The extra 7 bytes keep the size from being a multiple of a page or buffer, so the last piece
  // sent is a short one.
  for (std::size_t i = 0; i < (std::size_t{3} << 20) + 7; ++i)
    content += static_cast<char>('a' + i % 26);
  // The stream is a temporary that ends with this statement, which flushes and closes the file
  // before any case opens it.
  std::ofstream(path, std::ios::binary) << content;
  HelperAnswer file = answer_with(HelperRequestKind::Read, wp("/f"),
                                  HelperPayload{HelperPayload::Read{wp("/f"), {}, content}});
  // The copy passed to the encoder has no content, so the bytes that arrive can come only from the
  // file. The full answer stays as the value to compare with.
  HelperAnswer empty = file;
  std::get<HelperPayload::Read>(empty.outcome->value).content.clear();

  struct Case {
    const char* name;
    bool socket;
    std::uint64_t announced;
  };
  // The last case announces one byte more than the file has, which stands for a file that shrank
  // after its size was taken.
  for (const Case& c : {Case{"pipe", false, content.size()}, Case{"socket", true, content.size()},
                        Case{"shorter file", false, content.size() + 1}}) {
    SCOPED_TRACE(c.name);
    // Each case opens the file anew and hands the descriptor to the frame, so reading starts at
    // the beginning each time and the frame owns it.
    auto written = frame::encode_answer_frame(
        empty, frame::FileTail{platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
                               c.announced});
    ASSERT_TRUE(written);
    int ends[2];
    ASSERT_EQ(c.socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
    const auto [sent, read] = send_through(ends, *written);
    if (c.announced == content.size()) {
      EXPECT_TRUE(sent);
      ASSERT_TRUE(read);
      EXPECT_EQ(std::get<HelperAnswer>(*read), file);
    } else {
      // The length word has already gone out when the file runs dry, so the frame cannot be
      // corrected any more. The writer reports its own reason, and the closed end lets the reader
      // see a message that ended part-way.
      ASSERT_FALSE(sent);
      EXPECT_EQ(sent.error().text(), "the file became shorter while it was sent");
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().text(), "the message ended part-way");
    }
  }
  (void)platform::files::remove_tree(*made);
}

TEST(HelperFrames, AnAnswerTooLargeForAFrameIsRefused) {
  HelperAnswer answer = answer_with(HelperRequestKind::Read, wp("/a"),
                                    HelperPayload{HelperPayload::Read{wp("/a"), {}, {}}});
  // The content alone fills the largest body, so the fields in front of it push the frame over the
  // limit. That is why the reported length must be greater than kMaxBody.
  std::get<HelperPayload::Read>(answer.outcome->value).content.assign(frame::kMaxBody, 'x');
  auto encoded = frame::encode_answer(answer);
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error().kind, frame::HelperFrameError::Kind::TooLarge);
  EXPECT_GT(encoded.error().length, frame::kMaxBody);
  // The answer is given away here because nothing uses it afterwards. Both encoders must refuse it
  // with the same length, although this one keeps the content out of the head.
  auto written = frame::encode_answer_frame(std::move(answer));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().length, encoded.error().length);
}

}  // namespace codec_test
