#include "kit/build_engine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "base/console.h"
#include "base/file_io.h"
#include "base/log.h"
#include "base/memory.h"
#include "filter/filter_csv.h"
#include "kit/build_plan.h"
#include "kit/diagnostic_front.h"
#include "kit/file_bytes.h"
#include "kit/folder_walk.h"
#include "kit/in_order.h"
#include "kit/kit.h"
#include "kit/manifest.h"
#include "script/pipeline.h"

namespace {

namespace fs = std::filesystem;

// An input whose time lies this close before its manifest was written may have been changed again in
// the same tick of the file system's clock: its bytes are hashed instead of trusting its time.
constexpr std::int64_t kRacySeconds = 2;

// The input's path as its output folder's manifest records it: from that folder, "/" between folders.
std::string recorded_input(const fs::path& input, const fs::path& folder, const fs::path& current) {
  const auto absolute = [&](const fs::path& path) {
    return (path.is_absolute() ? path : current / path).lexically_normal();
  };
  const fs::path whole = absolute(input);
  const fs::path relative = whole.lexically_relative(absolute(folder));
  const std::u8string text = (relative.empty() ? whole : relative).generic_u8string();
  return std::string(text.begin(), text.end());
}

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

#ifdef _WIN32
constexpr std::int64_t kTicksPerSecond = 10'000'000;
#else
constexpr std::int64_t kTicksPerSecond = 1'000'000'000;
#endif

// The manifest of one output folder: as read before the build, and the entries the build changes.
struct FolderRecord {
  fs::path folder;
  fs::path manifest_path;
  Manifest read;  // empty when there was none, or one of another version
  std::int64_t read_time = 0;
  std::set<std::string> planned;  // the outputs this build plans in the folder
  std::set<std::string> kept;     // outputs it does not plan whose entries stay: their files are there
  std::map<std::string, ManifestEntry> changed;
};

FolderRecord read_folder_record(const fs::path& folder) {
  FolderRecord record{.folder = folder,
                      .manifest_path = folder / fs::path(std::string(kManifestName)),
                      .read = {},
                      .planned = {},
                      .kept = {},
                      .changed = {}};
  const WholeFile file = read_whole_file(record.manifest_path, kManifestReadLimit);
  if (file.problem.empty()) {
    if (std::optional<Manifest> manifest = parse_manifest(file.bytes);
        manifest && manifest->version == kToolVersion) {
      record.read = std::move(*manifest);
      record.read_time = file.identity.modified;
    }
  }
  return record;
}

// The findings across files as the last build of a folder showed them, beside the manifest of its first
// output folder: the text, a line feed, then the key it was shown under (written after the text, which
// then needs no copy).
constexpr std::string_view kAcrossName = ".evkit-build.across";
constexpr std::size_t kAcrossReadLimit = 256 * 1024 * 1024;

// Removes what a killed build of the folder left behind: the temporaries of its planned outputs, of its
// manifest and of the kept findings across files, by the names the writer gives them.
void remove_left_temporaries(const FolderRecord& record) {
  constexpr std::size_t kTemporaryTail = sizeof(".0123456789ab.tmp") - 1;
  const fs::path::string_type temporary_end = fs::path(".tmp").native();
  std::error_code error;
  for (auto entry = fs::directory_iterator(record.folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    if (!entry->path().native().ends_with(temporary_end)) {
      continue;
    }
    const std::string name = entry->path().filename().string();
    if (name.size() <= kTemporaryTail) {
      continue;
    }
    const std::string target = name.substr(0, name.size() - kTemporaryTail);
    if ((record.planned.contains(target) || target == kManifestName || target == kAcrossName) &&
        is_temporary_of(name, target)) {
      std::error_code ignored;
      fs::remove(entry->path(), ignored);
    }
  }
}

Diagnostic whole_file_error(const std::string& file, std::string message) {
  Diagnostic diagnostic;
  diagnostic.file = file;
  diagnostic.message = std::move(message);
  return diagnostic;
}

// Writes the bytes through the one writer, never over the input `kept`; `written` learns the output's
// identity.
bool write_output(const fs::path& path, std::span<const unsigned char> bytes, const FileIdentity* kept,
                  FileIdentity* written, NameAhead expected) {
  return replace_whole_file(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, written, kept,
                            expected)
      .empty();
}

// The compiler's output for the bytes of an input, written to `output`; false when the compiler stops
// before it writes (nothing is written then). `compiled` is what the check compiled of a script
// already. `written` is set when the output was written; when the output is `current` already, nothing is
// written and `same` is set.
bool compile_and_write(const std::string& path, std::span<const unsigned char> bytes,
                       const std::optional<CompiledScript>& compiled, const fs::path& output,
                       NameAhead expected, const FileIdentity& input,
                       const std::optional<std::string>& current, bool& same,
                       std::optional<FileIdentity>& written) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  written.reset();
  const auto write = [&](std::span<const unsigned char> image) {
    same = current && std::string_view(reinterpret_cast<const char*>(image.data()), image.size()) == *current;
    if (FileIdentity identity; !same && write_output(output, image, &input, &identity, expected)) {
      written = identity;
    }
    return true;
  };
  if (is_table_path(path)) {
    FilterRun run;
    return compile_filter_bytes(bytes, run, diag) == code::extraction_done &&
           write({run.area_image.data(), static_cast<std::size_t>(run.table.area_image_length)});
  }
  if (compiled) {
    return write(compiled->image);
  }
  Stream stream = memory_input(bytes);
  ScriptRun run(diag);
  return compile_script_stream(stream, run) &&
         write({run.image.image_buffer.data(), static_cast<std::size_t>(run.image.image_length)});
}

struct Work {
  const BuildOptions& options;
  const std::vector<CheckInput>& inputs;
  const std::vector<PlannedOutput>& plan;
  const std::vector<std::size_t>& folder_of;  // the index of each input's output folder
  const std::vector<FolderRecord>& folders;
  std::int64_t started;   // the time the build began, in the file system's ticks
  std::string check_key;  // check_key() of the options
  fs::path current;       // the current folder, absolute
  ScenarioIndex* across;  // what the findings across files need of every input read, or null
  std::mutex& across_mutex;
};

struct Built {
  InputOutcome outcome;
  std::optional<ManifestEntry> entry;  // what the manifest is to record of the output now
  bool unread = false;  // up to date by its record alone: not read, so not yet in the findings' index
};

bool output_is_recorded(const fs::path& output, const ManifestEntry& entry) {
  const std::optional<FileIdentity> stamp = identify_file(output);
  return stamp && stamp->size == entry.output_size && stamp->modified == entry.output_time;
}

// Whether the record describes the input in hand: the same file (not another of its size and time) as
// it was.
bool input_is_recorded(const FileIdentity& input, const ManifestEntry& entry) {
  return input.size == entry.input_size && input.modified == entry.input_time &&
         input.changed == entry.input_changed && input.file_id == entry.input_file_id &&
         input.device == entry.input_device;
}

// The diagnostics of the check, warnings included, into the outcome, and what the check compiled of a
// script (when asked for); true when a warning that the settings make an error fails the input,
// before anything is written, as an error of the compiler does.
bool fails_on_promoted_warning(const std::string& shown, std::span<const unsigned char> bytes,
                               const CheckOptions& options, InputOutcome& outcome,
                               std::optional<CompiledScript>* compiled = nullptr) {
  outcome.diagnostics = compiled != nullptr ? check_bytes(shown, bytes, options, *compiled)
                                            : check_bytes(shown, bytes, options);
  promote_warnings(outcome.diagnostics, options.warnings);
  return std::any_of(outcome.diagnostics.begin(), outcome.diagnostics.end(),
                     [](const Diagnostic& diagnostic) { return !promoted_by(diagnostic).empty(); });
}

// Reads an input only for the findings across files, when they are wanted.
void index_from_disk(const Work& work, const CheckInput& input) {
  if (work.across != nullptr && input.problem.empty()) {
    if (const WholeFile read = read_whole_file(input.path()); read.problem.empty()) {
      index_input(input.shown, read.bytes, *work.across, work.across_mutex);
    }
  }
}

// The record keeps the diagnostics of the input when they read back as they are.
void keep_diagnostics(ManifestEntry& entry, const std::string& checked_as,
                      const std::vector<Diagnostic>& diagnostics) {
  if (std::optional<std::string> text = diagnostics_text(diagnostics)) {
    entry.checked_as = checked_as;
    entry.diagnostics = std::move(*text);
  }
}

// What an input's diagnostics depend on besides its bytes and its name: the options of the check.
std::string check_key(const CheckOptions& options) {
  std::string key =
      std::to_string(static_cast<int>(options.language)) + " " + std::to_string(options.max_errors);
  for (const std::set<std::string>* codes : {&options.warnings.enabled, &options.warnings.disabled}) {
    key += " :";
    for (const std::string& code : *codes) {
      key += " " + code;
    }
  }
  return key;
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
  // The findings across files read every input, refused or up to date too.
  const auto index = [&](const std::string& bytes, const CompiledScript* compiled = nullptr) {
    if (work.across != nullptr) {
      index_input(input.shown, bytes, *work.across, work.across_mutex, compiled);
    }
  };
  if (!planned.refused.empty()) {
    index_from_disk(work, input);
    outcome.diagnostics = planned.refused;
    return built;
  }
  const FolderRecord& folder = work.folders[work.folder_of[i]];
  const auto recorded =
      work.options.force ? folder.read.outputs.end() : folder.read.outputs.find(planned.output_name);
  const bool has_record = recorded != folder.read.outputs.end();
  // When warnings can be errors, an input up to date is still checked: it fails on such a warning.
  const bool strict = work.options.check.warnings.promotes_any();
  // Its identity is taken before the bytes are read: an input changed while it is read then differs
  // from its record. Without a record there is nothing to compare it with, and nothing is looked at.
  const auto recorded_holds = [&] {
    if (strict || !has_record) {
      return false;
    }
    const std::optional<FileIdentity> stamp = identify_file(input.path());
    return stamp && input_is_recorded(*stamp, recorded->second) &&
           stamp->modified < folder.read_time - kRacySeconds * kTicksPerSecond &&
           output_is_recorded(planned.output, recorded->second);
  };
  const std::string checked_as = input.shown + "\n" + work.check_key;
  // The diagnostics the record kept of the input, when they were given under the same name and options.
  const auto kept_diagnostics = [&]() -> std::optional<std::vector<Diagnostic>> {
    if (!has_record || recorded->second.checked_as != checked_as) {
      return std::nullopt;
    }
    return parse_diagnostics(recorded->second.diagnostics);
  };
  if (recorded_holds()) {
    // Up to date: its diagnostics are shown again as the record kept them, or found again from its bytes
    // (without compiling it), and then kept.
    outcome.result = InputResult::up_to_date;
    std::optional<std::vector<Diagnostic>> kept = kept_diagnostics();
    if (kept) {
      // Read for the findings across files only when the kept ones do not hold (see run_build).
      outcome.diagnostics = std::move(*kept);
      built.unread = work.across != nullptr;
      return built;
    }
    const WholeFile read = read_whole_file(input.path());
    if (read.problem.empty()) {
      index(read.bytes);
      outcome.diagnostics = check_bytes(input.shown, bytes_of(read.bytes), work.options.check);
      ManifestEntry entry = recorded->second;
      keep_diagnostics(entry, checked_as, outcome.diagnostics);
      if (!(entry == recorded->second)) {
        built.entry = std::move(entry);
      }
    }
    return built;
  }
  const WholeFile read = read_whole_file(input.path());
  if (!read.problem.empty()) {
    outcome.diagnostics = check_file(input.shown, work.options.check);
    if (outcome.diagnostics.empty() || outcome.diagnostics.front().line != 0) {
      outcome.diagnostics.insert(outcome.diagnostics.begin(), whole_file_error(input.shown, read.problem));
    } else {
      outcome.diagnostics.front().notes.push_back(read.problem);
    }
    return built;
  }
  // The identity of the file that was read, taken when it was opened.
  const std::span<const unsigned char> bytes = bytes_of(read.bytes);
  ManifestEntry entry{.input = recorded_input(input.path(), folder.folder, work.current),
                      .input_size = static_cast<std::int64_t>(bytes.size()),
                      .input_time = read.identity.modified,
                      .input_changed = read.identity.changed,
                      .input_file_id = read.identity.file_id,
                      .input_device = read.identity.device,
                      .input_hash = std::nullopt,
                      .output_size = 0,
                      .output_time = 0,
                      .checked_as = {},
                      .diagnostics = {}};
  // Its bytes are hashed only where its size and time cannot tell: against a record of its size, or when
  // it was written so shortly before this build that it may change again within one tick of the clock.
  const bool same_size = has_record && entry.input_size == recorded->second.input_size &&
                         output_is_recorded(planned.output, recorded->second);
  if (same_size || entry.input_time >= work.started - kRacySeconds * kTicksPerSecond) {
    entry.input_hash = content_hash(bytes);
  }
  if (same_size && recorded->second.input_hash && entry.input_hash == recorded->second.input_hash) {
    // Touched but not changed: only the record learns the new time.
    index(read.bytes);
    if (strict && fails_on_promoted_warning(input.shown, bytes, work.options.check, outcome)) {
      return built;
    }
    if (!strict) {
      std::optional<std::vector<Diagnostic>> kept = kept_diagnostics();
      outcome.diagnostics = kept ? std::move(*kept) : check_bytes(input.shown, bytes, work.options.check);
    }
    outcome.result = InputResult::up_to_date;
    entry.output_size = recorded->second.output_size;
    entry.output_time = recorded->second.output_time;
    keep_diagnostics(entry, checked_as, outcome.diagnostics);
    if (!(entry == recorded->second)) {
      built.entry = entry;
    }
    return built;
  }
  // The index reads a script from what the check compiled.
  std::optional<CompiledScript> compiled;
  const bool fails = fails_on_promoted_warning(input.shown, bytes, work.options.check, outcome, &compiled);
  index(read.bytes, compiled ? &*compiled : nullptr);
  if (fails) {
    return built;
  }
  // A record of its size without a hash: the output it makes tells whether the old one still holds.
  std::optional<std::string> current;
  if (same_size && !recorded->second.input_hash) {
    if (WholeFile output = read_whole_file(planned.output); output.problem.empty()) {
      current = std::move(output.bytes);
    }
  }
  bool same = false;
  std::optional<FileIdentity> output_stamp;
  // An output without a record is most likely new: it is linked in without a look at its name first.
  const NameAhead expected =
      folder.read.outputs.contains(planned.output_name) ? NameAhead::unknown : NameAhead::expected_free;
  if (!compile_and_write(input.shown, bytes, compiled, planned.output, expected, read.identity, current, same,
                         output_stamp)) {
    if (std::none_of(outcome.diagnostics.begin(), outcome.diagnostics.end(),
                     [](const Diagnostic& diagnostic) { return diagnostic.severity == Severity::error; })) {
      outcome.diagnostics.push_back(whole_file_error(input.shown, "the compiler stops on it"));
    }
    return built;
  }
  if (same) {
    // The record learns the new identity and the hash; a record that holds already (an input that only
    // looked too new to trust its time) stays as it is, so a run without changes writes nothing.
    outcome.result = InputResult::up_to_date;
    entry.output_size = recorded->second.output_size;
    entry.output_time = recorded->second.output_time;
    keep_diagnostics(entry, checked_as, outcome.diagnostics);
    ManifestEntry unhashed = entry;
    unhashed.input_hash.reset();
    if (!(unhashed == recorded->second)) {
      built.entry = entry;
    }
    return built;
  }
  if (!output_stamp) {
    outcome.diagnostics.push_back(
        whole_file_error(input.shown, "its output " + utf8_of(planned.output) + " cannot be written"));
    return built;
  }
  entry.output_size = output_stamp->size;
  entry.output_time = output_stamp->modified;
  keep_diagnostics(entry, checked_as, outcome.diagnostics);
  outcome.result = InputResult::built;
  built.entry = entry;
  return built;
}

// An input left when the build was stopped: it is only read for the findings across files.
Built not_reached(const Work& work, std::size_t i) {
  index_from_disk(work, work.inputs[i]);
  return {.outcome = {.shown = work.inputs[i].shown, .result = InputResult::not_reached, .diagnostics = {}},
          .entry = {}};
}

// Runs build_input for every input on `jobs` threads and hands each outcome on in the order of the
// inputs, as soon as it and every one before it are done.
void build_in_order(const Work& work, unsigned jobs, const std::function<bool()>& stopped,
                    const std::function<void(std::size_t, Built&&)>& take) {
  // A build keeps what it freed up to 256 MiB and grows its heaps in steps of 16 MiB.
  keep_freed_memory_for_threads(std::size_t{256} << 20, std::size_t{16} << 20);
  run_in_order<Built>(
      work.inputs.size(), jobs,
      [&](std::size_t i) { return stopped() ? not_reached(work, i) : build_input(work, i); }, take);
}

// Looks at the entries of the outputs the build did not plan: an entry that does not name its input, or
// whose output is gone, is dropped; the output of an input that is gone is told, and with `prune`
// removed while it is the file the build wrote; the others stay.
void settle_unplanned(FolderRecord& record, bool prune, BuildListener& listener) {
  for (const auto& [name, entry] : record.read.outputs) {
    if (record.planned.contains(name) || entry.input.empty()) {
      continue;
    }
    std::error_code error;
    const fs::path output = (record.folder / path_of_utf8(name)).lexically_normal();
    const fs::file_status output_status = fs::symlink_status(output, error);
    if (output_status.type() == fs::file_type::not_found) {
      continue;
    }
    const fs::path input = (record.folder / path_of_utf8(entry.input)).lexically_normal();
    if (fs::status(input, error).type() != fs::file_type::not_found) {
      record.kept.insert(name);
      continue;
    }
    GoneInput gone{
        .output = utf8_of(output), .input = utf8_of(input), .fate = GoneInput::Fate::left, .reason = {}};
    if (prune) {
      const std::optional<FileIdentity> stamp =
          output_status.type() == fs::file_type::regular ? identify_file(output) : std::nullopt;
      if (!stamp) {
        gone.fate = GoneInput::Fate::not_removed;
        gone.reason = "it is no longer a regular file";
      } else if (stamp->size != entry.output_size || stamp->modified != entry.output_time) {
        gone.fate = GoneInput::Fate::not_removed;
        gone.reason = "it was changed since the build wrote it";
      } else if (fs::remove(output, error); error) {
        gone.fate = GoneInput::Fate::not_removed;
        gone.reason = reason_of(error);
      } else {
        gone.fate = GoneInput::Fate::removed;
      }
    }
    if (gone.fate != GoneInput::Fate::removed) {
      record.kept.insert(name);
    }
    listener.gone_input(gone);
  }
}

// Writes a folder's manifest when the build changed it: the entries it read of the outputs it planned
// or kept, with those of the outputs written or found unchanged. An output that failed keeps its old
// entry, which describes the old file that is still there.
bool write_folder_record(const FolderRecord& record) {
  const auto stays = [&](const std::string& name) {
    return record.planned.contains(name) || record.kept.contains(name);
  };
  if (record.changed.empty() && std::all_of(record.read.outputs.begin(), record.read.outputs.end(),
                                            [&](const auto& output) { return stays(output.first); })) {
    return true;
  }
  Manifest manifest{.version = kToolVersion, .outputs = {}};
  for (const auto& [name, entry] : record.read.outputs) {
    if (stays(name)) {
      manifest.outputs.emplace(name, entry);
    }
  }
  for (const auto& [name, entry] : record.changed) {
    manifest.outputs[name] = entry;
  }
  const std::string text = manifest_text(manifest);
  return replace_whole_file(record.manifest_path, text).empty();
}

// A 64-bit digest of a sequence of texts and numbers, a word at a time: each step is a bijection of the
// state, so sequences of one length that differ in one word never meet.
class KeyDigest {
 public:
  void add(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15;
    state_ ^= state_ >> 29;
  }
  void add(std::string_view text) {
    add(text.size());
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      add(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + at, text.size() - at);
    add(tail);
  }
  template <typename Char>
  void add(const std::basic_string<Char>& text) {
    add(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char)));
  }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0;
};

