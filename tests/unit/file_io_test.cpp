#include "base/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

struct ReadCase {
  const char* name;
  std::string file;
  std::string stored;  // hex
  int newlines;
};

TEST(ReadText, StoresTheTranslatedTextThenFiller) {
  const ReadCase cases[] = {
      {"crlf pairs", "AB\r\nCD\r\n", "41 42 0A 43 44 0A FF FF", 2},
      {"bare line feeds", "AB\nCD\n", "41 42 0A 43 44 0A", 2},
      {"empty", "", "", 0},
      {"lone cr stays", "A\rB\r", "41 0D 42 0D", 0},
      {"0x1A at the start",
       std::string("\x1A"
                   "AB\n",
                   4),
       "FF FF FF FF", 0},
      {"0x1A in the middle",
       std::string("A\n\x1A"
                   "B\n",
                   5),
       "41 0A FF FF FF", 1},
      {"0x1A at the end", std::string("A\r\n\x1A", 4), "41 0A FF FF", 1},
      {"cr before 0x1A", std::string("A\r\x1A", 3), "41 0D FF", 0},
  };
  for (const ReadCase& c : cases) {
    ScratchDirectory dir;
    write_file("in.txt", c.file);
    CapturedDiagnostics run;
    Stream stream = open_file("in.txt", "r", run.diag);
    ASSERT_TRUE(stream) << c.name;
    const std::int32_t size = file_size(stream);
    ASSERT_EQ(size, static_cast<std::int32_t>(c.file.size())) << c.name;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size) + 1, 0xEE);
    std::int32_t newlines = 0;
    EXPECT_TRUE(read_text(stream, size, buffer.data(), &newlines)) << c.name;
    EXPECT_EQ(buffer.back(), 0xEE) << c.name << ": nothing is written past n bytes";
    buffer.pop_back();
    EXPECT_EQ(hex(buffer), c.stored) << c.name;
    EXPECT_EQ(newlines, c.newlines) << c.name;
    close_file(stream);
  }
}

// The first n bytes that read_text stores for a file, with the LFs it counts among them.
struct FirstBytes {
  std::string stored;
  std::int32_t newlines = 0;
};

FirstBytes read_first(const std::string& file, std::int32_t n) {
  ScratchDirectory dir;
  write_file("in.txt", file);
  CapturedDiagnostics run;
  Stream stream = open_file("in.txt", "r", run.diag);
  FirstBytes read{std::string(static_cast<std::size_t>(n), '\xEE')};
  EXPECT_TRUE(stream);
  if (!stream) {
    return read;
  }
  read_text(stream, n, reinterpret_cast<unsigned char*>(read.stored.data()), &read.newlines);
  return read;
}

// A read shorter than the file, and a file larger than the blocks it is read in (64 KiB): a CR that
// ends what was read is dropped only when an LF comes next.
TEST(ReadText, ACrAtTheEndOfABlockLooksAtTheNextByte) {
  const std::string run_of_a(65535, 'A');
  const auto lines = [](int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += line;
    }
    return text;
  };
  struct BlockCase {
    const char* name;
    std::string file;
    std::int32_t n;
    std::string stored;
    int newlines;
  };
  const BlockCase cases[] = {
      {"cr lf cut after the cr", "AB\r\nCD", 3, "AB\n", 1},
      {"cr cut before a letter", "AB\rCD", 3, "AB\r", 0},
      {"cr lf cut after the lf", "AB\r\nCD", 4, "AB\nC", 1},
      {"cr lf across blocks", run_of_a + "\r\nB", 65538, run_of_a + "\nB" + "\xFF", 1},
      {"lone cr ending a block", run_of_a + "\rB", 65537, run_of_a + "\rB", 0},
      {"cr ending the file at a block's end", run_of_a + "\r", 65536, run_of_a + "\r", 0},
      {"cr before 0x1A across blocks", run_of_a + "\r\x1A\n", 65538, run_of_a + "\r\xFF\xFF", 0},
      {"crlf lines over two blocks", lines(30000, "ab\r\n"), 120000,
       lines(30000, "ab\n") + std::string(30000, '\xFF'), 30000},
  };
  for (const BlockCase& c : cases) {
    const FirstBytes read = read_first(c.file, c.n);
    EXPECT_EQ(read.stored, c.stored) << c.name;
    EXPECT_EQ(read.newlines, c.newlines) << c.name;
  }
}

