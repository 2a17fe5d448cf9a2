#pragma once
// The warnings that only the files together can tell: a script that is named but that no input has, a
// flag that is tested but never set, and (off by default) a script that nothing names or that no path
// from a table reaches. (Two inputs of one output or of one number are errors of evkit's own, told by
// the plan of the outputs.)
//
// They are told from a digest of the scenario gathered one file at a time, so that no file's facts need
// to stay once it has been read: first every file's name (a script's number and every file's output come
// from its name alone), then what each file's contents connect (the scripts it names, the flags it sets
// and tests), folded into sets of numbers; last, each file's warnings on their own, from its facts read
// again and those sets. A check of a folder tells each file's warnings as its turn to print comes.

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "scenario/index.h"

class ScenarioConnections {
 public:
  // The scenario's files, scripts and tables (".csv"). A file is known by its place in `paths`, its slot.
  // The texts of `paths` must outlive the digest.
  explicit ScenarioConnections(std::vector<std::string_view> paths)
      : paths_(std::move(paths)), digests_(paths_.size()) {}

  // What a file's contents connect; from any thread, once a file, in any order. Facts of
  // IndexDetail::numbers are enough. A file never added (one that cannot be read) is no part of the
  // scenario.
  void add_script(std::size_t slot, const ScriptFacts& facts);
  void add_table(std::size_t slot, const TableFacts& facts);
  // Once every file is added: the scripts' numbers, the links that lead nowhere, and the paths from the
  // tables' script rows.
  void finish();

  // Whether the warnings of the file in `slot` tell a place of its contents (a link that leads nowhere,
  // a tested flag that nothing sets), so that they need the file's facts with their places; without,
  // they are told from the slot alone.
  bool needs_places(std::size_t slot, const CheckOptions& options) const;
  // The warnings of one file, in line order within each kind and the kinds in the order of
  // cross_file_warnings(). `facts`: the file's facts with their places (IndexDetail::connections), or
  // null when needs_places() says they are not needed.
  std::vector<Diagnostic> script_warnings(std::size_t slot, const ScriptFacts* facts,
                                          const CheckOptions& options) const;
  std::vector<Diagnostic> table_warnings(std::size_t slot, const TableFacts* facts,
                                         const CheckOptions& options) const;
  // Once finished: as reachable_scripts() tells them.
  std::optional<std::set<std::int32_t>> reached() const;

 private:
  friend std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
  class Out;
  static constexpr std::size_t kNumbers = 0x10000;  // the script IDs the game gets (low 16 bits)

  // What stays of a file once it is folded in: a few bytes, whatever the file holds.
  struct FileDigest {
    std::int32_t number = 0;  // the number its name begins with
    bool added = false;
    bool leads_nowhere = false;  // it names a script that no input is (once finished)
  };
  // A number that the file in `slot` names: a script (a link's or a script row's), or a flag it tests
  // and does not set itself.
  struct Named {
    std::uint32_t slot = 0;
    std::uint16_t number = 0;
  };

  template <typename Facts>
  std::vector<Diagnostic> file_warnings(std::size_t slot, const Facts* facts,
                                        const CheckOptions& options) const;
  void undefined_scripts(const ScriptFacts& facts, Out& out) const;
  void undefined_scripts(const TableFacts& facts, Out& out) const;
  void unnumbered_name(std::size_t slot, Out& out) const;
  void flags_never_set(const ScriptFacts& facts, Out& out) const;
  void unreferenced(std::size_t slot, Out& out) const;
  void unreachable(std::size_t slot, Out& out) const;
  bool is_script(std::int32_t number) const;
  void follow_links();

  std::vector<std::string_view> paths_;
  std::vector<FileDigest> digests_;
  std::vector<Named> scripts_named_;  // by links and script rows, until finished
  std::vector<Named> tested_here_;    // flags tested and not set by the file; by slot once finished
  std::vector<std::uint32_t> links_;  // a script's number (an ID) above the ID it leads to, until finished
  std::vector<bool> scripts_ = std::vector<bool>(kNumbers);    // the numbers of the scripts
  std::vector<bool> flags_set_ = std::vector<bool>(kNumbers);  // by any script
  std::vector<bool> named_ = std::vector<bool>(kNumbers);      // by a link or a table row
  std::vector<bool> linked_ = std::vector<bool>(kNumbers);     // by a link
  std::vector<bool> started_ = std::vector<bool>(kNumbers);    // by a table row
  std::vector<bool> reached_ = std::vector<bool>(kNumbers);    // from a table row, through links
  bool any_start_ = false;
  std::mutex mutex_;
};

// The script numbers (low 16 bits, as the game gets them) that the tables' script rows start and those
// their GOTOs and answers lead to, in turn: what the game can ever run. Nothing when no table has a
// script row, since then nothing is known to start the scenario. Warning W025 and the drawings of the
// flow read it.
std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index);

// Every warning across the files of the index, kind by kind, each kind's in the order of the index's
// scripts, then its tables.
std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
