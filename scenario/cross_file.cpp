/*
 * Finds what is wrong between the files of a scenario: links to scripts that do not exist, scripts
 * nothing leads to, flags set or tested in vain, conditions that cannot hold. Each file has a
 * slot, its index in the list of paths. add_script() and add_table() digest the files' facts under
 * a lock, finish() then joins them, and only after that do the const methods give true answers.
 * They can be asked file by file, with the file's facts passed in again for the places of the
 * warnings, or for the whole scenario through cross_file_warnings().
 */
#include "scenario/cross_file.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "base/numbers.h"
#include "check/warnings.h"
#include "text/codec.h"

namespace {

// Keeps the low 16 bits, so that a number of any size or sign can index the per-number tables: -1
// becomes 65535 and 65536 becomes 0.
std::size_t low16(std::int32_t number) { return static_cast<std::size_t>(number & 0xFFFF); }

// The compiler numbers an output by the digits at the start of the input's file name, 0 without any: a
// writer's note (memo.txt) in the folder would be compiled to 0.dat.
bool begins_with_number(std::string_view path) {
  // Either slash ends a folder name, so the digits of a folder such as 12/memo.txt do not count
  // for the file.
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  // One sign may stand before the digits: "-5.txt" begins with a number, "--5.txt" does not.
  if (name.starts_with('-') || name.starts_with('+')) {
    name.remove_prefix(1);
  }
  return !name.empty() && name.front() >= '0' && name.front() <= '9';
}

// "0, 1 and 5", or "0" alone.
std::string listed_values(const std::vector<std::int64_t>& values, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The test for the first value comes before the one for the last, so a single value gets no
    // joint. With " or " as the joint, 0, 1 and 5 give "0, 1 or 5", and 0 and 1 give "0 or 1".
    text += (i == 0                   ? ""
             : i + 1 == values.size() ? std::string(last_joint)
                                      : std::string(", ")) +
            std::to_string(values[i]);
  }
  return text;
}

}  // namespace

// Gathers the warnings of one request in the order they are added, and is the one place where
// settings and language are applied. It keeps a reference to the options and a pointer to `take`,
// so both must outlive it.
class ScenarioConnections::Out {
 public:
  // Given `take`, each warning is handed to it as it is made, and none is kept.
  explicit Out(const CheckOptions& options, const std::function<void(Diagnostic&&)>* take = nullptr)
      : options_(options), take_(take) {}

  // A warning at a place whose column is known, unless the settings or the line's own comment silence
  // it. The Japanese is a literal of this code (CP932).
  void add(Warning warning, std::string_view file, const SourcePlace& at, const std::string& source,
           const std::string& japanese, const std::string& english) {
    if (!options_.warnings.reports(warning) || ignored_on_line(source, warning)) {
      return;
    }
    Diagnostic& diagnostic = found_.emplace_back();
    diagnostic.file = std::string(file);
    diagnostic.line = at.line;
    diagnostic.column = at.column;
    diagnostic.severity = Severity::warning;
    diagnostic.code = std::string(kind_of(warning).code);
    diagnostic.message = options_.language == Language::english ? english : cp932_to_utf8(japanese);
    diagnostic.source_line = source;
    if (take_ != nullptr) {
      (*take_)(std::move(diagnostic));
      // The warning is built in the list even when it is handed on. Removing the moved-from entry
      // keeps the list empty, so take() has nothing to give twice.
      found_.pop_back();
    }
  }

  std::vector<Diagnostic> take() { return std::move(found_); }
  // Whether the settings report the warning at all, before its text is made.
  bool reports(Warning warning) const { return options_.warnings.reports(warning); }
  // Makes room for `more` warnings at once (a table's rows can give thousands).
  void reserve(std::size_t more) {
    // With a receiver the list never holds more than one warning, so room for thousands would be
    // wasted.
    if (take_ == nullptr) {
      found_.reserve(found_.size() + more);
    }
  }

