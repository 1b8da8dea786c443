/*
 * Turns file-server operations into frames sent over an `ApolloSession` and checks the replies,
 * keeping no state of its own between calls. A path first goes through `check_destination`, so a
 * bad one fails before a byte is sent, and then through `numbered_path` where the request wants a
 * leading number. Replies are read strictly in sequence, so the order of sends and receives in a
 * function is the protocol itself. Session failures travel up through `pass_on`; the operations
 * add their own for a wrong message type, a deadline, a stop or a byte count that falls short.
 */
#include "vessmer-transfer/src/apollo/operations.hpp"

#include "platform/src/utf8.hpp"

#include <algorithm>
#include <list>
#include <unordered_map>

namespace apollo {

namespace {

// Counts the encoded bytes without the closing zero, which `check_destination` adds after its
// check.
constexpr std::size_t kPathBytes = 255;
// The first size that no longer fits the 32-bit field: 4294967295 bytes may be sent, 4294967296
// may not.
constexpr std::uint64_t kSizeLimit = std::uint64_t{1} << 32;
// Leads the delete request for a drawer. `kFileEntry` does so for a file and, being negative,
// travels as its two's complement, 0xFFFFFFFD.
constexpr std::int32_t kDrawerEntry = 2;
constexpr std::int32_t kFileEntry = -3;
// The most data a chunk can carry inside the receive limit, after its header and prefix.
constexpr std::uint64_t kChunkDataLimit = kReplyLimit - kHeaderSize - 8;

using Clock = std::chrono::steady_clock;

std::unexpected<ApolloError> invalid(std::string text) {
  return fail(Invalid{std::move(text)});
}

// Rewraps an error so that a function with one value type can return the failure of a call with
// another.
std::unexpected<ApolloError> pass_on(ApolloError error) {
  return std::unexpected<ApolloError>(std::move(error));
}

// Compares all 32 bits of the wire field, so a type of 0x101 is not taken for 0x01, as it would be
// after a cast down to a byte.
bool is_type(const ApolloMessage& message, MessageType type) {
  return message.type == static_cast<std::uint32_t>(type);
}

// The failures of a drawer delete so far, oldest first, indexed by path so that a report
// costs the same however many came before it. Past its bounds a failure is counted instead of
// kept: a later success cannot take it back, so it stands to the end.
class FailureList {
 public:
  // A second failure of a kept path changes nothing: the first status and the place in the order
  // stay.
  void add(std::string path, std::uint16_t status) {
    if (index_.contains(path)) return;
    // The limits are 1024 paths and 262144 bytes of path text. Of the failures that are only
    // counted, the first status survives, for `outcome` to show when no kept failure is left.
    if (order_.size() == kKeptFailures || bytes_ + path.size() > kKeptFailureBytes) {
      if (unkept_++ == 0) first_unkept_status_ = status;
      return;
    }
    // A path arrives with room to spare for its decoding; what is kept holds only the path.
    path.shrink_to_fit();
    bytes_ += path.size();
    order_.push_back(DeleteFailed{status, std::move(path)});
    // The key must view the string inside the list node, not the argument, which was moved from
    // and ends with this call.
    index_.emplace(order_.back().path, std::prev(order_.end()));
  }
  void remove(std::string_view path) {
    const auto found = index_.find(path);
    if (found == index_.end()) return;
    bytes_ -= found->second->path.size();
    const auto entry = found->second;
    // The index entry goes first, since its key views the path that erasing the list node
    // destroys.
    index_.erase(found);
    order_.erase(entry);
  }
  // The oldest failure still standing. When some were only counted, it says how many others
  // stand beside it; when none of the kept ones stands, the drawer's own path stands for those.
  [[nodiscard]] std::optional<DeleteFailed> outcome(std::string_view drawer) const {
    if (unkept_ == 0) {
      if (order_.empty()) return std::nullopt;
      return order_.front();
    }
    if (order_.empty()) return DeleteFailed{first_unkept_status_, std::string(drawer), unkept_};
    DeleteFailed oldest = order_.front();
    // With 3 kept and 2 only counted, the oldest is named and `more` is 3 - 1 + 2 = 4.
    oldest.more = order_.size() - 1 + unkept_;
    return oldest;
  }

