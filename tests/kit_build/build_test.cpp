// evkit build against the compiler and across builds: every output is the compiler's own bytes, inputs
// of one number are refused, and a rebuild touches only what changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "build_support.h"
#include "kit/build_plan.h"
#include "kit/kit.h"
#include "kit/manifest.h"
#include "kit/printers.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The compiler's outputs of every input of `inputs` (a folder), each input compiled in a folder of its
// own, as a user runs it: `evconv NAME` where the input lies. The outputs by their file names.
std::map<std::string, std::string> compiler_outputs(const fs::path& inputs, const fs::path& work) {
  std::map<std::string, std::string> outputs;
  for (const auto& [name, bytes] : files_under(inputs)) {
    const fs::path folder = work / name;
    fs::create_directories(folder);
    write_file(folder / fs::path(name).filename(), bytes);
    run_program(folder, {EVCONV_EXE, fs::path(name).filename().string()});
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".dat") {
        outputs[entry.path().filename().string()] = read_file(entry.path());
      }
    }
  }
  return outputs;
}

std::map<std::string, std::string> dat_files(const fs::path& folder) {
  std::map<std::string, std::string> outputs;
  for (const auto& [name, bytes] : files_under(folder)) {
    if (name.ends_with(".dat")) {
      outputs[fs::path(name).filename().string()] = bytes;
    }
  }
  return outputs;
}

// Writes the examples and generated scripts and tables, one number each, into the folder.
void write_scenario(const fs::path& folder, unsigned seed, int scripts, int tables) {
  fs::create_directories(folder / "ev" / "town");
  for (const fs::directory_entry& example : fs::directory_iterator(EVCONV_EXAMPLES_DIR)) {
    fs::copy_file(example.path(), folder / example.path().filename());
  }
  std::mt19937 rng(seed);
  for (int i = 0; i < scripts; ++i) {
    write_file(folder / (i % 2 == 0 ? "ev" : "ev/town") / (std::to_string(100 + i) + ".txt"),
               generated_script(rng));
  }
  for (int i = 0; i < tables; ++i) {
    write_file(folder / "ev" / (std::to_string(100 + i) + ".csv"), generated_table(rng));
  }
}

TEST(BuildOutputs, AreTheCompilersOwnOverTheExamplesAndGeneratedInputs) {
  ScratchDirectory scratch;
  write_scenario("scenario", 2024, 400, 60);
  const std::map<std::string, std::string> expected = compiler_outputs("scenario", "compiler");
  // Most inputs must compile and some must fail, or the comparison shows little.
  ASSERT_GT(expected.size(), (400U + 60U + 2U) / 2);
  ASSERT_LT(expected.size(), 400U + 60U + 2U - 10U);

  const KitRun into_folder = run_kit({"build", "-j", "4", "-o", "out", "scenario"});
  EXPECT_EQ(into_folder.status, kExitProblems);
  EXPECT_EQ(dat_files("out"), expected);

  // In the compiler's places: scripts beside themselves, tables in the current folder.
  fs::create_directories("beside");
  fs::copy("scenario", "beside/scenario", fs::copy_options::recursive);
  fs::current_path("beside");
  const KitRun in_place = run_kit({"build", "scenario"});
  EXPECT_EQ(in_place.status, kExitProblems);
  std::map<std::string, std::string> placed = dat_files("scenario");
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    if (entry.path().extension() == ".dat") {
      EXPECT_TRUE(entry.path().filename().string().starts_with("area")) << entry.path();
      placed[entry.path().filename().string()] = read_file(entry.path());
    }
  }
  EXPECT_EQ(placed, expected);
  for (const auto& [name, bytes] : dat_files("scenario")) {
    EXPECT_FALSE(name.starts_with("area")) << name;
  }
  // The diagnostics are the same either way, and name every failed file once or more.
  EXPECT_EQ(without_time(in_place.out), without_time(into_folder.out));
}

struct PlanCase {
  std::string name;
  std::vector<std::string> inputs;   // files created (empty), then built as given
  std::vector<std::string> refused;  // the refusals, one per refused input, in input order
};

