/*
 * Drives a device's HTTP API: connect settles the address and builds a client, and the other calls
 * send their requests through it. Calls that read go through read, which judges the status; calls
 * that change the machine go through change, which also requires an empty "errors" list in the
 * reply. Input with a known limit, such as a program or a memory range, is checked before anything
 * is sent. Failures of all kinds travel as one UltimateError, which fmt_error turns into text for
 * the user.
 */
#include "vessmer-transfer/src/ultimate_api.hpp"

#include "vessmer-transfer/src/json.hpp"
#include "vessmer-transfer/src/unicode_text.hpp"

#include <charconv>
#include <cstdio>

namespace ultimate_api {

namespace {

using http_client::HttpResponse;

constexpr std::span<const char> kNoBody{};

// Wraps one kind of error in the common UltimateError, so the same return statement fits an
// UltimateResult of any value type.
template <class E>
std::unexpected<UltimateError> fail(E error) {
  return std::unexpected<UltimateError>(std::move(error));
}

std::unexpected<UltimateError> unexpected(std::string_view text) {
  return fail(Unexpected{std::string(text)});
}

std::unexpected<UltimateError> not_loadable(std::string_view text) {
  return fail(NotLoadable{std::string(text)});
}

std::string hex4(std::uint16_t value) {
  // Four digits and the closing zero; a 16-bit value cannot need more. The zeros are kept in
  // front, so 1024 gives "0400".
  char text[5];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // from_chars accepts no plus sign, so a single one is dropped first: "+5" reads as 5, while
  // "++5" and "+-5" are refused on the next line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the text and fit in 32 bits, so "1a" and "4294967296" both give nothing.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> optional_field(std::string_view body, std::string_view key) {
  const auto value = json::string_field(body, key);
  return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

// A request that changes the machine: the status, then the "errors" list.
UltimateResult<void> change(const UltimateClient& client, std::string_view method,
                            std::string_view path, std::span<const char> body) {
  auto response = request(client, method, path, body);
  if (!response) return fail(std::move(response.error()));
  // The status goes first, because a reply with a failing status may carry no "errors" list, and
  // check_errors would then report that instead of the refusal.
  if (auto passed = check_status(*response); !passed) return passed;
  return check_errors(*response);
}

// A reading request: only the status is judged.
UltimateResult<HttpResponse> read(const UltimateClient& client, std::string_view path) {
  auto response = request(client, "GET", path, kNoBody);
  if (!response) return response;
  // The body is left unexamined, since it need not be JSON: read_memory gets raw bytes through
  // here.
  if (auto passed = check_status(*response); !passed) return fail(passed.error());
  return response;
}

}  // namespace

UltimateClient::UltimateClient(std::string host, std::optional<platform::Secret> password,
                               HttpTimeouts timeouts)
    : host_(std::move(host)), timeouts_(timeouts) {
  // An empty password counts as none, so request sends no password header for it.
  if (password && !password->empty()) password_ = std::move(password);
}

UltimateResult<UltimateClient> connect(std::string_view host,
                                       std::optional<platform::Secret> password,
                                       HttpTimeouts timeouts) {
  auto address = http_client::resolve_reachable(host, timeouts.connect);
  if (!address) return fail(Http{std::move(address.error())});
  // The client keeps the resolved address, not the host as typed, so later requests go to that
  // same address. The password is not tried here; a wrong one shows at the first request.
  return UltimateClient(address->text(), std::move(password), timeouts);
}

UltimateResult<HttpResponse> request(const UltimateClient& client, std::string_view method,
                                     std::string_view path, std::span<const char> body) {
  // Room for the two headers added below; a third one needs a larger array.
  http_client::ExtraHeader headers[2];
  std::size_t count = 0;
  // The body is sent for POST only; every POST of this client carries one.
  if (method == "POST") headers[count++] = {"Content-Type", "application/octet-stream"};
  if (client.password()) headers[count++] = {"X-Password", client.password()->reveal()};
  auto response = http_client::send_request(client.host(), method, path, std::span(headers, count),
                                            body, client.timeouts());
  // Only a failed exchange is an error at this level. A reply with any status is returned, and the
  // caller has to judge it.
  if (!response) return fail(Http{std::move(response.error())});
  return std::move(*response);
}

UltimateResult<void> check_status(const HttpResponse& response) {
  if (response.status >= 200 && response.status <= 299) return {};
  // Decided on the status alone, before the body is read.
  if (response.status == 403) return fail(PasswordRejected{});
  auto texts = json::string_list_field(unicode_text::lossy(response.body), "errors");
  // A 404 that brings an "errors" list came from the API and is an ordinary refusal. Without the
  // list, something else is taken to have answered.
  if (response.status == 404 && !texts) return fail(NotUltimateApi{404});
  // A missing list becomes an empty one, for which fmt_error shows the status instead.
  return fail(Refused{texts ? std::move(*texts) : std::vector<std::string>{}, response.status});
}

UltimateResult<void> check_errors(const HttpResponse& response) {
  auto texts = json::string_list_field(unicode_text::lossy(response.body), "errors");
  // A missing list is not taken as success: the caller could not tell whether the change was made.
  if (!texts) return unexpected("no errors field in the reply");
  if (!texts->empty()) return fail(Refused{std::move(*texts), 200});
  return {};
}

std::optional<UltimateApiVersion> parse_version(std::string_view text) {
  text = unicode_text::trim(text);
  // Split at the first dot: " 1 . 2 " gives 1 and 2, but "1.2.3" leaves "2.3" for the minor part,
  // which is no number, so the whole text is refused.
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = parse_u32(unicode_text::trim(text.substr(0, dot)));
  const auto minor = parse_u32(unicode_text::trim(text.substr(dot + 1)));
  if (!major || !minor) return std::nullopt;
  return UltimateApiVersion{*major, *minor};
}

UltimateResult<UltimateApiVersion> version(const UltimateClient& client) {
  auto response = read(client, "/v1/version");
  if (!response) return fail(std::move(response.error()));
  const std::string body = unicode_text::lossy(response->body);
  const auto field = json::string_field(body, "version");
  const auto parsed = field ? parse_version(*field) : std::nullopt;
  // A missing field and one that does not parse end in the same error.
  if (!parsed) return unexpected("no version field");
  return *parsed;
}

UltimateResult<UltimateInfo> info(const UltimateClient& client) {
  auto response = read(client, "/v1/info");
  if (!response) return fail(std::move(response.error()));
  const std::string body = unicode_text::lossy(response->body);
  auto product = optional_field(body, "product");
  // The product is the one field that must be there; without it the reply is not accepted as
  // device information.
  if (!product) return unexpected("no product field");
  UltimateInfo out;
  out.product = std::move(*product);
  // Firmware, FPGA and host name fall back to empty text, whereas the core version and the unique
  // id stay unset, so a caller can tell that they were absent.
  out.firmware_version = optional_field(body, "firmware_version").value_or("");
  out.fpga_version = optional_field(body, "fpga_version").value_or("");
  out.core_version = optional_field(body, "core_version");
  out.hostname = optional_field(body, "hostname").value_or("");
  out.unique_id = optional_field(body, "unique_id");
  return out;
}

UltimateResult<std::string> get_json(const UltimateClient& client, std::string_view path) {
  auto response = read(client, path);
  if (!response) return fail(std::move(response.error()));
  // Handed over as text without being parsed, so the caller must expect content that is not valid
  // JSON.
  return unicode_text::lossy(response->body);
}

UltimateResult<void> run_prg(const UltimateClient& client, std::span<const char> program) {
  // Also guards the two reads below, which need both address bytes to exist.
  if (program.size() <= 2)
    return not_loadable("a PRG is a two-byte load address followed by at least one byte");
  // Low byte first: 01 08 gives 0x0801, or 2049. The casts keep bytes from 0x80 up from turning
  // negative and spoiling the sum.
  const std::size_t load = static_cast<unsigned char>(program[0]) |
                           (static_cast<std::size_t>(static_cast<unsigned char>(program[1])) << 8);
  // The end may touch 65536 but not pass it: from 2049, 63487 bytes of program fit exactly and one
  // more is refused.
  if (load + (program.size() - 2) > 65536)
    return not_loadable(
        "the program does not fit in the C64's address space from its load address");
  return change(client, "POST", "/v1/runners:run_prg", program);
}

UltimateResult<void> run_crt(const UltimateClient& client, std::span<const char> cartridge) {
  // The image is sent without a check of its own, so a bad one is for the device to refuse.
  return change(client, "POST", "/v1/runners:run_crt", cartridge);
}

UltimateResult<void> sidplay(const UltimateClient& client, std::span<const char> tune) {
  return change(client, "POST", "/v1/runners:sidplay", tune);
}

UltimateResult<void> mount(const UltimateClient& client, std::span<const char> image,
                           UltimateDriveType type) {
  // Any type other than D64 and D71 is sent as "d81", so a new drive type needs its own case here.
  const char* query = type == UltimateDriveType::D64   ? "d64"
                      : type == UltimateDriveType::D71 ? "d71"
                                                       : "d81";
  return change(client, "POST", std::string("/v1/drives/a:mount?type=") + query, image);
}

UltimateResult<void> machine_command(const UltimateClient& client, std::string_view word) {
  // The word goes into the path as it is, so it must already be fit for a URL.
  return change(client, "PUT", "/v1/machine:" + std::string(word), kNoBody);
}

UltimateResult<std::string> read_memory(const UltimateClient& client, std::uint16_t address,
                                        std::uint16_t length) {
  // A length of 65535 is the most the parameter can hold, so the full 64 KB takes more than one
  // call.
  if (length == 0) return unexpected("asked for zero bytes");
  auto response = read(
      client, "/v1/machine:readmem?address=" + hex4(address) + "&length=" + std::to_string(length));
  if (!response) return fail(std::move(response.error()));
  // The range is not checked against the end of memory beforehand; a reply of another length is
  // caught here, so callers can rely on getting exactly `length` bytes.
  if (response->body.size() != length)
    return unexpected("the device returned a different number of bytes than asked for");
  return std::move(response->body);
}

UltimateResult<void> write_memory(const UltimateClient& client, std::uint16_t address,
                                  std::span<const char> bytes) {
  // The sum is made in size_t and does not wrap at 16 bits: one byte at 0xFFFF gives 65536 and
  // passes, two bytes give 65537 and are refused.
  if (bytes.empty() || address + bytes.size() > 65536)
    return unexpected("a write must be at least one byte and end inside the address space");
  return change(client, "POST", "/v1/machine:writemem?address=" + hex4(address), bytes);
}

std::string fmt_error(const UltimateError& error) {
  // std::visit needs an overload for every alternative, so a new kind of error does not compile
  // until it has its text here.
  struct Text {
    std::string operator()(const Http& e) const { return http_client::fmt_error(e.error); }
    std::string operator()(const PasswordRejected&) const {
      return "the device rejected the network password — check it in Preferences";
    }
    std::string operator()(const NotUltimateApi& e) const {
      return "reached the host, but it is not answering the Ultimate API (HTTP " +
             std::to_string(e.status) +
             ") — check that \"Web Remote Control Service\" is enabled on the machine";
    }
    std::string operator()(const Refused& e) const {
      if (e.texts.empty())
        return "the device refused the request (HTTP " + std::to_string(e.status) + ")";
      // The device's own texts: a line feed or an escape in them is not shown as such.
      std::string out;
      for (const std::string& t : e.texts) {
        // Puts the separator between texts, so "a" and "b" become "a; b".
        if (!out.empty()) out += "; ";
        out += unicode_text::one_line(t);
      }
      return out;
    }
    std::string operator()(const Unexpected& e) const {
      return "unexpected answer from the device: " + e.text;
    }
    std::string operator()(const NotLoadable& e) const { return "not a loadable PRG: " + e.text; }
  };
  return std::visit(Text{}, error);
}

std::string fmt_version(const UltimateApiVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

std::string device_label(const UltimateInfo& info) {
  // Both parts come from the device, so they are made into one line before display; the firmware
  // version may be empty.
  return unicode_text::one_line(info.product + " " + info.firmware_version);
}

}  // namespace ultimate_api
