// The layer under WebRequest: transfers on the network thread, delivered through an EventQueue
// that the test drains itself, and the guarantee that a cancelled transfer never calls back.

#include "engine/net/Transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/EventQueue.h"
#include "engine/net/NetworkThread.h"
#include "support/HttpsServer.h"
#include "NetTestHelpers.h"

namespace {

using engine::EventQueue;
using engine::NetworkThread;
using engine::Transfer;
using engine::TransferRequest;
using engine::TransferResult;
using testing_support::HttpsServer;
using namespace std::chrono_literals;

// Runs transfers against a local HTTPS server and checks when, where and whether their callbacks
// run. A test builds a Transfer from Request(), submits it to the network thread, waits until the
// outcome is posted to `events`, and then calls Deliver to run the callback on its own thread.
// Because waiting and delivering are separate steps, a test can look at the state or cancel in
// between. The exit test stands outside the fixture, as its code has to run in a process that
// ends.
class TransferTest : public ::testing::Test {
 protected:
  TransferTest() {
    server.On("GET", "/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("echo " + req.get_param_value("n"), "text/plain");
    });
  }

  // A destructor's body runs before the members are destroyed, so the network thread has stopped
  // while `events` and `server` still exist.
  ~TransferTest() override { NetworkThread::Shutdown(); }  // closes idle connections first

  TransferRequest Request(const std::string& pathAndQuery) {
    TransferRequest request;
    request.url = server.url(pathAndQuery);
    // The transfer checks the server's certificate against this file.
    request.settings.caFile = server.certFile().string();
    return request;
  }

  // Waits until `count` actions are posted to the queue.
  bool WaitForPosts(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Pending only counts what is queued and runs none of it, so no callback has fired when this
    // returns.
    while (events.Pending() < count) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      // Waits in slices of 20 ms, so that the loop comes back to check the count and the deadline.
      events.WaitUntil(std::chrono::steady_clock::now() + 20ms);
    }
    return true;
  }

  HttpsServer server;
  EventQueue events;
};

TEST_F(TransferTest, OutcomeRunsOnlyWhenTheQueueIsDrained) {
  // A default id matches no running thread, so the later comparison cannot pass unless the
  // callback has set it.
  std::thread::id ranOn;
  TransferResult got;
  int calls = 0;
  auto transfer = std::make_shared<Transfer>(Request("/echo?n=1"), events, [&](TransferResult&& result) {
    ranOn = std::this_thread::get_id();
    got = std::move(result);
    ++calls;
  });
  NetworkThread::Submit(transfer);
  ASSERT_TRUE(WaitForPosts(1));
  EXPECT_EQ(calls, 0);
  events.Deliver();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(got.transportFailed);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(got.body, "echo 1");
}

TEST_F(TransferTest, CancelAfterTheOutcomeWasPostedStillSuppressesIt) {
  int calls = 0;
  auto transfer = std::make_shared<Transfer>(Request("/echo?n=2"), events,
                                             [&](TransferResult&&) { ++calls; });
  NetworkThread::Submit(transfer);
  ASSERT_TRUE(WaitForPosts(1));
  // The outcome already sits in the queue here, so Cancel has to silence a posted action as well
  // as stop the network work.
  transfer->Cancel();
  events.Deliver();
  EXPECT_EQ(calls, 0);
}

TEST_F(TransferTest, ManyTransfersRunSideBySide) {
  constexpr int kCount = 24;
  std::map<int, std::string> bodies;
  std::vector<std::shared_ptr<Transfer>> transfers;
  for (int i = 0; i < kCount; ++i) {
    // `i` is captured by value because the loop changes it. `bodies` needs no lock: callbacks run
    // inside Deliver, on the test's thread.
    transfers.push_back(std::make_shared<Transfer>(
        Request("/echo?n=" + std::to_string(i)), events,
        [&bodies, i](TransferResult&& result) { bodies[i] = result.body; }));
    NetworkThread::Submit(transfers.back());
  }
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (bodies.size() < kCount && std::chrono::steady_clock::now() < deadline) {
    events.WaitUntil(std::chrono::steady_clock::now() + 20ms);
    events.Deliver();
  }
  // Comes before the ASSERT below, which would leave the test at once and skip the cancelling.
  for (auto& transfer : transfers) {
    transfer->Cancel();  // none may post into `events` once the test ends
  }
  ASSERT_EQ(bodies.size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(bodies[i], "echo " + std::to_string(i));
  }
}

// The process may end with a transfer under way: the exit hook drops it and joins the network
// thread before the rest of the process is torn down (a hook registered earlier runs later).
TEST(NetworkThreadExitTest, ProcessExitsCleanlyWithATransferUnderWay) {
  // The "threadsafe" style runs the test binary afresh for the child, rather than going on from a
  // fork of a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HttpsServer server;
        net_test::Latch latch;
        server.On("GET", "/slow", [&latch](const httplib::Request&, httplib::Response& res) {
          latch.MarkEntered();
          // The latch is never released, so the transfer cannot finish by itself before the
          // process exits.
          latch.Wait();
          res.set_content("late", "text/plain");
        });
        std::atexit([] {
          std::fprintf(stderr, "at exit: running %d, transfers %zu\n", int(NetworkThread::IsRunning()),
                       NetworkThread::TransferCount());
        });
        EventQueue events;
        TransferRequest request;
        request.url = server.url("/slow");
        request.settings.caFile = server.certFile().string();
        auto transfer = std::make_shared<Transfer>(request, events, [](TransferResult&&) {});
        NetworkThread::Submit(transfer);
        if (!latch.WaitEntered()) {
          // _Exit skips the exit hooks, and code 3 does not match the expected 0, so a request
          // that never arrived fails the test.
          std::_Exit(3);
        }
        std::fprintf(stderr, "exiting with %zu transfer under way\n", NetworkThread::TransferCount());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "exiting with 1 transfer under way\nat exit: running 0, transfers 0");
}

}  // namespace
