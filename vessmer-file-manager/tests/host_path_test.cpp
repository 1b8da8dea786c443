// Host paths inside identities are bytes: only a NUL is refused, every other byte string goes
// to the system as it is and is shown with replacement characters; reads at an offset are
// exact or fail.
#include "vessmer-file-manager/src/host_path/host_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
    if (c.refusal == nullptr) {
      ASSERT_TRUE(path && text && wide) << c.what;
      EXPECT_EQ(path->native(), c.bytes) << c.what;
      EXPECT_EQ(*text, c.bytes) << c.what;
      // The system gets the bytes and one terminating NUL.
      EXPECT_EQ(std::string(wide->c_str()), c.bytes) << c.what;
    } else {
      for (const auto* error : {&path.error(), &text.error(), &wide.error()}) {
        EXPECT_EQ(error->kind, ProviderErrorKind::InvalidInput) << c.what;
        EXPECT_EQ(error->message, c.refusal) << c.what;
      }
    }
  }
}

TEST(DisplayText, ReplacesWhatCannotBeShown) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.txt", "plain.txt"},     {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"caf\xe9", "caf\xef\xbf\xbd"}, {"two\nlines\ttab", "two\xef\xbf\xbdlines\xef\xbf\xbdtab"},
      {"\x7f", "\xef\xbf\xbd"},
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

}  // namespace host_path_test
