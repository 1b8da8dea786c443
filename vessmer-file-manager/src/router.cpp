/*
 * Carries provider operations to the provider their identifier names. A forwarded call goes
 * through `owner`, which turns the provider id into a shared reference or an Unavailable error,
 * and then through `forwarded`, which runs the operation on that reference. The local provider is
 * matched by id ahead of the registry and needs no lock. The map of the others is guarded by a
 * shared mutex: lookups take it shared, registration and removal take it alone.
 */
#include "vessmer-file-manager/src/router.hpp"

#include <mutex>

#include "vessmer-file-manager/src/amiga_image/amiga_image.hpp"
#include "vessmer-file-manager/src/cbm_image/cbm_image_provider.hpp"

namespace router {
namespace {

using provider::ProviderErrorKind;
using provider::ProviderResult;

// A forwarded operation: run on the owner the identifier names, its answer unchanged.
template <class Call>
auto forwarded(const ProviderResult<std::shared_ptr<provider::Provider>>& found, Call call)
    -> decltype(call(std::declval<provider::Provider&>())) {
  // The lookup and the operation have different value types, so the error is wrapped anew, and
  // `call` is not run.
  if (!found) return std::unexpected(found.error());
  // `found` is the caller's temporary and lasts until the whole return expression is done, so its
  // shared reference keeps the provider alive through the call even when `unregister` drops the
  // map's own.
  return call(**found);
}

}  // namespace

// `local` must not be null: `get` reads its id before looking anywhere else.
ProviderRouter::ProviderRouter(std::shared_ptr<local::LocalProvider> local)
    : local_(std::move(local)) {
  // The disk-image providers, which images in host folders are entered through; nothing
  // unregisters them.
  register_provider(std::make_shared<cbm_image::CbmImageProvider>());
  register_provider(std::make_shared<amiga_image::AmigaImageProvider>());
}

std::shared_ptr<provider::Provider> ProviderRouter::get(const provider::ProviderId& id) const {
  // Needs no lock, as `local_` is not reassigned after construction. The local id wins here over
  // an entry of the same id in the map.
  if (id == local_->id()) return local_;
  // Held just for the lookup: callers work on the returned copy of the pointer after the lock is
  // gone.
  std::shared_lock held(lock_);
  auto found = providers_.find(id);
  return found == providers_.end() ? nullptr : found->second;
}

bool ProviderRouter::contains(const provider::ProviderId& id) const {
  return id == local_->id() || get(id) != nullptr;
}

void ProviderRouter::register_provider(std::shared_ptr<provider::Provider> provider) {
  // Declared ahead of the lock because locals are destroyed in reverse order: the mutex is
  // released first, then the old provider, whose destructor could be slow or call back into this
  // router.
  std::shared_ptr<provider::Provider> replaced;
  std::unique_lock held(lock_);
  // The slot is found before `provider` is moved from, since its id is the key. A new id gets an
  // empty slot, and `replaced` then stays null.
  std::shared_ptr<provider::Provider>& slot = providers_[provider->id()];
  // The one replaced is released after the lock, in case it was the last reference.
  replaced = std::exchange(slot, std::move(provider));
}

bool ProviderRouter::unregister(const provider::ProviderId& id) {
  std::shared_ptr<provider::Provider> removed;
  std::unique_lock held(lock_);
  auto found = providers_.find(id);
  if (found == providers_.end()) return false;
  // Moved out before the erase, so that erasing the map's node does not destroy the provider under
  // the lock.
  removed = std::move(found->second);
  providers_.erase(found);
  return true;
}

ProviderResult<std::shared_ptr<provider::Provider>> ProviderRouter::owner(
    const provider::ProviderId& id) const {
  // A null answer becomes an error that names the id, so callers past this point have a provider
  // to dereference.
  if (auto found = get(id)) return found;
  return provider::refuse(ProviderErrorKind::Unavailable, "'" + id.text + "' is not connected.");
}

ProviderResult<std::pair<provider::LocationKind, std::string>> ProviderRouter::location_title(
    const provider::LocationId& location) const {
  if (location.provider == local_->id()) return local::location_title(local_->id(), location);
  auto found = owner(location.provider);
  if (!found) return std::unexpected(found.error());
  auto described = (*found)->location(location);
  if (!described) return std::unexpected(described.error());
  return std::pair{described->kind, std::move(described->display)};
}

ProviderResult<std::vector<provider::ProviderLocation>> ProviderRouter::roots() {
  auto all = local_->roots();
  if (!all) return all;
  std::shared_lock held(lock_);
  for (const auto& [id, registered] : providers_) {
    auto more = registered->roots();
    // One failing provider fails the whole call, and the roots gathered so far are dropped with
    // it.
    if (!more) return std::unexpected(more.error());
    for (provider::ProviderLocation& location : *more) all->push_back(std::move(location));
  }
  return all;
}

ProviderResult<provider::ProviderLocation> ProviderRouter::location(
    const provider::LocationId& location) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.location(location); });
}

