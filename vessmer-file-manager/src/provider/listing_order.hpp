// The order the Apollo's volumes and the MEGA65's card are listed in, which their devices do
// not fix: folders first, then by name under Unicode's full lower-case mapping compared byte
// by byte; names equal that way keep the device's order.
#pragma once

#include <vector>

#include "vessmer-file-manager/src/provider/provider.hpp"

namespace provider {

void sort_listing(std::vector<ProviderEntry>& entries);

}  // namespace provider
