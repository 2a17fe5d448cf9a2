#pragma once
// The record an incremental build keeps beside its outputs: for every output it wrote, what its input
// was when it was written (its path, size, time, the file system's identity of the file, a hash of its
// bytes when the build needed one) and
// what the output itself was (size, time), under the version of the tool that wrote it. An output is up
// to date while all of that still holds; a record of another version, or one that cannot be read, holds
// nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"

// The file name of the record, in each folder that holds outputs.
inline constexpr std::string_view kManifestName = ".evkit-build.json";

struct ManifestEntry {
  // The input's path from the manifest's folder, UTF-8 with "/" between folders (an absolute path where
  // there is none from there); empty in a record that does not tell, whose output is never taken for one
  // whose input is gone.
  std::string input;
  std::int64_t input_size = 0;
  std::int64_t input_time = 0;  // modification times: nanoseconds on POSIX, 100 ns ticks on Windows
  // What else tells the input from another file of its size and time (copied with its time kept, or
  // another folder's file of its name): see FileIdentity.
  std::int64_t input_changed = 0;
  std::uint64_t input_file_id = 0;
  std::uint64_t input_device = 0;
  std::optional<std::uint64_t> input_hash;  // only when its size and time could not tell
  std::int64_t output_size = 0;
  std::int64_t output_time = 0;
  // The input's own diagnostics when it was last checked (diagnostics_text), and what they depend on
  // besides its bytes (its name in them and the options of the check): a build that finds the output up
  // to date shows them again without checking it. Empty `checked_as`: not kept.
  std::string checked_as;
  std::string diagnostics;

  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  std::string version;
  std::map<std::string, ManifestEntry> outputs;  // by the output's file name

  bool operator==(const Manifest&) const = default;
};

// The hash recorded of an input's bytes (64-bit FNV-1a).
std::uint64_t content_hash(std::span<const unsigned char> bytes);

// The most bytes of a manifest that are read: some hundred bytes an output.
inline constexpr std::size_t kManifestReadLimit = 64 * 1024 * 1024;

// The record in the bytes of a manifest file, or nothing when they are not one (a manifest nests three
// levels deep; bytes that nest deeper are not parsed). Entries that are not complete are left out.
std::optional<Manifest> parse_manifest(std::string_view bytes);

// The bytes of the manifest file.
std::string manifest_text(const Manifest& manifest);

// The diagnostics as a manifest keeps them (a JSON array, one object each, every field), or nothing when
// they would not read back as they are (text that is not UTF-8).
std::optional<std::string> diagnostics_text(const std::vector<Diagnostic>& diagnostics);

// The diagnostics that diagnostics_text wrote, or nothing when the text is not such (an empty text is
// none).
std::optional<std::vector<Diagnostic>> parse_diagnostics(std::string_view text);
