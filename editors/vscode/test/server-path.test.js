'use strict';
// How evkit.path becomes the file that the client starts, on POSIX and on Windows.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const {findServer} = require('../server-path');

// Each case names the files that exist (and are executable) and what the setting must give.
const cases = [
  {
    name: 'a bare name is the first executable of that name on PATH',
    setting: 'evkit',
    env: {PATH: '/opt/none:/usr/local/bin:/usr/bin'},
    files: ['/usr/local/bin/evkit', '/usr/bin/evkit'],
    command: '/usr/local/bin/evkit',
  },
  {
    name: 'an empty setting means evkit on PATH',
    setting: '  ',
    env: {PATH: '/usr/bin'},
    files: ['/usr/bin/evkit'],
    command: '/usr/bin/evkit',
  },
  {
    name: 'a bare name missing from PATH is an error that names it',
    setting: 'evkit',
    env: {PATH: '/usr/bin'},
    files: ['/usr/local/bin/evkit'],
    error: /no "evkit" on PATH.*evkit\.path/,
  },
  {
    name: 'no PATH at all is the same error',
    setting: 'evkit',
    env: {},
    files: [],
    error: /no "evkit" on PATH/,
  },
  {
    name: 'an absolute path is taken as it is',
    setting: '/home/writer/tools/evkit',
    env: {PATH: '/usr/bin'},
    files: ['/home/writer/tools/evkit', '/usr/bin/evkit'],
    command: '/home/writer/tools/evkit',
  },
  {
    name: 'a path that holds no evkit is an error that names the file',
    setting: '/home/writer/tools/evkit',
    env: {PATH: '/usr/bin'},
    files: ['/usr/bin/evkit'],
    error: /not found at \/home\/writer\/tools\/evkit/,
  },
  {
    name: 'a relative path is read from the workspace folder',
    setting: 'build/release/evkit',
    base: '/work/game',
    env: {},
    files: ['/work/game/build/release/evkit'],
    command: '/work/game/build/release/evkit',
  },
  {
    name: 'a leading ~ is the home folder',
    setting: '~/bin/evkit',
    home: '/home/writer',
    env: {},
    files: ['/home/writer/bin/evkit'],
    command: '/home/writer/bin/evkit',
  },
  {
    name: 'on Windows a bare name is found with an extension of PATHEXT, PATH split at ;',
    platform: 'win32',
    setting: 'evkit',
    env: {Path: 'C:\\Windows;C:\\Tools\\evkit', PATHEXT: '.COM;.EXE;.BAT'},
    files: ['C:\\Tools\\evkit\\evkit.exe'],
    command: 'C:\\Tools\\evkit\\evkit.exe',
  },
  {
    name: 'on Windows a path without extension is found as the .exe beside it',
    platform: 'win32',
    setting: 'D:\\game\\tools\\evkit',
    env: {PATHEXT: '.EXE'},
    files: ['D:\\game\\tools\\evkit.exe'],
    command: 'D:\\game\\tools\\evkit.exe',
  },
  {
    name: 'on Windows a path written with / is a path too',
    platform: 'win32',
    setting: 'D:/game/tools/evkit.exe',
    env: {Path: 'C:\\Tools'},
    files: ['C:\\Tools\\evkit.exe'],
    error: /not found at D:\\game\\tools\\evkit\.exe/,
  },
];

for (const c of cases) {
  test(c.name, () => {
    const found = findServer(c.setting, {
      platform: c.platform || 'linux',
      env: c.env,
      base: c.base,
      home: c.home,
      isExecutable: (file) => c.files.includes(file),
    });
    if (c.command) {
      assert.deepEqual(found, {command: c.command});
    } else {
      assert.equal(found.command, undefined);
      assert.match(found.error, c.error);
    }
  });
}

test('on disk, a file without the execute bit and a folder of the name are passed over', (t) => {
  if (process.platform === 'win32') {
    t.skip('execute bits are a POSIX matter');
    return;
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'evkit-path-'));
  t.after(() => fs.rmSync(root, {recursive: true, force: true}));
  const [plain, folder, real] = ['plain', 'folder', 'real'].map((dir) => path.join(root, dir));
  for (const dir of [plain, folder, real]) {
    fs.mkdirSync(dir);
  }
  fs.writeFileSync(path.join(plain, 'evkit'), '#!/bin/sh\n', {mode: 0o644});
  fs.mkdirSync(path.join(folder, 'evkit'));
  fs.writeFileSync(path.join(real, 'evkit'), '#!/bin/sh\n', {mode: 0o755});
  const env = {PATH: [plain, folder, real].join(':')};
  assert.deepEqual(findServer('evkit', {env}), {command: path.join(real, 'evkit')});
  assert.match(findServer(path.join(plain, 'evkit'), {env}).error, /not found at/);
});
