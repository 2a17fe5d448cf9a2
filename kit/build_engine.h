#pragma once
// One build: the inputs under the paths, each planned to its output, compiled exactly as the compiler
// compiles it and written through the compiler's own replacement of files, unless the manifest of its
// output folder shows that the output is up to date. Inputs are built on several threads and handed to
// the listener in the order of the inputs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "check/diagnostic.h"
#include "scenario/index.h"

struct BuildOptions {
  std::vector<std::string> paths;
  std::string output_folder;  // empty: the compiler's places
  unsigned jobs = 1;
  bool force = false;  // build every input, up to date or not
  bool prune = false;  // remove the outputs whose input is gone, where they are as the build wrote them
  CheckOptions check;  // how the diagnostics of an input are given
  // Whether a file found in a folder is left out (the project's [files] exclude); none when empty.
  std::function<bool(const std::filesystem::path&)> excluded;
};

enum class InputResult : std::uint8_t { built, failed, up_to_date, not_reached };

struct InputOutcome {
  std::string shown;  // the input as the diagnostics name it
  InputResult result = InputResult::not_reached;
  std::vector<Diagnostic> diagnostics;  // the errors and warnings of an input that was compiled or failed
};

struct BuildCounts {
  std::size_t built = 0;
  std::size_t failed = 0;
  std::size_t up_to_date = 0;
  std::size_t not_reached = 0;  // left when the build was stopped
};

// An output that an earlier build wrote (its folder's manifest knows it) whose input is gone.
struct GoneInput {
  enum class Fate : std::uint8_t { left, removed, not_removed };
  std::string output;  // the paths as the platform spells them, UTF-8
  std::string input;
  Fate fate = Fate::left;
  std::string reason;  // why it was not removed (not_removed)
};

class BuildListener {
 public:
  virtual ~BuildListener() = default;
  // The outcome of the index-th of `total` inputs, in their order.
  virtual void finished(const InputOutcome& outcome, std::size_t index, std::size_t total) = 0;
  // A fault of the build as a whole (an output folder or a manifest that cannot be written).
  virtual void build_fault(const Diagnostic& diagnostic) = 0;
  // An output whose input is gone, after every input was built, in the order of the outputs' folders and
  // names; with --prune, what became of it.
  virtual void gone_input(const GoneInput& gone) = 0;
};

// The findings across the files of a build, as the command shows them: a text made from the index, then
// shown. The text is kept beside the manifest of the build's first output folder, under a key of every
// input as the build left it (its name, path and output, its manifest entry) and of shown_as(); a later
// build that finds the same inputs, every one up to date by its recorded identity alone, shows the kept
// text again and reads no input for it.
class AcrossFiles {
 public:
  virtual ~AcrossFiles() = default;
  // What the text depends on besides the inputs: the options of the check, the form shown in.
  virtual std::string shown_as() const = 0;
  // The text of the findings, from an index of every input that could be read (built, failed, refused,
  // up to date or left by a stop), followed by `after` (not part of the text: the build keeps them
  // together). Called on a thread of its own while the build writes its manifests: it shows nothing. The
  // index is not used after it: make() may take its contents.
  virtual std::string make(ScenarioIndex& index, std::string_view after) = 0;
  // Whether the text is one that make() gives (a kept one may have been changed since).
  virtual bool is_made(std::string_view text) const = 0;
  // Shows a text that make() gave, of this build or of an earlier one, after the outputs whose input is
  // gone were told.
  virtual void show(std::string_view text) = 0;
};

// Runs the build. Once `stopped` gives true, inputs not yet begun are left; every output is still either
// its old file or its new one, and the manifests record what was written. The outputs whose input is
// gone are told, and removed when the options prune: only an output its manifest records, still of the
// size and time the build gave it (never one edited since, nor a file the build did not write). `across`,
// when given, is shown the findings across files once every input is done and the manifests are written.
BuildCounts run_build(const BuildOptions& options, BuildListener& listener,
                      const std::function<bool()>& stopped, AcrossFiles* across = nullptr);

// Whether an input under a watched folder is one that a build of these options reads: a script or a
// table by its name, or a file named on the command line.
bool is_build_input_name(const std::string& file_name, const BuildOptions& options);
