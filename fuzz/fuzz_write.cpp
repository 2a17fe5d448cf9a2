// The write side in-process: an output is written over an older file, or where none is, while the
// surroundings fail in one of the ways a disk can: a file-size limit that cuts the write short, a full
// disk, a rename that fails. Whatever happens, the target ends up holding the
// whole new bytes (and the old file's permission bits) or, after a failure, exactly what it held
// before, and no temporary file is left beside it.
//
// The input: byte 0 picks the fault and the writer, bytes 1 and 2 the size limit, byte 3 whether an
// older file stands and its permission bits; the rest is written.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "base/file_io.h"
#include "filter/area_file.h"
#include "fuzz_support.h"
#include "script/script_file.h"

namespace {

namespace fs = std::filesystem;

enum class Fault : std::uint8_t { none, size_limit, full_disk, failed_rename, count };

constexpr char kOldBytes[] = "old bytes";
constexpr std::size_t kHeaderSize = 4;  // the bytes before those written

// The temporary's descriptor goes on to a disk that is full: every write to it fails with ENOSPC.
void put_on_full_disk(Stream& stream) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0 || ::dup2(full, ::fileno(stream.file)) < 0) {
    std::perror("fuzz_write: /dev/full");
    std::abort();
  }
  ::close(full);
}

// The limit is set only while the writer runs, with SIGXFSZ ignored as the tool ignores it (libFuzzer
// has a handler of its own for it).
void set_size_limit(rlim_t limit) {
  const rlimit value{.rlim_cur = limit, .rlim_max = RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &value);
}

// The converters' own writers, under a real file-size limit.
bool write_through_converter(bool script, const std::uint8_t* bytes, std::size_t count, Diagnostics& diag) {
  if (script) {
    ScriptRun run(diag);
    run.image.image_buffer.assign(bytes, bytes + count);
    run.image.image_length = static_cast<std::int32_t>(count);
    return write_script_file("12.txt", run);
  }
  FilterRun run;
  run.area_image.assign(bytes, bytes + count);
  run.table.area_image_length = static_cast<std::int32_t>(count);
  return write_area_file("12.csv", run, diag) == 1;
}

// The steps of the writers, with a fault put between them.
bool write_with_fault(Fault fault, std::span<const std::uint8_t> input, Diagnostics& diag) {
  const std::uint8_t* bytes = input.data() + kHeaderSize;
  const std::size_t count = input.size() - kHeaderSize;
  Stream stream = open_file_logged("12.dat", "wb+", diag);
  if (!stream) {
    fuzz_failure("the output could not be opened", input.data(), input.size());
  }
  if (fault == Fault::full_disk) {
    put_on_full_disk(stream);
  }
  if (!write_block(stream, static_cast<std::int32_t>(count), bytes, true, diag)) {
    close_file(stream);
    return false;
  }
  if (fault == Fault::failed_rename) {
    fs::remove("12.dat");
    fs::create_directory("12.dat");
    std::FILE* kept = std::fopen("12.dat/kept", "wb");
    std::fputs(kOldBytes, kept);
    std::fclose(kept);
  }
  return commit_file(stream);
}

std::string contents(const fs::path& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb"); file != nullptr) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(file);
  }
  return bytes;
}

// Every worker writes in a directory of its own in memory (a disk's directory makes each input some
// four times slower), which stays its working directory and goes when the worker ends.
char scratch_directory[] = "/dev/shm/evconv-fuzz-write.XXXXXX";

void remove_scratch_directory() { fs::remove_all(scratch_directory); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::mkdtemp(scratch_directory) == nullptr || ::chdir(scratch_directory) != 0) {
    std::perror("fuzz_write: no directory to write in");
    std::abort();
  }
  std::atexit(remove_scratch_directory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size <= kHeaderSize) {
    return 0;
  }
  const auto fault = static_cast<Fault>(data[0] % static_cast<std::uint8_t>(Fault::count));
  const bool script = (data[0] & 0x80) != 0;
  const std::size_t room = static_cast<std::size_t>(data[1] | data[2] << 8);
  const bool old_file = (data[3] & 0x80) != 0;
  const auto old_mode = static_cast<mode_t>(0400 | (data[3] & 0177));
  const std::uint8_t* bytes = data + kHeaderSize;
  const std::size_t count = size - kHeaderSize;
  const std::string target =
      fault == Fault::none || fault == Fault::size_limit ? (script ? "12.dat" : "area12.dat") : "12.dat";

  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    fs::remove_all(entry.path());
  }
  if (old_file) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    std::fputs(kOldBytes, file);
    std::fclose(file);
    ::chmod(target.c_str(), old_mode);
  }

  QuietDiagnostics quiet;
  bool written = false;
  if (fault == Fault::none || fault == Fault::size_limit) {
    struct sigaction ignored {};
    struct sigaction previous {};
    ignored.sa_handler = SIG_IGN;
    if (fault == Fault::size_limit) {
      ::sigaction(SIGXFSZ, &ignored, &previous);
      set_size_limit(room);
    }
    written = write_through_converter(script, bytes, count, quiet.diag);
    if (fault == Fault::size_limit) {
      set_size_limit(RLIM_INFINITY);
      ::sigaction(SIGXFSZ, &previous, nullptr);
    }
  } else {
    written = write_with_fault(fault, std::span<const std::uint8_t>(data, size), quiet.diag);
  }

  // A fault that lets every byte through is no fault.
  const bool can_fail = fault == Fault::failed_rename || fault == Fault::full_disk ||
                        (fault == Fault::size_limit && room < count);
  if (!written && !can_fail) {
    fuzz_failure("the write failed without a fault", data, size);
  }
  if (written && fault == Fault::failed_rename) {
    fuzz_failure("the output was renamed over a directory", data, size);
  }
  if (written) {
    struct stat info {};
    if (contents(target) != std::string(reinterpret_cast<const char*>(bytes), count)) {
      fuzz_failure("the target does not hold the bytes written", data, size);
    }
    if (old_file && (::stat(target.c_str(), &info) != 0 || (info.st_mode & 0777) != old_mode)) {
      fuzz_failure("the target lost the permission bits of the file it replaced", data, size);
    }
  } else if (fault == Fault::failed_rename) {
    if (!fs::is_directory("12.dat") || contents("12.dat/kept") != kOldBytes) {
      fuzz_failure("the failed rename changed what stood at the target", data, size);
    }
  } else if (old_file ? contents(target) != kOldBytes : fs::exists(target)) {
    fuzz_failure("a failed write changed the target", data, size);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != target) {
      fuzz_failure("a file is left beside the target: " + entry.path().filename().string(), data, size);
    }
  }
  return 0;
}