 private:
  const CheckOptions& options_;
  const std::function<void(Diagnostic&&)>* take_;
  std::vector<Diagnostic> found_;
};

// The paths are views, so the strings behind them must live as long as this object. What is
// gathered for conditions and flag reads is settled here: options passed to a later call can
// silence those two kinds, but cannot bring them back if they were off now.
ScenarioConnections::ScenarioConnections(std::vector<std::string_view> paths, const CheckOptions& options)
    : paths_(std::move(paths)),
      digests_(paths_.size()),
      gathers_values_(options.warnings.reports(Warning::condition_never_holds)),
      gathers_reads_(options.warnings.reports(Warning::flag_never_tested)) {
  // The project's entry scripts start the scenario as a table's script rows do, and so are named.
  for (const std::int32_t entry : options.entry_scripts) {
    named_[low16(entry)] = true;
    started_[low16(entry)] = true;
    any_start_ = true;
  }
}

// The number is checked against the range and not cut to 16 bits, so 65541 is not taken for script
// 5. The answer is no for every number until finish() has filled scripts_.
bool ScenarioConnections::is_script(std::int32_t number) const {
  return number >= 0 && static_cast<std::size_t>(number) < kNumbers &&
         scripts_[static_cast<std::size_t>(number)];
}

// May be called from several threads, each with its own slot. The two sets are built before the
// lock is taken, to hold it briefly. The files may come in any order, since finish() sorts the
// lists where order matters.
void ScenarioConnections::add_script(std::size_t slot, const ScriptFacts& facts) {
  std::set<std::int32_t> set_here;
  for (const FlagUse& use : facts.flags) {
    if (use.sets) {
      set_here.insert(use.flag);
    }
  }
  // A flag that this script sets itself can never be one that no input sets, so only the others
  // are kept for needs_places() to look up.
  std::set<std::uint16_t> tested_here;
  for (const FlagUse& use : facts.flags) {
    if (!use.sets && !set_here.contains(use.flag)) {
      tested_here.insert(static_cast<std::uint16_t>(use.flag));
    }
  }
  const auto at = static_cast<std::uint32_t>(slot);
  const std::lock_guard<std::mutex> lock(mutex_);
  digests_[slot] = {.number = facts.number, .added = true};
  for (const std::int32_t flag : set_here) {
    flags_set_[low16(flag)] = true;
    if (gathers_reads_) {
      set_here_.push_back({at, static_cast<std::uint16_t>(flag)});
    }
  }
  if (gathers_values_) {
    for (const FlagUse& use : facts.flags) {
      if (!use.sets) {
        continue;
      }
      if (use.value.has_value()) {
        // Flag and value share one number, the flag in the high half: flag 3 set to 5 is 3 * 65536
        // + 5 = 196613. Sorting then brings equal pairs together, so that finish() can drop the
        // repeats.
        values_given_.push_back(static_cast<std::uint32_t>(low16(use.flag)) << 16 |
                                static_cast<std::uint32_t>(low16(*use.value)));
      } else {
        // A set without a known value may leave anything in the flag, so the flag is marked as
        // open to every value instead of adding one to its list.
        flags_any_value_[low16(use.flag)] = true;
      }
    }
    for (const ConditionUse& condition : facts.conditions) {
      // Only the slot is kept, not the line: the digest tells which file has such a condition, and
      // the file's facts later tell where.
      conditions_.push_back({at, condition.operands, condition.comparison});
    }
  }
  if (gathers_reads_) {
    for (const FlagUse& use : facts.flags) {
      if (!use.sets) {
        flags_read_[low16(use.flag)] = true;
      }
    }
  }
  for (const std::uint16_t flag : tested_here) {
    tested_here_.push_back({at, flag});
  }
  // A script whose number is out of range still names its targets, so they do not count as
  // unreferenced, but it adds no link for follow_links() to walk.
  const bool numbered = facts.number >= 0 && static_cast<std::size_t>(facts.number) < kNumbers;
  for (const ScriptLink& link : facts.links) {
    const auto target = static_cast<std::uint16_t>(link.target);
    scripts_named_.push_back({at, target});
    named_[target] = true;
    linked_[target] = true;
    if (numbered) {
      // Only a script whose number is an ID can be reached.
      links_.push_back(static_cast<std::uint32_t>(facts.number) << 16 | target);
    }
  }
}