// Texts thick with CRs and LFs, in every place of the sixteen-byte pieces the translation works in, and
// read with the file size: each must come out as a plain walk over its bytes gives it.
TEST(ReadText, DropsEveryCrBeforeAnLfWhereverItFalls) {
  const auto translated = [](const std::string& file) {
    std::string text;
    for (std::size_t i = 0; i < file.size() && file[i] != '\x1A'; ++i) {
      if (file[i] != '\r' || i + 1 == file.size() || file[i + 1] != '\n') {
        text += file[i];
      }
    }
    return text;
  };
  std::mt19937 random(20261221);
  const char bytes[] = {'\r', '\n', 'a', '\r', '\n', '\x81'};
  for (const std::size_t size : {15, 16, 17, 31, 32, 33, 100, 1000, 70000, 140000}) {
    for (int variant = 0; variant < 4; ++variant) {
      std::string file(size, 'b');
      for (char& byte : file) {
        byte = bytes[random() % sizeof bytes];
      }
      if (variant == 3) {
        file[random() % size] = '\x1A';
      }
      const std::string expected = translated(file);
      EXPECT_EQ(read_first(file, static_cast<std::int32_t>(size)).stored,
                expected + std::string(size - expected.size(), '\xFF'))
          << size << " bytes, variant " << variant;
    }
  }
}

TEST(ReadText, TheCounterIsAddedTo) {
  ScratchDirectory dir;
  write_file("in.txt", "\n\n");
  CapturedDiagnostics run;
  Stream stream = open_file("in.txt", "r", run.diag);
  unsigned char buffer[2];
  std::int32_t newlines = 5;
  read_text(stream, 2, buffer, &newlines);
  EXPECT_EQ(newlines, 7);
}

// The blocks a file is read in by a caller that keeps the bytes after the last LF of each block: the text
// of every block, the kept bytes included, and what is left at the end.
struct Blocks {
  std::vector<std::string> texts;
  std::string tail;
  std::vector<std::size_t> buffer_sizes;  // each size of the buffer, in turn
};

Blocks read_blocks(const std::string& file, std::size_t block_size, std::size_t expected_size = 0) {
  ScratchDirectory dir;
  write_file("in.txt", file);
  CapturedDiagnostics run;
  Stream stream = open_file("in.txt", "r", run.diag);
  TextBlocks blocks;
  blocks.block_size = block_size;
  blocks.expected_size = expected_size;
  Blocks read;
  std::size_t keep = 0;
  while (read_text_block(stream, blocks, keep)) {
    const std::string text(blocks.text.begin(),
                           blocks.text.begin() + static_cast<std::ptrdiff_t>(blocks.length));
    EXPECT_GT(blocks.text.size(), blocks.length) << "a byte of room behind the text";
    read.texts.push_back(text);
    if (read.buffer_sizes.empty() || read.buffer_sizes.back() != blocks.text.size()) {
      read.buffer_sizes.push_back(blocks.text.size());
    }
    const std::size_t last_lf = text.rfind('\n');
    keep = last_lf == std::string::npos ? text.size() : text.size() - last_lf - 1;
  }
  read.tail.assign(blocks.text.begin(), blocks.text.begin() + static_cast<std::ptrdiff_t>(blocks.length));
  return read;
}

