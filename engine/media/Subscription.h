#pragma once
// Subscription: the token a Signal hands to a subscriber. Destroying or resetting it ends the
// subscription, so an observer that keeps its tokens as members can never be called after it
// is gone. A token may outlive its signal; resetting it then does nothing. Move-only.
// Main thread only (like the signals that hand them out).

#include <functional>
#include <utility>

namespace engine {

class Subscription {
 public:
  Subscription() = default;
  // `cancel` removes the subscriber from its signal; it must be safe to call after the
  // signal is gone.
  explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
  ~Subscription() { Reset(); }
  Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      _cancel = std::exchange(other._cancel, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // Ends the subscription now; harmless when already ended.
  void Reset() {
    if (auto cancel = std::exchange(_cancel, nullptr)) {
      cancel();
    }
  }
  // True until Reset (or a move away).
  bool active() const { return static_cast<bool>(_cancel); }

 private:
  std::function<void()> _cancel;
};

}  // namespace engine
