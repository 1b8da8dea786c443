/*
 * Builds subscriptions of one recipe each, whose std::any must hold exactly the T of the returned
 * Subscription, since map unpacks it with any_cast<T>.
 */
#include "toolkit/src/subscription.hpp"

namespace toolkit::subscription {

Subscription<Instant> every(std::chrono::nanoseconds interval) {
  // The count is in nanoseconds, so 1s and 1000ms give equal keys.
  Recipe r{SubscriptionKey{{"every", std::to_string(interval.count())}},
           TimerRecipe{interval, [](Instant at) { return std::any(at); }}};
  return Subscription<Instant>(std::move(r));
}

Subscription<Event> events() {
  Recipe r{SubscriptionKey{{"events"}},
           ListenerRecipe{[](const Event& e, EventStatus s) -> std::optional<std::any> {
             if (s == EventStatus::Captured) return std::nullopt;
             return std::any(e);
           }}};
  return Subscription<Event>(std::move(r));
}

}  // namespace toolkit::subscription