 private:
  std::list<DeleteFailed> order_;
  // Keys view the paths held in `order_`, whose nodes never move.
  std::unordered_map<std::string_view, std::list<DeleteFailed>::iterator> index_;
  // The sum of the path lengths in `order_`. `add` and `remove` must both keep it in step, or the
  // byte bound drifts.
  std::size_t bytes_ = 0;
  std::uint64_t unkept_ = 0;
  std::uint16_t first_unkept_status_ = 0;
};

class BytesReader final : public ApolloReader {
 public:
  explicit BytesReader(std::span<const char> bytes) : bytes_(bytes) {}
  std::expected<void, Cause> read(std::span<char> into) override {
    // A request larger than what is left fails as a whole and consumes nothing, because an
    // `ApolloReader` never fills part of a buffer.
    if (into.size() > bytes_.size()) return std::unexpected(Cause{0, "the source ended early"});
    std::copy_n(bytes_.begin(), into.size(), into.begin());
    bytes_ = bytes_.subspan(into.size());
    return {};
  }

 private:
  std::span<const char> bytes_;
};

// "30 s", "1.5 s": an allowance as a failure text names it, to a tenth of a second.
std::string seconds_text(std::chrono::nanoseconds duration) {
  // Cuts rather than rounds: 1590 ms gives 15 tenths and reads "1.5 s", while 30000 ms gives 300
  // and reads "30 s" without a fraction.
  const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " s";
}

// "1 chunk", "3 chunks".
std::string counted(std::uint64_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// A request whose payload is a 4-byte number followed by the encoded path.
std::string numbered_path(std::uint32_t number, std::string_view encoded) {
  std::string payload(4, '\0');
  put_be32(payload.data(), number);
  payload += encoded;
  return payload;
}

}  // namespace

std::optional<std::string> volume_name(std::string_view path) {
  const auto colon = path.find(':');
  // A colon in first place names nothing, so ":Sources" has no volume, while "Personal:" gives
  // "Personal".
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return std::string(path.substr(0, colon));
}

ApolloResult<std::string> check_destination(std::string_view path) {
  if (!volume_name(path))
    return invalid("the destination must name a volume, like Personal:Sources — got " +
                   quoted_path(path));
  // Broken UTF-8 reads as U+FFFD, which the encoding cannot hold either.
  const std::string text = platform::utf8::lossy(path);
  std::string encoded;
  // Enough for the whole loop: a character takes at least one byte in UTF-8 and exactly one once
  // encoded. The extra byte is for the closing zero.
  encoded.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    const platform::utf8::Decoded c = platform::utf8::decode(text, at);
    if (c.code < 0x20)
      // Said of the name, which is a listed source's as often as a new destination's.
      return invalid("the name contains a control character: " + quoted_path(path));
    // ISO 8859-1 is the first 256 code points, so the code is the byte: U+00E9 goes out as 0xE9,
    // while U+20AC is refused.
    if (c.code > 0xFF)
      return invalid("the destination contains " +
                     quoted_path(std::string_view(text).substr(at, c.length), '\'') +
                     ", which Amiga text encoding cannot represent: " + quoted_path(path));
    encoded += static_cast<char>(c.code);
    at += c.length;
  }
  // Measured after encoding, because 200 two-byte characters are 400 bytes of UTF-8 but only 200
  // on the wire.
  if (encoded.size() > kPathBytes)
    return invalid("the destination is longer than the protocol's 255 bytes: " + quoted_path(path));
  encoded += '\0';
  return encoded;
}

ApolloResult<std::array<std::uint8_t, 3>> version(ApolloSession& session) {
  if (auto sent = send_frame(session, std::uint8_t(MessageType::VersionRequest), {}); !sent)
    return pass_on(sent.error());
  auto reply = receive_frame(session, "asking the server version", kReplyLimit);
  if (!reply) return pass_on(reply.error());
  if (!is_type(*reply, MessageType::VersionReply) || reply->payload.size() < 3)
    return fail(Protocol{reply->type, "VERSION"});
  // Reads bytes 0 to 2, which the length check above guarantees; the cast keeps values from 128 up
  // positive.
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(reply->payload[i]); };
  return std::array<std::uint8_t, 3>{at(0), at(1), at(2)};
}

