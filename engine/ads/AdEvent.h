#pragma once
// AdEvent<Sender>: the handlers of one ad event (an interstitial's closed event), called as
// handler(sender, args) on the ad thread, in the order they were added.
//
// This is the engine's one notification that crosses threads; everything else is an
// engine::Signal (engine/core/Signal.h, main thread only). It keeps the Signal's rules where a
// lock allows: handlers run outside the event's lock, so a handler may add or remove handlers
// and call into the ad SDK; a handler added during a Raise is first called by the next one; one
// that throws is logged (Log::Exception) and the others still run. Unlike a Signal, a handler
// removed on another thread while a Raise is under way may still be called once by it (Remove
// does not wait for it), and there are no owner-bound handlers.
//
// A handler that touches state of its own must guard that state itself, or post to the main
// thread (engine/core/EventQueue.h): the event gives no guarantee about the thread of the code
// that added it. Any thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

// The arguments of an ad event; this network sends none.
struct AdEventArgs {};

template <class Sender>
class AdEvent {
 public:
  using Handler = std::function<void(Sender& sender, const AdEventArgs& args)>;
  // Identifies one handler for Remove; 0 is never a handler.
  using Token = uint64_t;

  // Any thread.
  Token Add(Handler handler) {
    std::lock_guard lock(_mutex);
    _handlers.emplace_back(++_lastToken, std::move(handler));
    return _lastToken;
  }
  // Any thread. A call already under way still completes.
  void Remove(Token token) {
    std::lock_guard lock(_mutex);
    std::erase_if(_handlers, [token](const auto& entry) { return entry.first == token; });
  }
  // Any thread. Number of handlers.
  size_t Count() const {
    std::lock_guard lock(_mutex);
    return _handlers.size();
  }
  // The backend's side: calls every handler with `sender` and `args`. Any thread.
  void Raise(Sender& sender, const AdEventArgs& args) {
    std::vector<std::pair<Token, Handler>> handlers;
    {
      std::lock_guard lock(_mutex);
      handlers = _handlers;
    }
    for (auto& [token, handler] : handlers) {
      try {
        handler(sender, args);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Exception(std::current_exception());
      }
    }
  }

 private:
  mutable std::mutex _mutex;  // guards _handlers and _lastToken
  std::vector<std::pair<Token, Handler>> _handlers;
  Token _lastToken = 0;
};

}  // namespace engine
