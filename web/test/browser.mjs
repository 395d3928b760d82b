// What the page's browser test and the page's bench share: serving the built
// page, starting Debian's chromium, making the screenshots, choosing files
// on the page and reading what it shows.
import { createServer } from 'node:http';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = fileURLToPath(new URL('../..', import.meta.url));
export const buildDir = resolve(process.env.VELTRASK_WEB_BUILD ?? join(repo, 'build-web'));
export const distDir = join(buildDir, 'dist');

// How long a test waits for the page before it fails: not a speed check (no
// step of a working page on any machine comes near it), only what turns a
// page that never settles into a failure instead of a hang.
export const hangGuardMs = 10 * 60 * 1000;

// Serves distDir on 127.0.0.1 at a free port; resolves to { url, close }.
export function serveDist() {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(distDir, path.endsWith('/') ? `${path}index.html` : path);
    try {
      if (!file.startsWith(distDir)) throw new Error('outside');
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[file.slice(file.lastIndexOf('.'))] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((closed) => server.close(closed)) });
    });
  });
}

// Headless chromium with a fresh profile that is removed on close.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'veltrask-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.VELTRASK_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Writes the test screenshots into `dir` with the test-file writer
// (`maker`, make_web_fixtures, all of them or the named ones), converts
// some to other kinds with Debian's tools, and
// returns what each file holds: fixtures.json, with each converted file
// holding what its source holds.
export function makeFixtures(dir, maker, names = []) {
  run(maker, [dir, ...names]);
  const manifest = JSON.parse(readFileSync(join(dir, 'fixtures.json'), 'utf8'));
  for (const [name, source, [command, ...args]] of conversions) {
    if (manifest[source] === undefined) continue;
    run(command, args.map((arg) => arg.replace('FROM', join(dir, source)).replace('TO', join(dir, name))));
    manifest[name] = manifest[source];
  }
  return manifest;
}

const conversions = [
  ['example-window.bmp', 'example-window.png', ['convert', 'FROM', 'TO']],
  ['example-2x.gif', 'example-2x.png', ['convert', 'FROM', 'TO']],
  ['framed-2x.webp', 'framed-2x.png', ['cwebp', '-quiet', '-lossless', 'FROM', '-o', 'TO']],
  ['rgba-icc.webp', 'rgba-icc.png', ['cwebp', '-quiet', '-lossless', '-exact', 'FROM', '-o', 'TO']],
  ['framed-2x.jpg', 'framed-2x.png', ['convert', 'FROM', 'TO']],
  // A picture without a list of a kind the game does not save.
  ['no-list.gif', 'tiny.pcx', ['convert', 'FROM', 'TO']],
  ['framed-2x-lossy.webp', 'framed-2x.png', ['cwebp', '-quiet', 'FROM', '-o', 'TO']],
  // The window capture's list cut at its sixth GRFID's first sample by a
  // pixel of a colour outside the key, as a pointer over it would.
  ['cut-window.png', 'example-window.png', ['convert', 'FROM', '-fill', '#ff00ff', '-draw', 'point 509,248', 'PNG24:TO']],
  // The window capture cropped through its list's fourth GRFID, as a capture
  // of part of the screen would.
  ['edge-window.png', 'example-window.png', ['convert', 'FROM', '-crop', '480x1080+0+0', '+repage', 'PNG24:TO']],
  // The example enlarged to 5120 x 3840 as a palette PNG, which the program
  // loads whole: its work grows the module's memory.
  ['example-8x-palette.png', 'example-rgb.png', ['convert', 'FROM', '-sample', '800%', 'PNG8:TO']],
];

function run(command, args) {
  const result = spawnSync(command, args, { stdio: ['ignore', 'inherit', 'inherit'] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed: ${result.error ?? result.status}`);
}

// Chooses `paths` in the page's file input and waits until every result so
// far is finished; returns the results as readResults does.
export async function chooseFiles(page, paths) {
  const before = await page.$$eval('[data-testid=result]', (all) => all.length);
  const input = await page.$('#files');
  await input.uploadFile(...paths);
  await waitForResults(page, before + paths.length);
  return readResults(page);
}

export function waitForResults(page, count) {
  return page.waitForFunction(
    (expected) => {
      const all = document.querySelectorAll('[data-testid=result]');
      // An answer is done once the console tool's text has followed it.
      return all.length === expected && [...all].every((section) => section.dataset.state === 'failed' ||
        (section.dataset.state === 'done' && section.dataset.console !== 'pending'));
    },
    { timeout: hangGuardMs },
    count);
}

// Each result's state and texts, its answer (the list, whatever found it,
// and its place, from the answer's data-testid and data attributes; all of
// these in `answer`), and the geometry of its strip (null when not shown).
export function readResults(page) {
  return page.$$eval('[data-testid=result]', (all) => all.map((section) => {
    const text = (testid) => section.querySelector(`[data-testid=${testid}]`).textContent;
    const canvas = section.querySelector('[data-testid=strip]');
    const { cell, lineTop, lineHeight, margin, shown, length, keyWidth } = canvas.dataset;
    const answer = section.querySelector('[data-testid=answer]');
    const { kind, count, line, pixel, scale, end, partial } = answer.dataset;
    const overview = section.querySelector('[data-testid=overview]');
    return {
      name: section.querySelector('h2').textContent,
      state: section.dataset.state,
      status: text('status'),
      worker: section.dataset.worker,
      exitCode: section.dataset.exitCode,
      workMib: section.dataset.workMib,
      console: text('console'),
      consoleOpen: section.querySelector('[data-testid=console-details]').open,
      kind, count, line, pixel, scale, end, partial,
      answer: { ...answer.dataset },
      headline: text('headline'),
      where: text('where'),
      why: text('why'),
      grfids: text('grfids'),
      stop: text('stop'),
      strip: canvas.closest('.hidden') ? null : { cell, lineTop, lineHeight, margin, shown, length, keyWidth },
      overview: overview.closest('.hidden') ? null : { ...overview.dataset, width: overview.width, height: overview.height },
    };
  }));
}

// The colour [r, g, b, a] drawn for pixel x of the line, at `y` CSS pixels
// from the top of the strip of result `index`. The strip is scrolled into
// view with x in the middle of what the key at the left leaves seen, and
// read once drawn so.
export async function stripPixel(page, index, x, y) {
  const selector = '[data-testid=strip]';
  await page.$$eval(selector, (all, i, x) => {
    const scroller = all[i].closest('.strip-scroll');
    scroller.scrollIntoView({ block: 'center' });
    const { margin, cell, keyWidth } = all[i].dataset;
    scroller.scrollLeft = Math.max(0, Number(margin) + (x + 0.5) * Number(cell) - (scroller.clientWidth + Number(keyWidth)) / 2);
  }, index, x);
  await page.waitForFunction((selector, i, x) => {
    const { drawn, left, view, margin, cell, keyWidth } = document.querySelectorAll(selector)[i].dataset;
    const centre = Number(margin) + (x + 0.5) * Number(cell) - Number(left);
    return drawn === 'true' && (Number(left) === 0 ? centre >= 0 : centre >= Number(keyWidth)) && centre < Number(view);
  }, { timeout: hangGuardMs }, selector, index, x);
  return page.$$eval(selector, (all, i, x, y) => {
    const { margin, cell, left, scale } = all[i].dataset;
    const centre = Number(margin) + (x + 0.5) * Number(cell) - Number(left);
    const ratio = Number(scale);
    return Array.from(all[i].getContext('2d').getImageData(Math.floor(centre * ratio), Math.floor(y * ratio), 1, 1).data);
  }, index, x, y);
}