// Each script row makes its script an entry point as well as a named one. Like add_script(), it
// takes the lock and may run beside other calls for other slots.
void ScenarioConnections::add_table(std::size_t slot, const TableFacts& facts) {
  const auto at = static_cast<std::uint32_t>(slot);
  const std::lock_guard<std::mutex> lock(mutex_);
  digests_[slot] = {.number = facts.number, .added = true};
  for (const TriggerEntry& trigger : facts.triggers) {
    const auto script = static_cast<std::uint16_t>(trigger.script_id);
    scripts_named_.push_back({at, script});
    named_[script] = true;
    started_[script] = true;
    any_start_ = true;
  }
}

// To be called once, after the last file is added and before any question is asked. The order of
// steps matters: the existing scripts must be known before links are judged, and every file's
// flags before one is called unread. The gathered lists are emptied once used, so a file added
// later would not be joined in.
void ScenarioConnections::finish() {
  for (std::size_t slot = 0; slot < paths_.size(); ++slot) {
    const FileDigest& digest = digests_[slot];
    // A table has a number too, but a table numbered 5 does not make script 5 exist. Slots that
    // were never added define nothing either.
    if (digest.added && !is_table_path(paths_[slot]) && digest.number >= 0 &&
        static_cast<std::size_t>(digest.number) < kNumbers) {
      scripts_[static_cast<std::size_t>(digest.number)] = true;
    }
  }
  for (const Named& named : scripts_named_) {
    digests_[named.slot].leads_nowhere = digests_[named.slot].leads_nowhere || !is_script(named.number);
  }
  scripts_named_ = {};
  // needs_places() finds a file's flags by binary search on the slot, which needs this order.
  std::sort(tested_here_.begin(), tested_here_.end(),
            [](const Named& a, const Named& b) { return a.slot < b.slot; });
  follow_links();
  if (gathers_values_) {
    find_conditions_never_holding();
  }
  for (const Named& flag : set_here_) {
    digests_[flag.slot].sets_unread = digests_[flag.slot].sets_unread || is_unread(flag.number);
  }
  set_here_ = {};
}

// The values each flag can hold, from what every script sets it to, and the files with a condition that
// those can never make hold.
void ScenarioConnections::find_conditions_never_holding() {
  std::sort(values_given_.begin(), values_given_.end());
  values_given_.erase(std::unique(values_given_.begin(), values_given_.end()), values_given_.end());
  // Filled nowhere else, so its absence tells conditions_never_holding() that no values were
  // gathered.
  FlagValues& values = flag_values_.emplace();
  for (const std::uint32_t given : values_given_) {
    // Values come back as the unsigned 16 bits they were packed into: one given as -1 is 65535
    // here.
    values.add({static_cast<std::int32_t>(given >> 16), static_cast<std::int32_t>(given & 0xFFFF)});
  }
  values_given_ = {};
  for (std::size_t flag = 0; flag < kNumbers; ++flag) {
    if (flags_any_value_[flag]) {
      values.add({static_cast<std::int32_t>(flag), std::nullopt});
    }
  }
  for (const Condition& condition : conditions_) {
    const auto& [left, right] = condition.operands;
    if (!values.can_hold(left, condition.comparison, right)) {
      // One such condition is enough to mark the file. The wording and the place are left to
      // conditions_never_holding().
      digests_[condition.slot].never_holds = true;
    }
  }
  conditions_ = {};
}

