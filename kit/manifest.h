#pragma once
// The record an incremental build keeps beside its outputs: for every output it wrote, what its input
// was when it was written (size, time, a hash of its bytes) and what the output itself was (size,
// time), under the version of the tool that wrote it. An output is up to date while all of that still
// holds; a record of another version, or one that cannot be read, holds nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The file name of the record, in each folder that holds outputs.
inline constexpr std::string_view kManifestName = ".evkit-build.json";

struct ManifestEntry {
  std::int64_t input_size = 0;
  std::int64_t input_time = 0;  // modification times: nanoseconds on POSIX, 100 ns ticks on Windows
  std::uint64_t input_hash = 0;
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

// The record in the bytes of a manifest file, or nothing when they are not one. Entries that are not
// complete are left out.
std::optional<Manifest> parse_manifest(std::string_view bytes);

// The bytes of the manifest file.
std::string manifest_text(const Manifest& manifest);