ProviderResult<std::vector<provider::ProviderEntry>> ProviderRouter::list(
    const provider::LocationId& location) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.list(location); });
}

ProviderResult<provider::ProviderLocation> ProviderRouter::open_folder(
    const provider::EntryId& entry) {
  return forwarded(owner(entry.location.provider),
                   [&](provider::Provider& p) { return p.open_folder(entry); });
}

ProviderResult<provider::ProviderLocation> ProviderRouter::open(const provider::EntryId& entry) {
  return forwarded(owner(entry.location.provider),
                   [&](provider::Provider& p) { return p.open(entry); });
}

ProviderResult<std::optional<provider::ProviderLocation>> ProviderRouter::parent(
    const provider::LocationId& location) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.parent(location); });
}

ProviderResult<provider::ProviderEntry> ProviderRouter::create_folder(
    const provider::LocationId& location, std::string_view name) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.create_folder(location, name); });
}

ProviderResult<provider::ProviderEntry> ProviderRouter::create_file(
    const provider::LocationId& location, std::string_view name) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.create_file(location, name); });
}

ProviderResult<provider::ProviderEntry> ProviderRouter::rename(const provider::EntryId& entry,
                                                               std::string_view new_name) {
  return forwarded(owner(entry.location.provider),
                   [&](provider::Provider& p) { return p.rename(entry, new_name); });
}

ProviderResult<bool> ProviderRouter::delete_entry(const provider::EntryId& entry, bool permanent,
                                                  bool recursive_confirmed) {
  return forwarded(owner(entry.location.provider), [&](provider::Provider& p) {
    return p.delete_entry(entry, permanent, recursive_confirmed);
  });
}

ProviderResult<std::unique_ptr<provider::Reader>> ProviderRouter::open_read(
    const provider::EntryId& entry) {
  return forwarded(owner(entry.location.provider),
                   [&](provider::Provider& p) { return p.open_read(entry); });
}

ProviderResult<provider::OpenedUpload> ProviderRouter::open_write(
    const provider::LocationId& location, std::string_view name) {
  return forwarded(owner(location.provider),
                   [&](provider::Provider& p) { return p.open_write(location, name); });
}

ProviderResult<provider::ProviderEntry> ProviderRouter::move_within(
    const provider::EntryId& entry, const provider::LocationId& destination,
    std::string_view name) {
  // Compared before any lookup, so two different ids that are both not connected still answer
  // CrossDevice, not Unavailable.
  if (entry.location.provider != destination.provider) {
    return provider::refuse(ProviderErrorKind::CrossDevice,
                            "'" + entry.location.provider.text + "' and '" +
                                destination.provider.text +
                                "' are different providers; the move needs a copy.");
  }
  // Past the check both sides name one provider, so the entry's owner answers for the destination
  // as well.
  return forwarded(owner(entry.location.provider),
                   [&](provider::Provider& p) { return p.move_within(entry, destination, name); });
}

std::optional<std::filesystem::path> ProviderRouter::host_path(const provider::EntryId& entry) {
  auto found = get(entry.location.provider);
  // The return type has no place for an error, so a provider that is not connected reads the same
  // as an entry without a host path.
  if (!found) return std::nullopt;
  return found->host_path(entry);
}

}  // namespace router
