#pragma once
// The companion tool, evkit: its commands over the core. Each command declares its subcommand and its
// options on the command line and runs once a parse has chosen it; what it prints goes to the streams of
// KitIo, so tests run it in process.

#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command-line parser's application, which each command's source fills with its options
// (including <CLI/CLI.hpp>); what only runs or lists the commands does without the parser's header.
namespace CLI {
class App;
}  // namespace CLI

// Exit statuses of every command.
inline constexpr int kExitClean = 0;     // nothing wrong (warnings allowed)
inline constexpr int kExitProblems = 1;  // an error in an input, or a file that could not be made
inline constexpr int kExitUsage = 2;     // the command line is wrong

// Where a command prints, and what it knows of its surroundings.
struct KitIo {
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal = false;
  std::string locale;          // the user's language setting, such as "ja_JP.UTF-8"; empty when none is set
  bool no_color = false;       // NO_COLOR is set
  std::istream* in = nullptr;  // standard input, for the commands that read it (play)
};

class KitCommand {
 public:
  virtual ~KitCommand() = default;
  // Adds the subcommand and its options.
  virtual CLI::App* add_to(CLI::App& app) = 0;
  // Runs after a parse that chose this command; returns the exit status.
  virtual int run(KitIo& io) = 0;
};

// A command of evkit: the name its subcommand takes (what add_to gives it) and what makes it.
struct KitCommandRow {
  std::string_view name;
  std::unique_ptr<KitCommand> (*make)();
};

// Every command of evkit, in the order --help lists them.
std::span<const KitCommandRow> kit_commands();

// The version evkit and evconv report.
inline constexpr const char* kToolVersion = "1.0.0";

// Parses the command line, runs the chosen command and returns its exit status.
int run_evkit(int argc, const char* const* argv, KitIo& io);
