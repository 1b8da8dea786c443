// Changes to a D64 or D81 image made so that the image is never half-written: the change goes
// into a copy beside the image, the copy is read back as a check, and only then does it take
// the image's place. Edits of one image run one after the other, inside this process and
// across the programs that edit images this way (a lock on the image file, held from its read
// to the rename), so that neither stages from an image the other is about to replace; an
// image that another program wrote to meanwhile is left as that program wrote it and the edit
// fails.
#pragma once

#include <string>
#include <vector>

#include "vessmer-disk/src/lib.hpp"
#include "vessmer-disk/src/mutate.hpp"

namespace disk_edit {

// The listing of the image after the change, or why nothing changed. A symbolic link to the
// image stays a link: the file it names is the one replaced, with its mode kept.
[[nodiscard]] disk::DiskResult<disk::DiskListing> apply_edit(const std::string& image,
                                                             mutate::DiskMutation mutation);
// Several changes made on one copy, in order, each on what the one before left: the image
// takes all of them or, when any fails, none.
[[nodiscard]] disk::DiskResult<disk::DiskListing> apply_edits(
    const std::string& image, std::vector<mutate::DiskMutation> mutations);

}  // namespace disk_edit