TEST(ReadTextBlock, TranslatesBlockByBlockAndKeepsTheUnfinishedLine) {
  struct BlockCase {
    const char* name;
    std::string file;
    std::size_t block_size;
    std::vector<std::string> texts;
    std::string tail;
  };
  const BlockCase cases[] = {
      {"crlf across a block boundary", "ab\r\ncd\r\n", 3, {"ab\n", "cd\n"}, ""},
      {"crlf inside a block", "ab\r\ncd\r\n", 4, {"ab\n", "cd\n"}, ""},
      {"a lone cr at a block's end stays", "ab\rcd\n", 3, {"ab\r", "ab\rcd\n"}, ""},
      {"a cr before 0x1a across blocks", "ab\r\x1A\ncd\n", 3, {"ab\r"}, "ab\r"},
      {"0x1a ends the text",
       "ab\ncd\x1A"
       "ef\n",
       4,
       {"ab\nc", "cd"},
       "cd"},
      {"0x1a first",
       "\x1A"
       "ab\n",
       4,
       {},
       ""},
      {"a line longer than the block grows it",
       "abcdefghij\nk",
       3,
       {"abc", "abcdef", "abcdefghi", "abcdefghij\nk"},
       "k"},
      {"the tail after the last lf", "a\nb\nxyz", 64, {"a\nb\nxyz"}, "xyz"},
      {"no lf at all", "abc", 2, {"ab", "abc"}, "abc"},
      {"empty", "", 4, {}, ""},
  };
  for (const BlockCase& c : cases) {
    const Blocks read = read_blocks(c.file, c.block_size);
    EXPECT_EQ(read.texts, c.texts) << c.name;
    EXPECT_EQ(read.tail, c.tail) << c.name;
  }
}

// A line longer than a block makes the buffer as large as the input at once, so the line is never
// copied into a larger buffer again; a shorter one, or one without the input's size, doubles it.
TEST(ReadTextBlock, ALongLineGrowsTheBufferOnceToTheInputsSize) {
  const std::string file = "ab\n" + std::string(300, 'y') + "\nz";
  const std::vector<std::size_t> once = {5, 10, file.size() + 5};
  EXPECT_EQ(read_blocks(file, 4, file.size()).buffer_sizes, once);
  const std::vector<std::size_t> doubling = {5, 10, 20, 40, 80, 160, 320};
  EXPECT_EQ(read_blocks(file, 4).buffer_sizes, doubling);
}

// Whatever the block size, the lines read and the tail left make up the text that read_text stores.
TEST(ReadTextBlock, GivesTheTextOfReadTextInBlocksOfAnySize) {
  const std::string files[] = {
      "1,0,5\r\n,2,1,2,3\r\n\r\n\r\r\n7\r",
      "a\rb\r\n\r\nc\n\nd\r\x1A\r\ne",
      std::string("x\r\n\0\xFF\r\n", 8) + std::string(300, 'y') + "\r\nz",
  };
  for (const std::string& file : files) {
    ScratchDirectory dir;
    write_file("in.txt", file);
    std::string whole = read_whole_text("in.txt").bytes;
    whole.erase(whole.find_last_not_of('\xFF') + 1);  // the filler
    // The size on disk, none, and one smaller than the file, as for a file that has grown since.
    for (const std::size_t expected_size : {file.size(), std::size_t{0}, std::size_t{5}}) {
      for (std::size_t block_size = 1; block_size <= 9; ++block_size) {
        const Blocks read = read_blocks(file, block_size, expected_size);
        std::string lines;
        for (const std::string& text : read.texts) {
          lines += text.substr(0, text.rfind('\n') + 1);
        }
        EXPECT_EQ(hex(lines + read.tail), hex(whole)) << "blocks of " << block_size << ", " << expected_size;
      }
    }
  }
}

// A FIFO and a device are refused before they are opened: nothing waits for a writer or reads forever.
TEST(OpenFile, MissingFilesDirectoriesAndSpecialFilesAreNotFound) {
  ScratchDirectory dir;
  std::filesystem::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo", 0666), 0);
  for (const char* name : {"missing.txt", "folder", "fifo", "/dev/zero", "/dev/null"}) {
    CapturedDiagnostics run;
    EXPECT_FALSE(open_file(name, "r", run.diag)) << name;
    EXPECT_EQ(run.console(), std::string("\nファイルが見つかりません(") + name + ")\n");
    EXPECT_EQ(run.diag.log.log_line_count, 0);
  }
}

