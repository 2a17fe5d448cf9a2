#pragma once
// Work on many threads whose results are handed on in order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Runs work(i) for every i below count on `jobs` threads (at least one) and hands each result to take(),
// in the order of i, as soon as it and every one before it are done. Only the result the hand-off waits
// for wakes it: the others are taken with it, without a wake of their own. No work starts more than
// 1,024 places after the last result taken: the results waiting to be taken stay few, however many go
// faster than one before them.
template <typename Result>
void run_in_order(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& work,
                  const std::function<void(std::size_t, Result&&)>& take) {
  constexpr std::size_t kAhead = 1024;
  std::map<std::size_t, Result> done;  // those not yet taken
  std::atomic<std::size_t> taken{0};
  std::size_t awaited = 0;  // the result the hand-off waits for, under `mutex`
  // A worker that went too far ahead waits until it is half as far ahead; the first result taken that
  // lets one of them on wakes them.
  std::size_t wake_at = std::numeric_limits<std::size_t>::max();
  std::mutex mutex;
  std::condition_variable ready;
  std::condition_variable moved;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      if (i >= taken + kAhead) {
        std::unique_lock<std::mutex> lock(mutex);
        while (i >= taken + kAhead / 2) {
          wake_at = std::min(wake_at, i + 1 - kAhead / 2);
          moved.wait(lock);
        }
      }
      Result result = work(i);
      bool awaited_now = false;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        done.emplace(i, std::move(result));
        awaited_now = i == awaited;
      }
      if (awaited_now) {
        ready.notify_one();
      }
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned j = 0; j < std::max(1U, jobs); ++j) {
    threads.emplace_back(worker);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    awaited = i;
    ready.wait(lock, [&] { return done.contains(i); });
    Result result = std::move(done.extract(i).mapped());
    taken = i + 1;
    const bool wake = taken >= wake_at;
    if (wake) {
      wake_at = std::numeric_limits<std::size_t>::max();
    }
    lock.unlock();
    if (wake) {
      moved.notify_all();
    }
    take(i, std::move(result));
  }
}