ApolloResult<std::vector<std::string>> list_volumes(ApolloSession& session) {
  if (auto sent = send_frame(session, std::uint8_t(MessageType::VolumeListRequest), {}); !sent)
    return pass_on(sent.error());
  auto reply = receive_frame(session, "listing volumes", kReplyLimit);
  if (!reply) return pass_on(reply.error());
  return read_volume_list(*reply);
}

ApolloResult<std::vector<ApolloEntry>> list_drawer(ApolloSession& session, std::string_view path) {
  auto encoded = check_destination(path);
  if (!encoded) return pass_on(encoded.error());
  // Here the number is the length of the encoded path with its closing zero, so "Work:" sends 6.
  const std::string payload = numbered_path(static_cast<std::uint32_t>(encoded->size()), *encoded);
  if (auto sent = send_frame(session, std::uint8_t(MessageType::DirListRequest), payload); !sent)
    return pass_on(sent.error());
  auto reply = receive_frame(session, "listing a drawer", kDirListLimit);
  if (!reply) return pass_on(reply.error());
  return read_dir_list(*reply, path);
}

ApolloResult<void> create_drawer(ApolloSession& session, std::string_view path) {
  auto encoded = check_destination(path);
  if (!encoded) return pass_on(encoded.error());
  if (auto sent = send_frame(session, std::uint8_t(MessageType::CreateDrawer), *encoded); !sent)
    return sent;
  return expect_ack(session, path, "creating a drawer");
}

ApolloResult<void> delete_file(ApolloSession& session, std::string_view path) {
  auto encoded = check_destination(path);
  if (!encoded) return pass_on(encoded.error());
  const std::string payload = numbered_path(static_cast<std::uint32_t>(kFileEntry), *encoded);
  if (auto sent = send_frame(session, std::uint8_t(MessageType::DeletePath), payload); !sent)
    return sent;
  // One report settles a single file, so `final` is not looked at here, unlike in `delete_drawer`.
  auto report = receive_path_deleted(session, "deleting a file");
  if (!report) return pass_on(report.error());
  if (report->success) return {};
  // The server's spelling of the path is preferred; an empty one falls back to the path asked for,
  // so that the error still names something.
  return fail(DeleteFailed{report->status,
                           report->path.empty() ? std::string(path) : std::move(report->path)});
}

ApolloResult<void> delete_drawer(ApolloSession& session, std::string_view path,
                                 std::chrono::nanoseconds allowance) {
  auto encoded = check_destination(path);
  if (!encoded) return pass_on(encoded.error());
  // Taken before the request goes out, so sending counts against the allowance too.
  const auto deadline = Clock::now() + std::chrono::ceil<Clock::duration>(allowance);
  const std::string payload = numbered_path(static_cast<std::uint32_t>(kDrawerEntry), *encoded);
  if (auto sent = send_frame(session, std::uint8_t(MessageType::DeletePath), payload); !sent)
    return sent;
  FailureList failures;
  for (std::uint64_t reports = 1;; ++reports) {
    auto report = receive_path_deleted(session, "deleting a drawer");
    if (!report) return pass_on(report.error());
    // A failed final report is returned at once and outranks the kept failures. A successful one
    // does not clear them, so the call still fails if one stands.
    if (report->final) {
      if (!report->success)
        return fail(DeleteFailed{
            report->status, report->path.empty() ? std::string(path) : std::move(report->path)});
      if (auto standing = failures.outcome(path)) return fail(std::move(*standing));
      return {};
    }
    // A path that failed earlier and is gone now is no longer a failure.
    if (report->success)
      failures.remove(report->path);
    else
      failures.add(report->path.empty() ? std::string(path) : std::move(report->path),
                   report->status);
    // Looked at only after a report that is not final, so a final report that arrives late still
    // counts. A server that falls silent is ended by the read time-out instead.
    if (Clock::now() >= deadline)
      return fail(Overran{"the Apollo was still deleting " + std::string(path) + " after " +
                          counted(reports, "report") + " in the " + seconds_text(allowance) +
                          " allowed; part of it may be gone"});
  }
}

