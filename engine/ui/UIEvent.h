#pragma once
// UIEvent<Args...>: the list of handlers of a UI event (a button's click, a slider's value
// change). One event may call handlers of several objects, in the order they were added.
//
//   auto token = button.onClick.AddListener([&] { ... });
//   button.onClick.AddListener(overlay, [&] { overlay.OnNext(); });  // ends with `overlay`
//   button.onClick.RemoveListener(token);
//
// A listener may carry the name of the handler it calls, as "Type.Method" (the type's dotted
// name, with or without its namespace), and the text argument the scene gives it, so that
// automation and desktop keys can find a button by what it does:
//
//   entry.onClick.AddListener(list, "ModifyScreenRate.OnListClick", "5", [&] { list.OnListClick("5"); });
//   play.onClick.AddListener(video, "UIVideoComponent.onPlay", "true", [&] { video.onPlay(true); });
//   for (const ListenerInfo& info : button.onClick.Listeners()) { ... }
//
// A listener added with an owner object is skipped and dropped once that object is destroyed,
// so a handler can never run on a dead object. Listeners added or removed while the event runs
// take effect at once for removal and from the next Invoke for addition. A listener that throws
// is logged as an exception and the others still run. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace engine {

// Identifies one listener for RemoveListener; 0 is never a listener.
using ListenerToken = uint64_t;

// What a named listener says about itself; unnamed listeners have an empty handlerName.
struct ListenerInfo {
  ListenerToken token = 0;
  std::string handlerName{};              // "Type.Method", e.g. "ModifyScreenRate.OnListClick"
  std::optional<std::string> argument{};  // the scene's text argument, e.g. "5"; none when unset
};

// Whether a bound handler name and a wanted one name the same handler: the method names are
// equal and the type parts are equal or one is the other with a namespace in front
// ("UXUI.ModifyScreenRate.OnListClick" and "ModifyScreenRate.OnListClick"). Any thread.
inline bool HandlerNamesMatch(std::string_view bound, std::string_view wanted) {
  if (bound.empty() || wanted.empty()) {
    return false;
  }
  if (bound.size() < wanted.size()) {
    std::swap(bound, wanted);
  }
  // `wanted` is the shorter: it must be all of `bound` or its tail after a dot.
  return bound == wanted || (bound.ends_with(wanted) && bound[bound.size() - wanted.size() - 1] == '.' &&
                             wanted.find('.') != std::string_view::npos);
}

template <class... Args>
class UIEvent {
 public:
  UIEvent() = default;
  // A copy (a cloned component) gets its own copies of the listeners, with the same tokens.
  UIEvent(const UIEvent& other) { CopyFrom(other); }
  UIEvent& operator=(const UIEvent& other) {
    if (this != &other) {
      RemoveAllListeners();
      CopyFrom(other);
    }
    return *this;
  }

  // An empty handler is refused (logged) and gives token 0.
  ListenerToken AddListener(std::function<void(Args...)> handler) { return Add(std::move(handler), {}, false); }
  ListenerToken AddListener(const Object& owner, std::function<void(Args...)> handler) {
    return Add(std::move(handler), owner.lifeToken(), true);
  }
  // A listener of `owner` that names its handler ("Type.Method") and, optionally, the text
  // argument it passes.
  ListenerToken AddListener(const Object& owner, std::string handlerName, std::function<void(Args...)> handler) {
    return AddNamed(owner, std::move(handlerName), std::nullopt, std::move(handler));
  }
  ListenerToken AddListener(const Object& owner, std::string handlerName, std::string argument,
                            std::function<void(Args...)> handler) {
    return AddNamed(owner, std::move(handlerName), std::move(argument), std::move(handler));
  }
  // False when no listener has that token.
  bool RemoveListener(ListenerToken token) {
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->removed = true;
        _listeners.erase(it);
        return true;
      }
    }
    return false;
  }
  void RemoveAllListeners() {
    for (auto& listener : _listeners) {
      listener->removed = true;
    }
    _listeners.clear();
  }
  // Listeners whose owner is alive (or that have none).
  size_t listenerCount() const {
    size_t count = 0;
    for (auto& listener : _listeners) {
      count += listener->Alive() ? 1 : 0;
    }
    return count;
  }

  // The live listeners, in calling order.
  std::vector<ListenerInfo> Listeners() const {
    std::vector<ListenerInfo> infos;
    for (auto& listener : _listeners) {
      if (listener->Alive()) {
        infos.push_back({listener->token, listener->handlerName, listener->argument});
      }
    }
    return infos;
  }
  // Whether a live listener calls handler `handlerName` (HandlerNamesMatch) with `argument`, or
  // with any argument when none is given.
  bool HasHandler(std::string_view handlerName, const std::optional<std::string>& argument = std::nullopt) const {
    for (auto& listener : _listeners) {
      if (listener->Alive() && HandlerNamesMatch(listener->handlerName, handlerName) &&
          (!argument || listener->argument == argument)) {
        return true;
      }
    }
    return false;
  }

  // Calls every live listener in order.
  void Invoke(Args... args) {
    DropDead();
    auto snapshot = _listeners;  // handlers may add or remove listeners
    for (auto& listener : snapshot) {
      if (listener->removed || !listener->Alive()) {
        continue;
      }
      try {
        listener->handler(args...);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Exception(std::current_exception());
      }
    }
  }

 private:
  struct Listener {
    ListenerToken token = 0;
    std::function<void(Args...)> handler;
    std::weak_ptr<const void> owner;
    std::string handlerName;
    std::optional<std::string> argument;
    bool owned = false;
    bool removed = false;
    bool Alive() const { return !owned || !owner.expired(); }
  };

  ListenerToken Add(std::function<void(Args...)> handler, std::weak_ptr<const void> owner, bool owned) {
    if (!handler) {
      Log::Error("UIEvent::AddListener: refused an empty handler");
      return 0;
    }
    auto listener = std::make_shared<Listener>();
    listener->token = ++_lastToken;
    listener->handler = std::move(handler);
    listener->owner = std::move(owner);
    listener->owned = owned;
    _listeners.push_back(std::move(listener));
    return _lastToken;
  }

  ListenerToken AddNamed(const Object& owner, std::string handlerName, std::optional<std::string> argument,
                         std::function<void(Args...)> handler) {
    ListenerToken token = Add(std::move(handler), owner.lifeToken(), true);
    if (token != 0) {
      _listeners.back()->handlerName = std::move(handlerName);
      _listeners.back()->argument = std::move(argument);
    }
    return token;
  }

  void CopyFrom(const UIEvent& other) {
    for (auto& listener : other._listeners) {
      _listeners.push_back(std::make_shared<Listener>(*listener));
    }
    _lastToken = other._lastToken;
  }

  void DropDead() {
    std::erase_if(_listeners, [](const std::shared_ptr<Listener>& listener) { return !listener->Alive(); });
  }

  std::vector<std::shared_ptr<Listener>> _listeners;
  ListenerToken _lastToken = 0;
};

}  // namespace engine
