#include "base/interrupt.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <unistd.h>
#endif

namespace {

// Enough for every output that one process has open at once (one a build's thread), with room to spare.
constexpr std::size_t kSlots = 256;

// Each slot owns a copy of its path while it is set. Only the handlers read it. On POSIX they run on
// the thread they interrupt, and a slot is emptied before its copy is released; on Windows on a thread
// of their own, so a copy is released only while the handler cannot be reading it.
std::array<std::atomic<char*>, kSlots> watched_paths{};
#ifdef _WIN32
std::mutex watched_paths_read;
#endif

void remove_watched() {
  for (std::atomic<char*>& slot : watched_paths) {
    if (const char* path = slot.load(std::memory_order_acquire); path != nullptr) {
#ifdef _WIN32
      DeleteFileA(path);
#else
      ::unlink(path);
#endif
    }
  }
}

#ifdef _WIN32
// The file is open without a share mode that keeps it from being deleted, so it goes when the process
// has ended; returning FALSE lets the default handler end the process.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    const std::lock_guard<std::mutex> reading(watched_paths_read);
    remove_watched();
  }
  return FALSE;
}
#else
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) {
    sigaddset(&set, signal);
  }
  return set;
}

// The process then ends by the same signal, as it would have without the handler.
void on_interrupt(int signal) {
  remove_watched();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

}  // namespace

void install_interrupt_handlers() {
#ifdef _WIN32
  SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  std::signal(SIGXFSZ, SIG_IGN);
  for (const int signal : kInterrupts) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
      continue;
    }
    action.sa_handler = on_interrupt;
    action.sa_mask = interrupt_set();
    action.sa_flags = 0;
    ::sigaction(signal, &action, nullptr);
  }
#endif
}

int watch_temporary(const std::string& path) {
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (std::size_t i = 0; i < kSlots; ++i) {
    char* empty = nullptr;
    if (watched_paths[i].compare_exchange_strong(empty, copy, std::memory_order_acq_rel)) {
      return static_cast<int>(i);
    }
  }
  delete[] copy;
  return -1;
}

void unwatch_temporary(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) {
#ifdef _WIN32
    const std::lock_guard<std::mutex> reading(watched_paths_read);
#endif
    delete[] watched_paths[static_cast<std::size_t>(slot)].exchange(nullptr, std::memory_order_acq_rel);
  }
}

#ifdef _WIN32
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;
#else
InterruptsHeld::InterruptsHeld() {
  const sigset_t held = interrupt_set();
  ::sigprocmask(SIG_BLOCK, &held, &previous);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
#endif
