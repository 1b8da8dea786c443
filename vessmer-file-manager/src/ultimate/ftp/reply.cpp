/*
 * Turns bytes from the control connection into lines and lines into replies, then draws from them
 * a passive port, the facts of a listing line or an error to show. The reader keeps bytes that
 * came behind the current line for the next call, so one reader must serve a connection for its
 * whole life. Nothing here opens or closes a socket: bytes come through a ByteSource, and its
 * failures are passed up as text.
 */
#include "vessmer-file-manager/src/ultimate/ftp/reply.hpp"

#include <algorithm>
#include <cstring>

#include "platform/src/utf8.hpp"
#include "vessmer-file-manager/src/fat_clock/fat_clock.hpp"

namespace ultimate_ftp {

namespace {

// Unlike std::isdigit, this is defined for negative chars, which bytes above 127 can be.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim_ascii(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// An unsigned decimal number with an optional leading "+", no more than `limit`.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text, std::uint64_t limit) {
  // A sign with nothing behind it is refused by the next check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot overflow. With limit 255 and value 25, a next
    // digit 5 passes (250 / 10 = 25) and a 6 is refused (249 / 10 = 24). The limit must be at
    // least 9, or the subtraction would wrap.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

// Inserted texts are not searched again, so a file name containing "{}" stays as it is.
// Placeholders without a text are kept literally, and texts without a placeholder are dropped.
std::string fill_texts(std::string_view pattern, std::initializer_list<std::string_view> texts) {
  std::string out;
  auto next = texts.begin();
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern.compare(at, 2, "{}") == 0 && next != texts.end()) {
      out.append(*next++);
      at += 2;
    } else {
      out.push_back(pattern[at++]);
    }
  }
  return out;
}

std::string FtpReply::display() const {
  return fill("{} {}", std::to_string(code), lines.empty() ? std::string() : lines.front());
}

// The unread bytes lie between `start_` and `end_`. Buffered lines are handed out before the
// source is asked for more, so a call may return without receiving anything.
std::expected<std::string, std::string> LineReader::next_line(ByteSource& source) {
  for (;;) {
    const char* begin = buffer_.get() + start_;
    if (const void* feed = std::memchr(begin, '\n', end_ - start_)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
      std::string_view line(begin, length);
      start_ += length + 1;
      // Counts the line end too: "ab\r\n" returns "ab" with a wire size of 4.
      last_wire_size_ = length + 1;
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
      return std::string(line);
    }
    // Moving the unfinished line to the front frees the space of lines already returned, so a full
    // buffer below means that this one line fills it. That check also keeps the receive from
    // getting an empty span, whose zero bytes would look like a closed connection.
    if (start_ > 0) {
      std::memmove(buffer_.get(), begin, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (end_ == kBufferSize) {
      // The line does not fit: what is left of the connection cannot be read as replies.
      return std::unexpected(unreadable_reply(std::string_view(buffer_.get(), end_)));
    }
    auto got = source.receive(std::span<char>(buffer_.get() + end_, kBufferSize - end_));
    if (!got) return std::unexpected(std::move(got.error()));
    // An unfinished line is not returned when the connection ends.
    if (*got == 0) return std::unexpected(std::string("the server closed the connection"));
    end_ += *got;
  }
}

std::string line_text(std::string_view bytes) {
  return platform::utf8::lossy(bytes);
}

std::string unreadable_reply(std::string_view line) {
  return fill("unreadable reply '{}'", provider::display_text(line.substr(0, 80)));
}

std::expected<FtpReply, std::string> read_reply(LineReader& reader, ByteSource& source) {
  auto first = reader.next_line(source);
  if (!first) return std::unexpected(std::move(first.error()));
  const std::string& line = *first;
  // The separator is required even without text: "220 " is a reply, "220" alone is not.
  if (line.size() < 4 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]) ||
      (line[3] != ' ' && line[3] != '-')) {
    return std::unexpected(unreadable_reply(line));
  }
  FtpReply reply;
  reply.code =
      static_cast<std::uint16_t>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
  reply.lines.push_back(line_text(std::string_view(line).substr(4)));
  if (line[3] == ' ') return reply;
  // A reply opened by "220-Hello" ends at the first line starting with "220 ". Lines between them,
  // even ones starting with "220-" or another code, are kept whole as text.
  const std::string marker = line.substr(0, 3) + ' ';
  // Counted as the lines came, their ends included: a reply of empty lines costs its bytes too.
  std::size_t held = reader.last_wire_size();
  for (;;) {
    auto next = reader.next_line(source);
    if (!next) return std::unexpected(std::move(next.error()));
    held += reader.last_wire_size();
    // Checked before the end marker, so a last line that passes the limit is refused as well.
    if (held > kReplyLimit) return std::unexpected(unreadable_reply(line));
    if (next->starts_with(marker)) {
      reply.lines.push_back(line_text(std::string_view(*next).substr(4)));
      return reply;
    }
    reply.lines.push_back(line_text(*next));
  }
}

