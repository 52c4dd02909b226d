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
// The listeners are connections of an engine::Signal (engine/core/Signal.h), with its rules: a
// listener added with an owner object ends when that object is destroyed, so a handler can
// never run on a dead object; one removed while the event runs is not called from then on, one
// added is called from the next Invoke; one that throws is logged and the others still run. A
// copy (a cloned component) gets its own copies of the listeners, with the same tokens.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Signal.h"

namespace engine {

// Identifies one listener for RemoveListener; 0 is never a listener.
using ListenerToken = ConnectionId;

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
  // An empty handler is refused (logged) and gives token 0.
  ListenerToken AddListener(std::function<void(Args...)> handler) { return _signal.Connect(std::move(handler)); }
  ListenerToken AddListener(const Object& owner, std::function<void(Args...)> handler) {
    return _signal.Connect(owner, std::move(handler));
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
  // False when no live listener has that token.
  bool RemoveListener(ListenerToken token) {
    std::erase_if(_names, [token](const ListenerInfo& info) { return info.token == token; });
    return _signal.Disconnect(token);
  }
  void RemoveAllListeners() {
    _names.clear();
    _signal.DisconnectAll();
  }
  // Listeners whose owner is alive (or that have none).
  size_t listenerCount() const { return _signal.connectionCount(); }

  // The live listeners, in calling order.
  std::vector<ListenerInfo> Listeners() const {
    std::vector<ListenerInfo> infos;
    for (ListenerToken token : _signal.connections()) {
      const ListenerInfo* named = NameOf(token);
      infos.push_back(named ? *named : ListenerInfo{token});
    }
    return infos;
  }
  // Whether a live listener calls handler `handlerName` (HandlerNamesMatch) with `argument`, or
  // with any argument when none is given.
  bool HasHandler(std::string_view handlerName, const std::optional<std::string>& argument = std::nullopt) const {
    for (const ListenerInfo& info : _names) {
      if (HandlerNamesMatch(info.handlerName, handlerName) && (!argument || info.argument == argument) &&
          _signal.connected(info.token)) {
        return true;
      }
    }
    return false;
  }

  // Calls every live listener in order.
  void Invoke(Args... args) { _signal.Emit(args...); }

 private:
  ListenerToken AddNamed(const Object& owner, std::string handlerName, std::optional<std::string> argument,
                         std::function<void(Args...)> handler) {
    ListenerToken token = _signal.Connect(owner, std::move(handler));
    if (token != 0) {
      std::erase_if(_names, [this](const ListenerInfo& info) { return !_signal.connected(info.token); });
      _names.push_back({token, std::move(handlerName), std::move(argument)});
    }
    return token;
  }
  const ListenerInfo* NameOf(ListenerToken token) const {
    for (const ListenerInfo& info : _names) {
      if (info.token == token) {
        return &info;
      }
    }
    return nullptr;
  }

  Signal<Args...> _signal;
  std::vector<ListenerInfo> _names;  // what the named listeners say about themselves
};

}  // namespace engine
