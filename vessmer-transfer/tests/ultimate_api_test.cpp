// The C64 Ultimate client against a loopback stand-in of the device: every operation, every
// row of the status and errors checks, and the PRG and memory bounds, with the request each
// one put on the wire (or none).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "platform/src/secret.hpp"
#include "vessmer-transfer/src/ultimate_api.hpp"
#include "vessmer-transfer/tests/standin.hpp"

namespace ultimate_api_test {

using namespace std::chrono_literals;
using namespace ultimate_api;
namespace fs = std::filesystem;

// One second for each limit: ample on loopback, and a stuck exchange fails its test soon.
constexpr HttpTimeouts kShort{1s, 1s, 1s};
constexpr const char* kPassword = "s3cret-pass";

// The variant and its text, so a table tells the variants apart.
std::string shown(const UltimateError& e) {
  // The names are looked up by the variant's index, so their order must follow the order of its
  // alternatives, and an alternative added there needs a name here, or the lookup runs past the
  // array.
  const char* names[] = {"Http",    "PasswordRejected", "NotUltimateApi",
                         "Refused", "Unexpected",       "NotLoadable"};
  std::string out = names[e.index()];
  // The status is part of the text so that a row can tell "Refused 404" from "Refused 500" even
  // where the message is the same.
  if (const auto* r = std::get_if<Refused>(&e)) out += " " + std::to_string(r->status);
  return out + ": " + fmt_error(e);
}

// A lambda gives the compiler nothing to deduce T from through std::function, so callers that pass
// one name the type, as in shown<std::string>(...).
template <class T>
std::string shown(const UltimateResult<T>& r, const std::function<std::string(const T&)>& ok) {
  return r ? ok(*r) : shown(r.error());
}
// A command has no value to print, so success is the fixed word "ok".
std::string shown(const UltimateResult<void>& r) {
  return r ? "ok" : shown(r.error());
}

// Two lower-case digits per byte, high half first: 0xa9 gives index 10 and then 9, "a9". The loop
// variable is unsigned because a negative char would shift to a negative index.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class UltimateStandin : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so the path is kept in a mutable
    // string and stored in folder_ only after the call has succeeded.
    std::string folder = (fs::temp_directory_path() / "vessmer-ultimate-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    std::vector<std::string> arguments = switches_;
    // The script receives these by position, after any switches, so their order is part of the
    // agreement with it.
    arguments.insert(arguments.end(), {"4", kPassword, log_path(), control_path()});
    server_.emplace("ultimate_standin.py", std::move(arguments));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a host
    // built from port 0.
    ASSERT_EQ(server_->failure(), "");
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }
  void TearDown() override {
    // The process has to be gone before its folder is removed; otherwise it could still write its
    // log there during the removal.
    server_.reset();
    fs::remove_all(folder_);
  }

  std::string log_path() const { return (folder_ / "requests.log").string(); }
  std::string control_path() const { return (folder_ / "next-reply").string(); }
  // Without an argument the client carries the right password. nullopt builds one with no secret
  // at all, while an empty string still hands over a secret, which happens to be empty; the
  // password test tells these two cases apart.
  UltimateClient client(std::optional<std::string> password = kPassword) const {
    return UltimateClient(
        host_, password ? std::optional(platform::Secret(*password)) : std::nullopt, kShort);
  }

  // The stand-in answers the next request with this instead of its own answer.
  void next_reply(int status, const std::string& body) const {
    const fs::path temp = folder_ / "next-reply.tmp";
    std::ofstream(temp, std::ios::binary) << status << "\n" << body;
    fs::rename(temp, control_path());
  }

  // The requests logged since the last call, one line each.
  std::string take_log() { return transfer_test::take_new_log(log_path(), seen_); }

  std::vector<std::string> switches_;  // the stand-in's, before its arguments
  fs::path folder_;
  // Optional because it starts in SetUp, where a failure can be asserted, and is dropped in
  // TearDown ahead of the folder.
  std::optional<transfer_test::Standin> server_;
  std::string host_;
  // Bytes of the log already handed out; take_log moves it on, so each call returns only what is
  // new.
  std::size_t seen_ = 0;
};

struct Reply {
  int status;
  std::string body;
};

