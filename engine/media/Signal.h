#pragma once
// Signal<Args...>: a list of subscribers called in subscription order. Subscribe returns a
// Subscription token; the subscriber stays until the token is reset or destroyed.
//
// Emit calls a snapshot of the list: a subscriber added during an emission is called from the
// next one on; one removed during an emission (by itself or another) is not called any more,
// not even later in that same emission. A handler that throws is logged and the others are
// still called. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/Subscription.h"

namespace engine {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Main thread only. Adds `handler` at the end of the list.
  [[nodiscard]] Subscription Subscribe(Handler handler) {
    uint64_t id = _state->nextId++;
    _state->entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
    std::weak_ptr<State> weak = _state;
    return Subscription([weak, id] {
      if (auto state = weak.lock()) {
        std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
      }
    });
  }

  // Main thread only. Calls every current subscriber (see the note at the top).
  void Emit(Args... args) {
    std::shared_ptr<State> keep = _state;  // the owner may die inside a handler
    std::vector<Entry> snapshot = keep->entries;
    for (const Entry& entry : snapshot) {
      if (!keep->Contains(entry.id)) {
        continue;
      }
      try {
        (*entry.handler)(args...);
      } catch (const std::exception& e) {
        Log::Exception(e);
      }
    }
  }

  size_t subscriberCount() const { return _state->entries.size(); }

 private:
  struct Entry {
    uint64_t id;
    std::shared_ptr<Handler> handler;
  };
  struct State {
    std::vector<Entry> entries;
    uint64_t nextId = 1;
    bool Contains(uint64_t id) const {
      for (const Entry& entry : entries) {
        if (entry.id == id) {
          return true;
        }
      }
      return false;
    }
  };

  std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace engine