// The key of the findings across files kept after this build: every input with its output and the
// entry its folder's manifest now holds of it, and what they are shown as. Only for a build that left an
// entry of every input.
std::string across_key(const Work& work, const std::string& shown_as) {
  std::vector<std::uint64_t> digests(work.inputs.size());
  for_each_index(work.inputs.size(), work.options.jobs, [&](std::size_t i) {
    const FolderRecord& folder = work.folders[work.folder_of[i]];
    const std::string& name = work.plan[i].output_name;
    const auto changed = folder.changed.find(name);
    const ManifestEntry& entry =
        changed != folder.changed.end() ? changed->second : folder.read.outputs.at(name);
    KeyDigest digest;
    digest.add(work.inputs[i].shown);
    digest.add(work.inputs[i].path().native());
    digest.add(work.plan[i].output.native());
    digest.add(entry.input);
    for (const std::int64_t value :
         {entry.input_size, entry.input_time, entry.input_changed, entry.output_size, entry.output_time}) {
      digest.add(static_cast<std::uint64_t>(value));
    }
    for (const std::uint64_t value : {entry.input_file_id, entry.input_device, entry.input_hash.value_or(0),
                                      std::uint64_t{entry.input_hash.has_value()}}) {
      digest.add(value);
    }
    digest.add(entry.checked_as);
    digest.add(entry.diagnostics);
    digests[i] = digest.value();
  });
  KeyDigest key;
  key.add(std::string_view(kToolVersion));
  key.add(shown_as);
  key.add(work.inputs.size());
  for (const std::uint64_t digest : digests) {
    key.add(digest);
  }
  return std::to_string(key.value());
}

