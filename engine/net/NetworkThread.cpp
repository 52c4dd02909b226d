/*
 * Drives transfers with libcurl's multi interface on one background thread. Submit and Drop lock
 * the registry to reach the current Worker, which queues the transfer under its own mutex and
 * wakes the poll. Run then loops: TakeCommands empties the queues, curl moves its data, and
 * CollectFinished delivers what has ended. The easy handles and _active are touched by the network
 * thread alone, which is why they need no lock. A stopped Worker is discarded, and the next Submit
 * makes a new one.
 */
#include "engine/net/NetworkThread.h"

#include <curl/curl.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/net/CaBundle.h"
#include "engine/net/CurlTransfer.h"

namespace engine {

namespace {

// Longest sleep of the thread between looks at its queue when curl has nothing due; a
// hand-over or a cancel wakes it at once.
constexpr int kPollMilliseconds = 1000;

// Submit adds one, and a counted transfer is taken off once: in Finish, in Remove, or in
// TakeCommands when it was cancelled before it started.
std::atomic<size_t> gTransferCount{0};

enum class StopMode { Running, Deliver, Silent };

CURLM* NewMulti() {
  // Later workers come here again after a shutdown, but curl's global set-up must run once, before
  // any other curl use.
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return curl_multi_init();
}

TransferResult FailedResult(std::string error) {
  TransferResult result;
  result.transportFailed = true;
  result.error = std::move(error);
  return result;
}

// One run of the network thread: the curl multi, the transfers it drives and the queue into it.
class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Submit(std::shared_ptr<Transfer> transfer);
  void Drop(std::shared_ptr<Transfer> transfer);
  void Stop(StopMode mode);

 private:
  void Run();
  bool TakeCommands();
  void Start(const std::shared_ptr<Transfer>& transfer);
  void Remove(const Transfer* transfer);
  void CollectFinished();
  void AbortAll(bool deliver);
  void Finish(const std::shared_ptr<Transfer>& transfer, TransferResult result, bool deliver);

  CURLM* const _multi;  // created before anything else of curl is used

  std::mutex _mutex;  // guards _incoming, _dropped and _stopMode
  std::vector<std::shared_ptr<Transfer>> _incoming;
  std::vector<std::shared_ptr<Transfer>> _dropped;
  StopMode _stopMode = StopMode::Running;

  // Network thread only.
  std::map<const Transfer*, std::unique_ptr<CurlTransfer>> _active;
  CaBundle _bundles;

