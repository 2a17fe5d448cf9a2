/*
 * Runs evkit for tests in two ways, and makes and reads the files it works on. run_kit calls
 * run_evkit inside the test process and captures its streams, while start_program forks a separate
 * process that a test can signal, and whose pid must later go to wait_program to be reaped. The
 * generators draw their choices from the caller's random engine, so the engine's state carries
 * over from one call to the next. wait_script and wait_image form a pair: the same arguments give
 * a source text and the bytes expected from building it.
 */
#include "build_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "kit/kit.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

// The pointers in argv borrow from `arguments`, which therefore has to stay unchanged until
// run_evkit returns. The program name goes in first, so callers pass what follows it.
KitRun run_kit(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"evkit"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  KitIo io{.out = out, .err = err, .out_is_terminal = false, .locale = {}, .no_color = true};
  KitRun run;
  run.status = run_evkit(static_cast<int>(argv.size()), argv.data(), io);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Makes summaries comparable between runs: " in 0.42 s" becomes " in <t> s". A time without
// exactly two decimals is left as it is.
std::string without_time(const std::string& summary) {
  return std::regex_replace(summary, std::regex(" in [0-9]+\\.[0-9]{2} s"), " in <t> s");
}

// `output` is opened before the chdir, so a relative path is resolved against the caller's
// directory, not `folder`. The program itself is started after the chdir without a PATH search, so
// a relative command[0] counts from `folder`.
pid_t start_program(const fs::path& folder, const std::vector<std::string>& command, const fs::path& output) {
  const pid_t program = ::fork();
  if (program != 0) {
    return program;
  }
  const int input = ::open("/dev/null", O_RDONLY);
  const int written = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard output and error share one open file and so one offset, which keeps their writes from
  // overwriting each other. Leaving through _exit skips the exit handlers and stream buffers the
  // child copied from the test process; 126 marks a failed setup, 127 a failed exec.
  if (input < 0 || written < 0 || ::dup2(input, 0) < 0 || ::dup2(written, 1) < 0 || ::dup2(written, 2) < 0 ||
      ::chdir(folder.c_str()) != 0) {
    ::_exit(126);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Polls every 5 ms, which makes 200 polls a second: with `seconds` at 10 the program is killed
// after about 2000 polls, then reaped, and -1 is returned. Death by a signal gives 128 plus its
// number, so SIGKILL (9) gives 137.
int wait_program(pid_t program, int seconds) {
  int status = 0;
  for (int waited = 0; ::waitpid(program, &status, WNOHANG) == 0; ++waited) {
    if (waited > seconds * 200) {
      ::kill(program, SIGKILL);
      ::waitpid(program, &status, 0);
      return -1;
    }
    const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run_program(const fs::path& folder, const std::vector<std::string>& command) {
  return wait_program(start_program(folder, command, "/dev/null"), 120);
}

namespace {

// Lines of every family that compile as they stand (a block of IF stands as one entry, so that the
// counts stay even), and a few that stop the compiler.
const std::vector<std::string> kGoodLines = {
    "ADV",
    "BG 3",
    "MSG \"abc\"",
    "MSG \"おはよう。/今日は早いね。\"",
    "NAME 3",
    "MSGN 2,\"ab\"",
    "SELECT \"どうする？\", \"手伝う\", 13, \"出かける\", 14",
    "WAIT 30",
    "KEYWAIT 1",
    "FLAGSET 1,2",
    "FLAGADD 3,FLAG4",
    "FLAGDIV 3,2",
    "IF (FLAG(10) == 1)\n\tWAIT 30\nENDIF",
    "IF (ITEM2(3,4) >= 2)\nMSG \"x\"\nENDIF",
    "CHL 120",
    "CHOUTL",
    "CHILL 3,4",
    "CHOLR 5",
    "OBJSET 1,2,3,4",
    "CHSCALEC 9",
    "CHMOVEL 1,2,3,4",
    "BGBRIGHT 1,2,3",
    "CHBRIGHTR 1,2,3,4",
    "VOICE 300",
    "FLASH 1,9",
    "FADEIN 1,2,3",
    "MONEY -5",
    "MONEY2 100000000",
    "ITEM 1,2,3",
    "JOIN 4",
    "LEAVE 4",
    "FRIENDSHIPADD 1,2",
    "FQPARAMSUB 1,2",
    "DELIVERYSELECT 1,2",
    "QUESTSET 1,2",
    "RUMORCANCEL 3",
    "SHOWWINDOW 1",
    "SE 4",
    "BGM 2",
    "TXTDELETE",
    "SUBTITLE",
    "NONE",
    "  // a comment \"with a quote",
    "",
    "\tSE 4 // and a comment",
};
const std::vector<std::string> kGoodAdvLines = {"BG2 5", "CHTOPL", "SHAKE 1,2,3", "MOSAICIN 1,2", "BATTLE 3"};
const std::vector<std::string> kBadLines = {"BGG 3",        "WAIT 0", "MSG \"a#b\"",       "DATEADD",
                                            "\x81\x40NONE", "BG 300", "IF (FLAG(1) == 1)", "CHL"};

// The distribution includes both ends, hence the minus one; an empty pool would wrap it around, so
// the pool must hold an entry.
const std::string& pick(std::mt19937& rng, const std::vector<std::string>& pool) {
  return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
}

std::string with_line_ends(const std::vector<std::string>& lines, std::mt19937& rng) {
  std::uniform_int_distribution<int> coin(0, 19);
  const std::string end = coin(rng) < 10 ? "\r\n" : "\n";
  std::string text;
  for (const std::string& line : lines) {
    // Entries that span several lines, such as the IF blocks, get the chosen line end inside them
    // too, so one text doesn't mix the two kinds.
    for (const char c : line) {
      text += c == '\n' ? end : std::string(1, c);
    }
    text += end;
  }
  if (coin(rng) == 0 && !text.empty()) {
    text.resize(text.size() - end.size());  // the last line without its end
  }
  // One text in twenty gets this byte, placed before an existing character and so never at the
  // very end. The empty check keeps size() - 1 from wrapping around.
  if (coin(rng) == 0 && !text.empty()) {
    text.insert(std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng), 1, '\x1A');
  }
  return text;
}

}  // namespace

std::string generated_script(std::mt19937& rng) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::string> lines;
  const bool adv = percent(rng) < 50;
  if (adv) {
    lines.push_back("ADV");
  }
  const int count = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < count; ++i) {
    const int roll = percent(rng);
    // A roll of 0 or 1 gives a bad line and 2 to 9 a line from the ADV pool; without the leading
    // ADV, those rolls fall through to the good lines.
    lines.push_back(roll < 2           ? pick(rng, kBadLines)
                    : roll < 10 && adv ? pick(rng, kGoodAdvLines)
                                       : pick(rng, kGoodLines));
  }
  if (percent(rng) < 30) {
    lines.push_back("GOTO " + std::to_string(percent(rng)));
  }
  return with_line_ends(lines, rng);
}

std::string generated_table(std::mt19937& rng) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::string> rows;
  int trigger_type = 0;
  const int count = std::uniform_int_distribution<int>(1, 30)(rng);
  for (int i = 0; i < count; ++i) {
    if (percent(rng) < 20) {
      trigger_type += 1;
    }
    // Now and then a type lower than the one before, or one out of range.
    const int type = percent(rng) < 2 ? trigger_type - 1 : percent(rng) < 1 ? 12 : trigger_type;
    rows.push_back(std::to_string(1000 + i) + "," + std::to_string(type) + "," +
                   std::to_string(percent(rng) * 3) + (percent(rng) < 20 ? ",,,,a note" : ""));
    // Up to four rows with an empty first cell follow each numbered row. `f` advances even when
    // the short row is written, so the third number can skip a value.
    const int filters = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int f = 0; f < filters; ++f) {
      if (percent(rng) < 2) {
        rows.push_back(",1,2");
        continue;
      }
      // Appended to a row that holds its comma already: g++ 12 at -O3 warns falsely (-Wrestrict) of
      // the string a literal is prepended to.
      std::string row = ",";
      row += std::to_string(percent(rng) % 5) + "," + std::to_string(percent(rng)) + "," + std::to_string(f) +
             ",0";
      rows.push_back(row);
    }
    if (percent(rng) < 10) {
      rows.emplace_back();
    }
  }
  return with_line_ends(rows, rng);
}

// Values of n with the same number of digits give texts of equal size: 50 waits take 400 bytes for
// n = 1 and for n = 2.
std::string wait_script(int waits, int n) {
  std::string text;
  for (int i = 0; i < waits; ++i) {
    text += "WAIT " + std::to_string(n) + "\r\n";
  }
  return text;
}

// The image opens with its own total length, low byte first, then holds two bytes for each wait.
// For 300 waits the length is 602, or 0x025A, stored as 5A 02. The length has to fit in 16 bits,
// so `waits` may be at most 32766, and n has to fit in one byte.
std::string wait_image(int waits, int n) {
  const int length = 2 + 2 * waits;
  std::string image{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
  for (int i = 0; i < waits; ++i) {
    image += '\x05';
    image += static_cast<char>(n);
  }
  return image;
}

std::vector<std::pair<std::string, std::string>> files_under(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.emplace_back(fs::relative(entry.path(), folder).generic_string(), read_file(entry.path()));
    }
  }
  // Directory iteration has no specified order; sorting by relative name lets two listings be
  // compared directly.
  std::sort(files.begin(), files.end());
  return files;
}
