#pragma once
// evkit diff, which compares two versions of scripts and tables by what they compile to (also as git's
// external diff driver), and evkit git-setup, which tells a repository to show its compiled files so.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_diff_command();
std::unique_ptr<KitCommand> make_git_setup_command();
