'use strict';
// Where the evkit executable that `evkit.path` names lies. Kept apart from the client so that it can be
// tested without VS Code: everything it looks at (the environment, the platform, the file system) comes
// in through its options.

const fs = require('fs');
const os = require('os');
const path = require('path');

function isExecutableFile(file) {
  try {
    if (!fs.statSync(file).isFile()) {
      return false;
    }
    fs.accessSync(file, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// The names a command may have on disk: on Windows `evkit` is found as `evkit.exe` and so on, following
// PATHEXT, unless it already has an extension.
function spellingsOnDisk(file, platform, env, paths) {
  if (platform !== 'win32' || paths.extname(file) !== '') {
    return [file];
  }
  const extensions = (env.PATHEXT || '.COM;.EXE;.BAT;.CMD').split(';').filter((ext) => ext !== '');
  return extensions.map((ext) => file + ext.toLowerCase());
}

// Finds the executable for the setting `evkit.path`. A bare name (no directory in it) is looked up in
// PATH; a path is taken as it is, a leading `~` standing for the home folder and a relative path read
// from `base` (the first workspace folder). Returns { command } with the file to run, or { error } with
// a message for the user.
function findServer(setting, options = {}) {
  const platform = options.platform || process.platform;
  const env = options.env || process.env;
  const isExecutable = options.isExecutable || isExecutableFile;
  const paths = platform === 'win32' ? path.win32 : path.posix;
  const name = (setting || '').trim() || 'evkit';

  const separators = platform === 'win32' ? /[\\/]/ : /\//;
  if (!separators.test(name) && name !== '~') {
    const directories = (env.PATH || env.Path || '').split(paths.delimiter).filter((dir) => dir !== '');
    for (const dir of directories) {
      for (const file of spellingsOnDisk(paths.join(dir, name), platform, env, paths)) {
        if (isExecutable(file)) {
          return {command: file};
        }
      }
    }
    return {
      error: `evkit was not found: no "${
          name}" on PATH. Highlighting works without it; for diagnostics, hover and completion install evkit or set evkit.path to its file.`,
    };
  }

  let file = name;
  if (file === '~' || file.startsWith('~/') || (platform === 'win32' && file.startsWith('~\\'))) {
    file = paths.join(options.home || os.homedir(), file.slice(1));
  } else {
    file = paths.resolve(options.base || process.cwd(), file);
  }
  for (const candidate of spellingsOnDisk(file, platform, env, paths)) {
    if (isExecutable(candidate)) {
      return {command: candidate};
    }
  }
  return {
    error: `evkit was not found at ${file} (evkit.path is "${
        name}"). Highlighting works without it; for diagnostics, hover and completion set evkit.path to evkit's file.`,
  };
}

module.exports = {findServer};
