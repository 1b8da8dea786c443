// Host paths inside identities are bytes: only a NUL is refused, every other byte string goes
// to the system as it is and is shown with replacement characters; reads at an offset are
// exact or fail.
#include "vessmer-file-manager/src/host_path/host_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/local/names.hpp"

namespace host_path_test {

using namespace std::string_literals;
using provider::ProviderErrorKind;

TEST(HostPathBytes, OnlyANulIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* refusal;  // nothing when accepted
  };
  const Case cases[] = {
      {"UTF-8", "/home/ann/Demo", nullptr},
      {"Latin-1", "/home/ann/caf\xe9", nullptr},
      {"PETSCII with control bytes", "/tmp/\x93\x0d\xc1", nullptr},
      {"the empty path", "", nullptr},
      {"a NUL inside", "/a\0b"s,
       "Path contains a NUL: /a\xef\xbf\xbd"
       "b"},
      {"a NUL at the end, Latin-1 before it", "/caf\xe9\0"s,
       "Path contains a NUL: /caf\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    auto path = host_path::to_path(c.bytes);
    auto text = host_path::to_string(std::filesystem::path(c.bytes));
    auto wide = local::to_wide_path(std::filesystem::path(c.bytes));
    auto native = host_path::to_native(c.bytes);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(path && text && wide && native) << c.what;
      EXPECT_EQ(path->native(), c.bytes) << c.what;
      EXPECT_EQ(*text, c.bytes) << c.what;
      EXPECT_EQ(*native, c.bytes) << c.what;
      // The system gets the bytes and one terminating NUL.
      EXPECT_EQ(std::string(wide->c_str()), c.bytes) << c.what;
    } else {
      for (const auto* error : {&path.error(), &text.error(), &wide.error(), &native.error()}) {
        EXPECT_EQ(error->kind, ProviderErrorKind::InvalidInput) << c.what;
        EXPECT_EQ(error->message, c.refusal) << c.what;
      }
    }
  }
}

TEST(DisplayText, ReplacesWhatCannotBeShown) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.txt", "plain.txt"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"caf\xe9", "caf\xef\xbf\xbd"},
      {"two\nlines\ttab", "two\xef\xbf\xbdlines\xef\xbf\xbdtab"},
      {"\x7f", "\xef\xbf\xbd"},
      // C1 controls (U+009B is a terminal's one-character ESC [) and the line and paragraph
      // separators; U+00A0 and U+00BF, just beyond the C1 controls, stay.
      {"a\xc2\x9b"
       "31m\xc2\x85z",
       "a\xef\xbf\xbd"
       "31m\xef\xbf\xbdz"},
      {"\xc2\xa0\xe2\x80\xa8\xe2\x80\xa9\xc2\xbf", "\xc2\xa0\xef\xbf\xbd\xef\xbf\xbd\xc2\xbf"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(provider::display_text(bytes), shown);
}

class ReadExactAt : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    platform::testing::write_text(folder / "data", bytes);
    fd.reset(::open((folder / "data").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
  }
  platform::testing::TempFolder folder;
  platform::UniqueFd fd;
};

TEST_F(ReadExactAt, ReadsAtTheOffsetAndLeavesThePositionAlone) {
  std::string buffer(10, 'x');
  ASSERT_TRUE(host_path::read_exact_at(fd.get(), buffer, 500));
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 500 % 251);
  EXPECT_EQ(static_cast<unsigned char>(buffer[9]), 509 % 251);
  EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), 0);
  EXPECT_TRUE(host_path::read_exact_at(fd.get(), std::span<char>(), 5000));
}

TEST_F(ReadExactAt, TheEndOfTheFileBeforeTheBufferIsFullFails) {
  std::string buffer(512, 'x');
  auto read = host_path::read_exact_at(fd.get(), buffer, 900);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, platform::OsErrorKind::UnexpectedEnd);
  // The 100 bytes there were read before the end was met.
  EXPECT_EQ(static_cast<unsigned char>(buffer[99]), 999 % 251);
  EXPECT_EQ(buffer[100], 'x');

  auto closed = host_path::read_exact_at(-1, buffer, 0);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, platform::OsErrorKind::InvalidInput);
}

// A positional read that does what a slow or signalled system may: each call takes the next
// step of the script, a count of bytes (filled from the offset) or an errno value.
struct Step {
  std::int64_t bytes = 0;
  int error = 0;
};
std::vector<Step> script;
std::vector<std::uint64_t> offsets_asked;

std::int64_t scripted_read(int, char* buffer, std::size_t size, std::uint64_t offset) {
  offsets_asked.push_back(offset);
  if (script.empty()) return 0;
  const Step step = script.front();
  script.erase(script.begin());
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(step.bytes, size));
  for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>('a' + (offset + i) % 26);
  return static_cast<std::int64_t>(n);
}

TEST(ReadExactAtSteps, InterruptedAndShortReadsGoOnFromWhereTheyStopped) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<platform::OsErrorKind> failure;
    std::vector<std::uint64_t> offsets;
  };
  const Case cases[] = {
      {"an interrupted read is repeated", {{0, EINTR}, {8, 0}}, std::nullopt, {10, 10}},
      {"short reads advance the offset", {{3, 0}, {0, EINTR}, {5, 0}}, std::nullopt, {10, 13, 13}},
      {"the end after some bytes fails",
       {{6, 0}, {0, 0}},
       platform::OsErrorKind::UnexpectedEnd,
       {10, 16}},
      {"another error comes unchanged", {{2, 0}, {0, EIO}}, platform::OsErrorKind::Other, {10, 12}},
  };
  for (const Case& c : cases) {
    script = c.steps;
    offsets_asked.clear();
    std::string buffer(8, '.');
    auto read = host_path::read_exact_at(3, buffer, 10, scripted_read);
    EXPECT_EQ(offsets_asked, c.offsets) << c.what;
    if (!c.failure) {
      ASSERT_TRUE(read) << c.what;
      EXPECT_EQ(buffer, "klmnopqr") << c.what;
    } else {
      ASSERT_FALSE(read) << c.what;
      EXPECT_EQ(read.error().kind, *c.failure) << c.what;
    }
  }
}

}  // namespace host_path_test
