#include "kit/folder_walk.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The reason of a failed file operation, in words of its own: the system's texts are in the system's
// language and character set.
std::string reason_of(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) {
    return "no such file or folder";
  }
  if (error == std::errc::permission_denied) {
    return "permission denied";
  }
  if (error == std::errc::too_many_symbolic_link_levels) {
    return "a link that leads back to itself";
  }
  if (error == std::errc::not_a_directory) {
    return "a part of the path is not a folder";
  }
  return "cannot be read (system error " + std::to_string(error.value()) + ")";
}

bool is_checked_name(const std::string& name) { return name.ends_with(".txt") || name.ends_with(".csv"); }

// A folder the walk stands in, with the folders it was reached through: a link back to one of them is a
// loop.
struct FolderChain {
  fs::path canonical;
  std::shared_ptr<const FolderChain> parent;
};

bool loops_back(const fs::path& canonical, const std::shared_ptr<const FolderChain>& chain) {
  for (const FolderChain* at = chain.get(); at != nullptr; at = at->parent.get()) {
    if (at->canonical == canonical) {
      return true;
    }
  }
  return false;
}

struct PendingFolder {
  fs::path path;
  std::string shown;
  std::shared_ptr<const FolderChain> chain;
};

std::string shown_child(const std::string& folder, const fs::path& name) {
  const bool separated = folder.ends_with('/') || folder.ends_with('\\');
  return folder + (separated ? "" : "/") + utf8_of(name);
}

// Walks a folder without recursion, so that no depth of folders can exhaust the stack.
void walk_folder(const fs::path& root, const std::string& shown, std::vector<CheckInput>& inputs,
                 const std::function<bool(const fs::path&)>& excluded) {
  std::vector<PendingFolder> pending;
  std::error_code error;
  const fs::path canonical = fs::canonical(root, error);
  pending.push_back({root, shown, std::make_shared<const FolderChain>(FolderChain{canonical, nullptr})});
  while (!pending.empty()) {
    const PendingFolder folder = std::move(pending.back());
    pending.pop_back();
    fs::directory_iterator entries(folder.path, error);
    if (error) {
      inputs.push_back({folder.path, folder.shown, "the folder cannot be listed: " + reason_of(error)});
      continue;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      const fs::path name = entry.path().filename();
      const std::string name_text = utf8_of(name);
      if (name_text.starts_with('.')) {
        continue;
      }
      const std::string child_shown = shown_child(folder.shown, name);
      std::error_code status_error;
      const fs::file_status status = entry.status(status_error);
      if (status.type() == fs::file_type::directory) {
        const fs::path child_canonical = fs::canonical(entry.path(), status_error);
        if (!status_error && loops_back(child_canonical, folder.chain)) {
          inputs.push_back({entry.path(), child_shown, "a link to a folder that contains it: not walked"});
        } else {
          pending.push_back(
              {entry.path(), child_shown,
               std::make_shared<const FolderChain>(FolderChain{child_canonical, folder.chain})});
        }
      } else if (is_checked_name(name_text) && !(excluded && excluded(entry.path()))) {
        // Files whose status cannot be had (a dangling link) are kept: reading them gives the reason.
        inputs.push_back({entry.path(), child_shown, {}});
      }
    }
    if (error) {
      inputs.push_back({folder.path, folder.shown, "the folder cannot be listed: " + reason_of(error)});
    }
  }
}

}  // namespace

std::string given_path(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
#endif
}

std::vector<CheckInput> collect_inputs(const std::vector<std::string>& paths,
                                       const std::function<bool(const fs::path&)>& excluded) {
  std::vector<CheckInput> inputs;
  for (const std::string& named : paths) {
    const std::string given = given_path(named);
    const fs::path path(given);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      walk_folder(path, given, inputs, excluded);
    } else {
      inputs.push_back({path, given, {}});
    }
  }
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const CheckInput& a, const CheckInput& b) { return a.path < b.path; });
  inputs.erase(std::unique(inputs.begin(), inputs.end(),
                           [](const CheckInput& a, const CheckInput& b) { return a.shown == b.shown; }),
               inputs.end());
  return inputs;
}

InputSize input_size(const fs::path& path) {
  InputSize input;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    input.problem = reason_of(error);
  } else if (status.type() != fs::file_type::regular) {
    input.problem = "not a regular file";
  } else {
    input.size = fs::file_size(path, error);
    if (error) {
      input.problem = reason_of(error);
    }
  }
  return input;
}

InputBytes read_input(const fs::path& path, std::uintmax_t size) {
  InputBytes input;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    input.problem = "the file cannot be opened";
    return input;
  }
  try {
    // The size as it was measured, and on while the file goes on (it may have grown since).
    input.bytes.resize(static_cast<std::size_t>(size));
    file.read(input.bytes.data(), static_cast<std::streamsize>(input.bytes.size()));
    input.bytes.resize(static_cast<std::size_t>(file.gcount()));
    char block[64 * 1024];
    while (file && (file.read(block, sizeof block) || file.gcount() > 0)) {
      input.bytes.append(block, static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
      input.problem = "the file cannot be read";
      input.bytes.clear();
    }
  } catch (const std::exception&) {
    // std::bad_alloc or std::length_error: no room for the bytes (a 32-bit process, a huge file).
    input.problem = "the file is too large to be held in memory";
    input.bytes = std::string();
  }
  return input;
}