TEST_F(UltimateStandin, EveryOperationAndCheckAsOneTable) {
  // The end of the log line for any request without a body. The PUT commands use it as well as the
  // GET requests.
  const std::string get =
      " | Connection: close, X-Password: matches, Content-Length: 0 | 0 bytes "
      "e3b0c44298fc";
  // The size appears twice, once as the header the client sent and once as the bytes that arrived,
  // so a header that disagrees with the body fails the row.
  const auto post = [](std::size_t n, const char* digest) {
    return " | Connection: close, Content-Type: application/octet-stream, X-Password: matches, "
           "Content-Length: " +
           std::to_string(n) + " | " + std::to_string(n) + " bytes " + digest;
  };
  const std::string reset = "PUT /v1/machine:reset" + get;
  // The length is given because the last byte is NUL: built from the bare literal, the string
  // would stop there and hold three bytes.
  const std::string prg("\x01\x08\xa9\x00", 4);
  // The load address is stored low byte first, so 01 08 means 0x0801, or 2049. From there 65536 -
  // 2049 = 63487 bytes reach exactly to 0xFFFF, and with the two address bytes the file is 63489
  // long. One more byte, as in too_long, would land past the address space.
  std::string top = std::string("\x01\x08", 2) + std::string(63487, '\xea');
  const std::string too_long = top + "\xea";
  const UltimateClient c = client();
  using Op = std::function<std::string()>;
  // The returned operation runs later, in the loop over the rows, when this lambda's parameter is
  // gone. That is why the word is copied into it, while the client, which outlives the table, is
  // held by reference.
  const auto command = [&](const char* word) {
    return [&c, word] { return shown(machine_command(c, word)); };
  };
  const auto version_of = [&] {
    return shown<UltimateApiVersion>(version(c), [](const auto& v) { return fmt_version(v); });
  };
  // All six fields are joined so that one comparison covers them. An absent optional field reads
  // "(none)", while a plain text field missing from the reply stays empty: with only product and
  // hostname sent, the result is "C64 Ultimate///(none)/c64u/(none)".
  const auto info_of = [&] {
    return shown<UltimateInfo>(info(c), [](const UltimateInfo& i) {
      return i.product + "/" + i.firmware_version + "/" + i.fpga_version + "/" +
             i.core_version.value_or("(none)") + "/" + i.hostname + "/" +
             i.unique_id.value_or("(none)");
    });
  };
  // Address and length are copied into the operation for the same reason as a command's word. The
  // bytes come back as hex because memory may hold unprintable ones.
  const auto read_of = [&](std::uint16_t address, std::uint16_t length) {
    return [&c, address, length] {
      return shown<std::string>(read_memory(c, address, length),
                                [](const std::string& b) { return hex(b); });
    };
  };
  const struct {
    const char* what;
    Op op;
    std::optional<Reply> reply;
    std::string outcome;
    std::string request;  // empty: nothing went out
  } cases[] = {
      // The operations against the stand-in's own answers.
      {"version", version_of, {}, "0.1", "GET /v1/version" + get},
      {"info", info_of, {}, "Ultimate 64/3.11/11F/1.45/u64-bench/8D927F", "GET /v1/info" + get},
      {"get_json",
       [&] {
         return shown<std::string>(get_json(c, "/v1/version"),
                                   [](const std::string& s) { return s; });
       },
       {},
       R"({"version":"0.1","errors":[]})",
       "GET /v1/version" + get},
      {"run_prg",
       [&] { return shown(run_prg(c, prg)); },
       {},
       "ok",
       "POST /v1/runners:run_prg" + post(4, "8c0b8d46ecc9")},
      {"run_crt",
       [&] { return shown(run_crt(c, std::string("C64 CARTRIDGE   "))); },
       {},
       "ok",
       "POST /v1/runners:run_crt" + post(16, "9d868e636143")},
      {"sidplay",
       [&] { return shown(sidplay(c, std::string("PSID"))); },
       {},
       "ok",
       "POST /v1/runners:sidplay" + post(4, "37fda2b1b53a")},
      {"mount d64",
       [&] { return shown(mount(c, std::string(683, '\0'), UltimateDriveType::D64)); },
       {},
       "ok",
       "POST /v1/drives/a:mount?type=d64" + post(683, "d9de646d5165")},
      {"mount d71",
       [&] { return shown(mount(c, std::string(683, '\0'), UltimateDriveType::D71)); },
       {},
       "ok",
       "POST /v1/drives/a:mount?type=d71" + post(683, "d9de646d5165")},
      {"mount d81",
       [&] { return shown(mount(c, std::string(683, '\0'), UltimateDriveType::D81)); },
       {},
       "ok",
       "POST /v1/drives/a:mount?type=d81" + post(683, "d9de646d5165")},
      {"reset", command("reset"), {}, "ok", reset},
      {"poweroff", command("poweroff"), {}, "ok", "PUT /v1/machine:poweroff" + get},
      {"menu_button", command("menu_button"), {}, "ok", "PUT /v1/machine:menu_button" + get},
      {"write_memory",
       [&] { return shown(write_memory(c, 0x0801, std::string("\xa9\x00\x60", 3))); },
       {},
       "ok",
       "POST /v1/machine:writemem?address=0801" + post(3, "34831b59f82b")},
      {"read_memory",
       read_of(0x0801, 3),
       {},
       "a90060",
       "GET /v1/machine:readmem?address=0801&length=3" + get},
      // The bounds, refused with nothing on the wire; the edges that pass.
      {"PRG of 2 bytes",
       [&] { return shown(run_prg(c, std::string("\x01\x08", 2))); },
       {},
       "NotLoadable: not a loadable PRG: a PRG is a two-byte load address followed by at least one "
       "byte",
       ""},
      {"PRG to the top",
       [&] { return shown(run_prg(c, top)); },
       {},
       "ok",
       "POST /v1/runners:run_prg" + post(63489, "64637046e7ec")},
      {"PRG past the top",
       [&] { return shown(run_prg(c, too_long)); },
       {},
       "NotLoadable: not a loadable PRG: the program does not fit in the C64's address space from "
       "its load address",
       ""},
      {"write at FFFF",
       [&] { return shown(write_memory(c, 0xFFFF, std::string("\x60"))); },
       {},
       "ok",
       "POST /v1/machine:writemem?address=FFFF" + post(1, "8d33f520a3c4")},
      {"write past FFFF",
       [&] { return shown(write_memory(c, 0xFFFF, std::string("\x60\x60"))); },
       {},
       "Unexpected: unexpected answer from the device: a write must be at least one byte and end "
       "inside the address space",
       ""},
      {"empty write",
       [&] { return shown(write_memory(c, 0x1000, std::string())); },
       {},
       "Unexpected: unexpected answer from the device: a write must be at least one byte and end "
       "inside the address space",
       ""},
      {"read of 0",
       read_of(0x1000, 0),
       {},
       "Unexpected: unexpected answer from the device: asked for zero bytes",
       ""},
      {"short read", read_of(0x1000, 256), Reply{200, std::string(255, 'x')},
       "Unexpected: unexpected answer from the device: the device returned a different number of "
       "bytes than asked for",
       "GET /v1/machine:readmem?address=1000&length=256" + get},
      // The status check, then the errors check of a command.
      {"200, empty list", command("reset"), Reply{200, R"({"errors":[]})"}, "ok", reset},
      {"200, one error", command("reset"), Reply{200, R"({"errors":["drive busy"]})"},
       "Refused 200: drive busy", reset},
      {"202, two errors", command("reset"), Reply{202, R"({"errors":["a", "b\tc"]})"},
       "Refused 200: a; b c", reset},
      {"200, no list", command("reset"), Reply{200, R"({"result":"done"})"},
       "Unexpected: unexpected answer from the device: no errors field in the reply", reset},
      {"200, broken UTF-8", command("reset"), Reply{200, "{\"errors\":[\"bad \xff\"]}"},
       "Refused 200: bad \xEF\xBF\xBD", reset},
      {"403", command("reset"), Reply{403, R"({"errors":["whatever"]})"},
       "PasswordRejected: the device rejected the network password — check it in Preferences",
       reset},
      {"404 page", command("reset"), Reply{404, "<html>Not Found</html>"},
       "NotUltimateApi: reached the host, but it is not answering the Ultimate API (HTTP 404) — "
       "check that "
       "\"Web Remote Control Service\" is enabled on the machine",
       reset},
      {"404 with error", command("reset"), Reply{404, R"({"errors":["no such drive"]})"},
       "Refused 404: no such drive", reset},
      {"404 empty list", command("reset"), Reply{404, R"({"errors":[]})"},
       "Refused 404: the device refused the request (HTTP 404)", reset},
      {"500", command("reset"), Reply{500, "oops"},
       "Refused 500: the device refused the request (HTTP 500)", reset},
      // Reading operations judge only the status.
      {"version, no errors field", version_of, Reply{200, R"({"version":" 3 . 12 "})"}, "3.12",
       "GET /v1/version" + get},
      {"version 3.12.1", version_of, Reply{200, R"({"version":"3.12.1"})"},
       "Unexpected: unexpected answer from the device: no version field", "GET /v1/version" + get},
      {"version 3", version_of, Reply{200, R"({"version":"3"})"},
       "Unexpected: unexpected answer from the device: no version field", "GET /v1/version" + get},
      {"version refused", version_of, Reply{503, R"({"errors":["busy"]})"}, "Refused 503: busy",
       "GET /v1/version" + get},
      {"info, optional fields absent", info_of,
       Reply{200, R"({"product":"C64 Ultimate","hostname":"c64u"})"},
       "C64 Ultimate///(none)/c64u/(none)", "GET /v1/info" + get},
      {"info without product", info_of, Reply{200, R"({"firmware_version":"1.0"})"},
       "Unexpected: unexpected answer from the device: no product field", "GET /v1/info" + get},
  };
  for (const auto& row : cases) {
    // The reply must be in place before the operation runs, since the next request to arrive takes
    // it.
    if (row.reply) next_reply(row.reply->status, row.reply->body);
    EXPECT_EQ(row.op(), row.outcome) << row.what;
    // The log is read for every row, even one whose outcome was wrong, so a stray request is
    // charged to the row that sent it and not to the one after. For a bounds row the empty text
    // proves that the client refused before sending.
    EXPECT_EQ(take_log(), row.request) << row.what;
    // A reply queued for a row that sends no request would still be waiting and would answer the
    // next row's request, so it is taken away here.
    if (row.reply && row.request.empty()) fs::remove(control_path());
  }
}

