#include "kit/folder_watch.h"

#include <atomic>
#include <map>
#include <set>

#include "base/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Changes that follow a first one within this time are taken into the same rebuild, up to kSettleRounds
// times, so that an editor's save (a temporary file, a rename) or a copied folder is built once.
constexpr int kSettleMilliseconds = 30;
constexpr int kSettleRounds = 4;

}  // namespace

#ifdef _WIN32

namespace {

// The console's handler has no way to reach an object: it sets an event that carries the process's id
// in its name, which the watch waits on.
std::wstring stop_event_name() {
  return L"Local\\evkit-watch-stop-" + std::to_wstring(GetCurrentProcessId());
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, stop_event_name().c_str()); stop != nullptr) {
    SetEvent(stop);
    CloseHandle(stop);
  }
  return TRUE;
}

struct FolderHandle {
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool with_subfolders = false;
  alignas(DWORD) unsigned char changes[32 * 1024]{};
};

std::string utf8_of_wide(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

bool start_reading(FolderHandle& handle) {
  ResetEvent(handle.event);
  handle.overlapped = OVERLAPPED{};
  handle.overlapped.hEvent = handle.event;
  return ReadDirectoryChangesW(handle.folder, handle.changes, sizeof handle.changes, handle.with_subfolders,
                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                   FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE,
                               nullptr, &handle.overlapped, nullptr) != 0;
}

}  // namespace

struct FolderWatch::State {
  HANDLE stop = nullptr;
  std::atomic<bool> stopped{false};
  std::map<std::wstring, std::unique_ptr<FolderHandle>> folders;
  std::string problem;
  std::set<std::string> unwatched;  // the folders a problem was told of, each told once

  // Whether the changes that have come in (each folder's reading is started again) name a wanted file.
  bool take_changes(const std::function<bool(const std::string&)>& wanted) {
    bool relevant = false;
    for (auto& [name, handle] : folders) {
      DWORD bytes = 0;
      if (WaitForSingleObject(handle->event, 0) != WAIT_OBJECT_0 ||
          !GetOverlappedResult(handle->folder, &handle->overlapped, &bytes, FALSE)) {
        continue;
      }
      // No bytes: more changes than the buffer holds, so any may be wanted.
      relevant = relevant || bytes == 0;
      for (DWORD at = 0; bytes != 0;) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(handle->changes + at);
        const std::wstring changed(change->FileName, change->FileNameLength / sizeof(wchar_t));
        const std::string path = utf8_of_wide(changed.data(), static_cast<int>(changed.size()));
        const std::size_t separator = path.find_last_of('\\');
        const std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
        // A new folder (under a folder watched with its subfolders) may hold inputs already.
        const DWORD attributes = GetFileAttributesW((name + L"\\" + changed).c_str());
        const bool new_folder = change->Action == FILE_ACTION_ADDED &&
                                attributes != INVALID_FILE_ATTRIBUTES &&
                                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        relevant = relevant || wanted(file) || new_folder;
        if (change->NextEntryOffset == 0) {
          break;
        }
        at += change->NextEntryOffset;
      }
      start_reading(*handle);
    }
    return relevant;
  }

  std::vector<HANDLE> handles() const {
    std::vector<HANDLE> all{stop};
    for (const auto& [name, handle] : folders) {
      all.push_back(handle->event);
    }
    return all;
  }
};

FolderWatch::FolderWatch() : state_(std::make_unique<State>()) {
  state_->stop = CreateEventW(nullptr, TRUE, FALSE, stop_event_name().c_str());
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

FolderWatch::~FolderWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  for (auto& [name, handle] : state_->folders) {
    CancelIo(handle->folder);
    CloseHandle(handle->folder);
    CloseHandle(handle->event);
  }
  CloseHandle(state_->stop);
}

const std::string& FolderWatch::problem() const { return state_->problem; }

void FolderWatch::watch(const std::vector<WatchedFolder>& folders) {
  state_->problem.clear();
  for (const WatchedFolder& folder : folders) {
    std::error_code error;
    const std::wstring name = fs::absolute(folder.path, error).lexically_normal().wstring();
    if (state_->folders.contains(name)) {
      continue;
    }
    // WaitForMultipleObjects waits for at most 64 handles, the stop among them.
    if (state_->folders.size() + 1 >= MAXIMUM_WAIT_OBJECTS) {
      if (state_->unwatched.insert(utf8_of(folder.path)).second) {
        state_->problem = "too many folders to watch: " + utf8_of(folder.path) + " is not watched";
      }
      continue;
    }
    auto handle = std::make_unique<FolderHandle>();
    handle->with_subfolders = folder.with_subfolders;
    handle->folder =
        CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    handle->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (handle->folder == INVALID_HANDLE_VALUE || handle->event == nullptr || !start_reading(*handle)) {
      if (state_->unwatched.insert(utf8_of(folder.path)).second) {
        state_->problem = "the folder " + utf8_of(folder.path) + " cannot be watched";
      }
      if (handle->folder != INVALID_HANDLE_VALUE) {
        CloseHandle(handle->folder);
      }
      if (handle->event != nullptr) {
        CloseHandle(handle->event);
      }
      continue;
    }
    state_->folders.emplace(name, std::move(handle));
    state_->unwatched.erase(utf8_of(folder.path));
  }
}

