// Subscriptions: timers and event listeners, recomputed from the state after every update
// and diffed by their identity keys, so a timer that stays keeps its rhythm.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/src/event.hpp"

namespace toolkit {

// A tag plus the data the subscription captures. Two recipes with equal keys are the same
// subscription.
struct SubscriptionKey {
  std::vector<std::string> parts;

  [[nodiscard]] SubscriptionKey with(std::string part) const {
    SubscriptionKey k = *this;
    k.parts.push_back(std::move(part));
    return k;
  }
  friend bool operator==(const SubscriptionKey&, const SubscriptionKey&) = default;
  friend auto operator<=>(const SubscriptionKey&, const SubscriptionKey&) = default;
};

struct TimerRecipe {
  std::chrono::nanoseconds interval;
  std::function<std::any(Instant)> make;
};

struct ListenerRecipe {
  std::function<std::optional<std::any>(const Event&, EventStatus)> make;
};

struct Recipe {
  SubscriptionKey key;
  std::variant<TimerRecipe, ListenerRecipe> kind;
};

template <class T>
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  static Subscription none() { return {}; }
  explicit Subscription(Recipe r) { recipes_.push_back(std::move(r)); }

  static Subscription batch(std::vector<Subscription> subs) {
    Subscription s;
    for (auto& x : subs)
      for (auto& r : x.recipes_) s.recipes_.push_back(std::move(r));
    return s;
  }

  // The function's type joins the key; data it captures must be named with `key_part`.
  template <class F>
  auto map(F f) && {
    return std::move(*this).map(std::string(), std::move(f));
  }
  template <class F>
  auto map(std::string key_part, F f) && {
    using U = std::invoke_result_t<F, T>;
    Subscription<U> out;
    auto shared = std::make_shared<F>(std::move(f));
    for (auto& r : recipes_) {
      Recipe m{r.key.with(std::string(typeid(F).name()) + "|" + key_part), {}};
      if (auto* t = std::get_if<TimerRecipe>(&r.kind)) {
        m.kind = TimerRecipe{t->interval, [make = std::move(t->make), shared](Instant at) {
                               return std::any(U((*shared)(std::any_cast<T>(make(at)))));
                             }};
      } else {
        auto& l = std::get<ListenerRecipe>(r.kind);
        m.kind = ListenerRecipe{[make = std::move(l.make), shared](const Event& e, EventStatus s) {
          auto v = make(e, s);
          return v ? std::optional<std::any>(U((*shared)(std::any_cast<T>(std::move(*v)))))
                   : std::nullopt;
        }};
      }
      out.push(std::move(m));
    }
    return out;
  }

  void push(Recipe r) { recipes_.push_back(std::move(r)); }
  std::vector<Recipe>& recipes() { return recipes_; }

 private:
  std::vector<Recipe> recipes_;
};

namespace subscription {

// Ticks every interval, with the instant of the tick; keyed by the interval.
Subscription<Instant> every(std::chrono::nanoseconds interval);

// Every event that no widget captured.
Subscription<Event> events();

// Every event with its status, through `f`; `key` names the listener.
template <class F>
auto listen_with(std::string key, F f) {
  using O = std::invoke_result_t<F, const Event&, EventStatus>;  // std::optional<M>
  using M = typename O::value_type;
  Recipe r{
      SubscriptionKey{{"listen", std::move(key), typeid(F).name()}},
      ListenerRecipe{[f = std::move(f)](const Event& e, EventStatus s) -> std::optional<std::any> {
        O o = f(e, s);
        return o ? std::optional<std::any>(std::move(*o)) : std::nullopt;
      }}};
  return Subscription<M>(std::move(r));
}

}  // namespace subscription

}  // namespace toolkit