// A device whose texts hold control characters: its errors list an escape sequence and a line
// feed, its info raw CR, LF, ESC and NUL.
class ControlTextUltimate : public UltimateStandin {
 protected:
  ControlTextUltimate() { switches_ = {"--control-text"}; }
};

// Checks both sides of one rule: the stored fields keep the device's bytes unchanged, and only the
// text made for display has its control characters replaced. In the refusal, ESC turns into U+FFFD
// and the line feed into a space.
TEST_F(ControlTextUltimate, TheDevicesTextIsShownOnOneLineAndKeptAsItCame) {
  const UltimateClient c = client();
  const std::string r = "\uFFFD";
  // Without the replacement the line feed would start a second line reading as a success.
  const std::string refusal = r + "[2Kdrive busy program started";
  // Checks the raw text inside the error and returns the display text for the table to compare. An
  // error of another kind skips the raw check but still fails the row, because its text differs
  // from the refusal.
  const auto refused = [&](UltimateResult<void> done) {
    if (done) return std::string("ok");
    // The error keeps the text as the device sent it.
    if (const auto* e = std::get_if<Refused>(&done.error())) {
      EXPECT_EQ(e->texts, std::vector<std::string>{"\x1b[2Kdrive busy\nprogram started"});
    }
    return fmt_error(done.error());
  };
  const struct {
    const char* what;
    std::function<std::string()> op;
    std::string shown;
  } cases[] = {
      {"run_prg", [&] { return refused(run_prg(c, std::string("\x01\x08\x60", 3))); }, refusal},
      {"mount", [&] { return refused(mount(c, std::string(683, '\0'), UltimateDriveType::D64)); },
       refusal},
      {"reset", [&] { return refused(machine_command(c, "reset")); }, refusal},
      {"write_memory", [&] { return refused(write_memory(c, 0x0801, std::string("\x60"))); },
       refusal},
      {"the info's label",
       [&] {
         const auto got = info(c);
         if (!got) return fmt_error(got.error());
         EXPECT_EQ(got->product, "Ultimate\r\n64");
         // The length of 9 counts the trailing NUL, which a bare literal would lose: four
         // characters of "3.11", ESC, three of "[0m", and the NUL.
         EXPECT_EQ(got->firmware_version, std::string("3.11\x1b[0m\0", 9));
         EXPECT_EQ(got->fpga_version, "11F\r");
         EXPECT_EQ(got->hostname, "u64\nbench");
         // The label is made of product and firmware version only. The CR LF pair within the
         // product becomes a single space, while ESC and NUL each become U+FFFD.
         return device_label(*got);
       },
       "Ultimate 64 3.11" + r + "[0m" + r},
  };
  for (const auto& row : cases) EXPECT_EQ(row.op(), row.shown) << row.what;
}