// Two inputs of one number are refused at each, named alike; so is an output over an input.
TEST(BuildPlan, RefusesInputsOfOneNumberOrThatWouldWriteOverAnInput) {
  const std::string k002 = ", and the game has one script of each number";
  const std::vector<PlanCase> cases = {
      {.name = "two names without a number",
       .inputs = {"town_evening.txt", "town_morning.txt", "5.txt"},
       .refused =
           {"town_evening.txt: K001 town_evening.txt and town_morning.txt compile to one output, 0.dat",
            "town_morning.txt: K001 town_evening.txt and town_morning.txt compile to one output, 0.dat"}},
      {.name = "one number written two ways",
       .inputs = {"ev/012.txt", "ev/12b.txt", "ev/13.txt"},
       .refused = {"ev/012.txt: K001 ev/012.txt and ev/12b.txt compile to one output, ev/12.dat",
                   "ev/12b.txt: K001 ev/012.txt and ev/12b.txt compile to one output, ev/12.dat"}},
      {.name = "a script and a table of one number", .inputs = {"12.txt", "12.csv"}, .refused = {}},
      {.name = "three tables of one number in different folders",
       .inputs = {"a/7.csv", "b/7.csv", "c/7x.csv"},
       .refused = {"a/7.csv: K001 a/7.csv, b/7.csv and c/7x.csv compile to one output, area7.dat",
                   "b/7.csv: K001 a/7.csv, b/7.csv and c/7x.csv compile to one output, area7.dat",
                   "c/7x.csv: K001 a/7.csv, b/7.csv and c/7x.csv compile to one output, area7.dat"}},
      {.name = "one number in two folders, given in another order",
       .inputs = {"b/12.txt", "a/12.txt", "a/13.txt"},
       .refused = {"b/12.txt: K002 a/12.txt and b/12.txt are each script 12" + k002,
                   "a/12.txt: K002 a/12.txt and b/12.txt are each script 12" + k002}},
      {.name = "an input that is its own output",
       .inputs = {"12.dat"},
       .refused = {"12.dat: it would be its own output: not built"}},
      {.name = "an output over another input of its number",
       .inputs = {"ev/4.dat.txt", "ev/4.dat"},
       .refused = {"ev/4.dat.txt: K001 ev/4.dat and ev/4.dat.txt compile to one output, ev/4.dat",
                   "ev/4.dat: K001 ev/4.dat and ev/4.dat.txt compile to one output, ev/4.dat"}},
      {.name = "a table whose output is a script given",
       .inputs = {"x/3.csv", "area3.dat"},
       .refused = {"x/3.csv: its output area3.dat would be written over the input area3.dat: not built"}},
  };
  for (const PlanCase& plan_case : cases) {
    SCOPED_TRACE(plan_case.name);
    ScratchDirectory scratch;
    std::vector<CheckInput> inputs;
    for (const std::string& name : plan_case.inputs) {
      if (fs::path(name).has_parent_path()) {
        fs::create_directories(fs::path(name).parent_path());
      }
      write_file(name, "");
      inputs.push_back({.shown = name, .problem = {}});
    }
    std::vector<std::string> refused;
    const std::vector<PlannedOutput> plan = plan_outputs(inputs, "", Language::english);
    for (std::size_t i = 0; i < plan.size(); ++i) {
      for (const Diagnostic& refusal : plan[i].refused) {
        EXPECT_EQ(refusal.file, inputs[i].shown);
        refused.push_back(inputs[i].shown + ": " + (refusal.code.empty() ? "" : refusal.code + " ") +
                          refusal.message);
      }
    }
    EXPECT_EQ(refused, plan_case.refused);
  }
}

TEST(BuildPlan, NothingIsWrittenForInputsThatShareAnOutputAndTheRestIsBuilt) {
  ScratchDirectory scratch;
  fs::create_directories("ev");
  write_file("ev/012.txt", wait_script(1, 1));
  write_file("ev/12b.txt", wait_script(1, 2));
  write_file("ev/13.txt", wait_script(1, 3));
  const KitRun run = run_kit({"build", "--lang", "en", "ev"});
  EXPECT_EQ(run.status, kExitProblems);
  const std::string error = "error: ev/012.txt and ev/12b.txt compile to one output, ev/12.dat [K001]\n";
  const std::string note =
      "note: give all but one a number of their own, or leave them out with [files] exclude in evkit.toml\n";
  EXPECT_EQ(without_time(run.out), "ev/012.txt: " + error + "ev/012.txt: " + note + "ev/12b.txt: " + error +
                                       "ev/12b.txt: " + note + "built 1, failed 2, up to date 0 in <t> s\n");
  EXPECT_FALSE(fs::exists("ev/12.dat"));
  EXPECT_EQ(read_file("ev/13.dat"), wait_image(1, 3));
}

