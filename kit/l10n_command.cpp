/*
 * Takes the texts out of the scripts for translation, recording and counting, and puts
 * translations back. Every command here gets its scripts through scenario_texts, which loads the
 * paths once and notes whether anything was wrong. Extract and update turn those texts into a
 * catalog file, merge goes the other way from a catalog to script files, and voice and stats
 * report on the texts. Extract, merge and update are subcommands of l10n, which runs the one that
 * the parse chose. Merge stops at a problem in the scripts, while the others finish their output
 * and report it in the exit status.
 */
#include "kit/l10n_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "base/file_io.h"
#include "base/numbers.h"
#include "decompile/decompile.h"
#include "kit/file_bytes.h"
#include "kit/project_settings.h"
#include "kit/scenario_command.h"
#include "l10n/catalog_file.h"
#include "l10n/merge.h"
#include "l10n/update.h"
#include "l10n/voice_script.h"

namespace {

// The scripts of the paths with their texts, and their sources for a merge.
struct ScenarioTexts {
  // The three lists grow together: the same index in files, sources and inputs means the same
  // script.
  std::vector<ScriptTextFile> files;
  std::vector<MergeScript> sources;
  std::vector<std::string> inputs;  // the paths of the files read
  CastTable cast;
  // Set by a load problem, a fault in the cast table or a second script with a number already
  // taken.
  bool problems = false;
};

// Messages go to io.err under the given command name. The caller gets whatever could be read and
// must look at `problems` itself to learn whether something was left out.
ScenarioTexts scenario_texts(const std::vector<std::string>& paths, const std::string& command, KitIo& io) {
  ScenarioTexts texts;
  const CommandScenario loaded = load_command_scenario(paths, {}, io);
  texts.problems = loaded.problems;
  if (const std::optional<std::string> fault = project_cast_table(paths, texts.cast); fault.has_value()) {
    io.err << "evkit: " << command << ": " << *fault << "\n";
    texts.problems = true;
  }
  std::map<std::int32_t, std::string> numbered;
  for (const LoadedFile& file : loaded.scenario.files) {
    const InputKind kind = file.input.kind;
    // Tables and files that failed to load add no texts, and they do not claim a script number
    // either.
    if (!file.problem.empty() || is_table_kind(kind)) {
      continue;
    }
    // A compiled script goes under the name its source file would have; any other script keeps its
    // own name without the folder.
    const std::string name = kind == InputKind::compiled_script
                                 ? source_file_name(file.input.path, FileKind::script)
                                 : std::string(base_name(file.input.path));
    const std::int32_t number = shown_file_name_number(file.input.path);
    // The first file with a number keeps it. When two files are both script 12, the second enters
    // none of the lists, and the message names both.
    if (const auto [first, added] = numbered.try_emplace(number, file.input.path); !added) {
      // The identities of the texts are the script's number and their places: they would be one's.
      io.err << "evkit: " << command << ": " << file.input.path << " and " << first->second
             << " are both script " << number << ": only one of them can be translated\n";
      texts.problems = true;
      continue;
    }
    texts.files.push_back({name, number, scene_texts(number, file.source)});
    texts.sources.push_back({name, number, file.source});
    texts.inputs.push_back(file.input.path);
  }
  return texts;
}

// The format comes from the file's name alone, so the commands can refuse a wrong ending as a
// usage error before they read any script.
std::optional<CatalogFormat> format_of(const std::string& path, const std::string& command, KitIo& io) {
  const std::optional<CatalogFormat> format = catalog_format(path);
  if (!format.has_value()) {
    io.err << "evkit: " << command << ": " << path
           << ": a translation file ends in .po, .pot, .xlf or .xliff\n";
  }
  return format;
}

// Each error of the reading is printed, and whether the catalog can be used is then decided by
// ok(). It is moved out, since the reading ends with this function.
std::optional<Catalog> read_translation(const std::string& path, CatalogFormat format,
                                        const std::string& command, KitIo& io) {
  CatalogReading reading = read_catalog_file(path, format);
  for (const std::string& error : reading.errors) {
    io.err << "evkit: " << command << ": " << error << "\n";
  }
  if (!reading.ok()) {
    return std::nullopt;
  }
  return std::move(reading.catalog);
}

bool write_translation(const Catalog& catalog, const std::string& path, CatalogFormat format,
                       const std::string& command, KitIo& io) {
  if (const std::string fault = write_catalog_file(catalog, path, format); !fault.empty()) {
    io.err << "evkit: " << command << ": " << fault << "\n";
    return false;
  }
  return true;
}

void print_note(std::ostream& out, const EntryNote& note, std::string_view severity) {
  out << note.file;
  if (note.line > 0) {
    out << ":" << note.line;
  }
  out << ": " << severity << ": ";
  if (!note.identity.empty()) {
    out << note.identity << ": ";
  }
  out << note.message << "\n";
}

// Writes the merged scripts into the folder; the first file that cannot be written, or empty.
std::string write_merged(const std::vector<MergedScript>& scripts, const std::filesystem::path& folder) {
  std::error_code error;
  // The error is not looked at here: if the folder could not be made, the first write into it
  // fails and its path is returned.
  std::filesystem::create_directories(folder, error);
  for (const MergedScript& script : scripts) {
    // Each script gives two files, its source and its compiled form. The bytes are viewed where
    // they lie, without a copy, which holds because `scripts` outlives the loop. The first failure
    // ends the writing, and files written before it stay.
    for (const auto& [name, bytes] :
         {std::pair<const std::string&, std::string_view>{script.source_name, script.source},
          std::pair<const std::string&, std::string_view>{
              script.compiled_name,
              {reinterpret_cast<const char*>(script.compiled.data()), script.compiled.size()}}}) {
      const std::string path = (folder / name).generic_string();
      if (!write_file_bytes(path, bytes).empty()) {
        return path;
      }
    }
  }
  return {};
}

// Not a KitCommand itself: L10nCommand owns it, lets it add its options below l10n and asks
// chosen() after the parse. add_to must come first, since chosen() reads the pointer it sets.
class ExtractCommand {
 public:
  void add_to(CLI::App& l10n) {
    command_ = l10n.add_subcommand(
        "extract",
        "Every text a player sees, as a PO template (or PO) or XLIFF 1.2 file: one entry per text in "
        "scenario order with its identity, speaker, voice, question, place and budget.");
    command_->add_option("paths", paths_, "Scripts, compiled scripts and folders")->required();
    command_->add_option("-o,--output", output_, "FILE.pot, FILE.po, FILE.xlf or FILE.xliff")->required();
  }
  bool chosen() const { return command_->parsed(); }

