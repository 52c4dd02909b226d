/*
 * Checks text bound for a request head and carries one transfer's outcome back to its sender.
 * Deliver() posts an action to the sender's queue, and RunFinished() runs there. Both test the
 * flag that Cancel() raises, so a result is stopped before posting or while it waits in the queue.
 */
#include "engine/net/Transfer.h"

#include "engine/net/NetworkThread.h"

namespace engine {

bool IsHttpToken(std::string_view text) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  if (text.empty()) {
    return false;
  }
  for (char c : text) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && kSymbols.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsHttpHeaderValue(std::string_view text) {
  // The explicit length 3 keeps the NUL in the set; a view built from the bare literal would end
  // before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

Transfer::Transfer(TransferRequest request, EventQueue& deliverTo, Finished onFinished)
    : _request(std::move(request)), _events(deliverTo.poster()), _onFinished(std::move(onFinished)) {}

void Transfer::Cancel() {
  {
    std::lock_guard lock(_deliveryMutex);
    if (_cancelled.exchange(true)) {
      return;
    }
  }
  _onFinished = nullptr;
  NetworkThread::Drop(shared_from_this());
}

void Transfer::Deliver(TransferResult result) {
  std::lock_guard lock(_deliveryMutex);
  if (_cancelled.load()) {
    return;
  }
  // An action already posted may still run after a later Cancel(); it checks again there.
  auto self = shared_from_this();
  _events->Post([self, result = std::move(result)]() mutable {
    self->RunFinished(std::move(result));
  });
}

void Transfer::RunFinished(TransferResult&& result) {
  if (_cancelled.load() || !_onFinished) {
    return;
  }
  // Moved to a local first, so a callback that itself calls Cancel() doesn't destroy the function
  // being run.
  Finished finished = std::move(_onFinished);
  _onFinished = nullptr;
  finished(std::move(result));
}

}  // namespace engine