bool ScenarioConnections::is_unread(std::int32_t flag) const {
  // When reads were not gathered, flags_read_ is empty and each flag that is set would look
  // unread, so the answer is then no. A flag that nothing sets is not unread either.
  return gathers_reads_ && flags_set_[low16(flag)] && !flags_read_[low16(flag)];
}

// The scripts that the entry points start (the tables' script rows and the project's entry scripts) and
// those their GOTOs and answers lead to, in turn.
void ScenarioConnections::follow_links() {
  // Sorted, the links of one script stand side by side, because its number is the high half. With
  // links 1 to 2 (65538), 1 to 5 (65541) and 2 to 1 (131073), the search for script 1 starts at
  // 65536, finds the first two and stops at the third.
  std::sort(links_.begin(), links_.end());
  std::vector<std::uint16_t> pending;
  for (std::size_t number = 0; number < kNumbers; ++number) {
    if (started_[number]) {
      pending.push_back(static_cast<std::uint16_t>(number));
    }
  }
  while (!pending.empty()) {
    const std::uint16_t number = pending.back();
    pending.pop_back();
    // A script can be waiting more than once, and scripts can lead back to each other. Skipping
    // those already reached is what ends the walk.
    if (reached_[number]) {
      continue;
    }
    reached_[number] = true;
    const std::uint32_t from = static_cast<std::uint32_t>(number) << 16;
    for (auto link = std::lower_bound(links_.begin(), links_.end(), from);
         link != links_.end() && (*link >> 16) == number; ++link) {
      // The target is followed whether or not such a script exists, so reached_ can also hold
      // numbers that no input has.
      pending.push_back(static_cast<std::uint16_t>(*link & 0xFFFF));
    }
  }
  links_ = {};
}

// Tells from the digest alone whether a file may have warnings that need a place in its text, and
// so whether its facts are worth passing to script_warnings() or table_warnings(). A yes is no
// promise of a warning, since a comment on the line can still silence it.
bool ScenarioConnections::needs_places(std::size_t slot, const CheckOptions& options) const {
  const FileDigest& digest = digests_[slot];
  if ((digest.leads_nowhere && options.warnings.reports(Warning::undefined_script)) ||
      (digest.never_holds && options.warnings.reports(Warning::condition_never_holds)) ||
      (digest.sets_unread && options.warnings.reports(Warning::flag_never_tested))) {
    return true;
  }
  if (!options.warnings.reports(Warning::flag_never_set)) {
    return false;
  }
  // The comparison looks at the slot only, so the 0 in the key is a filler and the range covers
  // each flag listed for this file.
  const auto [first, last] =
      std::equal_range(tested_here_.begin(), tested_here_.end(), Named{static_cast<std::uint32_t>(slot), 0},
                       [](const Named& a, const Named& b) { return a.slot < b.slot; });
  // Asked now and not while adding, because a script added later may have set the flag.
  return std::any_of(first, last, [&](const Named& flag) { return !flags_set_[flag.number]; });
}

// Told for each link, not once a target: two GOTOs to the same missing script give two warnings,
// each at its own line.
void ScenarioConnections::undefined_scripts(const ScriptFacts& facts, Out& out) const {
  for (const ScriptLink& link : facts.links) {
    if (is_script(link.target)) {
      continue;
    }
    const std::string id = std::to_string(link.target);
    const std::string what(link.command->spelling);
    out.add(Warning::undefined_script, facts.path, link.at, link.source,
            what + " の行き先のスクリプト " + id + " がありません。",
            what + " leads to script " + id + ", and no input is script " + id);
  }
}