  int run(KitIo& io) {
    const std::optional<CatalogFormat> format = format_of(output_, "l10n extract", io);
    if (!format.has_value()) {
      return kExitUsage;
    }
    // Problems found here do not stop the extraction: the file holds the texts that could be read,
    // and the exit status tells that some may be missing.
    const ScenarioTexts texts = scenario_texts(paths_, "l10n extract", io);
    const Catalog catalog = catalog_of(texts.files, texts.cast);
    if (!write_translation(catalog, output_, *format, "l10n extract", io)) {
      return kExitProblems;
    }
    io.out << "evkit: l10n extract: " << catalog.entries.size() << " texts of " << texts.files.size()
           << " scripts: " << output_ << "\n";
    return texts.problems ? kExitProblems : kExitClean;
  }

 private:
  CLI::App* command_ = nullptr;
  std::vector<std::string> paths_;
  std::string output_;
};

// Everything that can be refused is checked before write_merged, the one step that touches the
// folder. A new check belongs before that call, or "nothing written" stops being true.
class MergeCommand {
 public:
  void add_to(CLI::App& l10n) {
    command_ = l10n.add_subcommand(
        "merge",
        "The scripts with their texts translated, and their compiled files, written into a folder: "
        "every translation is checked first, and nothing is written when one does not fit.");
    command_->add_option("translation", translation_, "FILE.po or FILE.xlf")->required();
    command_->add_option("paths", paths_, "Scripts, compiled scripts and folders")->required();
    command_->add_option("-o,--output", folder_, "The folder for the translated scripts")->required();
  }
  bool chosen() const { return command_->parsed(); }

