'use strict';
// The client: starts `evkit lsp` (the executable that `evkit.path` names) for event scripts and
// trigger-filter tables, and talks to it over stdin and stdout. Without evkit the extension still
// highlights; it says once per start what is missing and where to set it.

const {execFile} = require('child_process');
const vscode = require('vscode');
const {LanguageClient} = require('vscode-languageclient/node');
const {EXPLANATION_SCHEME, explanationLink, explainArguments} = require('./explanation');
const {findServer} = require('./server-path');

const CLIENT_ID = 'evkit';  // the client also reads its trace setting, evkit.trace.server, by this id

function firstWorkspaceFolder() {
  const folders = vscode.workspace.workspaceFolders;
  return folders && folders.length > 0 && folders[0].uri.scheme === 'file' ? folders[0].uri.fsPath :
                                                                             undefined;
}

function describe(error) {
  return error && error.message ? error.message : String(error);
}

// Shows a warning or an error with a button that opens the setting.
async function tellUser(severity, message) {
  const show = severity === 'error' ? 'showErrorMessage' : 'showWarningMessage';
  const choice = await vscode.window[show](message, 'Open Settings');
  if (choice === 'Open Settings') {
    await vscode.commands.executeCommand('workbench.action.openSettings', 'evkit.path');
  }
}

// A diagnostic whose code links to the page of the codes gets the client's link instead, which opens the
// code's explanation in an editor tab.
function linkToExplanation(diagnostic) {
  const code = diagnostic.code;
  const link =
      code && typeof code === 'object' && code.target ? explanationLink(code.target.toString()) : null;
  if (link) {
    diagnostic.code = {value: code.value, target: vscode.Uri.parse(link)};
  }
  return diagnostic;
}

// What `evkit explain` says of the code, from the evkit that serves the language.
function explain(session, code) {
  if (!session.command) {
    return Promise.resolve(`evkit is not running: ${code} cannot be explained.\n`);
  }
  return new Promise((resolve) => {
    execFile(
        session.command, explainArguments(code, vscode.env.language), {encoding: 'utf8'},
        (error, stdout, stderr) =>
            resolve(error ? `evkit explain ${code} failed: ${stderr || describe(error)}\n` : stdout));
  });
}

async function startServer(session) {
  const setting = vscode.workspace.getConfiguration('evkit').get('path', 'evkit');
  const found = findServer(setting, {base: firstWorkspaceFolder()});
  if (found.error) {
    session.output.appendLine(found.error);
    tellUser('warning', found.error);
    return;
  }
  session.command = found.command;
  session.output.appendLine(`starting ${found.command} lsp`);
  const client = new LanguageClient(
      CLIENT_ID,
      'evkit',
      {command: found.command, args: ['lsp']},
      {
        documentSelector: [
          {scheme: 'file', language: 'evscript'},
          {scheme: 'untitled', language: 'evscript'},
          {scheme: 'file', language: 'evfilter'},
        ],
        // Scripts and tables that are not open are read from disk by the server; it hears of changes.
        synchronize: {fileEvents: session.watcher},
        outputChannel: session.output,
        middleware: {
          handleDiagnostics: (uri, diagnostics, next) => next(uri, diagnostics.map(linkToExplanation)),
        },
      },
  );
  session.client = client;
  try {
    await client.start();
  } catch (error) {
    session.client = undefined;
    const message = `evkit lsp could not be started (${found.command}): ${describe(error)}`;
    session.output.appendLine(message);
    tellUser('error', message);
  }
}

async function stopServer(session) {
  const client = session.client;
  session.client = undefined;
  if (client && client.needsStop()) {
    try {
      await client.stop();
    } catch (error) {
      session.output.appendLine(`evkit lsp did not stop cleanly: ${describe(error)}`);
    }
  }
}

// Restarts run one after another, so that a restart asked for while one is under way follows it.
function restartServer(session) {
  session.queue = session.queue.then(async () => {
    await stopServer(session);
    await startServer(session);
  });
  return session.queue;
}

// Plays from the script of the active editor: asks for the answers to give (1,2,...), has the server run
// the player over the workspace as the editor holds it, and shows the transcript in a channel of its own.
async function playScript(session) {
  const editor = vscode.window.activeTextEditor;
  if (!session.client || !editor || editor.document.languageId !== 'evscript') {
    vscode.window.showWarningMessage('evkit: open an event script, with the language server running, to play it');
    return;
  }
  const typed = await vscode.window.showInputBox(
      {prompt: 'The answers to give at the choices, in order (1,2,...); empty stops at the first choice'});
  if (typed === undefined) {
    return;
  }
  const answers = typed.split(',').map((answer) => answer.trim()).filter((answer) => answer !== '').map(Number);
  try {
    const played = await session.client.sendRequest('workspace/executeCommand', {
      command: 'evkit.play',
      arguments: [{uri: editor.document.uri.toString(), answers}],
    });
    session.transcript.clear();
    session.transcript.append(played.text);
    session.transcript.show(true);
  } catch (error) {
    session.output.appendLine(`evkit.play failed: ${describe(error)}`);
    vscode.window.showErrorMessage(`evkit: the player failed: ${describe(error)}`);
  }
}

function activate(context) {
  const session = {
    client: undefined,
    command: undefined,  // the evkit that serves the language
    queue: Promise.resolve(),
    output: vscode.window.createOutputChannel('evkit'),
    transcript: vscode.window.createOutputChannel('evkit play'),
    watcher: vscode.workspace.createFileSystemWatcher('**/*.{txt,csv}'),
  };
  context.subscriptions.push(
      session.output,
      session.transcript,
      session.watcher,
      vscode.commands.registerCommand('evkit.play', () => playScript(session)),
      vscode.commands.registerCommand('evkit.restartServer', () => restartServer(session)),
      vscode.workspace.registerTextDocumentContentProvider(
          EXPLANATION_SCHEME, {provideTextDocumentContent: (uri) => explain(session, uri.path)}),
      vscode.workspace.onDidChangeConfiguration((event) => {
        if (event.affectsConfiguration('evkit.path')) {
          restartServer(session);
        }
      }),
      {dispose: () => stopServer(session)},
  );
  // Activation does not wait for the server: highlighting is there at once.
  session.queue = session.queue.then(() => startServer(session));
}

module.exports = {activate};
