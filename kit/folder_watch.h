#pragma once
// Watching folders for changed files, and Ctrl-C, for `evkit build --watch`: inotify on Linux,
// ReadDirectoryChangesW on Windows. While the object lives Ctrl-C (and on Linux the end signal) no
// longer ends the process: it is noted, so that a build in progress stops between files and leaves no
// temporary file behind.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct WatchedFolder {
  std::filesystem::path path;
  bool with_subfolders = false;  // every level under it too (hidden folders left out)
};

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Empty, or why the folders cannot be watched; after watch(), only what that call found anew (a folder
  // that cannot be watched is told of once, until it can be again).
  const std::string& problem() const;

  // Watches the folders as well as those watched before; a folder that has appeared under one watched
  // with its subfolders is taken up when this is called again.
  void watch(const std::vector<WatchedFolder>& folders);

  // Waits for a change to a file whose name `wanted` accepts (or a new folder), then for the changes
  // that follow it closely; true then. False once Ctrl-C has been pressed.
  bool wait_for_change(const std::function<bool(const std::string&)>& wanted);

  // Whether Ctrl-C has been pressed; from any thread.
  bool stop_requested();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