  int run(KitIo& io) {
    const std::optional<CatalogFormat> format = format_of(translation_, "l10n merge", io);
    if (!format.has_value()) {
      return kExitUsage;
    }
    const std::optional<Catalog> catalog = read_translation(translation_, *format, "l10n merge", io);
    if (!catalog.has_value()) {
      return kExitProblems;
    }
    const ScenarioTexts texts = scenario_texts(paths_, "l10n merge", io);
    // A script that was left out would be missing from the translated folder, so merge goes no
    // further.
    if (texts.problems) {
      return kExitProblems;
    }
    const MergeOutcome outcome = merge_catalog(*catalog, texts.sources);
    // All notes are printed before the decision, so that a translator sees every misfit in one
    // run. Texts kept in the source language are no errors: they go to standard output and do not
    // change the exit status.
    for (const EntryNote& note : outcome.errors) {
      print_note(io.err, note, "error");
    }
    for (const EntryNote& note : outcome.kept) {
      print_note(io.out, note, "kept in the source language");
    }
    if (!outcome.errors.empty()) {
      io.err << "evkit: l10n merge: " << outcome.errors.size()
             << " translations do not fit: nothing written\n";
      return kExitProblems;
    }
    const std::filesystem::path folder(folder_);
    // The names written so far, sources and compiled files in one set, so that a clash between the
    // two kinds is found as well. All files go into one folder, where equal names would overwrite
    // each other.
    std::set<std::string> names;
    for (const MergedScript& script : outcome.scripts) {
      for (const std::string& name : {script.source_name, script.compiled_name}) {
        const std::string path = (folder / name).generic_string();
        if (!names.insert(name).second) {
          io.err << "evkit: l10n merge: two scripts would be written as " << path << ": nothing written\n";
          return kExitProblems;
        }
        // Only a file that is there already can be an input.
        std::error_code missing;
        // With the error_code overload a path that cannot be examined counts as not there, instead
        // of throwing.
        if (!std::filesystem::exists(folder / name, missing)) {
          continue;
        }
        for (const std::string& input : texts.inputs) {
          // Compares the files rather than the spelling of their paths, against each script that
          // was read. This keeps a merge into the scripts' own folder from replacing the
          // originals.
          if (same_file(path, input)) {
            io.err << "evkit: l10n merge: " << path << " is an input: nothing written\n";
            return kExitProblems;
          }
        }
      }
    }
    if (const std::string failed = write_merged(outcome.scripts, folder); !failed.empty()) {
      io.err << "evkit: l10n merge: " << failed << ": cannot be written\n";
      return kExitProblems;
    }
    io.out << "evkit: l10n merge: " << outcome.scripts.size() << " scripts into " << folder.generic_string()
           << " (" << outcome.kept.size() << " texts kept in the source language)\n";
    return kExitClean;
  }

 private:
  CLI::App* command_ = nullptr;
  std::string translation_;
  std::vector<std::string> paths_;
  std::string folder_;
};

// Reads the old translation, builds a fresh catalog from the scripts as extract does, and joins
// the two with update_catalog. The old and the new file each take their format from their own
// name, so a PO file can be updated into an XLIFF file.
class UpdateCommand {
 public:
  void add_to(CLI::App& l10n) {
    command_ = l10n.add_subcommand(
        "update",
        "A translation file brought up to date with the scripts: a changed source's translation marked "
        "fuzzy with the previous source kept, new texts added, vanished ones obsolete.");
    command_->add_option("translation", old_, "The translation file as it was: FILE.po or FILE.xlf")
        ->required();
    command_->add_option("paths", paths_, "Scripts, compiled scripts and folders")->required();
    command_->add_option("-o,--output", output_, "The updated file (FILE.po or FILE.xlf)")->required();
  }
  bool chosen() const { return command_->parsed(); }

