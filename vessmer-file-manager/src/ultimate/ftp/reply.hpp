// What a C64 Ultimate's FTP server sends, read without any socket: reply lines through a
// bounded buffer, replies of one or several lines, the port of a passive reply and the facts
// of a machine listing line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace ultimate_ftp {

// The pattern with each "{}" replaced by the next text, in order.
[[nodiscard]] std::string fill_texts(std::string_view pattern,
                                     std::initializer_list<std::string_view> texts);
template <class... Texts>
[[nodiscard]] std::string fill(std::string_view pattern, const Texts&... texts) {
  return fill_texts(pattern, {std::string_view(texts)...});
}

// A reply: its three-digit code and its lines. The first line holds the text after the code
// and its separator; a multi-line reply's middle lines are whole and its last line holds the
// text after the closing code and space.
struct FtpReply {
  std::uint16_t code = 0;
  std::vector<std::string> lines;
  // "{code} {first line}".
  [[nodiscard]] std::string display() const;
  friend bool operator==(const FtpReply&, const FtpReply&) = default;
};

// Where the reader's bytes come from: one receive into the span, 0 at the end of the stream,
// or the failure's text.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  [[nodiscard]] virtual std::expected<std::size_t, std::string> receive(std::span<char> into) = 0;
};

// Lines through a buffer of kBufferSize bytes: a line that does not fit is unreadable.
class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;
  LineReader() : buffer_(std::make_unique<char[]>(kBufferSize)) {}

  // The next line's bytes, its trailing carriage returns and line feeds removed, or why there
  // is none: the source's text, "the server closed the connection", or an unreadable reply.
  [[nodiscard]] std::expected<std::string, std::string> next_line(ByteSource& source);
  // How many bytes the last line took on the wire, its line feed and carriage returns included.
  [[nodiscard]] std::size_t last_wire_size() const { return last_wire_size_; }

 private:
  std::unique_ptr<char[]> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  std::size_t last_wire_size_ = 0;
};

// The text of a line as the reply holds it: UTF-8, each broken sequence one U+FFFD.
[[nodiscard]] std::string line_text(std::string_view bytes);

// "unreadable reply '{}'" with at most the first 80 bytes of the line.
[[nodiscard]] std::string unreadable_reply(std::string_view line);

// The most bytes one reply may take on the wire, line ends included: a multi-line reply that
// goes on past it is unreadable, however slowly or quickly its lines come, and however short.
inline constexpr std::size_t kReplyLimit = 64 * 1024;

// One reply: the failure's text when a line cannot be read, is no reply line, or the reply's
// lines pass kReplyLimit.
[[nodiscard]] std::expected<FtpReply, std::string> read_reply(LineReader& reader,
                                                              ByteSource& source);

// The port of a 227 reply's "(h1,h2,h3,h4,p1,p2)", or "unreadable passive reply '{}'".
[[nodiscard]] std::expected<std::uint16_t, std::string> passive_port(const FtpReply& reply);

// One parsed listing line.
struct MlsxFacts {
  std::string name;  // the bytes after the facts
  std::uint64_t size = 0;
  std::optional<provider::Clock::time_point> modified;
  provider::EntryKind kind = provider::EntryKind::Other;
  // Whether a readable size fact was there: without one, `size` is 0 and tells nothing.
  bool size_listed = false;
  friend bool operator==(const MlsxFacts&, const MlsxFacts&) = default;
};

// "facts name": nothing without a space or without a name after it.
[[nodiscard]] std::optional<MlsxFacts> parse_mlsx_line(std::string_view line);

// The error for a reply the caller did not expect: "{host} refused to {action} '{last
// component of path}': {reply}", its kind by the code (421 and 425 Unavailable, 530
// PermissionDenied, else Other).
[[nodiscard]] provider::ProviderError refusal_error(std::string_view host, const FtpReply& reply,
                                                    std::string_view action, std::string_view path);

}  // namespace ultimate_ftp
