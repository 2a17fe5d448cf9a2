#include "kit/folder_walk.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/file_io.h"
#include "base/numbers.h"

namespace {

namespace fs = std::filesystem;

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
  CheckInput::Opened opened;  // how the folder is opened
  CheckInput::Opened below;   // how what it holds is opened
  std::shared_ptr<const FolderChain> chain;
};

// An input as the walk found it, with the text it is sorted by (see order_key).
struct FoundInput {
  fs::path::string_type key;
  CheckInput input;
};

// A text for each path that sorts as the paths do: its root name, whether it has a root folder, then each
// of its names, each ended by a character that no name holds.
fs::path::string_type order_key(const fs::path& path) {
  fs::path::string_type key = path.root_name().native();
  key.push_back(0);
  key.push_back(path.has_root_directory() ? 1 : 0);
  auto part = path.begin();
  std::advance(part, (path.has_root_name() ? 1 : 0) + (path.has_root_directory() ? 1 : 0));
  for (; part != path.end(); ++part) {
    key += part->native();
    key.push_back(0);
  }
  return key;
}

FoundInput found_input(const fs::path& path, std::string shown, CheckInput::Opened opened,
                       std::string problem = {}) {
  return {order_key(path), {.shown = std::move(shown), .problem = std::move(problem), .opened = opened}};
}

bool is_current_folder(const std::string& folder) {
  return folder == "." || folder == "./" || folder == ".\\";
}

// A file the walk found, as the user would write it from the folder given, with the platform's separator:
// under the current folder ("." or "./"), its path below it ("ev/12.txt", not "./ev/12.txt").
std::string shown_child(const std::string& folder, const std::string& name) {
  if (is_current_folder(folder)) {
    return name;
  }
  const bool separated = folder.ends_with('/') || folder.ends_with('\\');
  return folder + (separated ? "" : std::string(1, shown_separator)) + name;
}

// Lists one folder: its files into `inputs`, its folders into `pending`.
void list_folder(const PendingFolder& folder, std::vector<FoundInput>& inputs,
                 std::vector<PendingFolder>& pending, const std::function<bool(const fs::path&)>& excluded) {
  std::error_code error;
  fs::directory_iterator entries(folder.path, error);
  if (error) {
    inputs.push_back(found_input(folder.path, folder.shown, folder.opened,
                                 "the folder cannot be listed: " + reason_of(error)));
    return;
  }
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const fs::path name = entry.path().filename();
    const std::string name_text = utf8_of(name);
    if (name_text.starts_with('.')) {
      continue;
    }
    std::error_code status_error;
    // The kind the listing gave, without a look at the file where it gave one; a link's is its target's.
    if (entry.is_directory(status_error)) {
      const std::string child_shown = shown_child(folder.shown, name_text);
      const fs::path child_canonical = fs::canonical(entry.path(), status_error);
      if (!status_error && loops_back(child_canonical, folder.chain)) {
        inputs.push_back(found_input(entry.path(), child_shown, folder.below,
                                     "a link to a folder that contains it: not walked"));
      } else {
        pending.push_back({entry.path(), child_shown, folder.below, folder.below,
                           std::make_shared<const FolderChain>(FolderChain{child_canonical, folder.chain})});
      }
    } else if (is_checked_name(name_text) && !(excluded && excluded(entry.path()))) {
      // Files whose status cannot be had (a dangling link) are kept: reading them gives the reason.
      inputs.push_back(found_input(entry.path(), shown_child(folder.shown, name_text), folder.below));
    }
  }
  if (error) {
    inputs.push_back(found_input(folder.path, folder.shown, folder.opened,
                                 "the folder cannot be listed: " + reason_of(error)));
  }
}

// Walks a folder without recursion, so that no depth of folders can exhaust the stack, its folders
// listed on a few threads at once; the inputs come in no order.
void walk_folder(const fs::path& root, const std::string& shown, std::vector<FoundInput>& inputs,
                 const std::function<bool(const fs::path&)>& excluded) {
  constexpr unsigned kListers = 4;
  std::error_code error;
  const fs::path canonical = fs::canonical(root, error);
  // As shown_child shows them, and as fs::path joins a name to a drive that has no root folder.
  const CheckInput::Opened below =
      is_current_folder(shown) ? CheckInput::Opened::below_current
      : root.has_root_name() && !root.has_root_directory() && root.relative_path().empty()
          ? CheckInput::Opened::below_root_name
          : CheckInput::Opened::as_shown;
  std::vector<PendingFolder> pending = {
      {root, shown, CheckInput::Opened::as_shown, below,
       std::make_shared<const FolderChain>(FolderChain{canonical, nullptr})}};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t listing = 0;  // folders being listed
  const auto lister = [&] {
    std::vector<FoundInput> found;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !pending.empty() || listing == 0; });
      if (pending.empty()) {
        break;
      }
      const PendingFolder folder = std::move(pending.back());
      pending.pop_back();
      ++listing;
      lock.unlock();
      std::vector<PendingFolder> children;
      list_folder(folder, found, children, excluded);
      lock.lock();
      --listing;
      std::move(children.begin(), children.end(), std::back_inserter(pending));
      changed.notify_all();
    }
    std::move(found.begin(), found.end(), std::back_inserter(inputs));
  };
  std::vector<std::jthread> listers;
  for (unsigned k = 1; k < std::max(1U, std::min(kListers, std::thread::hardware_concurrency())); ++k) {
    listers.emplace_back(lister);
  }
  lister();
}

}  // namespace

fs::path CheckInput::path() const {
  switch (opened) {
    case Opened::as_shown:
      break;
    case Opened::below_current:
      return fs::path(".") / path_of_utf8(shown);
    case Opened::below_root_name: {
      const fs::path whole = path_of_utf8(shown);
      return whole.root_name() / whole.relative_path();
    }
  }
  return path_of_utf8(shown);
}

std::string given_path(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), shown_separator == '/' ? '\\' : '/', shown_separator);
  return native;
}

std::vector<CheckInput> collect_inputs(const std::vector<std::string>& paths,
                                       const std::function<bool(const fs::path&)>& excluded) {
  std::vector<FoundInput> found;
  for (const std::string& named : paths) {
    const std::string given = given_path(named);
    const fs::path path = path_of_utf8(given);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      walk_folder(path, given, found, excluded);
    } else {
      found.push_back(found_input(path, given, CheckInput::Opened::as_shown));
    }
  }
  std::vector<std::pair<fs::path::string_type, std::size_t>> order;
  order.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    order.emplace_back(std::move(found[i].key), i);
  }
  std::sort(order.begin(), order.end());
  std::vector<CheckInput> inputs;
  inputs.reserve(found.size());
  for (const auto& [key, i] : order) {
    inputs.push_back(std::move(found[i].input));
  }
  inputs.erase(std::unique(inputs.begin(), inputs.end(),
                           [](const CheckInput& a, const CheckInput& b) { return a.shown == b.shown; }),
               inputs.end());
  return inputs;
}

InputSize input_size(const fs::path& path) {
  InputSize input;
  if (const std::optional<FileIdentity> identity = identify_file(path)) {
    input.size = static_cast<std::uintmax_t>(identity->size);
  } else {
    // The reader tells why: it refuses the file before opening it.
    input.problem = read_whole_file(path, 0).problem;
  }
  return input;
}

InputBytes read_input(const fs::path& path, std::uintmax_t /*size*/) {
  WholeFile file = read_whole_file(path);
  return {std::move(file.bytes), std::move(file.problem)};
}