// The modification times of every file under the folder.
std::map<std::string, fs::file_time_type> times_under(const fs::path& folder) {
  std::map<std::string, fs::file_time_type> times;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    times[entry.path().generic_string()] = entry.last_write_time();
  }
  return times;
}

// Sets a file's time back, as if it had been written well before the build that follows.
void age(const fs::path& path) {
  using Ticks = fs::file_time_type::duration;
  fs::last_write_time(path,
                      fs::last_write_time(path) - Ticks(Ticks::period::den / Ticks::period::num * 3600));
}

TEST(BuildIncremental, ANoChangeRebuildWritesNothingAndAChangeRebuildsOnlyItsInput) {
  ScratchDirectory scratch;
  fs::create_directories("ev");
  for (int i = 1; i <= 3; ++i) {
    write_file("ev/" + std::to_string(i) + ".txt", wait_script(i, 7));
    age("ev/" + std::to_string(i) + ".txt");
  }
  write_file("ev/9.csv", "1,0,5\r\n,2,1,2,3\r\n");
  age("ev/9.csv");
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "ev"}).out),
            "built 4, failed 0, up to date 0 in <t> s\n");
  EXPECT_EQ(read_file("out/2.dat"), wait_image(2, 7));
  EXPECT_EQ(hex(read_file("out/area9.dat")), "00 14 00 00 00 01 00 0D 00 01 00 05 01 02 01 00 02 00 03 00");

  // Inputs written just before a build may change again within one tick of the clock: their manifest
  // entries are checked by their bytes until the manifest is written again. Aging it takes that away.
  age("out/.evkit-build.json");
  const auto before = times_under("out");
  const KitRun again = run_kit({"build", "-o", "out", "ev"});
  EXPECT_EQ(again.status, kExitClean);
  EXPECT_EQ(without_time(again.out), "built 0, failed 0, up to date 4 in <t> s\n");
  EXPECT_EQ(times_under("out"), before);
  // Inputs written well before the build are told by their size and time: none was hashed.
  const Manifest cold = parse_manifest(read_file("out/.evkit-build.json")).value();
  for (const auto& [name, entry] : cold.outputs) {
    EXPECT_FALSE(entry.input_hash.has_value()) << name;
  }

  // Touched but not changed: up to date (the output it makes is the one there, which stays); changed:
  // built; gone: built; forced: all built.
  const fs::file_time_type output_time = fs::last_write_time("out/1.dat");
  fs::last_write_time("ev/1.txt", fs::file_time_type::clock::now());
  write_file("ev/3.txt", wait_script(3, 8));
  fs::remove("out/area9.dat");
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "ev"}).out),
            "built 2, failed 0, up to date 2 in <t> s\n");
  EXPECT_EQ(fs::last_write_time("out/1.dat"), output_time);
  // Now its time cannot tell: it is hashed, and the next touch is told by its hash.
  EXPECT_TRUE(parse_manifest(read_file("out/.evkit-build.json"))->outputs.at("1.dat").input_hash.has_value());
  EXPECT_EQ(read_file("out/3.dat"), wait_image(3, 8));
  EXPECT_TRUE(fs::exists("out/area9.dat"));
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "--force", "ev"}).out),
            "built 4, failed 0, up to date 0 in <t> s\n");
}

TEST(BuildIncremental, AFailedInputKeepsItsOldOutputAndIsBuiltAgainUntilItCompiles) {
  ScratchDirectory scratch;
  write_file("5.txt", wait_script(2, 1));
  age("5.txt");
  ASSERT_EQ(run_kit({"build", "5.txt"}).status, kExitClean);
  write_file("5.txt", "WAIT 0\r\n");
  for (int round = 0; round < 2; ++round) {
    const KitRun failed = run_kit({"build", "5.txt"});
    EXPECT_EQ(failed.status, kExitProblems);
    EXPECT_EQ(without_time(failed.out).substr(failed.out.find("built")),
              "built 0, failed 1, up to date 0 in <t> s\n");
    EXPECT_TRUE(failed.out.starts_with("5.txt:1:")) << failed.out;
    EXPECT_EQ(read_file("5.dat"), wait_image(2, 1));
  }
  // Back to the bytes the old output was made of: up to date again.
  write_file("5.txt", wait_script(2, 1));
  EXPECT_EQ(without_time(run_kit({"build", "5.txt"}).out), "built 0, failed 0, up to date 1 in <t> s\n");
}