void ScenarioConnections::undefined_scripts(const TableFacts& facts, Out& out) const {
  // Counts with the same test as the loop below, so that the list grows once at most.
  out.reserve(static_cast<std::size_t>(
      std::count_if(facts.triggers.begin(), facts.triggers.end(),
                    [&](const TriggerEntry& trigger) { return !is_script(trigger.script_id); })));
  for (const TriggerEntry& trigger : facts.triggers) {
    if (!is_script(trigger.script_id)) {
      const std::string id = std::to_string(trigger.script_id);
      out.add(Warning::undefined_script, facts.path, trigger.at, trigger.source,
              "スクリプト " + id + " がありません。",
              "the table starts script " + id + ", and no input is script " + id);
    }
  }
}

// Needs the path alone, so it works without the file's facts. The warning is about the name and
// not a line, and is put at the start of the file.
void ScenarioConnections::unnumbered_name(std::size_t slot, Out& out) const {
  if (!out.reports(Warning::unnumbered_name)) {
    return;
  }
  const std::string_view path = paths_[slot];
  if (begins_with_number(path)) {
    return;
  }
  if (is_table_path(path)) {
    out.add(Warning::unnumbered_name, path, SourcePlace{1, 1, 0}, {},
            "ファイル名が番号で始まっていないため、area0.dat にコンパイルされます。",
            "the file name does not begin with a number: the table compiles to area0.dat");
  } else {
    out.add(Warning::unnumbered_name, path, SourcePlace{1, 1, 0}, {},
            "ファイル名が番号で始まっていないため、0.dat にコンパイルされます。",
            "the file name does not begin with a number: the script compiles to 0.dat");
  }
}

void ScenarioConnections::flags_never_set(const ScriptFacts& facts, Out& out) const {
  std::set<std::int32_t> told;  // once a flag and file
  for (const FlagUse& use : facts.flags) {
    // The insertion stands last, so it runs only for a flag that no input sets, and its first test
    // in the file is the place that is told.
    if (use.sets || flags_set_[low16(use.flag)] || !told.insert(use.flag).second) {
      continue;
    }
    const std::string flag = std::to_string(use.flag);
    out.add(Warning::flag_never_set, facts.path, use.at, use.source,
            "フラグ " + flag + " はどの入力でも設定されていません。",
            "flag " + flag + " is tested, and no input sets it");
  }
}

void ScenarioConnections::unreferenced(std::size_t slot, Out& out) const {
  if (!out.reports(Warning::unreferenced)) {
    return;
  }
  const std::int32_t number = digests_[slot].number;
  // Any naming counts, even by the script itself or by one that is never reached. The latter case
  // is left to unreachable().
  if (!named_[low16(number)]) {
    const std::string id = std::to_string(number);
    out.add(Warning::unreferenced, paths_[slot], SourcePlace{1, 1, 0}, {},
            "スクリプト " + id + " はどこからも呼ばれません。",
            "no GOTO, SELECT answer or table row names script " + id);
  }
}

// A script that something names but no path from an entry point (a table's script row, the project's
// entry scripts) reaches hangs off a script nothing starts. With no entry point, nothing is known to
// start the scenario, and nothing is told.
void ScenarioConnections::unreachable(std::size_t slot, Out& out) const {
  if (!out.reports(Warning::unreachable)) {
    return;
  }
  const std::int32_t number = digests_[slot].number;
  // A script without links to it is left to unreferenced(), so no script gets both warnings. If
  // script 1 is the only entry point and 8 and 9 lead only to each other, both are linked and not
  // reached, and both are told.
  if (any_start_ && linked_[low16(number)] && !reached_[low16(number)]) {
    const std::string id = std::to_string(number);
    out.add(Warning::unreachable, paths_[slot], SourcePlace{1, 1, 0}, {},
            "スクリプト " + id +
                " はどの開始点（エリアのスクリプト行、evkit.toml の entry）からもたどり着けません。",
            "no path of GOTOs and answers from an entry point (a table's script row, evkit.toml's "
            "entry) reaches script " +
                id);
  }
}

