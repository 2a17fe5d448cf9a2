#pragma once
// The warnings that only the files together can tell: a script that is named but that no input has, a
// flag that is tested but never set, and (off by default) a script that nothing names, one that no entry
// point reaches, a condition that can never hold and a flag that is set but never tested. (Two inputs of
// one output or of one number are errors of evkit's own, told by the plan of the outputs.)
//
// They are told from a digest of the scenario gathered one file at a time, so that no file's facts need
// to stay once it has been read: first every file's name (a script's number and every file's output come
// from its name alone), then what each file's contents connect (the scripts it names, the flags it sets
// and tests, the values it gives them), folded into sets of numbers; last, each file's warnings on their
// own, from its facts read again and those sets. A check of a folder tells each file's warnings as its
// turn to print comes.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "scenario/flag_values.h"
#include "scenario/index.h"

class ScenarioConnections {
 public:
  // The scenario's files, scripts and tables (".csv"). A file is known by its place in `paths`, its slot.
  // The texts of `paths` must outlive the digest. Of `options`: the project's entry scripts, and whether
  // the warnings that need the values given to the flags (W026) or the flags read (W027) are reported,
  // since only then are those gathered.
  ScenarioConnections(std::vector<std::string_view> paths, const CheckOptions& options);

  // What a file's contents connect; from any thread, once a file, in any order. Facts of
  // IndexDetail::numbers are enough. A file never added (one that cannot be read) is no part of the
  // scenario.
  void add_script(std::size_t slot, const ScriptFacts& facts);
  void add_table(std::size_t slot, const TableFacts& facts);
  // Once every file is added: the scripts' numbers, the links that lead nowhere, the paths from the entry
  // points, and (when gathered) the values each flag can hold and the files whose conditions never hold
  // or whose flags set are never read.
  void finish();

  // Whether the warnings of the file in `slot` tell a place of its contents (a link that leads nowhere,
  // a tested flag that nothing sets, a condition that never holds, a set flag that nothing reads), so that
  // they need the file's facts with their places; without, they are told from the slot alone.
  bool needs_places(std::size_t slot, const CheckOptions& options) const;
  // The warnings of one file, in line order within each kind and the kinds in the order of
  // cross_file_warnings(). `facts`: the file's facts with their places (IndexDetail::connections), or
  // null when needs_places() says they are not needed.
  std::vector<Diagnostic> script_warnings(std::size_t slot, const ScriptFacts* facts,
                                          const CheckOptions& options) const;
  std::vector<Diagnostic> table_warnings(std::size_t slot, const TableFacts* facts,
                                         const CheckOptions& options) const;
  // The same warnings of a table in two parts, for a table of thousands of rows: first those of the
  // scripts its rows start that no input is, each handed to `take` as it is made, in row order; then
  // the rest.
  void table_undefined_scripts(std::size_t slot, const TableFacts& facts, const CheckOptions& options,
                               const std::function<void(Diagnostic&&)>& take) const;
  std::vector<Diagnostic> table_warnings_besides(std::size_t slot, const CheckOptions& options) const;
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
    bool never_holds = false;    // one of its conditions can hold in no run (once finished, if gathered)
    bool sets_unread = false;    // it sets a flag that nothing reads (once finished, if gathered)
  };
  // A condition of the file in `slot`, without its place.
  struct Condition {
    std::uint32_t slot = 0;
    std::array<ConditionOperand, 2> operands{};
    std::uint8_t comparison = 0;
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
  void conditions_never_holding(const ScriptFacts& facts, Out& out) const;
  void flags_never_tested(const ScriptFacts& facts, Out& out) const;
  bool is_unread(std::int32_t flag) const;
  bool is_script(std::int32_t number) const;
  void follow_links();
  void find_conditions_never_holding();

  std::vector<std::string_view> paths_;
  std::vector<FileDigest> digests_;
  std::vector<Named> scripts_named_;  // by links and script rows, until finished
  std::vector<Named> tested_here_;    // flags tested and not set by the file; by slot once finished
  std::vector<std::uint32_t> links_;  // a script's number (an ID) above the ID it leads to, until finished
  bool gathers_values_ = false;       // W026 is reported
  bool gathers_reads_ = false;        // W027 is reported
  std::vector<std::uint32_t>
      values_given_;                       // a flag above a known number a script sets it to, until finished
  std::vector<Condition> conditions_;      // until finished
  std::vector<Named> set_here_;            // the flags each file sets, until finished
  std::optional<FlagValues> flag_values_;  // once finished, if gathered
  std::vector<bool> scripts_ = std::vector<bool>(kNumbers);    // the numbers of the scripts
  std::vector<bool> flags_set_ = std::vector<bool>(kNumbers);  // by any script
  std::vector<bool> flags_any_value_ =
      std::vector<bool>(kNumbers);                              // set by a command that gives no known number
  std::vector<bool> flags_read_ = std::vector<bool>(kNumbers);  // by a condition or the arithmetic
  std::vector<bool> named_ = std::vector<bool>(kNumbers);       // by a link or a table row
  std::vector<bool> linked_ = std::vector<bool>(kNumbers);      // by a link
  std::vector<bool> started_ = std::vector<bool>(kNumbers);     // by a table row or as an entry script
  std::vector<bool> reached_ = std::vector<bool>(kNumbers);     // from an entry point, through links
  bool any_start_ = false;
  std::mutex mutex_;
};

// The script numbers (low 16 bits, as the game gets them) that the entry points start (the tables'
// script rows and `entries`, the project's entry scripts) and those their GOTOs and answers lead to, in
// turn: what the game can ever run. Nothing when there is no entry point, since then nothing is known to
// start the scenario. Warning W025 and the drawings of the flow read it.
std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index,
                                                        const std::vector<std::int32_t>& entries = {});

// Every warning across the files of the index, kind by kind, each kind's in the order of the index's
// scripts, then its tables.
std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