// The first three rows reach the device and are rejected there, and the log shows whether a
// password header came along: nullopt and an empty password send none. The last row must fail in
// the client, because its line break would end the header and start another one on the wire.
TEST_F(UltimateStandin, ThePasswordGoesOutOnlyAsItsHeaderAndNeverIntoATextOrLog) {
  const struct {
    const char* what;
    std::optional<std::string> password;
    std::string outcome;
    std::string request;
  } cases[] = {
      {"wrong password", "guess",
       "PasswordRejected: the device rejected the network password — check it in Preferences",
       "PUT /v1/machine:pause | Connection: close, X-Password: differs, Content-Length: 0 | 0 "
       "bytes e3b0c44298fc"},
      {"no password", std::nullopt,
       "PasswordRejected: the device rejected the network password — check it in Preferences",
       "PUT /v1/machine:pause | Connection: close, Content-Length: 0 | 0 bytes e3b0c44298fc"},
      {"an empty password counts as none", "",
       "PasswordRejected: the device rejected the network password — check it in Preferences",
       "PUT /v1/machine:pause | Connection: close, Content-Length: 0 | 0 bytes e3b0c44298fc"},
      {"a password that would split the request", std::string(kPassword) + "\r\nX-Admin: 1",
       "Http: cannot send the request: the X-Password header holds a control character", ""},
  };
  for (const auto& row : cases) {
    const auto r = machine_command(client(row.password), "pause");
    const std::string text = shown(r);
    EXPECT_EQ(text, row.outcome) << row.what;
    // This counts most for the last row, whose password contains kPassword in full: the error has
    // to name the header without quoting its value.
    EXPECT_EQ(text.find(kPassword), std::string::npos) << row.what;
    EXPECT_EQ(take_log(), row.request) << row.what;
  }
  // Read from the start of the file and not through take_log, so the search covers the requests of
  // all rows together.
  std::ifstream in(log_path());
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str().find(kPassword), std::string::npos);
}