ApolloResult<std::uint64_t> download(ApolloSession& session, std::string_view path,
                                     ApolloWriter& writer, const DownloadControl& control) {
  auto encoded = check_destination(path);
  if (!encoded) return pass_on(encoded.error());
  const auto start = Clock::now();
  if (auto sent = send_frame(session, std::uint8_t(MessageType::GetFile), *encoded); !sent)
    return pass_on(sent.error());
  if (auto ack = expect_ack(session, path, "asking to download"); !ack) return pass_on(ack.error());

  auto description = receive_frame(session, "waiting for the file description", kReplyLimit);
  if (!description) return pass_on(description.error());
  if (!is_type(*description, MessageType::StartOfSendFile) || description->payload.size() < 8)
    return fail(Protocol{description->type, "START_OF_SEND_FILE"});
  const std::uint64_t size = be32_at(description->payload, 0);
  // For a size of 10, 11 chunks are refused as too many and 0 as too few; an empty file may come
  // with 0 or 1.
  const std::uint32_t chunks = be32_at(description->payload, 4);
  // Every chunk counts at least a byte against the size, an empty one too, and none can carry
  // more than the receive limit holds.
  if (chunks > std::max<std::uint64_t>(size, 1) || chunks * kChunkDataLimit < size)
    return fail(Overran{"the Apollo announced " + std::to_string(size) + " bytes of " +
                        std::string(path) + " in " + counted(chunks, "chunk") +
                        ", a count that cannot match that size"});
  // The size is below 2^32, so its nanoseconds fit in 64 bits.
  const std::uint64_t rate = control.allowance.bytes_per_second;
  // A rate of 0 leaves only the base and avoids a division by zero. At the default rate of 32768,
  // 3276800 bytes add 100 s to the 30 s base.
  const auto allowed = control.allowance.base +
                       std::chrono::nanoseconds(rate == 0 ? 0 : size * 1'000'000'000 / rate);
  const auto deadline = start + std::chrono::ceil<Clock::duration>(allowed);

  std::uint64_t written = 0;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    // Bytes already handed to the writer are not taken back here, and the same holds for the
    // failures below.
    if (control.stop.stop_requested())
      return fail(Cancelled{"the download of " + std::string(path) + " was cancelled after " +
                            std::to_string(written) + " of " + std::to_string(size) + " bytes"});
    if (Clock::now() >= deadline)
      return fail(Overran{"the Apollo sent only " + std::to_string(written) + " of " +
                          std::to_string(size) + " bytes of " + std::string(path) + " in the " +
                          seconds_text(allowed) + " allowed for them"});
    auto chunk = receive_frame(session, "waiting for a file chunk", kReplyLimit);
    if (!chunk) return pass_on(chunk.error());
    if (!is_type(*chunk, MessageType::FileChunk) || chunk->payload.size() < 8)
      return fail(Protocol{chunk->type, "FILE_CHUNK"});
    // Never more than the chunk holds, nor past the announced size.
    const std::uint64_t n = std::min<std::uint64_t>(
        {be32_at(chunk->payload, 4), chunk->payload.size() - 8, size - written});
    // An empty chunk has used up one of the announced chunks, so skipping it cannot prolong the
    // loop.
    if (n == 0) continue;
    auto put = writer.write(std::span<const char>(chunk->payload.data() + 8, n));
    if (!put) return fail(Socket{std::move(put.error())});
    written += n;
  }
  // The chunks can run out early when some were empty or shorter than the size needs.
  if (written != size) return fail(ShortWrite{size, written});
  return size;
}

