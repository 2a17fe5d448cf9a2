'use strict';
// The client's life as VS Code drives it, with stand-ins for the editor's API and for the language
// client: what it starts, and what it tells the user when evkit is missing or fails to start.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const Module = require('node:module');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

// A fake editor with the settings given, and a fake language client that records its runs.
function fakeEditor(settings, {startFails = false} = {}) {
  const editor = {
    settings,
    messages: [],
    commands: new Map(),
    providers: new Map(),
    configListeners: [],
    clients: [],
    channels: [],
  };
  editor.vscode = {
    env: {language: 'ja'},
    Uri: {parse: (text) => ({path: text.slice(text.indexOf(':') + 1), toString: () => text})},
    workspace: {
      registerTextDocumentContentProvider: (scheme, provider) => {
        editor.providers.set(scheme, provider);
        return {dispose() {}};
      },
      workspaceFolders: undefined,
      getConfiguration: (section) =>
          ({get: (key, fallback) => editor.settings[`${section}.${key}`] ?? fallback}),
      createFileSystemWatcher: (glob) => ({glob, dispose() {}}),
      onDidChangeConfiguration: (listener) => {
        editor.configListeners.push(listener);
        return {dispose() {}};
      },
    },
    window: {
      createOutputChannel: (name) => {
        const channel = {name, text: '', shown: false, appendLine() {}, dispose() {}};
        channel.clear = () => void (channel.text = '');
        channel.append = (text) => void (channel.text += text);
        channel.show = () => void (channel.shown = true);
        editor.channels.push(channel);
        return channel;
      },
      activeTextEditor: undefined,
      showInputBox: async () => editor.typed,
      showWarningMessage: async (message) => void editor.messages.push(['warning', message]),
      showErrorMessage: async (message) => void editor.messages.push(['error', message]),
    },
    commands: {
      registerCommand: (id, run) => {
        editor.commands.set(id, run);
        return {dispose() {}};
      },
      executeCommand: async () => undefined,
    },
  };
  class LanguageClient {
    constructor(id, name, server, options) {
      Object.assign(this, {id, name, server, options, running: false, stops: 0});
      editor.clients.push(this);
    }
    async start() {
      if (startFails) {
        throw new Error('spawn EACCES');
      }
      this.running = true;
    }
    needsStop() {
      return this.running;
    }
    async stop() {
      this.running = false;
      this.stops += 1;
    }
    async sendRequest(method, params) {
      editor.requests.push([method, params]);
      return {events: [], text: '== script 12\n'};
    }
  }
  editor.requests = [];
  editor.languageclient = {LanguageClient};
  return editor;
}

function activate(editor) {
  const load = Module._load;
  Module._load = function(request, ...rest) {
    if (request === 'vscode') {
      return editor.vscode;
    }
    if (request === 'vscode-languageclient/node') {
      return editor.languageclient;
    }
    return load.call(this, request, ...rest);
  };
  try {
    delete require.cache[require.resolve('../extension')];
    const context = {subscriptions: []};
    require('../extension').activate(context);
    return context;
  } finally {
    Module._load = load;
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

function executable(t, script = '') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'evkit-client-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  const file = path.join(dir, 'evkit');
  fs.writeFileSync(file, `#!/bin/sh\n${script}`, {mode: 0o755});
  return file;
}

test('without evkit the client starts nothing and warns once, naming the setting', async () => {
  const editor = fakeEditor({'evkit.path': '/nowhere/evkit'});
  activate(editor);
  await settle();
  assert.equal(editor.clients.length, 0);
  assert.equal(editor.messages.length, 1);
  assert.equal(editor.messages[0][0], 'warning');
  assert.match(editor.messages[0][1], /evkit was not found at \/nowhere\/evkit .*evkit\.path/);
  assert.ok(editor.commands.has('evkit.restartServer'));
});

test(
    'with evkit it runs `evkit lsp` for event scripts, and restarts on the command and on a new path',
    async (t) => {
      const first = executable(t);
      const editor = fakeEditor({'evkit.path': first});
      activate(editor);
      await settle();
      assert.equal(editor.clients.length, 1);
      const [client] = editor.clients;
      assert.equal(client.id, 'evkit');  // the id under which the client reads evkit.trace.server
      assert.deepEqual(client.server, {command: first, args: ['lsp']});
      assert.deepEqual(
          client.options.documentSelector.map((selector) => selector.language),
          ['evscript', 'evscript', 'evfilter'],
      );
      assert.ok(client.running);
      assert.deepEqual(editor.messages, []);

      await editor.commands.get('evkit.restartServer')();
      assert.equal(editor.clients.length, 2);
      assert.equal(client.stops, 1);
      assert.ok(editor.clients[1].running);

      const second = executable(t);
      editor.settings['evkit.path'] = second;
      for (const listener of editor.configListeners) {
        listener({affectsConfiguration: (key) => key === 'evkit.path'});
      }
      await settle();
      assert.equal(editor.clients.length, 3);
      assert.equal(editor.clients[1].stops, 1);
      assert.equal(editor.clients[2].server.command, second);
    });

test(
    'a server that fails to start is reported as an error, and the restart command still works',
    async (t) => {
      const file = executable(t);
      const editor = fakeEditor({'evkit.path': file}, {startFails: true});
      activate(editor);
      await settle();
      assert.equal(editor.messages.length, 1);
      assert.equal(editor.messages[0][0], 'error');
      assert.match(editor.messages[0][1], /evkit lsp could not be started .*spawn EACCES/);
      await editor.commands.get('evkit.restartServer')();
      assert.equal(editor.clients.length, 2);
      assert.equal(editor.clients[0].stops, 0);
    });

test('evkit.play sends the script and the answers typed to the server and shows the transcript', async (t) => {
  const editor = fakeEditor({'evkit.path': executable(t)});
  activate(editor);
  await settle();
  editor.vscode.window.activeTextEditor = {
    document: {languageId: 'evscript', uri: {toString: () => 'file:///ev/12.txt'}},
  };
  editor.typed = '2, 1';
  await editor.commands.get('evkit.play')();
  assert.deepEqual(editor.requests, [[
    'workspace/executeCommand',
    {command: 'evkit.play', arguments: [{uri: 'file:///ev/12.txt', answers: [2, 1]}]},
  ]]);
  const transcript = editor.channels.find((channel) => channel.name === 'evkit play');
  assert.equal(transcript.text, '== script 12\n');
  assert.ok(transcript.shown);
});

test(
    'a code linked to the page of the codes opens what evkit explain says of it, in the editor\'s language',
    async (t) => {
      const editor = fakeEditor({'evkit.path': executable(t, 'echo "$@"\n')});
      activate(editor);
      await settle();
      const {handleDiagnostics} = editor.clients[0].options.middleware;
      const linked = (href) => ({code: {value: 'E150', target: {toString: () => href}}});
      let passed;
      handleDiagnostics(
          'file:///ev/12.txt',
          [
            linked('file:///usr/share/doc/evconv/codes.html#E150'), linked('https://example.org/E150'),
            {code: 'E150'}
          ],
          (uri, diagnostics) => void (passed = diagnostics));
      assert.deepEqual(
          passed.map((diagnostic) => diagnostic.code.target && diagnostic.code.target.toString()),
          ['evkit-explain:E150', 'https://example.org/E150', undefined]);
      const provider = editor.providers.get('evkit-explain');
      const text = await provider.provideTextDocumentContent(passed[0].code.target);
      assert.equal(text, 'explain --lang ja E150\n');
    });
