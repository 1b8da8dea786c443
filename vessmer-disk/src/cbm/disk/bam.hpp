// The block availability map: one free bitmap and one stored free count per track, read from
// and written to the places its sections name, and the rules that pick a new block.
#pragma once

#include "vessmer-disk/src/cbm/disk/block.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace cbm {

struct BamTrack {
  std::uint64_t bitmap = 0;  // bit s set: sector s is free
  std::uint8_t free_count = 0;

  friend bool operator==(const BamTrack&, const BamTrack&) = default;
};

class Bam {
 public:
  [[nodiscard]] static Bam blank(SharedDevice device, const DiskLayout& layout);
  [[nodiscard]] static IoResult<Bam> read(SharedDevice device, const DiskLayout& layout);

  [[nodiscard]] IoResult<void> write();
  [[nodiscard]] IoResult<void> allocate(std::uint8_t track, std::uint8_t sector);
  [[nodiscard]] IoResult<void> free(std::uint8_t track, std::uint8_t sector);
  // The block a new block should be; not marked. Without hint: the next block of a file.
  [[nodiscard]] IoResult<Location> next_free(std::optional<Location> hint) const;
  [[nodiscard]] std::vector<Location> free_blocks() const;
  [[nodiscard]] std::vector<Location> used_blocks() const;
  // The stored counts of tracks 1 to the last track, the directory track left out.
  [[nodiscard]] std::size_t blocks_free() const;

  [[nodiscard]] const std::vector<BamTrack>& tracks() const noexcept { return tracks_; }
  [[nodiscard]] const DiskLayout& layout() const noexcept { return layout_; }
  [[nodiscard]] bool detached() const noexcept { return detached_; }
  void detach() noexcept { detached_ = true; }

 private:
  Bam(std::vector<BamTrack> tracks, const DiskLayout& layout, SharedDevice device)
      : tracks_(std::move(tracks)), layout_(layout), device_(std::move(device)) {}
  [[nodiscard]] IoResult<void> mark(std::uint8_t track, std::uint8_t sector, bool free);
  [[nodiscard]] std::uint8_t stored_count(int track) const noexcept;
  [[nodiscard]] IoResult<Location> search_unhinted() const;
  [[nodiscard]] IoResult<Location> search_standard(Location hint) const;
  [[nodiscard]] IoResult<Location> search_geos(Location hint) const;
  [[nodiscard]] IoResult<Location> first_free_from(std::uint8_t track, unsigned start) const;

  std::vector<BamTrack> tracks_;
  DiskLayout layout_;
  SharedDevice device_;
  bool detached_ = false;
  // Where the search without hint starts, as a distance from the directory track: every track
  // nearer than this has a stored count of 0. Allocating only lowers counts, so the blocks of
  // a growing file are found without scanning the full tracks again; a change that leaves a
  // nearer track with free blocks moves it back.
  mutable int unhinted_from_ = 1;
};

// One map shared by a disk and its open files. Each operation borrows it for its own duration;
// a second borrow while one is held is a programming error.
class BamCell {
 public:
  explicit BamCell(Bam bam) : bam_(std::move(bam)) {}

  class Borrow {
   public:
    explicit Borrow(BamCell& cell);
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() { cell_.borrowed_ = false; }
    Bam& operator*() const noexcept { return cell_.bam_; }
    Bam* operator->() const noexcept { return &cell_.bam_; }

   private:
    BamCell& cell_;
  };

  [[nodiscard]] Borrow borrow() { return Borrow(*this); }
  // Every holder sees the new contents.
  void replace(Bam bam);

 private:
  Bam bam_;
  bool borrowed_ = false;
};

using SharedBam = std::shared_ptr<BamCell>;

}  // namespace cbm