TEST(BuildIncremental, AManifestOfAnotherVersionOrThatCannotBeReadHoldsNothing) {
  for (const std::string& manifest :
       {std::string("{\"tool\": \"evkit\", \"version\": \"0.9\", \"outputs\": {}}"),
        std::string("{\"outputs\": [1, 2"), std::string("\xFF\xFE"), std::string()}) {
    SCOPED_TRACE(manifest);
    ScratchDirectory scratch;
    write_file("5.txt", wait_script(1, 1));
    ASSERT_EQ(run_kit({"build", "-o", "out", "5.txt"}).status, kExitClean);
    Manifest recorded = *parse_manifest(read_file("out/.evkit-build.json"));
    recorded.version = "0.9";
    write_file("out/.evkit-build.json", manifest.empty() ? manifest_text(recorded) : manifest);
    EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "5.txt"}).out),
              "built 1, failed 0, up to date 0 in <t> s\n");
    EXPECT_EQ(parse_manifest(read_file("out/.evkit-build.json"))->version, kToolVersion);
  }
}

// A record describes its input by more than its size and time: an input replaced by another file of the
// same size and time (copied over it with its time kept, or another folder's file built into the same
// output folder) is built again.
TEST(BuildIncremental, AnotherFileOfTheSameSizeAndTimeIsBuiltAgain) {
  ScratchDirectory scratch;
  fs::create_directories("a");
  fs::create_directories("b");
  write_file("a/5.txt", wait_script(2, 1));
  write_file("b/5.txt", wait_script(2, 3));
  age("a/5.txt");
  fs::last_write_time("b/5.txt", fs::last_write_time("a/5.txt"));
  ASSERT_EQ(without_time(run_kit({"build", "-o", "out", "a/5.txt"}).out),
            "built 1, failed 0, up to date 0 in <t> s\n");
  age("out/.evkit-build.json");
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "a/5.txt"}).out),
            "built 0, failed 0, up to date 1 in <t> s\n");

  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "b/5.txt"}).out),
            "built 1, failed 0, up to date 0 in <t> s\n");
  EXPECT_EQ(read_file("out/5.dat"), wait_image(2, 3));

  // cp -p: the bytes of b over a's file, its time put back.
  const fs::file_time_type time = fs::last_write_time("a/5.txt");
  ASSERT_EQ(without_time(run_kit({"build", "-o", "out", "a/5.txt"}).out),
            "built 1, failed 0, up to date 0 in <t> s\n");
  age("out/.evkit-build.json");
  write_file("a/5.txt", wait_script(2, 3));
  fs::last_write_time("a/5.txt", time);
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "a/5.txt"}).out),
            "built 1, failed 0, up to date 0 in <t> s\n");
  EXPECT_EQ(read_file("out/5.dat"), wait_image(2, 3));
}

// An output name that is the input under another name (a hard link, a link) is never written over.
TEST(BuildOutputs, AnOutputThatIsTheInputIsNotWritten) {
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "link");
    ScratchDirectory scratch;
    fs::create_directories("ev");
    fs::create_directories("out");
    write_file("ev/5.txt", wait_script(1, 1));
    if (hard) {
      fs::create_hard_link("ev/5.txt", "out/5.dat");
    } else {
      fs::create_symlink("../ev/5.txt", "out/5.dat");
    }
    const KitRun run = run_kit({"build", "-o", "out", "ev"});
    EXPECT_EQ(run.status, kExitProblems);
    EXPECT_EQ(without_time(run.out),
              "ev/5.txt: error: its output out/5.dat cannot be written\n"
              "built 0, failed 1, up to date 0 in <t> s\n");
    EXPECT_EQ(read_file("ev/5.txt"), wait_script(1, 1));
  }
}