void ScenarioConnections::conditions_never_holding(const ScriptFacts& facts, Out& out) const {
  if (!flag_values_.has_value()) {
    return;
  }
  const FlagValues& values = *flag_values_;
  for (const ConditionUse& condition : facts.conditions) {
    const auto& [left, right] = condition.operands;
    if (values.can_hold(left, condition.comparison, right)) {
      continue;
    }
    std::string japanese;
    std::string english;
    // A condition that compares a flag with itself describes the flag's values once.
    std::set<std::int64_t> told;
    for (const ConditionOperand& operand : condition.operands) {
      if (operand.kind != OperandKind::flag || !told.insert(operand.value).second) {
        continue;
      }
      // Dereferenced without a check: this relies on of_flag() having a list for every flag in a
      // condition that can_hold() turned down.
      const std::vector<std::int64_t> can_be = *values.of_flag(static_cast<std::int32_t>(operand.value));
      const std::string flag = std::to_string(operand.value);
      japanese += "フラグ " + flag + " がとりうる値は " + listed_values(can_be, "、") + " だけです。";
      english += (english.empty() ? ": " : "; ") + std::string("flag ") + flag + " can only be " +
                 listed_values(can_be, " or ");
    }
    // For a flag 3 that can be 0 or 1, the English text reads "this condition holds in no run:
    // flag 3 can only be 0 or 1". When no operand is a flag both texts are still empty, and the
    // comparison of two numbers is named as the reason.
    out.add(
        Warning::condition_never_holds, facts.path, condition.at, condition.source,
        "この条件はどの実行でも成り立ちません。" + (japanese.empty() ? "数値どうしの比較です。" : japanese),
        "this condition holds in no run" + (english.empty() ? ": it compares two numbers" : english));
  }
}

void ScenarioConnections::flags_never_tested(const ScriptFacts& facts, Out& out) const {
  std::set<std::int32_t> told;  // once a flag and file
  for (const FlagUse& use : facts.flags) {
    // The places told are those that set the flag, as it has no others. Nothing is told when reads
    // were not gathered, because is_unread() then says no.
    if (!use.sets || !is_unread(use.flag) || !told.insert(use.flag).second) {
      continue;
    }
    const std::string flag = std::to_string(use.flag);
    out.add(Warning::flag_never_tested, facts.path, use.at, use.source,
            "フラグ " + flag + " を設定していますが、どの入力でも条件にもフラグ計算にも使われていません。",
            "flag " + flag + " is set, and no input tests it or reads it into another flag");
  }
}

// The kinds in the order of cross_file_warnings(); those of a table are the kinds about any file.
template <typename Facts>
std::vector<Diagnostic> ScenarioConnections::file_warnings(std::size_t slot, const Facts* facts,
                                                           const CheckOptions& options) const {
  // The type of the facts picks the kinds when compiling. unreferenced() and unreachable() look a
  // slot's number up among the scripts, so they must not run for a table.
  constexpr bool script = std::is_same_v<Facts, ScriptFacts>;
  Out out(options);
  if (!digests_[slot].added) {
    return {};
  }
  // Without facts, the kinds that point at a line are left out, and those that the digest can
  // answer alone are still told.
  if (facts != nullptr) {
    undefined_scripts(*facts, out);
  }
  unnumbered_name(slot, out);
  if constexpr (script) {
    if (facts != nullptr) {
      flags_never_set(*facts, out);
    }
    unreferenced(slot, out);
    unreachable(slot, out);
    if (facts != nullptr) {
      conditions_never_holding(*facts, out);
      flags_never_tested(*facts, out);
    }
  }
  return out.take();
}

std::vector<Diagnostic> ScenarioConnections::script_warnings(std::size_t slot, const ScriptFacts* facts,
                                                             const CheckOptions& options) const {
  return file_warnings(slot, facts, options);
}

std::vector<Diagnostic> ScenarioConnections::table_warnings(std::size_t slot, const TableFacts* facts,
                                                            const CheckOptions& options) const {
  return file_warnings(slot, facts, options);
}

