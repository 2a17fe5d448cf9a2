/*
 * Switches standard input to unbuffered, unechoed keys for the lifetime of one object, with one
 * implementation for Windows and one for POSIX. The constructor keeps the old mode in Saved,
 * read_key depends on the changed mode, and the destructor restores it.
 */
#include "kit/play_terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#ifdef _WIN32

struct ConsoleTerminal::Saved {
  HANDLE input = nullptr;
  DWORD mode = 0;
};

bool input_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

ConsoleTerminal::ConsoleTerminal(std::ostream& out) : out_(out), saved_(std::make_unique<Saved>()) {
  saved_->input = GetStdHandle(STD_INPUT_HANDLE);
  GetConsoleMode(saved_->input, &saved_->mode);
  SetConsoleMode(saved_->input, saved_->mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

ConsoleTerminal::~ConsoleTerminal() { SetConsoleMode(saved_->input, saved_->mode); }

int ConsoleTerminal::read_key() {
  wchar_t key = 0;
  DWORD read = 0;
  if (ReadConsoleW(saved_->input, &key, 1, &read, nullptr) == 0 || read == 0) {
    return -1;
  }
  // Enter becomes '\n' here as on POSIX. A unit of 128 or more gives 0, which stays distinct from
  // the -1 of a failed read.
  return key == L'\r' ? '\n' : (key < 128 ? static_cast<int>(key) : 0);
}

#else

struct ConsoleTerminal::Saved {
  termios mode{};
  bool changed = false;
};

bool input_is_terminal() { return isatty(STDIN_FILENO) != 0; }

ConsoleTerminal::ConsoleTerminal(std::ostream& out) : out_(out), saved_(std::make_unique<Saved>()) {
  if (tcgetattr(STDIN_FILENO, &saved_->mode) == 0) {
    termios raw = saved_->mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // One byte is enough to end a read and no timer runs, so read_key blocks until a key comes.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // The destructor restores the mode only if this call succeeded.
    saved_->changed = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

ConsoleTerminal::~ConsoleTerminal() {
  if (saved_->changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
  }
}

int ConsoleTerminal::read_key() {
  unsigned char key = 0;
  return ::read(STDIN_FILENO, &key, 1) == 1 ? (key == '\r' ? '\n' : key) : -1;
}

#endif

void ConsoleTerminal::write(std::string_view text) {
  out_ << text;
  // Text without a line end must be visible before read_key blocks.
  out_.flush();
}
