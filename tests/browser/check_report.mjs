// The browser test of evkit report: headless Chromium, with JavaScript off, opens every page of the
// report of the examples, of a generated scenario and of a tested one with its coverage marks, checks
// their structure and links (no broken link, every choice and every GOTO leads to the page of its
// script, nothing loaded from the network), follows a choice by a click, and takes screenshots. Every
// page must also pass axe-core's WCAG 2.2 AA rules and its best practices (run in a context of its own,
// with JavaScript on for axe alone), and the Nu HTML checker (vnu.jar, Java) must have nothing to say of
// any page, not even a warning.
//
//   node check_report.mjs --evkit BUILD/evkit --out BUILD/browser [--chromium PATH]
//
// Chromium is the one given, or $CHROMIUM, or chromium (chromium-browser, google-chrome) on PATH.
// Screenshots go to OUT/screenshots; the reports stay in OUT for a look.

import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { createRequire } from "node:module";
import { chromium } from "playwright-core";

const require = createRequire(import.meta.url);

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

function option(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

function findChromium() {
  const given = option("--chromium") ?? process.env.CHROMIUM;
  if (given) return given;
  for (const folder of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const candidate = path.join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no Chromium: install it (Debian: chromium), or give --chromium PATH or CHROMIUM");
}

function htmlFiles(folder) {
  return readdirSync(folder, { recursive: true })
    .map((name) => path.join(folder, name))
    .filter((file) => file.endsWith(".html") && statSync(file).isFile())
    .sort();
}

const failures = [];
function expect(condition, what) {
  if (!condition) failures.push(what);
}

// What a page holds, read from its DOM as the browser built it.
async function readPage(page) {
  return page.evaluate(() => {
    const attribute = (element, name) => element.getAttribute(name);
    return {
      title: document.title,
      nav: [...document.querySelectorAll("nav a")].map((a) => attribute(a, "href")),
      hasMain: document.querySelector("main") !== null,
      heading: document.querySelector("h1")?.textContent ?? null,
      number: document.querySelector("h1#script")?.dataset.number ?? null,
      scripts: document.querySelectorAll("script").length,
      loads: [...document.querySelectorAll("[src], link[href]")].map(
        (e) => attribute(e, "src") ?? attribute(e, "href"),
      ),
      links: [...document.querySelectorAll("a[href]")].map((a) => attribute(a, "href")),
      ids: [...document.querySelectorAll("[id]")].map((e) => e.id),
      choices: [...document.querySelectorAll(".choice li[data-target], p.goto[data-target]")].map((e) => ({
        target: e.dataset.target,
        href: e.querySelector("a")?.getAttribute("href") ?? null,
        missing: e.querySelector(".missing") !== null,
      })),
      indexRows: document.querySelectorAll("#scripts tr").length - 1,
      graphLinks: [...document.querySelectorAll("svg.flow a")].map((a) => attribute(a, "href")),
      styled: getComputedStyle(document.querySelector("nav") ?? document.body).backgroundColor,
    };
  });
}

async function checkReport(browser, name, folder, shots) {
  const context = await browser.newContext({ javaScriptEnabled: false, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const pages = new Map();
  for (const file of htmlFiles(folder)) {
    const response = await page.goto(pathToFileURL(file).href);
    expect(response === null || response.ok(), `${name}: ${file} did not open`);
    pages.set(file, await readPage(page));
  }
  const relative = (file) => path.relative(folder, file);
  const numbers = new Map(); // script number -> its first page
  for (const [file, facts] of pages) {
    if (facts.number !== null && !numbers.has(facts.number)) numbers.set(facts.number, file);
  }

  for (const [file, facts] of pages) {
    const where = `${name}: ${relative(file)}`;
    expect(facts.nav.length === 4, `${where}: the navigation has ${facts.nav.length} links`);
    expect(facts.hasMain && facts.heading, `${where}: no main part with a heading`);
    expect(facts.scripts === 0, `${where}: holds a script element`);
    expect(facts.styled !== "rgba(0, 0, 0, 0)", `${where}: the style sheet did not load`);
    for (const load of facts.loads) {
      expect(!/^[a-z]+:|^\/\//i.test(load), `${where}: loads ${load} from elsewhere`);
    }
    for (const link of facts.links) {
      expect(!/^[a-z]+:|^\/\//i.test(link), `${where}: links out of the report: ${link}`);
      const [target, fragment] = link.split("#");
      const targetFile = target === "" ? file : path.resolve(path.dirname(file), target);
      if (!pages.has(targetFile)) {
        expect(existsSync(targetFile), `${where}: broken link ${link}`);
        continue;
      }
      if (fragment !== undefined) {
        expect(pages.get(targetFile).ids.includes(fragment), `${where}: link ${link} has no such place`);
      }
    }
    for (const choice of facts.choices) {
      if (choice.href === null) {
        expect(choice.missing && !numbers.has(choice.target),
               `${where}: the way to script ${choice.target} has no link, but the script has a page`);
        continue;
      }
      const targetFile = path.resolve(path.dirname(file), choice.href);
      expect(pages.get(targetFile)?.number === choice.target,
             `${where}: the way to script ${choice.target} leads to ${choice.href}`);
    }
  }

  const index = pages.get(path.join(folder, "index.html"));
  const graph = pages.get(path.join(folder, "graph.html"));
  const scriptPages = [...pages.keys()].filter((file) => pages.get(file).number !== null);
  expect(index.indexRows === scriptPages.length,
         `${name}: the index lists ${index.indexRows} scripts for ${scriptPages.length} pages`);
  const graphTargets = new Set(graph.graphLinks.map((href) => path.resolve(folder, href.split("#")[0])));
  for (const file of numbers.values()) {
    expect(graphTargets.has(file), `${name}: the flow graph has no node linking to ${relative(file)}`);
  }

  // A reader follows the first choice that has a page.
  for (const [file, facts] of pages) {
    const choice = facts.choices.find((c) => c.href !== null);
    if (choice === undefined) continue;
    await page.goto(pathToFileURL(file).href);
    await page.click(`[data-target="${choice.target}"] a`);
    const reached = await readPage(page);
    expect(reached.number === choice.target,
           `${name}: clicking the way to ${choice.target} in ${relative(file)} opened ${page.url()}`);
    break;
  }

  mkdirSync(shots, { recursive: true });
  const firstScript = numbers.values().next().value;
  for (const [shot, file, fullPage] of [
    ["index", path.join(folder, "index.html"), false],
    ["graph", path.join(folder, "graph.html"), false],
    ["script", firstScript, true],
  ]) {
    await page.goto(pathToFileURL(file).href);
    await page.screenshot({ path: path.join(shots, `${name}-${shot}.png`), fullPage });
  }
  await context.close();
  return pages.size;
}

// axe-core on every page: each violation is a failure naming the page, the rule and the first element.
async function checkAccessibility(browser, name, folder) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const axe = require.resolve("axe-core/axe.min.js");
  const rules = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"];
  for (const file of htmlFiles(folder)) {
    await page.goto(pathToFileURL(file).href);
    await page.addScriptTag({ path: axe });
    const result = await page.evaluate((runOnly) => window.axe.run(document, { runOnly }), rules);
    for (const violation of result.violations) {
      const node = violation.nodes[0];
      failures.push(`${name}: ${path.relative(folder, file)}: axe ${violation.id} (${violation.nodes.length} ` +
                    `elements, the first ${node.target.join(" ")}): ${violation.help}`);
    }
  }
  await context.close();
}

// The Nu HTML checker over the whole report: any message, error or warning, is a failure.
function checkMarkup(name, folder) {
  const vnu = require.resolve("vnu-jar/build/dist/vnu.jar");
  // The checker writes its JSON to standard error, and exits 0 when it found warnings only.
  const run = spawnSync("java", ["-jar", vnu, "--skip-non-html", "--format", "json", folder], { encoding: "utf8" });
  const { messages } = JSON.parse(run.stderr);
  for (const message of messages) {
    failures.push(`${name}: Nu HTML checker: ${message.url ?? ""}:${message.lastLine ?? ""}: ${message.message}`);
  }
}

const evkit = option("--evkit") && path.resolve(option("--evkit"));
const out = path.resolve(option("--out") ?? "browser-test");
if (!evkit) {
  console.error("usage: node check_report.mjs --evkit EVKIT --out DIR [--chromium PATH]");
  process.exit(2);
}
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const scenario = path.join(out, "scenario-files");
execFileSync("python3", [path.join(root, "bench/scenario.py"), scenario, "--scripts", "60", "--areas", "3"]);
// A script with errors and a warning, so that the marked source lines and the notes are checked too.
const faults = path.join(out, "fault-files");
mkdirSync(faults, { recursive: true });
writeFileSync(path.join(faults, "9.txt"), "BGG 3\r\nADV\r\nBG 300\r\nTXTDELETE 5\r\nGOTO 10\r\n");
// What the plan of tests/fixtures/evtest played (its tracefile, worked by hand), marked on the pages; the
// report is made from that folder, which the tracefile's paths are relative to.
const evtest = path.join(root, "tests/fixtures/evtest");
const reports = [
  ["examples", [path.join(root, "examples")]],
  ["scenario", [scenario]],
  ["faults", [faults]],
  ["coverage", ["ev", "--coverage", "routes.info"], evtest],
];
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  for (const [name, inputs, cwd] of reports) {
    const folder = path.join(out, name);
    execFileSync(evkit, ["report", ...inputs, "-o", folder], { cwd, stdio: ["ignore", "ignore", "inherit"] });
    const count = await checkReport(browser, name, folder, path.join(out, "screenshots"));
    await checkAccessibility(browser, name, folder);
    checkMarkup(name, folder);
    if (name === "coverage") {
      const page = readFileSync(path.join(folder, "scripts", "2.html"), "utf8");
      expect(page.includes('class="unplayed"') && page.includes('class="untaken"'),
             "coverage: scripts/2.html marks no line never played and no IF arm never taken");
    }
    console.log(`browser test: ${name}: ${count} pages opened and checked`);
  }
} finally {
  await browser.close();
}
if (failures.length > 0) {
  for (const failure of failures) console.error(`browser test: ${failure}`);
  process.exit(1);
}
console.log(`browser test: passed; screenshots in ${path.join(out, "screenshots")}`);