// Hands the warnings on one by one instead of returning a list, for tables with very many rows.
// Together with table_warnings_besides() it tells what table_warnings() does with facts given.
void ScenarioConnections::table_undefined_scripts(std::size_t slot, const TableFacts& facts,
                                                  const CheckOptions& options,
                                                  const std::function<void(Diagnostic&&)>& take) const {
  if (digests_[slot].added) {
    Out told(options, &take);
    undefined_scripts(facts, told);
  }
}

std::vector<Diagnostic> ScenarioConnections::table_warnings_besides(std::size_t slot,
                                                                    const CheckOptions& options) const {
  Out out(options);
  if (digests_[slot].added) {
    unnumbered_name(slot, out);
  }
  return out.take();
}

// Nothing, as opposed to an empty set, means that there is no entry point and reachability is
// unknown. The set can hold numbers that a link or row names and no input has.
std::optional<std::set<std::int32_t>> ScenarioConnections::reached() const {
  if (!any_start_) {
    return std::nullopt;
  }
  std::set<std::int32_t> numbers;
  for (std::size_t number = 0; number < kNumbers; ++number) {
    if (reached_[number]) {
      numbers.insert(static_cast<std::int32_t>(number));
    }
  }
  return numbers;
}

namespace {

// The digest of an index: its scripts' slots first, then its tables'.
std::unique_ptr<ScenarioConnections> digest_of(const ScenarioIndex& index, const CheckOptions& options) {
  // These are views into the index, which must therefore outlive the digest.
  std::vector<std::string_view> paths;
  for (const ScriptFacts& script : index.scripts) {
    paths.push_back(script.path);
  }
  for (const TableFacts& table : index.tables) {
    paths.push_back(table.path);
  }
  auto connections = std::make_unique<ScenarioConnections>(std::move(paths), options);
  const std::size_t scripts = index.scripts.size();
  for (std::size_t i = 0; i < scripts; ++i) {
    connections->add_script(i, index.scripts[i]);
  }
  for (std::size_t i = 0; i < index.tables.size(); ++i) {
    // Tables follow the scripts, as in the list of paths: with 10 scripts, the first table has
    // slot 10.
    connections->add_table(scripts + i, index.tables[i]);
  }
  connections->finish();
  return connections;
}

}  // namespace

std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index,
                                                        const std::vector<std::int32_t>& entries) {
  // The digest lasts only for this statement. reached() returns a set of its own, so nothing
  // points into it afterwards.
  return digest_of(index, CheckOptions{.entry_scripts = entries})->reached();
}

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options) {
  const std::unique_ptr<ScenarioConnections> digest = digest_of(index, options);
  const ScenarioConnections& connections = *digest;
  const std::size_t scripts = index.scripts.size();
  const std::size_t files = scripts + index.tables.size();
  // Kind by kind, as the whole scenario is told at once.
  ScenarioConnections::Out out(options);
  for (const ScriptFacts& script : index.scripts) {
    connections.undefined_scripts(script, out);
  }
  for (const TableFacts& table : index.tables) {
    connections.undefined_scripts(table, out);
  }
  for (std::size_t slot = 0; slot < files; ++slot) {
    connections.unnumbered_name(slot, out);
  }
  for (const ScriptFacts& script : index.scripts) {
    connections.flags_never_set(script, out);
  }
  // Only up to `scripts`: the slots after that are tables, whose numbers are not script numbers.
  for (std::size_t slot = 0; slot < scripts; ++slot) {
    connections.unreferenced(slot, out);
  }
  for (std::size_t slot = 0; slot < scripts; ++slot) {
    connections.unreachable(slot, out);
  }
  for (const ScriptFacts& script : index.scripts) {
    connections.conditions_never_holding(script, out);
  }
  for (const ScriptFacts& script : index.scripts) {
    connections.flags_never_tested(script, out);
  }
  return out.take();
}