  std::thread _thread;
};

Worker::Worker() : _multi(NewMulti()) {
  if (!_multi) {
    return;  // every Submit fails at once
  }
  _thread = std::thread([this] {
    pthread_setname_np(pthread_self(), "network");
    Run();
  });
}

Worker::~Worker() {
  // Joining first guarantees that the network thread no longer uses the multi when it is cleaned
  // up; it has by then removed its easy handles.
  Stop(StopMode::Silent);
  if (_multi) {
    curl_multi_cleanup(_multi);
  }
}

void Worker::Submit(std::shared_ptr<Transfer> transfer) {
  if (!_multi) {
    transfer->Deliver(FailedResult("curl could not start its transfer engine"));
    return;
  }
  // Counted before it is queued: the network thread could otherwise finish it first and take the
  // unsigned count below zero.
  ++gTransferCount;
  {
    std::lock_guard lock(_mutex);
    _incoming.push_back(std::move(transfer));
  }
  // A wake-up sent while the thread is not polling makes its next poll return at once, so a
  // hand-over is not left waiting.
  curl_multi_wakeup(_multi);
}

void Worker::Drop(std::shared_ptr<Transfer> transfer) {
  if (!_multi) {
    return;
  }
  {
    std::lock_guard lock(_mutex);
    _dropped.push_back(std::move(transfer));
  }
  curl_multi_wakeup(_multi);
}

// Not joinable means the thread never started or was already stopped. This must not be called on
// the network thread, which cannot join itself.
void Worker::Stop(StopMode mode) {
  if (!_thread.joinable()) {
    return;
  }
  {
    std::lock_guard lock(_mutex);
    _stopMode = mode;
  }
  curl_multi_wakeup(_multi);
  _thread.join();
}

void Worker::Run() {
  while (TakeCommands()) {
    int running = 0;
    curl_multi_perform(_multi, &running);
    CollectFinished();
    curl_multi_poll(_multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
}

// Starts new transfers and drops cancelled ones; false once the thread is asked to stop.
bool Worker::TakeCommands() {
  std::vector<std::shared_ptr<Transfer>> incoming;
  std::vector<std::shared_ptr<Transfer>> dropped;
  StopMode mode;
  {
    // Swapping the queues out keeps the lock short, so senders do not wait while transfers are set
    // up or delivered.
    std::lock_guard lock(_mutex);
    incoming.swap(_incoming);
    dropped.swap(_dropped);
    mode = _stopMode;
  }
  for (const auto& transfer : incoming) {
    if (mode != StopMode::Running) {
      Finish(transfer, FailedResult(NetworkThread::kShutdownError), mode == StopMode::Deliver);
    } else if (transfer->cancelled()) {
      --gTransferCount;
    } else {
      Start(transfer);
    }
  }
  // Drops come after starts, so a transfer started and cancelled in the same round is already in
  // _active and gets removed.
  for (const auto& transfer : dropped) {
    Remove(transfer.get());
  }
  if (mode != StopMode::Running) {
    AbortAll(mode == StopMode::Deliver);
    return false;
  }
  return true;
}

void Worker::Start(const std::shared_ptr<Transfer>& transfer) {
  Result<std::unique_ptr<CurlTransfer>> created = CurlTransfer::Create(transfer, _bundles);
  if (!created) {
    Finish(transfer, FailedResult(created.error()), true);
    return;
  }
  std::unique_ptr<CurlTransfer> curl = std::move(created).value();
  CURLMcode added = curl_multi_add_handle(_multi, curl->easy());
  if (added != CURLM_OK) {
    Finish(transfer, FailedResult(curl_multi_strerror(added)), true);
    return;
  }
  _active.emplace(transfer.get(), std::move(curl));
}

void Worker::Remove(const Transfer* transfer) {
  auto it = _active.find(transfer);
  if (it == _active.end()) {
    return;  // already finished, or never started
  }
  // The handle must leave the multi before erase frees it.
  curl_multi_remove_handle(_multi, it->second->easy());
  _active.erase(it);
  --gTransferCount;
}

void Worker::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(_multi, &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    CURLcode code = message->data.result;  // the message dies with the handle's removal
    CurlTransfer* curl = CurlTransfer::From(message->easy_handle);
    // The extracted node still owns the CurlTransfer, so curl stays valid until the reset below,
    // even though _active no longer lists it.
    auto node = _active.extract(curl->transfer().get());
    curl_multi_remove_handle(_multi, curl->easy());
    TransferResult result = curl->Finish(code);
    // This copy keeps the Transfer alive once the CurlTransfer, perhaps its last owner, is gone.
    std::shared_ptr<Transfer> transfer = curl->transfer();
    node.mapped().reset();  // frees the easy handle before the sender hears of it
    Finish(transfer, std::move(result), true);
  }
}

void Worker::AbortAll(bool deliver) {
  auto active = std::move(_active);
  _active.clear();
  for (auto& [key, curl] : active) {
    curl_multi_remove_handle(_multi, curl->easy());
    std::shared_ptr<Transfer> transfer = curl->transfer();
    curl.reset();
    Finish(transfer, FailedResult(NetworkThread::kShutdownError), deliver);
  }
}

void Worker::Finish(const std::shared_ptr<Transfer>& transfer, TransferResult result,
                    bool deliver) {
  // Lowered before delivery, so a sender that has its result no longer finds it counted.
  --gTransferCount;
  if (deliver) {
    transfer->Deliver(std::move(result));
  }
}

// The current worker. Never destroyed, so that a request destroyed during the process's exit
// can still call Drop() safely.
struct Registry {
  std::mutex mutex;  // guards worker and exitHookInstalled
  std::unique_ptr<Worker> worker;
  bool exitHookInstalled = false;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

void StopWorker(StopMode mode) {
  Registry& registry = TheRegistry();
  // Held through the join: a Submit from another thread waits until the old worker is gone and
  // then makes a new one.
  std::lock_guard lock(registry.mutex);
  if (registry.worker) {
    registry.worker->Stop(mode);
    registry.worker.reset();
  }
}

}  // namespace

void NetworkThread::Submit(std::shared_ptr<Transfer> transfer) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (!registry.worker) {
    registry.worker = std::make_unique<Worker>();
    // The hook stops whichever worker is current at exit, so one installation is enough even when
    // Shutdown and Submit alternate.
    if (!registry.exitHookInstalled) {
      registry.exitHookInstalled = true;
      std::atexit([] { StopWorker(StopMode::Silent); });
    }
  }
  registry.worker->Submit(std::move(transfer));
}

void NetworkThread::Drop(std::shared_ptr<Transfer> transfer) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Without a worker nothing is held, so a drop does not start one.
  if (registry.worker) {
    registry.worker->Drop(std::move(transfer));
  }
}

void NetworkThread::Shutdown() { StopWorker(StopMode::Deliver); }

bool NetworkThread::IsRunning() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.worker != nullptr;
}

size_t NetworkThread::TransferCount() { return gTransferCount.load(); }

}  // namespace engine