// The manifest keeps the entries of the outputs the build plans, and of those it does not plan while
// their input and output are there (a build of some of the inputs forgets none of the others); what a
// killed build left (temporaries of the folder's planned outputs and of its manifest, by the writer's
// names) is removed, and nothing else.
TEST(BuildManifest, KeepsOutputsNotPlannedWhileTheyStandAndRemovesTheTemporariesOfAKilledBuild) {
  ScratchDirectory scratch;
  write_file("5.txt", wait_script(1, 1));
  write_file("6.txt", wait_script(1, 2));
  write_file("7.txt", wait_script(1, 3));
  ASSERT_EQ(run_kit({"build", "-o", "out", "5.txt", "6.txt", "7.txt"}).status, kExitClean);
  EXPECT_EQ(parse_manifest(read_file("out/.evkit-build.json"))->outputs.size(), 3U);
  const std::vector<std::string> removed = {"5.dat.0123456789ab.tmp", ".evkit-build.json.vvvvvvvvvvvv.tmp"};
  const std::vector<std::string> kept = {"8.dat.0123456789ab.tmp", "5.dat.0123456789aB.tmp",
                                         "5.dat.0123456789a.tmp"};
  for (const std::vector<std::string>* names : {&removed, &kept}) {
    for (const std::string& name : *names) {
      write_file("out/" + name, "left");
    }
  }
  fs::remove("out/7.dat");
  const KitRun some = run_kit({"build", "-o", "out", "5.txt"});
  ASSERT_EQ(some.status, kExitClean);
  EXPECT_EQ(without_time(some.out), "built 0, failed 0, up to date 1 in <t> s\n");
  const Manifest manifest = *parse_manifest(read_file("out/.evkit-build.json"));
  std::vector<std::string> entries;
  for (const auto& [name, entry] : manifest.outputs) {
    entries.push_back(name + " " + entry.input);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"5.dat ../5.txt", "6.dat ../6.txt"}));
  for (const std::string& name : removed) {
    EXPECT_FALSE(fs::exists("out/" + name)) << name;
  }
  for (const std::string& name : kept) {
    EXPECT_TRUE(fs::exists("out/" + name)) << name;
  }
  // The entry that stayed still holds: 6.txt is up to date.
  EXPECT_EQ(without_time(run_kit({"build", "-o", "out", "6.txt"}).out),
            "built 0, failed 0, up to date 1 in <t> s\n");
}