// Reads the inputs that were up to date by their records alone for the findings across files.
void index_unread(const Work& work, const std::vector<std::size_t>& unread) {
  for_each_index(unread.size(), work.options.jobs,
                 [&](std::size_t k) { index_from_disk(work, work.inputs[unread[k]]); });
}

// The findings across files the last build kept in its first output folder, read on a thread of its own
// while the inputs are looked at; read only when `read` (the build is not forced and that folder has a
// manifest, without which no key holds).
class KeptAcross {
 public:
  KeptAcross(const FolderRecord& first, bool read)
      : path_(first.folder / fs::path(std::string(kAcrossName))) {
    if (read) {
      reader_ = std::jthread([this] { file_ = read_whole_file(path_, kAcrossReadLimit); });
    }
  }

  // The text kept under `key`, or none.
  std::optional<std::string_view> under(const std::string& key) {
    if (reader_.joinable()) {
      reader_.join();
    }
    const std::string_view text = file_.bytes;
    if (!file_.problem.empty() || text.size() <= key.size() || !text.ends_with(key) ||
        text[text.size() - key.size() - 1] != '\n') {
      return std::nullopt;
    }
    return text.substr(0, text.size() - key.size() - 1);
  }

  // What follows the text in the file: a line feed, the key.
  static std::string after_text(const std::string& key) { return "\n" + key; }

