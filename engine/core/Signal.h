#pragma once
// Signal<Args...>: the engine's one way to tell others that something happened (a player's
// event, a button's click, a finished operation, a playback event for the screens). The owner
// of an event keeps the Signal and emits it; others connect through its Sink, which can connect
// and disconnect but not emit.
//
//   Subscription end = player.loopPointReached.Subscribe([this](VideoPlayer&) { ... });  // scoped
//   ConnectionId id = button.onClick.Sink().Connect(overlay, [&] { overlay.OnNext(); }); // ends with `overlay`
//   signal.Sink().Disconnect(id);
//
// Three kinds of connection, one list:
//   - scoped: Subscribe hands back a Subscription; resetting or destroying it disconnects, so an
//     observer that keeps its subscriptions as members is never called after it is gone. A
//     Subscription may outlive its signal; resetting it then does nothing.
//   - owner-bound: Connect(owner, ...) lives while the engine object `owner` does (its life
//     token), or Connect(life, ...) while the weak pointer `life` does; a dead owner's connection
//     is skipped and dropped.
//   - plain: Connect(handler) lives until Disconnect(id) or DisconnectAll().
//
// The rules, the same for every kind:
//   - Order: connections are called in the order they were made.
//   - During an emission: a connection made is first called by the next emission; one that
//     ends (disconnected, its Subscription reset, its owner destroyed) is not called from then
//     on, not even later in the same emission. The signal itself may be destroyed by a handler:
//     the emission stops after that handler.
//   - Exceptions: a handler that throws is logged (Log::Exception) and the others are still
//     called; nothing escapes Emit.
//
// A copy of a signal (a cloned component's event) holds copies of the connections, with the
// same ids, owners and handlers; Subscriptions stay tied to the original.
//
// Threads: main thread only, like everything it connects. The one event that is raised on
// another thread is the ad SDK's (engine/ads/AdEvent.h, any thread, guarded by its own mutex);
// a worker that must reach main-thread code posts to the engine's event queue instead
// (engine/core/EventQueue.h).

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

// Identifies one connection of one signal; 0 is never a connection.
using ConnectionId = uint64_t;

// The token of a scoped connection: disconnects when reset or destroyed. Move-only.
class Subscription {
 public:
  Subscription() = default;
  // `cancel` disconnects; it must be harmless once the signal is gone.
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

  // Ends the connection now; harmless when already ended.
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

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  // What others may do with a signal: connect and disconnect.
  class Sink {
   public:
    // An empty handler is refused (logged) and gives id 0; so do the other Connect forms.
    ConnectionId Connect(Handler handler) { return _signal.Add(std::move(handler), {}, false); }
    ConnectionId Connect(const Object& owner, Handler handler) {
      return _signal.Add(std::move(handler), owner.lifeToken(), true);
    }
    ConnectionId Connect(std::weak_ptr<const void> life, Handler handler) {
      return _signal.Add(std::move(handler), std::move(life), true);
    }
    [[nodiscard]] Subscription Subscribe(Handler handler) {
      ConnectionId id = Connect(std::move(handler));
      if (id == 0) {
        return {};
      }
      std::weak_ptr<State> weak = _signal._state;
      return Subscription([weak, id] {
        if (auto state = weak.lock()) {
          state->Remove(id);
        }
      });
    }
    // False when no connection has that id (already ended, or never made here).
    bool Disconnect(ConnectionId id) { return _signal._state->Remove(id); }
    void DisconnectAll() { _signal._state->RemoveAll(); }

   private:
    friend class Signal;
    explicit Sink(Signal& signal) : _signal(signal) {}
    Signal& _signal;
  };

  Signal() = default;
  Signal(const Signal& other) : _state(std::make_shared<State>(*other._state)) {}
  Signal& operator=(const Signal& other) {
    if (this != &other) {
      _state->RemoveAll();
      _state = std::make_shared<State>(*other._state);
    }
    return *this;
  }
  // Ends every connection, so an emission under way calls no one after the handler that
  // destroyed the signal.
  ~Signal() { _state->RemoveAll(); }

  Sink sink() { return Sink(*this); }
  // Shorthands of sink().Subscribe / Connect / Disconnect for the signal's owner.
  [[nodiscard]] Subscription Subscribe(Handler handler) { return sink().Subscribe(std::move(handler)); }
  ConnectionId Connect(Handler handler) { return sink().Connect(std::move(handler)); }
  ConnectionId Connect(const Object& owner, Handler handler) { return sink().Connect(owner, std::move(handler)); }
  bool Disconnect(ConnectionId id) { return sink().Disconnect(id); }
  void DisconnectAll() { sink().DisconnectAll(); }

  // Calls every live connection (see the rules at the top).
  void Emit(Args... args) {
    std::shared_ptr<State> keep = _state;  // the signal may be destroyed inside a handler
    if (keep->entries.empty()) {
      return;
    }
    keep->DropDead();
    std::vector<std::shared_ptr<Entry>> snapshot = keep->entries;
    for (const auto& entry : snapshot) {
      if (!entry->Live()) {
        continue;
      }
      try {
        entry->handler(args...);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Exception(std::current_exception());
      }
    }
  }

  // The live connections' ids, in calling order.
  std::vector<ConnectionId> connections() const {
    std::vector<ConnectionId> ids;
    for (const auto& entry : _state->entries) {
      if (entry->Live()) {
        ids.push_back(entry->id);
      }
    }
    return ids;
  }
  // Whether connection `id` is live.
  bool connected(ConnectionId id) const {
    const Entry* entry = _state->Find(id);
    return entry && entry->Live();
  }
  size_t connectionCount() const { return connections().size(); }

 private:
  struct Entry {
    ConnectionId id = 0;
    Handler handler;
    std::weak_ptr<const void> owner;
    bool owned = false;
    bool ended = false;  // disconnected: set so a snapshot taken before skips it
    bool Live() const { return !ended && (!owned || !owner.expired()); }
  };
  struct State {
    State() = default;
    // A copy gets its own entries (same ids), so ending one side's leaves the other's.
    State(const State& other) : nextId(other.nextId) {
      for (const auto& entry : other.entries) {
        if (entry->Live()) {
          entries.push_back(std::make_shared<Entry>(*entry));
        }
      }
    }
    State& operator=(const State&) = delete;
    Entry* Find(ConnectionId id) const {
      for (const auto& entry : entries) {
        if (entry->id == id) {
          return entry.get();
        }
      }
      return nullptr;
    }
    bool Remove(ConnectionId id) {
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->id == id) {
          bool wasLive = (*it)->Live();
          (*it)->ended = true;
          entries.erase(it);
          return wasLive;
        }
      }
      return false;
    }
    void RemoveAll() {
      for (auto& entry : entries) {
        entry->ended = true;
      }
      entries.clear();
    }
    void DropDead() {
      std::erase_if(entries, [](const std::shared_ptr<Entry>& entry) { return !entry->Live(); });
    }

    std::vector<std::shared_ptr<Entry>> entries;
    ConnectionId nextId = 1;
  };

  ConnectionId Add(Handler handler, std::weak_ptr<const void> owner, bool owned) {
    if (!handler) {
      Log::Error("Signal: refused an empty handler");
      return 0;
    }
    auto entry = std::make_shared<Entry>();
    entry->id = _state->nextId++;
    entry->handler = std::move(handler);
    entry->owner = std::move(owner);
    entry->owned = owned;
    _state->entries.push_back(std::move(entry));
    return _state->entries.back()->id;
  }

  std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace engine
