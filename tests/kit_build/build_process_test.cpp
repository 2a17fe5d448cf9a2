// evkit build as a program: watching a folder and stopped by Ctrl-C, killed in the middle of a build, and
// writing to a disk that fills up.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_support.h"
#include "kit/manifest.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

void pause_milliseconds(long milliseconds) {
  const timespec pause{.tv_sec = milliseconds / 1000, .tv_nsec = milliseconds % 1000 * 1'000'000};
  ::nanosleep(&pause, nullptr);
}

// Waits up to ten seconds for the condition.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) {
      return true;
    }
    pause_milliseconds(5);
  }
  return condition();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool temporary_files_under(const fs::path& folder) {
  for (const auto& [name, bytes] : files_under(folder)) {
    if (name.ends_with(".tmp")) {
      return true;
    }
  }
  return false;
}

TEST(BuildWatch, RebuildsWhatChangesAndEndsCleanlyOnCtrlC) {
  ScratchDirectory scratch;
  fs::create_directories("ev");
  write_file("ev/1.txt", wait_script(1, 1));
  write_file("ev/2.txt", wait_script(2, 2));
  const pid_t watch = start_program(".", {EVKIT_EXE, "build", "--watch", "ev"}, "watch.out");
  ASSERT_TRUE(eventually([] {
    return read_file("watch.out").find("built 2, failed 0") != std::string::npos;
  })) << read_file("watch.out");

  write_file("ev/2.txt", wait_script(2, 9));
  EXPECT_TRUE(eventually([] { return read_file("ev/2.dat") == wait_image(2, 9); }));
  EXPECT_TRUE(eventually([] {
    return read_file("watch.out").find("built 1, failed 0, up to date 1") != std::string::npos;
  })) << read_file("watch.out");

  // A failing change shows its diagnostic; a folder made after the start is watched too.
  write_file("ev/1.txt", "WAIT 0\r\n");
  EXPECT_TRUE(eventually([] { return read_file("watch.out").find("ev/1.txt:1:") != std::string::npos; }))
      << read_file("watch.out");
  fs::create_directories("ev/town");
  write_file("ev/town/7.txt", wait_script(1, 7));
  EXPECT_TRUE(eventually([] { return read_file("ev/town/7.dat") == wait_image(1, 7); }));
  // Outputs written by the watch itself start no rebuild of their own.
  pause_milliseconds(300);
  const std::string shown = read_file("watch.out");

  ::kill(watch, SIGINT);
  EXPECT_EQ(wait_program(watch, 10), 1);  // the last build had a failed input
  EXPECT_EQ(read_file("watch.out"), shown);
  EXPECT_EQ(count_of(shown, "built "), 4U) << shown;
  EXPECT_FALSE(temporary_files_under("."));
  EXPECT_EQ(read_file("ev/1.dat"), wait_image(1, 1));
}

TEST(BuildFaults, AKilledBuildLeavesEveryOutputOldOrNewAndTheNextBuildRepairsTheRest) {
  ScratchDirectory scratch;
  constexpr int kInputs = 4000;
  fs::create_directories("ev");
  for (int i = 0; i < kInputs; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(200, 1));
  }
  ASSERT_EQ(run_program(".", {EVKIT_EXE, "build", "-o", "out", "ev"}), 0);
  for (int i = 0; i < kInputs; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(300, 2));
  }
  const pid_t build = start_program(".", {EVKIT_EXE, "build", "-j", "2", "-o", "out", "ev"}, "build.out");
  // Killed once some outputs are new.
  const std::string new_image = wait_image(300, 2);
  const std::string old_image = wait_image(200, 1);
  ASSERT_TRUE(eventually([&] { return read_file("out/1.dat") == new_image; }));
  ::kill(build, SIGKILL);
  wait_program(build, 10);
  std::size_t renewed = 0;
  for (int i = 0; i < kInputs; ++i) {
    const std::string output = read_file("out/" + std::to_string(i) + ".dat");
    ASSERT_TRUE(output == old_image || output == new_image) << i;
    renewed += output == new_image ? 1 : 0;
  }
  EXPECT_GT(renewed, 0U);
  ASSERT_EQ(run_program(".", {EVKIT_EXE, "build", "-o", "out", "ev"}), 0);
  for (int i = 0; i < kInputs; ++i) {
    ASSERT_EQ(read_file("out/" + std::to_string(i) + ".dat"), new_image) << i;
  }
}