  // Keeps a text followed by after_text(key), written on a thread of its own while the text is shown;
  // the text stays until this is gone, which waits for the write.
  void keep(std::string_view text_and_key) {
    if (text_and_key.size() < kAcrossReadLimit) {
      writer_ = std::jthread([this, text_and_key] { replace_whole_file(path_, text_and_key); });
    }
  }

 private:
  fs::path path_;
  WholeFile file_;
  std::jthread reader_;
  std::jthread writer_;
};

// The text of the findings across files to show: the one the last build kept, when the key of this build
// (one that left an entry of every input) is its; else made from every input, read now where the build
// did not read it, and kept under the key. `made` holds a text made.
std::string_view across_text(const Work& work, bool every_entry, const std::vector<std::size_t>& unread,
                             std::optional<KeptAcross>& kept, AcrossFiles& across, std::string& made) {
  const std::optional<std::string> key =
      every_entry && kept ? std::optional(across_key(work, across.shown_as())) : std::nullopt;
  if (key) {
    if (const std::optional<std::string_view> text = kept->under(*key); text && across.is_made(*text)) {
      return *text;
    }
  }
  index_unread(work, unread);
  const std::string after = key ? KeptAcross::after_text(*key) : std::string();
  made = across.make(*work.across, after);
  if (key) {
    kept->keep(made);
  }
  return std::string_view(made).substr(0, made.size() - after.size());
}

}  // namespace

