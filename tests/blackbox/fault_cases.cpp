// Runs whose surroundings fail: an output that cannot be written or created, a full disk, a log that
// can never be opened, an input that is no readable file, an input that is its own output. Each stops
// with its code and the banner, exits with status 1 and leaves every file that existed as it was,
// except the log. The faults hold for root too (CI runs as root): a directory where a file should go, a
// file where a directory should be, a file-size limit, a working directory that has been removed.
//
// Then runs that others set traps for: links planted by another user where the log or a temporary
// goes, FIFOs and devices as the input or the log, an interrupt in the middle of a write. Nothing is
// ever written through a link or into anything but a regular file, and nothing waits forever.

#include <signal.h>

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"

namespace {

const std::vector<std::string> kBanner = {"////////////////////////////////////////////////",
                                          "　　コードエラー",
                                          "",
                                          "　　　　　ログを参照してください。",
                                          "////////////////////////////////////////////////",
                                          "Enterを押すと次に進みます。"};

// The lines of the not-found message for `name`, printed `times` times.
std::vector<std::string> not_found(const std::string& name, int times) {
  std::vector<std::string> lines;
  for (int i = 0; i < times; ++i) {
    lines.insert(lines.end(), {"", "ファイルが見つかりません(" + name + ")"});
  }
  return lines;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : parts) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

constexpr char kScriptOpened[] = "TXTデータ（スクリプト）のコンバート";
constexpr char kTableOpened[] = "CSVデータ（フィルタ）のコンバート";
constexpr char kCannotOpen[] = "ファイルが開けませんでした。";
constexpr char kCannotWrite[] = "ファイルに書き込めませんでした。";
constexpr char kWriting[] = "コンバートデータを出力。";

// A script that compiles to 10,002 bytes, with a log of far fewer bytes (it keeps 199 lines).
const std::string kLongScript = repeated("TXTDELETE\n", 10000);
// A table whose area file is 7 + 6 x 2000 = 12,007 bytes.
const std::string kLongTable = repeated("1,0,0\n", 2000);
constexpr long kSizeLimit = 8192;
// A table whose area file is 7 + 20,000 x (6 + 40 x 7) = 5,720,007 bytes: long enough to write that
// the run can be stopped in the middle of it.
const std::string kLargeTable = repeated("1,0,0\n" + repeated(",1,2,3,4\n", 40), 20000);
// A line of 100,000 bytes that the log holds whole, past what a pipe takes in (64 KiB).
const std::string kLongLine(100000, 'A');

// A stop on an input that cannot be opened, as for a missing file.
BlackBoxCase refused_input(const std::string& name, const std::string& input, const std::string& log_name,
                           Faults faults) {
  const bool table = input.ends_with(".csv");
  return {.name = name,
          .arguments = {input},
          .faults = std::move(faults),
          .exit_status = 1,
          .log = ExpectedLog{.name = log_name,
                             .last_lines = {table ? kTableOpened : kScriptOpened, "オープンファイル名", input,
                                            kCannotOpen},
                             .whole = true},
          .console = joined({{table ? "CSV_DATA" : "TXT_DATA"}, not_found(input, 2), {""}, kBanner})};
}

// The area file is being written when the run gets the signal: the old file stays, the temporary goes.
BlackBoxCase interrupted(const std::string& name, int signal) {
  return {.name = "12.csv, " + name + " while area12.dat is written",
          .files = {{"12.csv", kLargeTable}, {"area12.dat", "OLD"}},
          .arguments = {"12.csv"},
          .faults = {.interrupt = signal, .native_only = true}};
}

std::vector<BlackBoxCase> fault_cases() {
  return {
      // The output write fails.
      {.name = "12.txt, the output file cannot grow past a size limit",
       .files = {{"12.txt", kLongScript}, {"12.dat", "OLD"}},
       .arguments = {"12.txt"},
       .faults = {.file_size_limit = kSizeLimit},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotWrite}},
       .console = joined({{"出力", "ファイル書き込み失敗"}, kBanner})},
      {.name = "12.csv, the area file cannot grow past a size limit",
       .files = {{"12.csv", kLongTable}, {"area12.dat", "OLD"}},
       .arguments = {"12.csv"},
       .faults = {.file_size_limit = kSizeLimit},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "area12.dat", kCannotWrite}},
       .console = joined({{"出力", "ファイル書き込み失敗"}, kBanner})},
      {.name = "12.txt, a directory stands where 12.dat would go",
       .files = {{"12.txt", "TXTDELETE\n"}, {"12.dat/keep", "K"}},
       .arguments = {"12.txt"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("12.dat", 2), {""}, kBanner})},
      {.name = "12.csv, a directory stands where area12.dat would go",
       .files = {{"12.csv", "1,0,0\n"}, {"area12.dat/keep", "K"}},
       .arguments = {"12.csv"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "area12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("area12.dat", 2), {""}, kBanner})},
      // The area file goes to the working directory; when that is gone, neither it nor the log can be
      // created: the log is tried 7 times and the banner still shows. (Wine falls back to another
      // directory for a working directory that is gone, so the fault cannot be made there.)
      {.name = "12.csv, the working directory for area12.dat no longer exists",
       .files = {{"12.csv", "1,0,0\n"}},
       .arguments = {std::string(kCaseDirectory) + "/12.csv"},
       .faults = {.directories = {"gone"}, .removed_working_directory = "gone", .native_only = true},
       .exit_status = 1,
       .console = joined({{"出力"}, not_found("area12.dat", 2), not_found("12.log", 7), {""}, kBanner})},

      // The log file can never be opened.
      {.name = "12.txt stops while a directory stands where 12.log would go",
       .files = {{"12.txt", "MSG\n"}},
       .arguments = {"12.txt"},
       .faults = {.directories = {"12.log"}},
       .exit_status = 1,
       .console = joined({{"出力加工"}, not_found("12.log", 7), {""}, kBanner})},

      // The input is no readable file.
      {.name = "12.txt is a directory",
       .arguments = {"12.txt"},
       .faults = {.directories = {"12.txt"}},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kScriptOpened, "オープンファイル名", "12.txt", kCannotOpen},
                          .whole = true},
       .console = joined({{"TXT_DATA"}, not_found("12.txt", 2), {""}, kBanner})},
      {.name = "12.csv is a directory",
       .arguments = {"12.csv"},
       .faults = {.directories = {"12.csv"}},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kTableOpened, "オープンファイル名", "12.csv", kCannotOpen},
                          .whole = true},
       .console = joined({{"CSV_DATA"}, not_found("12.csv", 2), {""}, kBanner})},
      {.name = "f/12.txt runs through the regular file f",
       .files = {{"f", "TXTDELETE\n"}},
       .arguments = {"f/12.txt"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kScriptOpened, "オープンファイル名", "f/12.txt", kCannotOpen},
                          .whole = true},
       .console = joined({{"TXT_DATA"}, not_found("f/12.txt", 2), {""}, kBanner})},
      // Without "/" the log's name keeps the whole path, so the log cannot be opened either.
      {.name = "f\\12.csv runs through the regular file f",
       .files = {{"f", "1,0,0\n"}},
       .arguments = {"f\\12.csv"},
       .exit_status = 1,
       .console =
           joined({{"CSV_DATA"}, not_found("f\\12.csv", 2), not_found("f\\12.log", 7), {""}, kBanner})},

      // The input is the output: it compiles, but is never written over.
      {.name = "12.dat is the script and its own output",
       .files = {{"12.dat", "TXTDELETE\n"}},
       .arguments = {"12.dat"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("12.dat", 2), {""}, kBanner})},
      {.name = "ev/12.dat is the script and its own output",
       .files = {{"ev/12.dat", "TXTDELETE\n"}},
       .arguments = {"ev/12.dat"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "ev\\12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("ev\\12.dat", 2), {""}, kBanner})},

      // A full disk: the failed output is removed before the log is written, so the log has the room.
      {.name = "disk\\12.txt, the output does not fit on the disk but the log does",
       .files = {{"disk/12.txt", kLongScript}, {"disk/12.dat", "OLD"}},
       .arguments = {"disk\\12.txt"},
       .faults = {.full_disk = FullDisk{.directory = "disk", .free_bytes = 8192}},
       .exit_status = 1,
       .log = ExpectedLog{.name = "disk/12.log",
                          .last_lines = {kWriting, "オープンファイル名", "disk\\12.dat", kCannotWrite}},
       .console = joined({{"出力", "ファイル書き込み失敗"}, kBanner})},

      // Another user's links where the log goes: never followed, so the log cannot be written; the file
      // a link leads to stays as it was, or is never made. (Wine shows a POSIX link to a Windows program
      // as the file it leads to, not as a reparse point.)
      {.name = "12.txt stops while 12.log is another user's link to a file",
       .files = {{"12.txt", "MSG\n"}, {"victim", "VICTIM"}},
       .arguments = {"12.txt"},
       .faults = {.links = {{"12.log", "victim"}}, .native_only = true},
       .exit_status = 1,
       .console = joined({{"出力加工"}, not_found("12.log", 7), {""}, kBanner})},
      {.name = "12.csv stops while 12.log is another user's link to no file",
       .files = {{"12.csv", ""}},
       .arguments = {"12.csv"},
       .faults = {.links = {{"12.log", "made"}}, .native_only = true},
       .exit_status = 1,
       .outputs = {{.name = "made", .hex = {}}},
       .console = joined({{"抽出"}, not_found("12.log", 7), {""}, kBanner})},
      // A link where a temporary was once put, at the output's name with the process id: temporaries are
      // now created new under names no one knows, so the link is never written through.
      {.name = "12.txt while another user's link stands at 12.dat.PID.tmp",
       .files = {{"12.txt", "TXTDELETE\n"}, {"victim", "VICTIM"}},
       .arguments = {"12.txt"},
       .faults = {.temporary_link = PlantedLink{.name = "12.dat", .target = "victim"}},
       .outputs = {{.name = "12.dat", .hex = "03 00 33"}}},
      {.name = "12.csv while another user's link stands at area12.dat.PID.tmp",
       .files = {{"12.csv", "1,0,0\n"}, {"victim", "VICTIM"}},
       .arguments = {"12.csv"},
       .faults = {.temporary_link = PlantedLink{.name = "area12.dat", .target = "victim"}},
       .outputs = {{.name = "area12.dat", .hex = "00 0D 00 00 00 01 00  06 00 01 00 00 00"}}},
      // The replaced output keeps its permission bits.
      {.name = "12.txt replaces a 12.dat of mode 0600",
       .files = {{"12.txt", "TXTDELETE\n"}, {"12.dat", "OLD", 0600}},
       .arguments = {"12.txt"},
       .faults = {.native_only = true},
       .outputs = {{.name = "12.dat", .hex = "03 00 33", .mode = 0600}}},

      // Inputs that are no regular files are refused before they are opened, as a missing file is.
      // (Windows has no FIFOs or devices among its files.)
      refused_input("12.txt is a FIFO without a writer", "12.txt", "12.log",
                    {.fifos = {"12.txt"}, .native_only = true}),
      refused_input("12.csv is a FIFO without a writer", "12.csv", "12.log",
                    {.fifos = {"12.csv"}, .native_only = true}),
      refused_input("the script is /dev/zero", "/dev/zero", ".log", {.native_only = true}),
      refused_input("the script is /dev/null", "/dev/null", ".log", {.native_only = true}),
      // A FIFO where the log goes: never opened, so a log larger than a pipe takes in cannot block.
      {.name = "12.txt stops with a 100 KB log line while 12.log is a FIFO",
       .files = {{"12.txt", kLongLine + "\n"}},
       .arguments = {"12.txt"},
       .faults = {.fifos = {"12.log"}, .native_only = true},
       .exit_status = 1,
       .console = joined({{"出力加工"}, not_found("12.log", 7), {""}, kBanner})},

      // Interrupted while writing: the process ends by the signal, without a temporary left behind.
      interrupted("SIGINT", SIGINT),
      interrupted("SIGTERM", SIGTERM),
      interrupted("SIGHUP", SIGHUP),
  };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Faults, BlackBox, ::testing::ValuesIn(fault_cases()), case_name);