// The client is given a name and must come back holding the numeric address that accepted it. A
// name such as localhost can stand for more than one address, so later requests then go to the one
// known to answer.
TEST_F(UltimateStandin, ConnectPinsTheAddressThatAnswered) {
  const auto pinned = connect("localhost:" + std::to_string(server_->port()),
                              platform::Secret(std::string(kPassword)), kShort);
  ASSERT_TRUE(pinned) << shown(pinned.error());
  EXPECT_EQ(pinned->host(), host_);
  EXPECT_EQ(shown(machine_command(*pinned, "resume")), "ok");
  // Nothing has read the log before this, so it also covers connect: the single line shows that
  // connecting left no logged request of its own.
  EXPECT_EQ(take_log(),
            "PUT /v1/machine:resume | Connection: close, X-Password: matches, Content-Length: 0 | "
            "0 bytes e3b0c44298fc");
}

TEST(UltimateConnectionTest, TellsARefusedConnectionFromOtherFailures) {
  // A port nobody listens on: the connection test's own text hangs on this kind.
  const auto r = version(UltimateClient("127.0.0.1:1", std::nullopt, kShort));
  ASSERT_FALSE(r);
  const auto* http = std::get_if<Http>(&r.error());
  ASSERT_NE(http, nullptr);
  const auto* connect = std::get_if<http_client::Connect>(&http->error);
  ASSERT_NE(connect, nullptr);
  EXPECT_TRUE(connect->cause.refused());
  EXPECT_EQ(fmt_error(r.error()), "cannot reach 127.0.0.1:1: Connection refused");
}

}  // namespace ultimate_api_test
