#pragma once
// Where a build writes: every input is given its output before anything is written, as the compiler
// names it (a script's "N.dat" beside it, a table's "areaN.dat" in the current folder) or, with an output
// folder, under that name in the folder. The rule of outputs: the game has one script of each number and
// one table of each area, so two inputs of one number are an error at each of them, whatever the output
// folder: two that compile to one output file (K001), or scripts of one number in different folders
// (K002). Check, build and the language server tell it alike; a build builds none of those inputs. An
// output that would be written over an input is refused too.

#include <filesystem>
#include <string>
#include <vector>

#include "check/check.h"
#include "kit/folder_walk.h"

struct PlannedOutput {
  std::filesystem::path output;     // where the output goes, as the platform opens it
  std::string output_name;          // its file name: the manifest's key
  std::vector<Diagnostic> refused;  // empty, or why the input is not built
};

// The errors of the rule of outputs among the inputs (those that could not be walked left out), at each
// input involved, in the order of the inputs' paths. Each names every input of its number, in that order.
std::vector<Diagnostic> output_conflicts(const std::vector<CheckInput>& inputs, Language language);

// The output of every input, in the order of the inputs (none for an input that cannot be walked); an
// empty output folder keeps the compiler's places.
std::vector<PlannedOutput> plan_outputs(const std::vector<CheckInput>& inputs,
                                        const std::string& output_folder, Language language);
