'use strict';
// The explanation of a diagnostic's code in the editor. The language server links each code to its
// section of the page of the codes (codes.html#E150, a file: URI of the installed documentation); the
// client turns that link into one of its own scheme, whose document is what `evkit explain` says of the
// code in the editor's language. Kept apart from the client so that it can be tested without VS Code.

const EXPLANATION_SCHEME = 'evkit-explain';

// The code that a link to the page of the codes names, or null for any other link.
function codeOfLink(href) {
  const found = /\/codes\.html#([EW][0-9]+)$/.exec(href);
  return found ? found[1] : null;
}

// The client's link for the server's, or null when the server's is no link to the page of the codes.
function explanationLink(href) {
  const code = codeOfLink(href);
  return code ? `${EXPLANATION_SCHEME}:${code}` : null;
}

// The arguments of evkit for the explanation of a code, in the editor's language (VS Code's "ja", "en",
// "de", ...: Japanese for Japanese, English for the others).
function explainArguments(code, editorLanguage) {
  return ['explain', '--lang', String(editorLanguage).startsWith('ja') ? 'ja' : 'en', code];
}

module.exports = {
  EXPLANATION_SCHEME,
  explanationLink,
  explainArguments
};