// Text such as "(192,168,1,64,4,1)" gives port 4 * 256 + 1 = 1025. The first four numbers must be
// readable and at most 255, but they are not returned.
std::expected<std::uint16_t, std::string> passive_port(const FtpReply& reply) {
  const auto unreadable = [&] {
    return std::unexpected(fill("unreadable passive reply '{}'", reply.display()));
  };
  const std::string_view first = reply.lines.empty() ? std::string_view() : reply.lines.front();
  const std::size_t open = first.find('(');
  if (open == std::string_view::npos) return unreadable();
  const std::size_t close = first.find(')', open + 1);
  if (close == std::string_view::npos) return unreadable();
  std::string_view inside = first.substr(open + 1, close - open - 1);
  std::uint64_t numbers[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t comma = inside.find(',');
    // Only the sixth number may lack a comma behind it; if one follows, the rest up to the bracket
    // is ignored.
    if (comma == std::string_view::npos && i < 5) return unreadable();
    const auto number = unsigned_decimal(trim_ascii(inside.substr(0, comma)), 255);
    if (!number) return unreadable();
    numbers[i] = *number;
    inside = comma == std::string_view::npos ? std::string_view() : inside.substr(comma + 1);
  }
  return static_cast<std::uint16_t>(numbers[4] * 256 + numbers[5]);
}

// The first space ends the facts, so a name may hold spaces: "type=file;size=683; my disk" names
// "my disk". A line without a space or without a name gives nothing.
std::optional<MlsxFacts> parse_mlsx_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space + 1 == line.size()) return std::nullopt;
  MlsxFacts facts;
  facts.name = std::string(line.substr(space + 1));
  std::optional<std::string_view> size, type, modify;
  std::string_view rest = line.substr(0, space);
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view piece = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    const std::size_t equals = piece.find('=');
    // Skips empty pieces and those without "=". Unknown keys are ignored, and of a repeated key
    // the last value counts.
    if (piece.empty() || equals == std::string_view::npos) continue;
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value = piece.substr(equals + 1);
    if (key == "size")
      size = value;
    else if (key == "type")
      type = value;
    else if (key == "modify")
      modify = value;
  }
  // An unreadable size is treated like a missing one. `size_listed` tells a listed size of 0 from
  // no size at all.
  if (const auto listed = size ? unsigned_decimal(*size, UINT64_MAX) : std::nullopt) {
    facts.size = *listed;
    facts.size_listed = true;
  }
  // Any other type leaves the kind at its default.
  if (type) {
    if (*type == "file")
      facts.kind = provider::EntryKind::File;
    else if (*type == "dir" || *type == "cdir" || *type == "pdir")
      facts.kind = provider::EntryKind::Directory;
  }
  if (modify && platform::utf8::valid(*modify))
    facts.modified = fat_clock::parse_timestamp(*modify);
  return facts;
}

provider::ProviderError refusal_error(std::string_view host, const FtpReply& reply,
                                      std::string_view action, std::string_view path) {
  // Messages show only the last component: "/games/a.d64" appears as 'a.d64', and a path without a
  // slash appears whole.
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // 421 and 425 speak of the service or its data connection rather than the entry, so they count
  // as unavailability.
  const provider::ProviderErrorKind kind =
      reply.code == 421 || reply.code == 425 ? provider::ProviderErrorKind::Unavailable
      : reply.code == 530                    ? provider::ProviderErrorKind::PermissionDenied
                                             : provider::ProviderErrorKind::Other;
  return {kind, provider::display_text(fill("{} refused to {} '{}': {}", host, action,
                                            line_text(last), reply.display()))};
}

}  // namespace ultimate_ftp
