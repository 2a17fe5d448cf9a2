#include "kit/build_engine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "base/console.h"
#include "base/file_io.h"
#include "base/log.h"
#include "filter/filter_csv.h"
#include "kit/build_plan.h"
#include "kit/folder_walk.h"
#include "kit/kit.h"
#include "kit/manifest.h"
#include "script/pipeline.h"

namespace {

namespace fs = std::filesystem;

// An input whose time lies this close before its manifest was written may have been changed again in
// the same tick of the file system's clock: its bytes are hashed instead of trusting its time.
constexpr std::int64_t kRacySeconds = 2;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The size and time of a regular file, or nothing: one call to the system, as a build asks it of every
// input and output (std::filesystem asks again for the size and for the time).
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t time = 0;  // in kTicksPerSecond
};
#ifdef _WIN32
constexpr std::int64_t kTicksPerSecond = 10'000'000;
std::optional<FileStamp> stamp_of(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) == 0 ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return FileStamp{
      .size = static_cast<std::int64_t>(std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow),
      .time = static_cast<std::int64_t>(std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
                                        data.ftLastWriteTime.dwLowDateTime)};
}
#else
constexpr std::int64_t kTicksPerSecond = 1'000'000'000;
std::optional<FileStamp> stamp_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileStamp{
      .size = static_cast<std::int64_t>(info.st_size),
      .time = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kTicksPerSecond + info.st_mtim.tv_nsec};
}
#endif

// The bytes of a file whose stamp has been taken: opened and read without asking the system about it again.
std::optional<std::string> read_stamped(const fs::path& path, const FileStamp& stamp) {
#ifdef _WIN32
  std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
  if (file == nullptr) {
    return std::nullopt;
  }
  // One byte more than the stamp says, so that a file that has grown since is read to its end too.
  std::string bytes(static_cast<std::size_t>(stamp.size) + 1, '\0');
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  while (got == bytes.size()) {
    bytes.resize(2 * bytes.size());
    got += std::fread(bytes.data() + got, 1, bytes.size() - got, file);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

// The manifest of one output folder: as read before the build, and the entries the build changes.
struct FolderRecord {
  fs::path manifest_path;
  Manifest read;  // empty when there was none, or one of another version
  std::int64_t read_time = 0;
  std::map<std::string, ManifestEntry> changed;
};

FolderRecord read_folder_record(const fs::path& folder) {
  FolderRecord record{
      .manifest_path = folder / fs::path(std::string(kManifestName)), .read = {}, .changed = {}};
  const std::optional<FileStamp> stamp = stamp_of(record.manifest_path);
  const std::optional<std::string> bytes = stamp ? read_stamped(record.manifest_path, *stamp) : std::nullopt;
  if (bytes) {
    if (std::optional<Manifest> manifest = parse_manifest(*bytes);
        manifest && manifest->version == kToolVersion) {
      record.read = std::move(*manifest);
      record.read_time = stamp->time;
    }
  }
  return record;
}

Diagnostic whole_file_error(const std::string& file, std::string message) {
  Diagnostic diagnostic;
  diagnostic.file = file;
  diagnostic.message = std::move(message);
  return diagnostic;
}

// Writes the bytes through the compiler's replacement of files; never over `protected_file`.
bool write_output(const fs::path& path, std::span<const unsigned char> bytes,
                  const std::string& protected_file) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  Stream stream = open_file_logged(path.string(), "wb+", diag, protected_file);
  return stream && write_block(stream, static_cast<std::int32_t>(bytes.size()), bytes.data(), false, diag) &&
         commit_file(stream);
}

// The compiler's output for the bytes of an input at `path`, written to `output`; false when the compiler
// stops before it writes (nothing is written then).
bool compile_and_write(const std::string& path, std::span<const unsigned char> bytes, const fs::path& output,
                       const std::string& protected_file, bool& written) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  written = false;
  if (is_table_path(path)) {
    FilterRun run;
    if (compile_filter_bytes(bytes, run, diag) != code::extraction_done) {
      return false;
    }
    written =
        write_output(output, {run.area_image.data(), static_cast<std::size_t>(run.table.area_image_length)},
                     protected_file);
    return true;
  }
  Stream input = memory_input(bytes);
  ScriptRun run(diag);
  if (!compile_script_stream(input, run)) {
    return false;
  }
  written =
      write_output(output, {run.image.image_buffer.data(), static_cast<std::size_t>(run.image.image_length)},
                   protected_file);
  return true;
}

