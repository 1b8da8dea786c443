// A reply as an Apollo's file server may send it, read by the client's readers without a
// session. The first byte picks the reader and the message type; the rest is the payload (or,
// for the header reader, the 12 header bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "vessmer-transfer/src/apollo/protocol.hpp"

namespace {

void one_line(const apollo::ApolloError& error) {
  const std::string text = apollo::fmt_error(error);
  fuzz::expect(!text.empty() && text.find('\n') == std::string::npos, "an error is one line");
}

}  // namespace

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The low bits pick the reader; a set high bit sends another type than the reader expects.
  const unsigned pick = data[0] & 7;
  const bool other_type = (data[0] & 0x80) != 0;
  const auto type_for = [&](apollo::MessageType type) {
    return other_type ? std::uint32_t{data[0]} : static_cast<std::uint32_t>(type);
  };
  switch (pick) {
    case 0: {
      if (bytes.size() < apollo::kHeaderSize) return 0;
      const auto total = apollo::read_header(
          std::span<const char, apollo::kHeaderSize>(bytes.data(), apollo::kHeaderSize),
          apollo::kDirListLimit);
      if (total) {
        fuzz::expect(*total >= apollo::kHeaderSize && *total <= apollo::kDirListLimit,
                     "a frame length within its limit");
      } else {
        one_line(total.error());
      }
      return 0;
    }
    case 1: {
      const apollo::ApolloMessage m{type_for(apollo::MessageType::Ack), std::string(bytes)};
      if (auto r = apollo::read_ack(m, "Work:a", "creating a drawer"); !r) one_line(r.error());
      return 0;
    }
    case 2: {
      const apollo::ApolloMessage m{type_for(apollo::MessageType::PathDeleted), std::string(bytes)};
      const auto r = apollo::read_path_deleted(m);
      if (!r) one_line(r.error());
      return 0;
    }
    case 3: {
      const apollo::ApolloMessage m{type_for(apollo::MessageType::VolumeListReply),
                                    std::string(bytes)};
      const auto r = apollo::read_volume_list(m);
      if (r) {
        fuzz::expect(r->size() <= bytes.size() / 40, "at most one volume per 40 bytes");
        fuzz::expect(r->capacity() <= bytes.size() / 40 + 1, "room sized from the payload");
      } else {
        one_line(r.error());
      }
      return 0;
    }
    default: {
      const apollo::ApolloMessage m{type_for(apollo::MessageType::DirListReply),
                                    std::string(bytes)};
      const auto r = apollo::read_dir_list(m, "Work:d");
      if (r) {
        fuzz::expect(r->size() <= bytes.size() / 12, "at most one entry per 12 bytes");
        fuzz::expect(r->capacity() <= bytes.size() / 12 + 1, "room sized from the payload");
        for (const auto& e : *r) {
          fuzz::expect(e.raw_name.find('\0') == std::string::npos, "a raw name ends at its zero");
          fuzz::expect(apollo::amiga_text(e.raw_name) == e.name, "the name decodes the raw name");
        }
      } else {
        one_line(r.error());
      }
      return 0;
    }
  }
}