TEST(BuildFaults, InputsChangedWhileTheyAreBuiltAreBuiltAgainByTheNextBuild) {
  ScratchDirectory scratch;
  constexpr int kInputs = 2000;
  fs::create_directories("ev");
  for (int i = 0; i < kInputs; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(50, 1));
  }
  const pid_t build = start_program(".", {EVKIT_EXE, "build", "-j", "2", "-o", "out", "ev"}, "build.out");
  // Rewritten in the same size while the build runs: whatever the build read of each, the next build
  // must bring every output to the new bytes.
  for (int i = 0; i < kInputs; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(50, 2));
  }
  ASSERT_EQ(wait_program(build, 60), 0) << read_file("build.out");
  ASSERT_EQ(run_program(".", {EVKIT_EXE, "build", "-o", "out", "ev"}), 0);
  const std::string new_image = wait_image(50, 2);
  for (int i = 0; i < kInputs; ++i) {
    ASSERT_EQ(read_file("out/" + std::to_string(i) + ".dat"), new_image) << i;
  }
}

// A file system of a few blocks at `folder` while the object lives; none when it cannot be mounted
// (mounting needs root).
struct SmallDisk {
  fs::path folder;
  bool mounted = false;
  explicit SmallDisk(fs::path at) : folder(std::move(at)) {
    fs::create_directories(folder);
    mounted = ::mount("evkit-test", folder.c_str(), "tmpfs", 0, "size=80k") == 0;
  }
  ~SmallDisk() {
    if (mounted) {
      ::umount2(folder.c_str(), MNT_DETACH);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};

TEST(BuildFaults, OnAFullDiskFailedOutputsKeepTheirBytesAndTheManifestClaimsOnlyWhatWasWritten) {
  ScratchDirectory scratch;
  const SmallDisk disk(scratch.path / "disk");
  if (!disk.mounted) {
    GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
  }
  constexpr int kInputs = 12;
  fs::create_directories("ev");
  for (int i = 0; i < kInputs; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(100, 1));
  }
  ASSERT_EQ(run_program(".", {EVKIT_EXE, "build", "-o", "disk", "ev"}), 0);
  // The new outputs are 12 kB each: a few fit into the 80 kB beside the old ones, the manifest and the
  // kept findings across files; the rest do not.
  const std::string old_image = wait_image(100, 1);
  const std::string new_image = wait_image(6000, 2);
  std::vector<std::uint64_t> new_hashes;
  for (int i = 0; i < kInputs; ++i) {
    const std::string script = wait_script(6000, 2);
    write_file("ev/" + std::to_string(i) + ".txt", script);
    new_hashes.push_back(
        content_hash({reinterpret_cast<const unsigned char*>(script.data()), script.size()}));
  }
  EXPECT_EQ(run_program(".", {EVKIT_EXE, "build", "-j", "1", "-o", "disk", "ev"}), 1);
  std::size_t renewed = 0;
  const Manifest manifest = parse_manifest(read_file("disk/.evkit-build.json")).value();
  for (int i = 0; i < kInputs; ++i) {
    const std::string name = std::to_string(i) + ".dat";
    const std::string output = read_file("disk/" + name);
    ASSERT_TRUE(output == old_image || output == new_image) << name;
    renewed += output == new_image ? 1 : 0;
    // The manifest may lag behind (it may not have fitted either), but never claims a new output that
    // is not there.
    const auto entry = manifest.outputs.find(name);
    ASSERT_NE(entry, manifest.outputs.end());
    if (entry->second.input_hash == new_hashes[static_cast<std::size_t>(i)]) {
      EXPECT_EQ(output, new_image) << name;
    }
  }
  EXPECT_GT(renewed, 0U);
  EXPECT_LT(renewed, static_cast<std::size_t>(kInputs));
  EXPECT_FALSE(temporary_files_under("disk"));
}

}  // namespace
