#pragma once
// Where a run's console text goes and where a stop waits for the Enter key. The tool's own console is
// the process's standard output and input; tests capture theirs, and a run of the companion has one
// that shows nothing and never waits.

#include <cstdio>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;
  // Shows the text as it stands (Shift-JIS).
  virtual void print(std::string_view text) = 0;
  // Waits for the Enter key; a closed or ended input returns at once.
  virtual void wait_for_enter() = 0;
};

// The console over two C streams.
class StreamConsole final : public Console {
 public:
  StreamConsole(std::FILE* out, std::FILE* in) : out_(out), in_(in) {}
  void print(std::string_view text) override;
  void wait_for_enter() override;

 private:
  std::FILE* out_;
  std::FILE* in_;
};

// Shows nothing and never waits.
class SilentConsole final : public Console {
 public:
  void print(std::string_view) override {}
  void wait_for_enter() override {}
};