struct Work {
  const BuildOptions& options;
  const std::vector<CheckInput>& inputs;
  const std::vector<PlannedOutput>& plan;
  const std::vector<std::size_t>& folder_of;  // the index of each input's output folder
  const std::vector<FolderRecord>& folders;
};

struct Built {
  InputOutcome outcome;
  std::optional<ManifestEntry> entry;  // what the manifest is to record of the output now
};

bool output_is_recorded(const fs::path& output, const ManifestEntry& entry) {
  const std::optional<FileStamp> stamp = stamp_of(output);
  return stamp && stamp->size == entry.output_size && stamp->time == entry.output_time;
}

// The diagnostics of the check, warnings included, into the outcome; true when a warning that the
// settings make an error fails the input, before anything is written, as an error of the compiler does.
bool fails_on_promoted_warning(const std::string& shown, std::span<const unsigned char> bytes,
                               const CheckOptions& options, InputOutcome& outcome) {
  outcome.diagnostics = check_bytes(shown, bytes, options);
  promote_warnings(outcome.diagnostics, options.warnings);
  return std::any_of(outcome.diagnostics.begin(), outcome.diagnostics.end(),
                     [](const Diagnostic& diagnostic) { return !promoted_by(diagnostic).empty(); });
}

Built build_input(const Work& work, std::size_t i) {
  const CheckInput& input = work.inputs[i];
  const PlannedOutput& planned = work.plan[i];
  Built built{.outcome = {.shown = input.shown, .result = InputResult::failed, .diagnostics = {}},
              .entry = {}};
  InputOutcome& outcome = built.outcome;
  if (!input.problem.empty()) {
    // The compiler's own error for a file it cannot open, and why.
    outcome.diagnostics = check_file(input.shown, work.options.check);
    if (outcome.diagnostics.empty() || outcome.diagnostics.front().line != 0) {
      outcome.diagnostics.insert(outcome.diagnostics.begin(), whole_file_error(input.shown, input.problem));
    } else {
      outcome.diagnostics.front().notes.push_back(input.problem);
    }
    return built;
  }
  if (!planned.refused.empty()) {
    outcome.diagnostics.push_back(whole_file_error(input.shown, planned.refused));
    return built;
  }
  const FolderRecord& folder = work.folders[work.folder_of[i]];
  const auto recorded =
      work.options.force ? folder.read.outputs.end() : folder.read.outputs.find(planned.output_name);
  const bool has_record = recorded != folder.read.outputs.end();
  // Taken before the bytes are read: an input changed while it is read then differs from its record.
  const std::optional<FileStamp> stamp = stamp_of(input.path);
  // When warnings can be errors, an input up to date is still checked: it fails on such a warning.
  const bool strict = work.options.check.warnings.promotes_any();
  if (!strict && has_record && stamp && stamp->size == recorded->second.input_size &&
      stamp->time == recorded->second.input_time &&
      stamp->time < folder.read_time - kRacySeconds * kTicksPerSecond &&
      output_is_recorded(planned.output, recorded->second)) {
    outcome.result = InputResult::up_to_date;
    return built;
  }
  const std::optional<std::string> read = stamp ? read_stamped(input.path, *stamp) : std::nullopt;
  if (!read) {
    outcome.diagnostics = check_file(input.shown, work.options.check);
    if (outcome.diagnostics.empty()) {
      outcome.diagnostics.push_back(whole_file_error(input.shown, "the file cannot be read"));
    }
    return built;
  }
  const std::span<const unsigned char> bytes = bytes_of(*read);
  ManifestEntry entry{.input_size = static_cast<std::int64_t>(bytes.size()),
                      .input_time = stamp->time,
                      .input_hash = content_hash(bytes),
                      .output_size = 0,
                      .output_time = 0};
  if (has_record && entry.input_size == recorded->second.input_size &&
      entry.input_hash == recorded->second.input_hash &&
      output_is_recorded(planned.output, recorded->second)) {
    // Touched but not changed: only the record learns the new time.
    if (strict && fails_on_promoted_warning(input.shown, bytes, work.options.check, outcome)) {
      return built;
    }
    outcome.result = InputResult::up_to_date;
    entry.output_size = recorded->second.output_size;
    entry.output_time = recorded->second.output_time;
    if (!(entry == recorded->second)) {
      built.entry = entry;
    }
    return built;
  }
  if (fails_on_promoted_warning(input.shown, bytes, work.options.check, outcome)) {
    return built;
  }
  bool written = false;
  if (!compile_and_write(input.shown, bytes, planned.output, input.path.string(), written)) {
    if (std::none_of(outcome.diagnostics.begin(), outcome.diagnostics.end(),
                     [](const Diagnostic& diagnostic) { return diagnostic.severity == Severity::error; })) {
      outcome.diagnostics.push_back(whole_file_error(input.shown, "the compiler stops on it"));
    }
    return built;
  }
  const std::optional<FileStamp> output_stamp = written ? stamp_of(planned.output) : std::nullopt;
  if (!output_stamp) {
    outcome.diagnostics.push_back(
        whole_file_error(input.shown, "its output " + utf8_of(planned.output) + " cannot be written"));
    return built;
  }
  entry.output_size = output_stamp->size;
  entry.output_time = output_stamp->time;
  outcome.result = InputResult::built;
  built.entry = entry;
  return built;
}