TEST(BuildManifest, RecordsEachOutputsInputAndReadsBackWhatItWrote) {
  EXPECT_EQ(content_hash({}), 0xcbf29ce484222325U);  // FNV-1a's offset basis
  const unsigned char a[] = {'a'};
  EXPECT_EQ(content_hash(a), 0xaf63dc4c8601ec8cU);
  // A diagnostic of every field, kept as it is.
  Diagnostic kept;
  kept.file = "ev/12.txt";
  kept.line = 3;
  kept.column = 2;
  kept.severity = Severity::warning;
  kept.code = "W012";
  kept.message = "a full-width space \xe3\x80\x80 stands for a blank";
  kept.detail = {"ADV"};
  kept.notes = {"did you mean 'BG'?", "second"};
  kept.command = "BG";
  kept.source_line =
      "BG\xe3\x80\x80"
      "3";
  kept.fixes = {{.kind = FixKind::full_width_space, .line = 3, .column = 3, .length = 1, .text = " "}};
  const std::optional<std::vector<Diagnostic>> back = parse_diagnostics(*diagnostics_text({kept}));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), 1U);
  EXPECT_EQ(diagnostic_text(back->front(), false), diagnostic_text(kept, false));
  EXPECT_EQ(back->front().fixes.size(), 1U);
  EXPECT_EQ(back->front().fixes[0].text, " ");
  ASSERT_TRUE(parse_diagnostics("").has_value());
  EXPECT_TRUE(parse_diagnostics("")->empty());
  // Diagnostics whose text is not UTF-8 would come back changed: they are not kept.
  Diagnostic not_utf8 = kept;
  not_utf8.source_line = "BG \x92\xac";
  EXPECT_EQ(diagnostics_text({not_utf8}), std::nullopt);
  EXPECT_EQ(parse_diagnostics("[{\"file\": 1}]"), std::nullopt);
  const Manifest manifest{.version = "1.0.0",
                          .outputs = {{"12.dat",
                                       {.input = "../ev/\xe7\x94\xba/12.txt",
                                        .input_size = 336,
                                        .input_time = -46398246724964,
                                        .input_changed = 1766300000123456789,
                                        .input_file_id = 0xfedcba9876543210,
                                        .input_device = 0x10302,
                                        .input_hash = 0xab79275343fbc2f2,
                                        .output_size = 133,
                                        .output_time = 1,
                                        .checked_as = "ev/12.txt\n1 0 : : W001",
                                        .diagnostics = *diagnostics_text({kept})}},
                                      {"area0.dat", ManifestEntry{}}}};
  EXPECT_EQ(parse_manifest(manifest_text(manifest)), manifest);
  // An input's path that is not UTF-8 (a Shift-JIS name on Linux) is not recorded rather than changed;
  // a path that is no string makes the entry incomplete.
  Manifest shift_jis = manifest;
  shift_jis.outputs["12.dat"].input = "ev/\x92\xac/12.txt";
  Manifest unnamed = manifest;
  unnamed.outputs["12.dat"].input.clear();
  EXPECT_EQ(parse_manifest(manifest_text(shift_jis)), unnamed);
  std::string numbered = manifest_text(unnamed);
  numbered.replace(numbered.find("\"input_size\""), 0, "\"input\":12,");
  EXPECT_EQ(parse_manifest(numbered)->outputs.size(), 1U);
  // An entry without all its fields is left out; a document without its version or outputs is none.
  EXPECT_EQ(parse_manifest(R"({"version": "1", "outputs": {"1.dat": {"input_size": 1, "input_time": 2,
            "input_hash": "00000000000000zz", "output_size": 3, "output_time": 4}, "2.dat": {"input_size": 1}}})")
                ->outputs.size(),
            0U);
  // The hash alone may be missing; one that is there must be one.
  const std::string fields = R"("input_size": 1, "input_time": 2, "input_changed": 3, "input_file_id":
      "0000000000000004", "input_device": "0000000000000005", "output_size": 6, "output_time": 7)";
  const std::optional<Manifest> unhashed =
      parse_manifest(R"({"version": "1", "outputs": {"3.dat": {)" + fields +
                     R"(}, "4.dat": {"input_hash": "zz", )" + fields + "}}}");
  ASSERT_TRUE(unhashed.has_value());
  ASSERT_EQ(unhashed->outputs.size(), 1U);
  EXPECT_EQ(unhashed->outputs.at("3.dat"), (ManifestEntry{.input = {},
                                                          .input_size = 1,
                                                          .input_time = 2,
                                                          .input_changed = 3,
                                                          .input_file_id = 4,
                                                          .input_device = 5,
                                                          .input_hash = std::nullopt,
                                                          .output_size = 6,
                                                          .output_time = 7,
                                                          .checked_as = {},
                                                          .diagnostics = {}}));
  EXPECT_EQ(parse_manifest(R"({"outputs": {}})"), std::nullopt);
  // Three levels are a manifest's; bytes that nest deeper are refused before they are parsed.
  EXPECT_EQ(parse_manifest(R"({"version": "1", "outputs": {"1.dat": {"x": [1]}}})"), std::nullopt);
  EXPECT_EQ(parse_manifest(std::string(50'000'000, '[')), std::nullopt);
  EXPECT_EQ(parse_manifest(R"({"version": 1, "outputs": {}})"), std::nullopt);
  EXPECT_EQ(parse_manifest("[]"), std::nullopt);
}