// Sizes are signed 32-bit: a larger input cannot be read whole and is refused as not found. (The files
// are sparse: they take no room on the disk.)
TEST(OpenFile, AnInputOf2GiBIsNotFound) {
  ScratchDirectory dir;
  const std::pair<const char*, std::uintmax_t> sizes[] = {{"largest.txt", 0x7FFFFFFF},
                                                          {"larger.txt", 0x80000000}};
  for (const auto& [name, size] : sizes) {
    write_file(name, "");
    std::filesystem::resize_file(name, size);
  }
  CapturedDiagnostics run;
  Stream largest = open_file("largest.txt", "r", run.diag);
  ASSERT_TRUE(largest);
  EXPECT_EQ(file_size(largest), 0x7FFFFFFF);
  EXPECT_FALSE(open_file("larger.txt", "r", run.diag));
  EXPECT_EQ(run.console(), "\nファイルが見つかりません(larger.txt)\n");
}

TEST(OpenFileLogged, LogsTheNameAndPrintsTheNotFoundMessageTwice) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  EXPECT_FALSE(open_file_logged("missing.txt", "r", run.diag));
  const std::vector<std::string> lines = {"オープンファイル名\n", "missing.txt\n"};
  EXPECT_EQ(run.log_lines(), lines);
  const std::string once = "\nファイルが見つかりません(missing.txt)\n";
  EXPECT_EQ(run.console(), once + once);
}

TEST(OpenFile, BackslashSeparatesDirectories) {
  ScratchDirectory dir;
  std::filesystem::create_directory("ev");
  write_file("ev/12.txt", "x");
  CapturedDiagnostics run;
  EXPECT_TRUE(open_file("ev\\12.txt", "r", run.diag));
}

// A backslash that is the second byte of a double-byte character (表 95 5C, ソ 83 5C) stays.
TEST(NativePath, OnlyBackslashesOfTheirOwnSeparate) {
  const std::pair<std::string, std::string> cases[] = {
      {"ev\\12.txt", "ev/12.txt"}, {"12表.txt", "12表.txt"}, {"表\\12.txt", "表/12.txt"},
      {"ソ表\\\\x", "ソ表//x"},    {"ｱ\\x", "ｱ/x"},  // a single-byte katakana is no lead byte
      {"\x81\\\\", "\x81\\/"},     {"a\x81", "a\x81"},
  };
  for (const auto& [name, native] : cases) {
    EXPECT_EQ(hex(native_path(name)), hex(native)) << hex(name);
  }
}

TEST(WriteBlock, NoBytesCountAsNotWritten) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  Stream stream = open_file("out.dat", "wb+", run.diag);
  ASSERT_TRUE(stream);
  const unsigned char byte = 1;
  EXPECT_FALSE(write_block(stream, 0, &byte, false, run.diag));
  EXPECT_EQ(run.console(), "ファイル書き込み失敗");
}

TEST(WriteBlock, TextStreamsEndLinesInCrLf) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  Stream stream = open_file("out.log", "w+", run.diag);
  const std::string text = "a\nb\n";
  ASSERT_TRUE(write_block(stream, 4, reinterpret_cast<const unsigned char*>(text.data()), false, run.diag));
  close_file(stream);
  EXPECT_EQ(read_file("out.log"), "a\r\nb\r\n");
}

