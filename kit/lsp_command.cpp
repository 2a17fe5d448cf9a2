// evkit lsp: the language server on standard input and output. A reader thread cuts the input into
// frames; the main thread answers them in order and publishes the diagnostics of the changed documents
// as soon as the input holds nothing more (every message that had arrived answered first, so a version
// that one of them replaces is never checked), or, while the input keeps coming, once their wait is over.
// Standard output carries nothing but the protocol; the server's own log goes to standard error, or to
// the file of --log.

#include "kit/lsp_command.h"

#include <CLI/CLI.hpp>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "kit/code_explanations.h"
#include "kit/lsp_server.h"
#include "kit/printers.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Frames read by the reader thread, waiting for the main thread.
struct FrameQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Frame> frames;
  bool ended = false;
  bool checked = false;  // a background check has ended
  // The reader has read all the input held and waits in a read with no part of a frame kept: the frames
  // above are all that has arrived. `drained_news` is set each time the reader comes to that.
  bool drained = false;
  bool drained_news = false;
};

// The running executable, or empty when the system does not say.
std::filesystem::path running_executable() {
#ifdef _WIN32
  wchar_t name[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, name, MAX_PATH);
  return size == 0 || size == MAX_PATH ? std::filesystem::path() : std::filesystem::path(name, name + size);
#else
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

// The page of the codes as installed with the executable: beside it (the Windows zip, the build folder)
// or in the package's documents (bin/../share/doc/evconv); as a file: URI, empty when there is none.
std::string installed_codes_page() {
  const std::filesystem::path executable = running_executable();
  if (executable.empty()) {
    return {};
  }
  const std::filesystem::path folder = executable.parent_path();
  for (const std::filesystem::path& page :
       {folder / kCodesPage, folder.parent_path() / "share" / "doc" / "evconv" / kCodesPage}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(page, error)) {
      const std::u8string text = page.lexically_normal().generic_u8string();
      return artifact_uri(std::string(text.begin(), text.end()));
    }
  }
  return {};
}

long read_input(char* buffer, unsigned size) {
#ifdef _WIN32
  return _read(0, buffer, size);
#else
  return static_cast<long>(::read(STDIN_FILENO, buffer, size));
#endif
}

// Whether the input is known to hold no byte now: a pipe with nothing in it. A file, a terminal or a
// failure to tell says no.
bool input_is_empty() {
#ifdef _WIN32
  DWORD available = 0;
  return PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr) != 0 &&
         available == 0;
#else
  pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  return ::poll(&input, 1, 0) == 0;
#endif
}

void write_output(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void read_frames(const std::shared_ptr<FrameQueue>& shared) {
  FrameQueue& queue = *shared;
  FrameReader reader;
  char buffer[1 << 16];
  while (true) {
    if (reader.pending() == 0 && input_is_empty()) {
      std::lock_guard lock(queue.mutex);
      queue.drained = true;
      queue.drained_news = true;
      queue.arrived.notify_one();
    }
    const long got = read_input(buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    std::lock_guard lock(queue.mutex);
    queue.drained = false;
    for (std::optional<Frame> frame = reader.next(); frame; frame = reader.next()) {
      queue.frames.push_back(std::move(*frame));
    }
    queue.arrived.notify_one();
  }
  std::lock_guard lock(queue.mutex);
  queue.ended = true;
  queue.arrived.notify_one();
}

LanguageServer::Time server_time() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int serve(LanguageServer& server, const std::shared_ptr<FrameQueue>& shared) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The reader shares the queue: it may still be blocked in a read when the client has sent exit and
  // keeps the pipe open, so it is left behind and ends with the process.
  FrameQueue& queue = *shared;
  std::thread(read_frames, shared).detach();
  const auto send = [](const std::vector<Json>& messages) {
    for (const Json& message : messages) {
      write_output(frame_message(message));
    }
    std::fflush(stdout);
  };
  while (!server.exit_status()) {
    std::vector<Frame> frames;
    bool ended = false;
    bool drained = false;
    {
      std::unique_lock lock(queue.mutex);
      const auto ready = [&] {
        return !queue.frames.empty() || queue.ended || queue.checked || queue.drained_news;
      };
      if (const auto deadline = server.next_deadline()) {
        queue.arrived.wait_for(lock, std::chrono::microseconds(*deadline - server_time()), ready);
      } else {
        queue.arrived.wait(lock, ready);
      }
      frames.assign(std::make_move_iterator(queue.frames.begin()),
                    std::make_move_iterator(queue.frames.end()));
      queue.frames.clear();
      ended = queue.ended;
      drained = queue.drained;
      queue.checked = false;
      queue.drained_news = false;
    }
    const LanguageServer::Time now = server_time();
    send(server.receive(frames, now));
    if (drained) {
      send(server.publish_changed(now));
    } else if (frames.empty()) {
      send(server.publish_due(now));
    }
    send(server.take_checked());
    if (ended && !server.exit_status()) {
      // The client went away without exit.
      return 1;
    }
  }
  return *server.exit_status();
}

class LspCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand("lsp", "Runs the language server on standard input and output.");
    command->add_option("--log", log_path_, "Writes the server's log to FILE instead of standard error")
        ->option_text("FILE");
    return command;
  }

  int run(KitIo& io) override {
    std::ofstream file;
    if (!log_path_.empty()) {
      file.open(log_path_, std::ios::app);
      if (!file) {
        io.err << "evkit lsp: cannot write the log " << log_path_ << "\n";
        return kExitProblems;
      }
    }
    ServerOptions options;
    options.language = chosen_language({}, io.locale);
    options.log = log_path_.empty() ? &io.err : &file;
    options.codes_page = installed_codes_page();
    // The documents are checked on a thread of their own, which wakes the loop when a check has ended.
    const auto shared = std::make_shared<FrameQueue>();
    options.background_checks = true;
    options.checked = [shared] {
      {
        const std::lock_guard lock(shared->mutex);
        shared->checked = true;
      }
      shared->arrived.notify_one();
    };
    LanguageServer server(options);
    return serve(server, shared);
  }

 private:
  std::string log_path_;
};

}  // namespace

std::unique_ptr<KitCommand> make_lsp_command() { return std::make_unique<LspCommand>(); }