ApolloResult<std::string> check_upload(std::string_view path, std::uint64_t size) {
  auto encoded = check_destination(path);
  if (!encoded) return encoded;
  // Without a byte to send, the chunk count that `upload` computes would be 0.
  if (size == 0) return invalid("refusing to send an empty file to " + std::string(path));
  if (size >= kSizeLimit)
    return invalid("the protocol announces a size in 32 bits, so it cannot carry " +
                   std::to_string(size) + " bytes to " + std::string(path));
  return encoded;
}

ApolloResult<std::uint64_t> upload(ApolloSession& session, std::string_view path,
                                   std::uint64_t size, ApolloReader& reader) {
  // Checked here even if the caller did so before, since the 32-bit casts below rely on the size
  // limit.
  auto encoded = check_upload(path, size);
  if (!encoded) return pass_on(encoded.error());

  if (auto sent = send_frame(session, std::uint8_t(MessageType::PutFile), *encoded); !sent)
    return pass_on(sent.error());
  if (auto ack = expect_ack(session, path, "asking to upload"); !ack) return pass_on(ack.error());

  // Rounds up: exactly `kChunkData` bytes give 1 chunk, one byte more gives 2. The sum is made in
  // 64 bits, so it cannot wrap.
  const auto chunks = static_cast<std::uint32_t>((size + kChunkData - 1) / kChunkData);
  std::string start(8, '\0');
  put_be32(start.data(), static_cast<std::uint32_t>(size));
  put_be32(start.data() + 4, chunks);
  // The path goes out a second time, behind the size and the chunk count.
  start += *encoded;
  if (auto sent = send_frame(session, std::uint8_t(MessageType::StartOfSendFile), start); !sent)
    return pass_on(sent.error());
  if (auto ack = expect_ack(session, path, "starting the upload"); !ack)
    return pass_on(ack.error());

  // One buffer serves every chunk: room for the frame's header, the chunk's prefix, the data.
  constexpr std::size_t kPrefix = kHeaderSize + 8;
  std::string buffer(kPrefix + std::min<std::uint64_t>(size, kChunkData), '\0');
  std::uint64_t sent_bytes = 0;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    // Full chunks until the last, which takes the remainder; the chunk count above makes this at
    // least 1.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkData, size - sent_bytes));
    put_be32(buffer.data() + kHeaderSize, i);
    put_be32(buffer.data() + kHeaderSize + 4, static_cast<std::uint32_t>(n));
    if (auto read = reader.read(std::span<char>(buffer.data() + kPrefix, n)); !read)
      return fail(Socket{std::move(read.error())});
    // Cut to the bytes in use, because `send_framed` writes the span's size as the frame's length.
    // The whole buffer would make a short last chunk carry data left from the one before.
    auto frame = std::span<char>(buffer.data(), kPrefix + n);
    if (auto sent = send_framed(session, std::uint8_t(MessageType::FileChunk), frame); !sent)
      return pass_on(sent.error());
    sent_bytes += n;
    // Waiting here keeps one chunk in flight and takes the confirmation off the connection before
    // the next reply is due. Only its type is checked; the byte count is compared at the end.
    auto conf = receive_frame(session, "waiting for a chunk confirmation", kReplyLimit);
    if (!conf) return pass_on(conf.error());
    if (!is_type(*conf, MessageType::FileChunkConf))
      return fail(Protocol{conf->type, "FILE_CHUNK_CONF"});
  }

  auto done = receive_frame(session, "waiting for the final confirmation", kReplyLimit);
  if (!done) return pass_on(done.error());
  if (!is_type(*done, MessageType::FilePutConf) || done->payload.size() < 8)
    return fail(Protocol{done->type, "FILE_PUT_CONF"});
  // The second number is the count the server says it wrote. A difference from the size is a
  // failure even though each chunk was confirmed.
  const std::uint64_t written = be32_at(done->payload, 4);
  if (written != size) return fail(ShortWrite{size, written});
  return size;
}

ApolloResult<std::uint64_t> upload_to(ApolloSession& session, std::string_view path,
                                      std::span<const char> bytes) {
  // The reader only views the bytes, which must stay valid until `upload` returns.
  BytesReader reader(bytes);
  return upload(session, path, bytes.size(), reader);
}

}  // namespace apollo
