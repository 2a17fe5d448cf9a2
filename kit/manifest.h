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