  int run(KitIo& io) {
    const std::optional<CatalogFormat> old_format = format_of(old_, "l10n update", io);
    // Both names are checked before either is acted on, so one run tells of both when both are
    // wrong.
    const std::optional<CatalogFormat> format = format_of(output_, "l10n update", io);
    if (!old_format.has_value() || !format.has_value()) {
      return kExitUsage;
    }
    const std::optional<Catalog> old = read_translation(old_, *old_format, "l10n update", io);
    if (!old.has_value()) {
      return kExitProblems;
    }
    const ScenarioTexts texts = scenario_texts(paths_, "l10n update", io);
    const Catalog updated = update_catalog(*old, catalog_of(texts.files, texts.cast));
    std::size_t fuzzy = 0;
    std::size_t obsolete = 0;
    for (const CatalogEntry& entry : updated.entries) {
      // An entry that is fuzzy and obsolete counts as obsolete alone. Of 10 entries with 2
      // obsolete and 3 fuzzy, one of them obsolete, the summary says 8 texts, 2 fuzzy, 2 obsolete:
      // the fuzzy ones are among the 8.
      fuzzy += entry.fuzzy && !entry.obsolete ? 1 : 0;
      obsolete += entry.obsolete ? 1 : 0;
    }
    if (!write_translation(updated, output_, *format, "l10n update", io)) {
      return kExitProblems;
    }
    io.out << "evkit: l10n update: " << updated.entries.size() - obsolete << " texts, " << fuzzy << " fuzzy, "
           << obsolete << " obsolete: " << output_ << "\n";
    return texts.problems ? kExitProblems : kExitClean;
  }

 private:
  CLI::App* command_ = nullptr;
  std::string old_;
  std::vector<std::string> paths_;
  std::string output_;
};

class L10nCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "l10n", "Translation: the texts out to PO or XLIFF, translations back into the scripts, updates.");
    // Exactly one subcommand must be given; run relies on this when it takes update without
    // asking.
    command->require_subcommand(1);
    extract_.add_to(*command);
    merge_.add_to(*command);
    update_.add_to(*command);
    return command;
  }

  int run(KitIo& io) override {
    if (extract_.chosen()) {
      return extract_.run(io);
    }
    if (merge_.chosen()) {
      return merge_.run(io);
    }
    // Neither of the others was chosen, so the parse chose update.
    return update_.run(io);
  }

 private:
  // The parser keeps references to the option fields inside these objects, so they are members
  // that live as long as the command, not locals of add_to.
  ExtractCommand extract_;
  MergeCommand merge_;
  UpdateCommand update_;
};

class VoiceCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "voice",
        "The recording script: a CSV row per message with its voice, speaker, text, place, the text "
        "before it and the choice that leads there, with warnings for what a recording misses.");
    command->add_option("paths", paths_, "Scripts, compiled scripts and folders")->required();
    command->add_option("-o,--output", output_, "FILE.csv (UTF-8 with a BOM)")->required();
    return command;
  }

  int run(KitIo& io) override {
    const ScenarioTexts texts = scenario_texts(paths_, "voice", io);
    const VoiceScript script = voice_script(texts.files, texts.cast);
    // Warnings go to standard error and leave the exit status alone; problems in the scripts and a
    // failed write change it.
    for (const VoiceWarning& warning : script.warnings) {
      io.err << warning.file << ":" << warning.line << ": warning: " << warning.message << "\n";
    }
    if (!write_file_bytes(output_, script.csv).empty()) {
      io.err << "evkit: voice: " << output_ << ": cannot be written\n";
      return kExitProblems;
    }
    return texts.problems ? kExitProblems : kExitClean;
  }

 private:
  std::vector<std::string> paths_;
  std::string output_;
};

// Prints its counts even when some scripts had problems. Those left out by scenario_texts are not
// in the numbers, and the exit status is what tells a caller so.
class StatsCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "stats", "Messages, lines and characters per speaker, per script and for the scenario.");
    command->add_option("paths", paths_, "Scripts, compiled scripts and folders")->required();
    command->add_flag("--json", json_, "As JSON");
    return command;
  }

  int run(KitIo& io) override {
    const ScenarioTexts texts = scenario_texts(paths_, "stats", io);
    const ScenarioCounts counts = count_messages(texts.files);
    io.out << (json_ ? counts_json(counts, texts.cast) : counts_text(counts, texts.cast));
    return texts.problems ? kExitProblems : kExitClean;
  }

 private:
  std::vector<std::string> paths_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<KitCommand> make_l10n_command() { return std::make_unique<L10nCommand>(); }
std::unique_ptr<KitCommand> make_voice_command() { return std::make_unique<VoiceCommand>(); }
std::unique_ptr<KitCommand> make_stats_command() { return std::make_unique<StatsCommand>(); }