// The manifest is read as any JSON reader reads it: white space, escapes and a byte order mark, members
// in any order with the last of a name standing, unknown members skipped; text that is not JSON is none.
TEST(BuildManifest, IsReadAsJsonWhateverItsSpelling) {
  const std::string fields = R"("input_size": 1, "input_time": -2, "input_changed": 3, "input_file_id":
      "0000000000000004", "input_device": "000000000000000a", "output_size": 6, "output_time": 7)";
  const ManifestEntry entry{.input = "ev/\xe7\x94\xba\xf0\x9f\x98\x80\"/\\\b\f\n\r\t.txt",
                            .input_size = 1,
                            .input_time = -2,
                            .input_changed = 3,
                            .input_file_id = 4,
                            .input_device = 10,
                            .input_hash = std::nullopt,
                            .output_size = 6,
                            .output_time = 7,
                            .checked_as = {},
                            .diagnostics = {}};
  const std::string spelled =
      "\xEF\xBB\xBF \r\n\t{ \"extra\" : {\"a\": [1, -2.5e3, 1e-400, true, false, null, \"x\"]},"
      " \"version\" : \"0\", \"outputs\": {\"1.dat\": {" +
      fields + R"(}}, "outputs" : {"2.dat": {"output_size": "six", )" + fields +
      R"(}, "2.dat" : { "note": null, )" + fields +
      R"(, "input": "ev\/\u753a\ud83d\ude00\"\/\\\b\f\n\r\t.txt", "checked_as": "x"},)"
      R"( "3.dat": {"input_size": 1.0, )" +
      fields.substr(fields.find(',') + 1) + R"(}, "4.dat": 5}, "version": "1"} )";
  const std::optional<Manifest> read = parse_manifest(spelled);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (Manifest{.version = "1", .outputs = {{"2.dat", entry}}}));
  for (const std::string& not_json : std::vector<std::string>{
           R"({"version": "1", "outputs": {}} x)", R"({"version": "1", "outputs": {},})",
           R"({"version": "1\ud800", "outputs": {}})", R"({"version": "1\udc00", "outputs": {}})",
           R"({"version": "1\x", "outputs": {}})", "{\"version\": \"1\t\", \"outputs\": {}}",
           "{\"version\": \"\xC0\xAF\", \"outputs\": {}}", R"({"version": "1", "outputs": {}, "n": 01})",
           R"({"version": "1", "outputs": {}, "n": 1.})", R"({"version": "1", "outputs": {}, "n": -1.5e309})",
           R"({"version": "1", "outputs": {}, "n": )" + std::string(400, '9') + "}",
           R"({"version": "1", "outputs": {}, "n": tru})",
           R"({"version": "1", "outputs": {"1.dat": {"input_size": 1 "input_time": 2}}})",
           R"({"version": "1", "outputs": {"1.dat": [[1]]}})",
           R"({"version": "1", "outputs": {"1.dat": {)" + fields}) {
    EXPECT_EQ(parse_manifest(not_json), std::nullopt) << not_json;
  }
  // An integer of 64 bits is one, to its ends.
  std::string widest = R"({"version": "1", "outputs": {"1.dat": {)" + fields + "}}}";
  widest.replace(widest.find("-2"), 2, "-9223372036854775808");
  EXPECT_EQ(parse_manifest(widest)->outputs.at("1.dat").input_time, INT64_MIN);
  widest.replace(widest.find("-9223372036854775808"), 20, "-9223372036854775809");
  EXPECT_TRUE(parse_manifest(widest)->outputs.empty());
}

// An input whose output is up to date is not compiled again, but its own diagnostics are shown as a
// build that compiles it shows them: kept by the manifest under the options they were found with, found
// again from its bytes under others.
TEST(BuildDiagnostics, AnInputUpToDateShowsItsWarningsAsACompilingBuildDoes) {
  ScratchDirectory scratch;
  write_file("12.txt", "WAIT 1\r\nWAIT 2");  // the last line has no line feed: W001
  write_file("13.txt", "WAIT 1\r\n");
  // Older than the build by more than the file system's clock can blur, so that their times are trusted.
  for (const char* name : {"12.txt", "13.txt"}) {
    fs::last_write_time(name, fs::last_write_time(name) - std::chrono::minutes(1));
  }
  const auto diagnostics = [](const KitRun& run) { return run.out.substr(0, run.out.rfind("built ")); };
  const auto summary = [](const KitRun& run) {
    return without_time(run.out.substr(run.out.rfind("built ")));
  };
  const KitRun first = run_kit({"build", "--lang", "en", "12.txt", "13.txt"});
  EXPECT_EQ(summary(first), "built 2, failed 0, up to date 0 in <t> s\n");
  EXPECT_NE(diagnostics(first).find("[W001]"), std::string::npos);
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--lang", "en"},
                                                  {"--lang", "ja"},
                                                  {"--lang", "en", "-Wno-W001"},
                                                  {"--lang", "en"}}) {
    std::vector<std::string> arguments = {"build"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"12.txt", "13.txt"});
    const KitRun again = run_kit(arguments);
    EXPECT_EQ(summary(again), "built 0, failed 0, up to date 2 in <t> s\n") << options.back();
    arguments.insert(arguments.begin() + 1, "--force");
    EXPECT_EQ(diagnostics(again), diagnostics(run_kit(arguments))) << options.back();
  }
}