bool FolderWatch::wait_for_change(const std::function<bool(const std::string&)>& wanted) {
  while (!stop_requested()) {
    const std::vector<HANDLE> handles = state_->handles();
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    if (stop_requested() || !state_->take_changes(wanted)) {
      continue;
    }
    for (int round = 0; round < kSettleRounds && !stop_requested(); ++round) {
      if (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                 kSettleMilliseconds) == WAIT_TIMEOUT) {
        break;
      }
      state_->take_changes(wanted);
    }
    return !stop_requested();
  }
  return false;
}

bool FolderWatch::stop_requested() {
  if (!state_->stopped && WaitForSingleObject(state_->stop, 0) == WAIT_OBJECT_0) {
    state_->stopped = true;
  }
  return state_->stopped;
}

#else

namespace {

// The folder and, when asked, every folder under it that is not hidden.
std::vector<fs::path> folders_under(const WatchedFolder& folder) {
  std::vector<fs::path> found{folder.path};
  if (!folder.with_subfolders) {
    return found;
  }
  std::error_code error;
  fs::recursive_directory_iterator walk(folder.path, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const bool hidden = utf8_of(walk->path().filename()).starts_with('.');
    std::error_code status_error;
    if (hidden) {
      walk.disable_recursion_pending();
    } else if (walk->is_directory(status_error)) {
      found.push_back(walk->path());
    }
  }
  return found;
}

}  // namespace

struct FolderWatch::State {
  int changes = -1;  // inotify
  int signals = -1;  // signalfd of SIGINT and SIGTERM
  sigset_t caught{};
  sigset_t previous{};
  std::atomic<bool> stopped{false};
  std::string problem;
  std::set<std::string> unwatched;  // the folders a problem was told of, each told once

  // Reads the changes that have come in; whether one names a wanted file or a new folder.
  bool take_changes(const std::function<bool(const std::string&)>& wanted) const {
    alignas(inotify_event) char buffer[16 * 1024];
    bool relevant = false;
    for (;;) {
      const ssize_t got = ::read(changes, buffer, sizeof buffer);
      if (got <= 0) {
        return relevant;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string name = event->len > 0 ? std::string(event->name) : std::string();
        relevant = relevant || (event->mask & IN_Q_OVERFLOW) != 0 || (event->mask & IN_ISDIR) != 0 ||
                   (!name.empty() && wanted(name));
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  // Waits up to `milliseconds` (-1: without end) for a change or a signal; true when changes came.
  bool wait(int milliseconds) const {
    pollfd watched[2] = {{.fd = changes, .events = POLLIN, .revents = 0},
                         {.fd = signals, .events = POLLIN, .revents = 0}};
    return ::poll(watched, 2, milliseconds) > 0 && (watched[0].revents & POLLIN) != 0 &&
           (watched[1].revents & POLLIN) == 0;
  }
};

FolderWatch::FolderWatch() : state_(std::make_unique<State>()) {
  State& state = *state_;
  sigemptyset(&state.caught);
  sigaddset(&state.caught, SIGINT);
  sigaddset(&state.caught, SIGTERM);
  // Blocked before any worker thread starts, so that the threads inherit it and only the descriptor
  // receives the signals.
  ::pthread_sigmask(SIG_BLOCK, &state.caught, &state.previous);
  state.signals = ::signalfd(-1, &state.caught, SFD_NONBLOCK | SFD_CLOEXEC);
  state.changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state.signals < 0 || state.changes < 0) {
    state.problem = "folders cannot be watched on this system";
  }
}

FolderWatch::~FolderWatch() {
  State& state = *state_;
  // A signal still pending is taken, so that unblocking it does not end the process.
  stop_requested();
  if (state.changes >= 0) {
    ::close(state.changes);
  }
  if (state.signals >= 0) {
    ::close(state.signals);
  }
  ::pthread_sigmask(SIG_SETMASK, &state.previous, nullptr);
}

const std::string& FolderWatch::problem() const { return state_->problem; }

void FolderWatch::watch(const std::vector<WatchedFolder>& folders) {
  if (state_->changes < 0) {
    return;
  }
  state_->problem.clear();
  constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
  for (const WatchedFolder& folder : folders) {
    for (const fs::path& path : folders_under(folder)) {
      // A folder watched before keeps its watch.
      if (::inotify_add_watch(state_->changes, path.c_str(), kChanges | IN_ONLYDIR) >= 0) {
        state_->unwatched.erase(utf8_of(path));
      } else if (state_->unwatched.insert(utf8_of(path)).second) {
        state_->problem = "the folder " + utf8_of(path) + " cannot be watched";
      }
    }
  }
}

bool FolderWatch::wait_for_change(const std::function<bool(const std::string&)>& wanted) {
  while (!stop_requested()) {
    if (!state_->wait(-1) || !state_->take_changes(wanted)) {
      continue;
    }
    for (int round = 0; round < kSettleRounds && state_->wait(kSettleMilliseconds); ++round) {
      state_->take_changes(wanted);
    }
    return !stop_requested();
  }
  return false;
}

bool FolderWatch::stop_requested() {
  State& state = *state_;
  signalfd_siginfo taken{};
  while (state.signals >= 0 && ::read(state.signals, &taken, sizeof taken) == sizeof taken) {
    state.stopped = true;
  }
  return state.stopped;
}

#endif
