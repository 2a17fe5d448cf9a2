#pragma once
// Where a build writes: every input is given its output before anything is written, as the compiler
// names it (a script's "N.dat" beside it, a table's "areaN.dat" in the current folder) or, with an output
// folder, under that name in the folder. Two inputs that lead to one output, and an output that would
// be written over an input, are refused with the inputs named, so that neither is built.

#include <filesystem>
#include <string>
#include <vector>

#include "kit/folder_walk.h"

struct PlannedOutput {
  std::filesystem::path output;  // where the output goes, as the platform opens it
  std::string output_name;       // its file name: the manifest's key
  std::string refused;           // empty, or why the input is not built
};

// The output of every input, in the order of the inputs (none for an input that cannot be read); an empty
// output folder keeps the compiler's places.
std::vector<PlannedOutput> plan_outputs(const std::vector<CheckInput>& inputs,
                                        const std::string& output_folder);