// A rebuild of a folder shows the findings across files as check does, whatever changed: when every
// input is as its record has it (the same inputs, each of its recorded identity) under the same options,
// what the last build showed is shown again without a look into any input; an input added, removed or
// changed, or other options, and they are found again from every input.
TEST(BuildAcross, ARebuildShowsTheFindingsAcrossFilesAsCheckDoesAndKeepsThemOnlyWhileEveryInputHolds) {
  ScratchDirectory scratch;
  fs::create_directories("ev");
  const auto put = [](const std::string& path, const std::string& bytes) {
    write_file(path, bytes);
    age(path);
  };
  put("ev/12.txt", "IF (FLAG(4) == 1)\r\nENDIF\r\nGOTO 999\r\n");  // W020, W022
  put("ev/13.txt", "WAIT 3x\r\nGOTO 12\r\n");                      // its own W004
  put("ev/memo.txt", "NONE\r\n");                                  // W024
  // A build's diagnostics and exit status against check's, under the options: what each printed before
  // its summary line (with JSON Lines the summary goes to the error stream).
  const auto agrees = [&](const std::vector<std::string>& options, const std::string& trace) {
    SCOPED_TRACE(trace);
    const bool json = std::find(options.begin(), options.end(), "json") != options.end();
    const auto diagnostics = [&](const std::string& out) {
      return json ? out : out.substr(0, out.rfind('\n', out.size() - 2) + 1);
    };
    std::vector<std::string> arguments = {"build", "--lang", "en"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.emplace_back("ev");
    const KitRun built = run_kit(arguments);
    arguments[0] = "check";
    const KitRun checked = run_kit(arguments);
    EXPECT_EQ(built.status, checked.status);
    EXPECT_EQ(diagnostics(built.out), diagnostics(checked.out));
    return diagnostics(built.out);
  };
  // What the last build kept, the key kept and the text replaced: shown instead of the findings while
  // the key holds.
  const auto replace_kept = [] {
    const std::string kept = read_file("ev/.evkit-build.across");
    write_file("ev/.evkit-build.across", "0\nreplayed\n" + kept.substr(kept.rfind('\n')));
  };
  const auto shows_kept = [&](const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"build", "--lang", "en"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.emplace_back("ev");
    const std::string out = run_kit(arguments).out;
    return out.starts_with("replayed\nbuilt 0, failed 0, up to date ");
  };

  const std::string first = agrees({}, "cold");
  EXPECT_NE(first.find("[W020]"), std::string::npos);
  EXPECT_NE(first.find("[W022]"), std::string::npos);
  EXPECT_NE(first.find("[W024]"), std::string::npos);
  EXPECT_EQ(agrees({}, "no change"), first);
  replace_kept();
  EXPECT_TRUE(shows_kept({}));

  // Each change, then the rebuild after it without changes.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"an input added that the others name", [&] { put("ev/999.txt", "NONE\r\n"); }},
      {"that input removed, with its output",
       [] {
         fs::remove("ev/999.txt");
         fs::remove("ev/999.dat");
       }},
      {"an input changed, its size kept",
       [&] { put("ev/12.txt", "IF (FLAG(4) == 1)\r\nENDIF\r\nGOTO 998\r\n"); }},
      {"an input touched, its bytes kept", [] { age("ev/13.txt"); }},
      {"the kept findings gone", [] { fs::remove("ev/.evkit-build.across"); }},
      {"the kept findings not of the form written", [] { write_file("ev/.evkit-build.across", "x"); }},
  };
  for (const auto& [change, make] : changes) {
    replace_kept();
    make();
    agrees({}, change);
    agrees({}, change + ", then no change");
    replace_kept();
    EXPECT_TRUE(shows_kept({})) << change;
  }
  // Other options, another form: found again, then kept under them.
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-Wno-undefined-script"},
                                                  {"-Wall"},
                                                  {"--format", "json"},
                                                  {"--lang", "ja"},
                                                  {"-Werror=undefined-script"}}) {
    replace_kept();
    agrees(options, options.front());
    agrees(options, options.front() + ", then no change");
  }
  // A finding made an error fails a rebuild that shows it again as it fails the build that found it.
  const KitRun strict = run_kit({"build", "--lang", "en", "-Werror=undefined-script", "ev"});
  EXPECT_EQ(strict.status, kExitProblems);
  EXPECT_NE(strict.out.find("error: GOTO leads to script 998"), std::string::npos);
}

TEST(BuildOutput, JsonLinesHoldOnlyTheDiagnosticsAndTheSummaryGoesToTheErrorStream) {
  ScratchDirectory scratch;
  write_file("5.txt", "BGG 3\r\n");
  const KitRun run = run_kit({"build", "--format", "json", "5.txt"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_EQ(
      run.out,
      R"({"file":"5.txt","line":1,"column":1,"severity":"error","code":"E239","message":"unknown command",)"
      R"("detail":["BGG"],"notes":["did you mean 'BG'?"]})"
      "\n");
  EXPECT_EQ(without_time(run.err), "built 0, failed 1, up to date 0 in <t> s\n");
}

}  // namespace