// Runs build_input for every input on `jobs` threads and hands each outcome on in the order of the
// inputs, as soon as it and every one before it are done.
void build_in_order(const Work& work, unsigned jobs, const std::function<bool()>& stopped,
                    const std::function<void(std::size_t, Built&&)>& take) {
  const std::size_t count = work.inputs.size();
  std::vector<std::optional<Built>> done(count);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      Built built = stopped() ? Built{.outcome = {.shown = work.inputs[i].shown,
                                                  .result = InputResult::not_reached,
                                                  .diagnostics = {}},
                                      .entry = {}}
                              : build_input(work, i);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        done[i] = std::move(built);
      }
      ready.notify_one();
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned j = 0; j < std::max(1U, jobs); ++j) {
    threads.emplace_back(worker);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [&] { return done[i].has_value(); });
    Built built = std::move(*done[i]);
    done[i].reset();
    lock.unlock();
    take(i, std::move(built));
  }
}

// Writes a folder's manifest when the build changed it: what it read, with the entries of the outputs
// written or found unchanged. An output that failed keeps its old entry, which describes the old file
// that is still there.
bool write_folder_record(const FolderRecord& record) {
  if (record.changed.empty()) {
    return true;
  }
  Manifest manifest{.version = kToolVersion, .outputs = record.read.outputs};
  for (const auto& [name, entry] : record.changed) {
    manifest.outputs[name] = entry;
  }
  const std::string text = manifest_text(manifest);
  return write_output(record.manifest_path, bytes_of(text), {});
}

}  // namespace

BuildCounts run_build(const BuildOptions& options, BuildListener& listener,
                      const std::function<bool()>& stopped) {
  if (!options.output_folder.empty()) {
    std::error_code error;
    fs::create_directories(options.output_folder, error);
    if (error) {
      listener.build_fault(whole_file_error(options.output_folder, "the output folder cannot be made"));
    }
  }
  const std::vector<CheckInput> inputs = collect_inputs(options.paths, options.excluded);
  const std::vector<PlannedOutput> plan = plan_outputs(inputs, options.output_folder);
  std::vector<FolderRecord> folders;
  std::map<std::string, std::size_t> folder_index;
  std::vector<std::size_t> folder_of(inputs.size(), 0);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const fs::path folder = plan[i].output.has_parent_path() ? plan[i].output.parent_path() : fs::path(".");
    const auto [at, added] = folder_index.emplace(folder.generic_string(), folders.size());
    if (added) {
      folders.push_back(read_folder_record(folder));
    }
    folder_of[i] = at->second;
  }
  BuildCounts counts;
  const Work work{
      .options = options, .inputs = inputs, .plan = plan, .folder_of = folder_of, .folders = folders};
  build_in_order(work, options.jobs, stopped, [&](std::size_t i, Built&& built) {
    switch (built.outcome.result) {
      case InputResult::built:
        ++counts.built;
        break;
      case InputResult::failed:
        ++counts.failed;
        break;
      case InputResult::up_to_date:
        ++counts.up_to_date;
        break;
      case InputResult::not_reached:
        ++counts.not_reached;
        break;
    }
    if (built.entry) {
      folders[folder_of[i]].changed[plan[i].output_name] = *built.entry;
    }
    listener.finished(built.outcome, i, inputs.size());
  });
  for (const FolderRecord& record : folders) {
    if (!write_folder_record(record)) {
      listener.build_fault(
          whole_file_error(utf8_of(record.manifest_path), "the build's manifest cannot be written"));
    }
  }
  return counts;
}

bool is_build_input_name(const std::string& file_name, const BuildOptions& options) {
  if (file_name.ends_with(".txt") || file_name.ends_with(".csv")) {
    return true;
  }
  for (const std::string& path : options.paths) {
    if (fs::path(path).filename() == fs::path(file_name)) {
      return true;
    }
  }
  return false;
}