TEST(Outputs, ReplaceTheirTargetOnlyWhenCommitted) {
  ScratchDirectory dir;
  write_file("12.dat", "old contents");
  CapturedDiagnostics run;
  const unsigned char bytes[] = {3, 0, 0x33};
  {
    Stream abandoned = open_file("12.dat", "wb+", run.diag);
    ASSERT_TRUE(write_block(abandoned, 3, bytes, true, run.diag));
    close_file(abandoned);
  }
  EXPECT_EQ(read_file("12.dat"), "old contents");
  Stream stream = open_file("12.dat", "wb+", run.diag);
  ASSERT_TRUE(write_block(stream, 3, bytes, true, run.diag));
  EXPECT_TRUE(commit_file(stream));
  EXPECT_EQ(hex(read_file("12.dat")), "03 00 33");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

// The log's modes open nothing but a regular file: a link is not followed, a FIFO is not opened.
TEST(OpenFile, TheLogIsNeverOpenedThroughALinkOrIntoAFifo) {
  ScratchDirectory dir;
  write_file("victim", "victim");
  std::filesystem::create_symlink("victim", "link.log");
  std::filesystem::create_symlink("made", "dangling.log");
  ASSERT_EQ(::mkfifo("fifo.log", 0666), 0);
  for (const char* mode : {"w+", "a+"}) {
    for (const char* name : {"link.log", "dangling.log", "fifo.log"}) {
      CapturedDiagnostics run;
      EXPECT_FALSE(open_file(name, mode, run.diag)) << name << " " << mode;
      EXPECT_EQ(run.console(), std::string("\nファイルが見つかりません(") + name + ")\n");
    }
  }
  EXPECT_EQ(read_file("victim"), "victim");
  EXPECT_FALSE(std::filesystem::exists("made"));
}

// Two outputs of one target at once get temporaries of their own, neither under a name that could be
// known before (the process id); each keeps the permission bits of the file it replaces.
TEST(Outputs, TemporariesAreNewUnknownAndKeepThePermissionBits) {
  ScratchDirectory dir;
  write_file("12.dat", "old");
  std::filesystem::permissions("12.dat",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  CapturedDiagnostics run;
  Stream first = open_file("12.dat", "wb+", run.diag);
  Stream second = open_file("12.dat", "wb+", run.diag);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.temporary_path, second.temporary_path);
  for (const Stream* stream : {&first, &second}) {
    EXPECT_TRUE(stream->temporary_path.starts_with("12.dat.")) << stream->temporary_path;
    EXPECT_NE(stream->temporary_path, "12.dat." + std::to_string(::getpid()) + ".tmp");
  }
  const unsigned char bytes[] = {3, 0, 0x33};
  ASSERT_TRUE(write_block(second, 3, bytes, true, run.diag));
  close_file(first);
  ASSERT_TRUE(commit_file(second));
  EXPECT_EQ(hex(read_file("12.dat")), "03 00 33");
  EXPECT_EQ(std::filesystem::status("12.dat").permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(OpenFileLogged, RefusesTheProtectedFile) {
  ScratchDirectory dir;
  write_file("12.dat", "input");
  CapturedDiagnostics run;
  EXPECT_FALSE(open_file_logged("./12.dat", "wb+", run.diag, "12.dat"));
  EXPECT_EQ(read_file("12.dat"), "input");
}

// The one reader of whole files: what it refuses before opening, and the limit as a pair (a file of
// exactly the limit is read, one byte more is not).
TEST(ReadWholeFile, OnlyRegularFilesWithinTheLimitAreRead) {
  namespace fs = std::filesystem;
  ScratchDirectory dir;
  write_file("five.txt", "12345");
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo.txt", 0666), 0);
  fs::create_symlink("/dev/zero", "zero.txt");
  fs::create_symlink("five.txt", "link.txt");
  fs::create_symlink("nowhere", "dangling.txt");
  struct Case {
    const char* name;
    std::size_t limit;
    std::string bytes;
    std::string problem;
  };
  const Case cases[] = {
      {"five.txt", 5, "12345", ""},
      {"five.txt", 4, "", "larger than the 4 bytes that are read"},
      {"link.txt", kCompilerReadLimit, "12345", ""},
      {"folder", kCompilerReadLimit, "", "not a regular file"},
      {"fifo.txt", kCompilerReadLimit, "", "not a regular file"},
      {"zero.txt", kCompilerReadLimit, "", "not a regular file"},
      {"dangling.txt", kCompilerReadLimit, "", "no such file or folder"},
      {"missing.txt", kCompilerReadLimit, "", "no such file or folder"},
      {"five.txt/x", kCompilerReadLimit, "", "a part of the path is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.limit));
    const WholeFile read = read_whole_file(c.name, c.limit);
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.problem, c.problem);
  }
  struct stat info {};
  ASSERT_EQ(::stat("five.txt", &info), 0);
  const WholeFile read = read_whole_file("link.txt");
  EXPECT_EQ(read.identity.size, 5);
  EXPECT_EQ(read.identity.file_id, info.st_ino);
  EXPECT_EQ(read.identity.device, info.st_dev);
  EXPECT_EQ(identify_file("link.txt"), read.identity);
  EXPECT_EQ(identify_file("fifo.txt"), std::nullopt);
}

// The writer's outcome is the same whether or not the caller expects the name to be free: a file that
// stands there after all is settled as when nothing was expected.
constexpr NameAhead kEveryExpectation[] = {NameAhead::unknown, NameAhead::expected_free};

// The one writer: a link at the name is replaced and what it led to is left alone; a folder or a FIFO
// is refused; a write that fails (a file size limit) keeps the old file whole, makes no new one and
// leaves no temporary.
TEST(ReplaceWholeFile, ReplacesLinksRefusesSpecialFilesAndNeverCutsAFile) {
  namespace fs = std::filesystem;
  for (const NameAhead ahead : kEveryExpectation) {
    SCOPED_TRACE(static_cast<int>(ahead));
    ScratchDirectory dir;
    write_file("outside.txt", "keep");
    fs::create_symlink("outside.txt", "link.txt");
    fs::create_symlink("nowhere", "dangling.txt");
    fs::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo.txt", 0666), 0);
    EXPECT_EQ(replace_whole_file("link.txt", "new", nullptr, nullptr, ahead), "");
    EXPECT_EQ(replace_whole_file("dangling.txt", "new", nullptr, nullptr, ahead), "");
    EXPECT_EQ(replace_whole_file("folder", "new", nullptr, nullptr, ahead), "not a regular file");
    EXPECT_EQ(replace_whole_file("fifo.txt", "new", nullptr, nullptr, ahead), "not a regular file");
    EXPECT_FALSE(fs::is_symlink("link.txt"));
    EXPECT_EQ(read_file("link.txt"), "new");
    EXPECT_EQ(read_file("dangling.txt"), "new");
    EXPECT_EQ(read_file("outside.txt"), "keep");
    EXPECT_FALSE(fs::exists("nowhere"));
    EXPECT_EQ(fs::status("fifo.txt").type(), fs::file_type::fifo);

    write_file("old.txt", "old");
    const pid_t child = ::fork();
    if (child == 0) {
      // A file size limit stands for a full disk: the write fails with its reason.
      const rlimit limit{.rlim_cur = 4, .rlim_max = 4};
      ::signal(SIGXFSZ, SIG_IGN);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const std::string reason = "larger than the system lets a file grow";
      ::_exit(replace_whole_file("old.txt", "longer than four bytes", nullptr, nullptr, ahead) == reason &&
                      replace_whole_file("new.txt", "longer than four bytes", nullptr, nullptr, ahead) ==
                          reason
                  ? 0
                  : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file("old.txt"), "old");
    EXPECT_FALSE(fs::exists("new.txt"));
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
      EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    }
  }
}

// A new file gets the permission bits of a new file, a replaced one those it had; the writer tells the
// identity of what it wrote (its time of the last write, not the later change of its name); the file
// to be kept is refused under its own name, a link and a hard link.
TEST(ReplaceWholeFile, TellsWhatItWroteKeepsTheBitsAndNeverReplacesTheKeptFile) {
  namespace fs = std::filesystem;
  for (const NameAhead ahead : kEveryExpectation) {
    SCOPED_TRACE(static_cast<int>(ahead));
    ScratchDirectory dir;
    const mode_t previous_mask = ::umask(022);
    write_file("old.dat", "old");
    ASSERT_EQ(::chmod("old.dat", 0600), 0);
    for (const auto& [name, mode] : {std::pair{"new.dat", 0644}, std::pair{"old.dat", 0600}}) {
      SCOPED_TRACE(name);
      FileIdentity written;
      EXPECT_EQ(replace_whole_file(name, "bytes", &written, nullptr, ahead), "");
      EXPECT_EQ(read_file(name), "bytes");
      struct stat info {};
      ASSERT_EQ(::stat(name, &info), 0);
      EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
      const std::optional<FileIdentity> there = identify_file(name);
      ASSERT_TRUE(there.has_value());
      EXPECT_EQ(written.size, 5);
      EXPECT_EQ(written.size, there->size);
      EXPECT_EQ(written.modified, there->modified);
      EXPECT_EQ(written.file_id, there->file_id);
      EXPECT_EQ(written.device, there->device);
    }
    ::umask(previous_mask);

    write_file("5.txt", "WAIT 1\r\n");
    const FileIdentity input = identify_file("5.txt").value();
    fs::create_symlink("5.txt", "link.dat");
    fs::create_hard_link("5.txt", "hard.dat");
    for (const char* name : {"5.txt", "link.dat", "hard.dat"}) {
      FileIdentity untouched;
      EXPECT_EQ(replace_whole_file(name, "image", &untouched, &input, ahead), "the file it is made from")
          << name;
      EXPECT_EQ(untouched, FileIdentity{}) << name;
    }
    EXPECT_EQ(replace_whole_file("6.dat", "image", nullptr, &input, ahead), "");
    EXPECT_EQ(read_file("5.txt"), "WAIT 1\r\n");
    EXPECT_TRUE(fs::is_symlink("link.dat"));
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
      EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
    }
  }
}

TEST(ReplaceWholeFile, TemporariesAreKnownByTheirTargetsName) {
  EXPECT_TRUE(is_temporary_of("5.dat.0123456789av.tmp", "5.dat"));
  EXPECT_FALSE(is_temporary_of("5.dat.0123456789aw.tmp", "5.dat"));   // w is no digit of the name
  EXPECT_FALSE(is_temporary_of("5.dat.0123456789a.tmp", "5.dat"));    // eleven
  EXPECT_FALSE(is_temporary_of("5.dat.0123456789abc.tmp", "5.dat"));  // thirteen
  EXPECT_FALSE(is_temporary_of("6.dat.0123456789ab.tmp", "5.dat"));
  EXPECT_FALSE(is_temporary_of("5.dat.0123456789ab.tmx", "5.dat"));
}

// Folders under the root are made one by one; a link or a file among them is refused, so nothing is
// written outside the root through them.
TEST(MakeFoldersWithin, MakesTheMissingAndRefusesLinks) {
  namespace fs = std::filesystem;
  ScratchDirectory dir;
  EXPECT_EQ(make_folders_within("site/deep", "scripts/more"), "");
  EXPECT_TRUE(fs::is_directory("site/deep/scripts/more"));
  fs::create_directory("elsewhere");
  fs::create_directory_symlink("../elsewhere", "site/linked");
  write_file("site/file", "");
  const std::string refused = "a part of the path is not a folder of its own (a link or a file)";
  EXPECT_EQ(make_folders_within("site", "linked"), refused);
  EXPECT_EQ(make_folders_within("site", "linked/x"), refused);
  EXPECT_EQ(make_folders_within("site", "file"), refused);
  EXPECT_EQ(make_folders_within("site", "../x"), "a name that leads outside the folder");
  EXPECT_TRUE(fs::is_empty("elsewhere"));
}

}  // namespace
