'use strict';
// Checks an unpacked .vsix (a zip): the VSIX manifest, and under extension/ the package manifest with the
// grammars, the language configuration and the client it names, the client's language-client library
// and nothing of the tests or the development tools.
// Usage: node check-vsix.js UNPACKED_DIR

const fs = require('node:fs');
const path = require('node:path');

const root = process.argv[2];
const extension = path.join(root, 'extension');
const faults = [];

function expectFile(relative, what) {
  if (!fs.existsSync(path.join(extension, relative))) {
    faults.push(`${what} is missing: extension/${relative}`);
    return false;
  }
  return true;
}

for (const file of ['extension.vsixmanifest', '[Content_Types].xml']) {
  if (!fs.existsSync(path.join(root, file))) {
    faults.push(`the package has no ${file}`);
  }
}

if (expectFile('package.json', 'the manifest')) {
  const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));
  const {languages = [], grammars = [], configuration = {}, configurationDefaults = {}} =
      manifest.contributes || {};
  for (const id of ['evscript', 'evfilter']) {
    const language = languages.find((entry) => entry.id === id);
    const grammar = grammars.find((entry) => entry.language === id);
    if (!language || !grammar) {
      faults.push(`the manifest declares no language ${id} with a grammar`);
      continue;
    }
    if (language.configuration) {
      expectFile(language.configuration, `the language configuration of ${id}`);
    }
    if (expectFile(grammar.path, `the grammar of ${id}`)) {
      const scopeName = JSON.parse(fs.readFileSync(path.join(extension, grammar.path), 'utf8')).scopeName;
      if (scopeName !== grammar.scopeName) {
        faults.push(
            `the grammar of ${id} has the scope ${scopeName}, the manifest says ${grammar.scopeName}`);
      }
    }
    if ((configurationDefaults[`[${id}]`] || {})['files.encoding'] !== 'shiftjis') {
      faults.push(`the manifest does not default files.encoding to shiftjis for ${id}`);
    }
  }
  const scriptLanguage = languages.find((entry) => entry.id === 'evscript');
  if (scriptLanguage && !scriptLanguage.configuration) {
    faults.push('the manifest names no language configuration for evscript');
  }
  expectFile(manifest.main || '(none)', 'the client');
  expectFile('server-path.js', 'the client');
  expectFile('explanation.js', 'the client');
  const properties = (configuration && configuration.properties) || {};
  for (const setting of ['evkit.path', 'evkit.trace.server']) {
    if (!(setting in properties)) {
      faults.push(`the manifest has no setting ${setting}`);
    }
  }
  try {
    require.resolve('vscode-languageclient/node', {paths: [extension]});
  } catch {
    faults.push('the client cannot find vscode-languageclient/node inside the package');
  }
}

for (const unwanted of ['test', 'node_modules/vscode-tmgrammar-test', 'node_modules/@vscode/vsce']) {
  if (fs.existsSync(path.join(extension, unwanted))) {
    faults.push(`the package holds extension/${unwanted}, which is not for users`);
  }
}

if (faults.length > 0) {
  console.error(`check-vsix: ${faults.length} faults in ${root}:\n  ${faults.join('\n  ')}`);
  process.exit(1);
}
console.log('check-vsix: manifest, grammar, language configuration and client are in the package');