BuildCounts run_build(const BuildOptions& options, BuildListener& listener,
                      const std::function<bool()>& stopped, AcrossFiles* across) {
  if (!options.output_folder.empty()) {
    std::error_code error;
    fs::create_directories(options.output_folder, error);
    if (error) {
      listener.build_fault(whole_file_error(options.output_folder, "the output folder cannot be made"));
    }
  }
  // The output folder's manifest is read while the inputs are found and planned: the folder each output's
  // plan gives, read_folder_record(output_folder / name).parent_path().
  const fs::path given_folder =
      options.output_folder.empty() ? fs::path() : (fs::path(options.output_folder) / "x").parent_path();
  FolderRecord given_record;
  std::jthread given_reader;
  if (!given_folder.empty()) {
    given_reader = std::jthread([&] { given_record = read_folder_record(given_folder); });
  }
  const std::vector<CheckInput> inputs = collect_inputs(options.paths, options.excluded);
  const std::vector<PlannedOutput> plan = plan_outputs(inputs, options.output_folder, options.check.language);
  if (given_reader.joinable()) {
    given_reader.join();
  }
  std::vector<FolderRecord> folders;
  std::map<std::string, std::size_t> folder_index;
  std::vector<std::size_t> folder_of(inputs.size(), 0);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const fs::path folder = plan[i].output.has_parent_path() ? plan[i].output.parent_path() : fs::path(".");
    const auto [at, added] = folder_index.emplace(folder.generic_string(), folders.size());
    if (added) {
      folders.push_back(!given_folder.empty() && folder == given_folder ? std::move(given_record)
                                                                        : read_folder_record(folder));
    }
    folder_of[i] = at->second;
    if (plan[i].refused.empty() && inputs[i].problem.empty()) {
      folders[at->second].planned.insert(plan[i].output_name);
    }
  }
  for (const FolderRecord& record : folders) {
    remove_left_temporaries(record);
  }
  BuildCounts counts;
  ScenarioIndex index;
  std::mutex across_mutex;
  std::error_code current_error;
  const Work work{.options = options,
                  .inputs = inputs,
                  .plan = plan,
                  .folder_of = folder_of,
                  .folders = folders,
                  .started = file_time_now(),
                  .check_key = check_key(options.check),
                  .current = fs::current_path(current_error),
                  .across = across != nullptr ? &index : nullptr,
                  .across_mutex = across_mutex};
  std::string made;  // the findings across files made by this build (kept by `kept`, so before it)
  std::optional<KeptAcross> kept;
  if (across != nullptr && !folders.empty()) {
    kept.emplace(folders.front(), !options.force && !folders.front().read.outputs.empty());
  }
  std::vector<std::size_t> unread;
  bool every_entry = true;  // every input has its output's entry (built or up to date)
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
    if (built.unread) {
      unread.push_back(i);
    }
    every_entry = every_entry && (built.outcome.result == InputResult::built ||
                                  built.outcome.result == InputResult::up_to_date);
    listener.finished(built.outcome, i, inputs.size());
  });
  for (FolderRecord& record : folders) {
    settle_unplanned(record, options.prune, listener);
  }
  // The findings across files are made (or the kept ones read) while the manifests are written, and
  // shown after them.
  std::string_view across_shown;
  {
    std::jthread maker;
    if (across != nullptr) {
      maker =
          std::jthread([&] { across_shown = across_text(work, every_entry, unread, kept, *across, made); });
    }
    for (const FolderRecord& record : folders) {
      if (!write_folder_record(record)) {
        listener.build_fault(
            whole_file_error(utf8_of(record.manifest_path), "the build's manifest cannot be written"));
      }
    }
  }
  if (across != nullptr) {
    across->show(across_shown);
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
