// The built page in a real browser: headless chromium, the page served from
// 127.0.0.1 and opened from disk. Expected texts come from the native
// program run on the same files under the same names; the screenshots and
// what each holds come from the test-file writer (make_web_fixtures).
//   node --test web/test/      (after scripts/build-web and the native build)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  chooseFiles, distDir, hangGuardMs, launchChromium, makeFixtures, readResults, repo, serveDist, stripPixel,
  waitForResults,
} from './browser.mjs';

const native = process.env.VELTRASK_NATIVE ?? join(repo, 'build/veltrask');
const fixtureMaker = process.env.VELTRASK_FIXTURE_MAKER ?? join(dirname(native), 'tests/make_web_fixtures');
const finder = process.env.VELTRASK_FIND ?? join(dirname(native), 'veltrask-find');
const files = mkdtempSync(join(tmpdir(), 'veltrask-page-'));
const path = (name) => join(files, name);

// What the native program prints for `name` in `files`, both streams in the
// order written, as one console shows them.
function nativeConsole(name) {
  const outputPath = join(files, '.native-output');
  const output = openSync(outputPath, 'w');
  const run = spawnSync(native, [name], { cwd: files, stdio: ['ignore', output, output] });
  closeSync(output);
  assert.equal(run.error, undefined, `cannot run ${native}`);
  const text = readFileSync(outputPath, 'utf8');
  rmSync(outputPath);
  return text;
}

// What veltrask-find --json answers for each of `names` in `files`, by
// name. The page's module may grow to 2 GiB (web/CMakeLists.txt); the
// command runs under the same bound, on one file at a time, so that a file
// too large for one is too large for the other.
function finderAnswers(names) {
  const run = spawnSync('bash', ['-c', 'ulimit -v 2097152 && exec "$0" "$@"', finder, '--json', '-j', '1', ...names],
    { cwd: files, encoding: 'utf8', maxBuffer: 64 << 20 });
  assert.equal(run.error, undefined, `cannot run ${finder}`);
  const answers = run.stdout.trim().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(answers.map((answer) => answer.file), names);
  return answers;
}

// GRFIDs as the page shows them, 8 hex digits a line.
const ids = (list) => list.map((id) => id.padStart(8, '0')).join('\n');

// The GRFIDs in the native console text, as the page shows them.
function nativeGrfids(text) {
  const list = text.split('----------- GRFID(s): ------------\n')[1];
  if (list === undefined) return '';
  return ids(list.split('\n').join('').split(',').filter((entry) => /^[0-9A-F]+$/.test(entry)));
}

let fixtures;
let server;
let chromium;

// Ten files as a person brings them: lists read and found, one cut short,
// one unconfirmed, none found, not searched, and one with a long name.
const longColumnName = `${'a-long-screenshot-name-'.repeat(3)}1.png`;
const tenFiles = ['list.pcx', 'screenshot.png', 'long-line.png', 'example-window.png', 'outside.pcx', 'short-rgb.png',
  'no-list.gif', 'framed-2x.jpg', 'list-reordered.pcx', longColumnName];

before(async () => {
  for (const name of ['screenshot.png', 'screenshot.pcx']) copyFileSync(join(repo, 'examples', name), path(name));
  fixtures = makeFixtures(files, fixtureMaker);
  copyFileSync(path('list.pcx'), path(longColumnName));
  server = await serveDist();
  chromium = await launchChromium();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  rmSync(files, { recursive: true, force: true });
});

// A page whose watchdog, unless the test lowers its bound, waits for a step
// longer than any machine takes: what is checked is what the page does, not
// how fast the machine is.
async function openPage(url, viewport = { width: 1000, height: 800 }) {
  const address = new URL(url);
  if (!address.searchParams.has('stall-ms')) address.searchParams.set('stall-ms', String(hangGuardMs / 2));
  const page = await chromium.browser.newPage();
  page.setDefaultTimeout(hangGuardMs);
  await page.setViewport(viewport);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(address.href);
  return { page, requests, problems };
}

function isMark([r, g, b]) {
  return r > 200 && g < 40 && b < 40;
}

// Heights on the strip: the band above the pixels, where only the stop
// marks are drawn, and the middle of the pixels.
const markBand = (strip) => Number(strip.lineTop) - 8;
const lineMiddle = (strip) => Number(strip.lineTop) + Math.floor(Number(strip.lineHeight) / 2);

// The key's 16 pixels on the strip of result `index` are drawn in the
// file's own key colours.
async function assertKeyColours(page, index, strip, key, label) {
  for (const [digit, colour] of key.entries()) {
    const [r, g, b] = await stripPixel(page, index, digit, lineMiddle(strip));
    assert.deepEqual([r, g, b], colour, `${label}: key pixel ${digit}`);
  }
}

async function isMarked(page, index, strip, x) {
  return isMark(await stripPixel(page, index, x, markBand(strip)));
}

// What the `index`th button matching `selector` hands the clipboard when
// pressed: the page's writes to it are kept instead.
async function copiedText(page, selector, index) {
  await page.evaluate(() => {
    window.copiedTexts = [];
    navigator.clipboard.writeText = async (text) => { window.copiedTexts.push(text); };
  });
  await page.$$eval(selector, (all, i) => all[i].click(), index);
  return page.evaluate(() => window.copiedTexts.at(-1));
}

// The overview of result `index` at the picture's pixel (x, y), in the
// margin the picture sits in: [r, g, b, a].
function overviewPixel(page, index, x, y) {
  return page.$$eval('[data-testid=overview]', (all, i, x, y) => {
    const margin = Number(all[i].dataset.margin);
    return Array.from(all[i].getContext('2d').getImageData(x + margin, y + margin, 1, 1).data);
  }, index, x, y);
}

// Where the all-zero slot after `count` GRFIDs starts.
const zeroSlot = (count) => 16 + 16 * count;

describe('the page served from 127.0.0.1', () => {
  test('the examples and painted screenshots give the native console text and list', async () => {
    const { page, requests, problems } = await openPage(server.url);
    const names = ['screenshot.png', 'screenshot.pcx', 'list.pcx', 'damaged.png', 'tiny.pcx', 'chunks.png'];
    const results = await chooseFiles(page, names.map(path));
    assert.deepEqual(results.map((result) => result.name), names);
    for (const [i, name] of names.entries()) {
      const expected = nativeConsole(name);
      assert.equal(results[i].state, 'done', name);
      assert.equal(results[i].console, expected, name);
      assert.equal(results[i].grfids, nativeGrfids(expected), name);
    }
    assert.equal(results[2].grfids, ids(fixtures['list.pcx'].grfids));
    assert.equal(results[5].grfids, ids(fixtures['chunks.png'].grfids));
    // The answer first: the list, from line 21, and the console text folded.
    assert.deepEqual([results[2].headline, results[2].where], ['3 GRFIDs', 'Read on line 21, as the game wrote it.']);
    assert.deepEqual([results[2].kind, results[2].count, results[2].line, results[2].pixel], ['read', '3', '21', '0']);
    // The console text folded on every result, until the person opens it.
    assert.deepEqual(results.map((result) => result.consoleOpen), [false, false, false, false, false, false]);
    assert.deepEqual(results.map((result) => result.exitCode), ['0', '0', '0', '1', '1', '0']);
    assert.match(results[3].console, /^libpng error: .*\n/m);
    assert.match(results[3].console, /\nERROR: Internal PNG error reading data\n/);
    assert.match(results[4].console, /\nERROR: Screenshot size to small\n/);
    // Pictures only where a list line was read; a search only where no GRFID was printed.
    assert.deepEqual(results.map((result) => result.strip !== null), [true, true, true, false, false, true]);
    assert.deepEqual(results.map((result) => result.kind), ['read', 'read', 'read', 'refused', 'none', 'read']);
    // Where none was found, why first, in a person's words: one sentence for a file not searched.
    assert.deepEqual([results[3].headline, results[3].where, results[3].why],
      ['No GRFID list found', 'This PNG file is damaged or cut short before any of its lines, so it was not searched.', '']);
    assert.equal(results[4].where, 'The picture is too small to hold line 21.');
    assert.match(results[4].why, /^PCX files are not searched/);
    assert.deepEqual([results[3].line, results[3].count, results[4].count], [undefined, '0', '0']);
    assert.equal(results[2].stop, `Reading stopped at pixel ${zeroSlot(3)}: a GRFID of all zeros ends the list.`);
    // The painted line in the file's own colours.
    await assertKeyColours(page, 2, results[2].strip, fixtures['list.pcx'].key, 'list.pcx');
    // The zero slot after the list is marked; a slot of the list is not.
    assert.ok(await isMarked(page, 2, results[2].strip, zeroSlot(3) + 4));
    assert.ok(!(await isMarked(page, 2, results[2].strip, 20)));
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url) && !/^(blob|data):/.test(url)), []);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a repeated key colour, a colour outside the key and the line\'s end are marked on the strip', async () => {
    const { page } = await openPage(server.url);
    const [repeated, outside, full] = await chooseFiles(page, ['repeated.pcx', 'outside.pcx', 'full.pcx'].map(path));
    assert.equal(repeated.console, nativeConsole('repeated.pcx'));
    assert.equal(repeated.grfids, '');
    assert.equal(repeated.where, 'Line 21 holds no list: two of the pixels where its key would be have the same colour.');
    // Line 21 drawn to show why, without being the place of a list.
    assert.deepEqual([repeated.kind, repeated.line, repeated.end], ['none', undefined, undefined]);
    assert.match(repeated.stop, /^Not read: pixels 3 and 7, key digits 3 and 7, have the same colour/);
    for (const x of [3, 7]) assert.ok(await isMarked(page, 0, repeated.strip, x), `key pixel ${x}`);
    for (const x of [0, 5, 10]) assert.ok(!(await isMarked(page, 0, repeated.strip, x)), `key pixel ${x}`);

    assert.equal(outside.console, nativeConsole('outside.pcx'));
    assert.equal(outside.grfids, ids(fixtures['outside.pcx'].grfids));
    const stopped = 16 + 16 + 2 * 3;
    // A cut list is said to be cut at the top, with the same pixel as under the strip.
    assert.deepEqual([outside.headline, outside.where, outside.end],
      ['1 GRFID, cut short', `Read on line 21, as the game wrote it, cut at pixel ${stopped}.`, 'cut']);
    assert.match(outside.why, new RegExp(`^Reading stopped at pixel ${stopped} of line 21: its colour \\(palette index 3\\)`));
    assert.match(outside.stop, new RegExp(`pixel ${stopped}: its colour \\(palette index 3\\)`));
    assert.ok(await isMarked(page, 1, outside.strip, stopped));
    assert.ok(!(await isMarked(page, 1, outside.strip, stopped - 2)));
    // The offending pixel itself shows its own colour, none of the key's.
    const [r, g, b] = await stripPixel(page, 1, stopped, lineMiddle(outside.strip));
    assert.ok(!fixtures['outside.pcx'].key.some((colour) => colour.join() === [r, g, b].join()));

    assert.equal(full.console, nativeConsole('full.pcx'));
    assert.equal(full.grfids.split('\n').length, 5);
    assert.match(full.stop, /pixel 96: the line ends/);
    assert.equal(full.where, 'Read on line 21, as the game wrote it, to the line\'s end.');
    assert.ok(await isMarked(page, 2, full.strip, 97));
    assert.ok(!(await isMarked(page, 2, full.strip, 90)));
    await page.close();
  });

  test('a greyscale PNG carrying a palette is drawn in its grey levels', async () => {
    const { page } = await openPage(server.url);
    const [grey] = await chooseFiles(page, [path('grey.png')]);
    assert.equal(grey.console, nativeConsole('grey.png'));
    assert.equal(grey.grfids, ids(fixtures['grey.png'].grfids));
    await assertKeyColours(page, 0, grey.strip, fixtures['grey.png'].key, 'grey.png');
    await page.close();
  });

  // Each decoding road, proved exact by the key's colours on the found strip;
  // see-through pixels (rgba-icc) keep their own colours too.
  test('pictures the program refuses: the search finds the list where it is, in the file\'s own colours', async () => {
    const { page, problems } = await openPage(server.url);
    const names = [
      'example-rgb.png', 'example-window.png', 'example-2x.png', 'example-window.bmp', 'example-2x.gif',
      'framed-2x.png', 'rgb16-gamma.png', 'rgba-icc.png', 'framed-2x.webp', 'rgba-icc.webp', 'window-palette.png',
    ];
    const results = await chooseFiles(page, names.map(path));
    for (const [i, name] of names.entries()) {
      const result = results[i];
      const { grfids, key, found: { line, pixel, scale } } = fixtures[name];
      assert.equal(result.console, nativeConsole(name), name);
      // The answer at the top is the search's, whatever the program printed.
      assert.deepEqual([result.kind, result.line, result.pixel, result.scale], ['found', ...[line, pixel, scale].map(String)], name);
      assert.equal(result.grfids, ids(grfids), name);
      assert.equal(result.headline, `${grfids.length} GRFIDs`, name);
      const drawn = scale > 1 ? `, each pixel drawn ${scale} x ${scale}` : '';
      assert.equal(result.where, `Found by the search on line ${line} from pixel ${pixel}${drawn}.`, name);
      assert.equal(result.consoleOpen, false, name);
      assert.equal(result.end, 'zero-slot', name);
      // One number for one place: the picture's own pixel, in the sentence and on the strip.
      const end = pixel + zeroSlot(grfids.length) * scale;
      assert.equal(result.stop, `Reading stopped at pixel ${end}: a GRFID of all zeros ends the list.`, name);
      await assertKeyColours(page, i, result.strip, key, name);
      assert.ok(await isMarked(page, i, result.strip, zeroSlot(grfids.length) + 4), name);
      assert.ok(!(await isMarked(page, i, result.strip, zeroSlot(0) + 4)), name);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a list cut by a colour outside the key: its GRFIDs up to the cut, where and why it stopped, the cut marked', async () => {
    // Needs the finder that reports cut lists.
    const { page } = await openPage(server.url);
    const [cut] = await chooseFiles(page, [path('cut-window.png')]);
    const { grfids, found: { line, pixel } } = fixtures['cut-window.png'];
    const read = grfids.slice(0, 5);
    // The sixth slot's first sample, where the pixel outside the key sits.
    const cutAt = zeroSlot(5);
    assert.deepEqual([cut.line, cut.pixel, cut.end], [String(line), String(pixel), 'cut']);
    assert.equal(cut.grfids, ids(read));
    assert.equal(cut.headline, '5 GRFIDs, cut short');
    assert.equal(cut.where, `Found by the search on line ${line} from pixel ${pixel}, cut at pixel ${pixel + cutAt}.`);
    assert.match(cut.why, new RegExp(`^Reading stopped at pixel ${pixel + cutAt} of line ${line}: its ` +
      'colour \\(#ff00ff\\) is not one of the key\'s, so the list may go on past what the picture shows'));
    // Copied with the mark that more may follow.
    assert.equal(await copiedText(page, '.copy', 0), `${ids(read)}\n… cut short: the list may go on`);
    // On the strip, the cut is framed as the other stops are; the GRFIDs before it are not.
    assert.ok(await isMarked(page, 0, cut.strip, cutAt));
    assert.ok(!(await isMarked(page, 0, cut.strip, cutAt - 16 + 4)));
    await page.close();
  });

  test('a list that runs to the picture\'s edge says so, and where reading stopped', async () => {
    const { page } = await openPage(server.url);
    const [edge] = await chooseFiles(page, [path('edge-window.png')]);
    const { grfids, found: { line, pixel } } = fixtures['edge-window.png'];
    // Three whole GRFIDs fit before pixel 480, where the picture ends.
    assert.deepEqual([edge.kind, edge.line, edge.pixel, edge.end], ['found', String(line), String(pixel), 'line-end']);
    assert.equal(edge.grfids, ids(grfids.slice(0, 3)));
    assert.equal(edge.where, `Found by the search on line ${line} from pixel ${pixel}, to the picture's edge.`);
    assert.equal(edge.stop, `Reading stopped at pixel ${pixel + zeroSlot(3)}: the picture's edge comes before another whole GRFID.`);
    assert.ok(await isMarked(page, 0, edge.strip, zeroSlot(3) + 1));
    await page.close();
  });

  // Where no place looked like a list at all, the sentence says so: see lossless-icc.webp below.
  test('where no place holds evidence enough, the closest is shown apart, unconfirmed', async () => {
    const { page } = await openPage(server.url);
    const [short, list] = await chooseFiles(page, ['short-rgb.png', 'list.pcx'].map(path));
    const { grfids, key, found: { line, pixel } } = fixtures['short-rgb.png'];
    assert.equal(short.console, nativeConsole('short-rgb.png'));
    assert.deepEqual([short.kind, short.line, short.pixel, short.scale, short.count],
      ['unconfirmed', String(line), String(pixel), '1', '1']);
    assert.equal(short.grfids, ids(grfids));
    // None found comes first; how little, in points, and what to do.
    assert.equal(short.headline, 'No GRFID list found for certain; 1 GRFID unconfirmed, below');
    assert.match(short.where, new RegExp(`^None found for certain: the place that looks most like a list, on line ${line} ` +
      `from pixel ${pixel}, stands out too little`));
    assert.match(short.why, /this place scores \d+ of the \d+ points the search asks of a list/);
    assert.equal(short.consoleOpen, false);
    assert.equal(await copiedText(page, '.copy', 0), `${ids(grfids)}\n… unconfirmed: too little to tell from the picture`);
    await assertKeyColours(page, 0, short.strip, key, 'short-rgb.png');
    assert.notEqual(short.overview, null);
    // Not a list found: with the one list read, nothing to compare.
    assert.equal(list.kind, 'read');
    assert.equal(await page.$eval('[data-testid=compare]', (section) => section.hidden), true);
    await page.close();
  });

  test('after a file whose work took more memory than the bound, the next file gets a new worker', async () => {
    // The bound lowered to 38 MiB: the search's module and the console's start
    // with 16 each, and the console's decoding of the 5120 x 3840 palette
    // picture takes them past 38.
    const { page } = await openPage(`${server.url}?memory-mib=38`);
    const names = ['list.pcx', 'example-8x-palette.png', 'list.pcx', 'list.pcx'];
    const [small, big, afterBig, afterSmall] = await chooseFiles(page, names.map(path));
    assert.equal(big.console, nativeConsole('example-8x-palette.png'));
    assert.ok(Number(small.workMib) <= 38 && Number(big.workMib) > 38, `${small.workMib}, ${big.workMib} MiB`);
    assert.deepEqual([small.worker, big.worker, afterBig.worker, afterSmall.worker], ['1', '1', '2', '2']);
    assert.ok(Number(afterBig.workMib) <= 38, `${afterBig.workMib} MiB`);
    assert.equal(afterBig.console, nativeConsole('list.pcx'));
    await page.close();
  });

  test('pictures that are not searched say why, and the next file still reads', async () => {
    const { page } = await openPage(server.url);
    const names = ['framed-2x.jpg', 'framed-2x-lossy.webp', 'too-large.png', 'list.pcx'];
    const [jpeg, lossy, tooLarge, next] = await chooseFiles(page, names.map(path));
    // The advice that helps: a JPEG converted to PNG still has the colours JPEG changed.
    // One sentence each, true to the file.
    assert.match(jpeg.where, /^A JPEG file changes colours as it is saved, .* take the screenshot again and keep it as PNG/);
    assert.match(lossy.where, /^A lossy WebP file changes colours/);
    assert.match(tooLarge.where, /^This picture, 20000 x 20000 pixels, is too large to search/);
    for (const result of [jpeg, lossy, tooLarge]) {
      assert.deepEqual([result.kind, result.headline, result.why, result.grfids, result.strip, result.consoleOpen],
        ['refused', 'No GRFID list found', '', '', null, false]);
      // No console terms in the sentences a person reads first.
      assert.doesNotMatch(result.where, /exit code|sample|slot|channel/i);
    }
    assert.equal(tooLarge.console, nativeConsole('too-large.png'));
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
  });

  // The console echoes the name it was given; what the page says comes from
  // the answer alone, whatever the name holds.
  test('every test picture gets the answer veltrask-find gives it', async () => {
    const { page, problems } = await openPage(server.url);
    const names = ['screenshot.png', 'screenshot.pcx', ...Object.keys(fixtures)];
    // One at a time: the hang guard is for one file, not for all of them.
    for (const name of names) await chooseFiles(page, [path(name)]);
    const results = await readResults(page);
    // Every field of veltrask-find's JSON that applies, as the page publishes
    // it on its answer: beside its own marks, nothing else.
    const published = (fields, prefix = '') => Object.entries(fields).flatMap(([key, value]) => {
      if (value === null || key === 'file') return [];
      if (Array.isArray(value)) return [[prefix + key, value.join(' ')]];
      if (typeof value === 'object') return published(value, `${prefix}${key}_`);
      return [[prefix + key, String(value)]];
    });
    for (const [i, answer] of finderAnswers(names).entries()) {
      const { name, answer: shown, grfids } = results[i];
      const { testid, partial, ...fields } = shown;
      assert.deepEqual(fields, Object.fromEntries(published(answer)), name);
      assert.equal(grfids, answer.grfids.join('\n'), name);
    }
    assert.ok(new Set(results.map((result) => result.kind)).size === 5, 'every kind of answer among the pictures');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a picture named like one of the program\'s messages is answered as any other', async () => {
    const { page } = await openPage(server.url);
    const names = ['no-list.gif', 'Not enough memory.gif', 'Screenshot size to small.gif', 'Cannot open file.gif',
      'Internal PNG error.gif', 'Unsupported channelcount in PNG.gif'];
    for (const name of names.slice(1)) copyFileSync(path('no-list.gif'), path(name));
    const results = await chooseFiles(page, names.map(path));
    for (const [i, name] of names.entries()) {
      const result = results[i];
      assert.equal(result.console, nativeConsole(name), name);
      assert.deepEqual([result.kind, result.headline, result.where], ['none', 'No GRFID list found',
        'It is not a PNG or PCX file, the kinds the game saves.'], name);
      assert.match(result.why, /^None found by the search either: no place in the 50 x 10 pixels of this GIF picture/, name);
    }
    assert.match(results[1].console, /Not enough memory/);
    await page.close();
  });

  // The files that once kept the page busy, lost the program's result or
  // filled the memory: each settles with the program's own console text and
  // its sentence, and the example chosen after it reads.
  const hostileFiles = [
    // A first chunk that claims nearly 4 GiB: neither lossless nor lossy WebP.
    ['riff-chunk-fffffff8.webp', /^This file is named as a WebP picture but does not hold one/],
    ['riff-chunk-ffffff00.webp', /^This file is named as a WebP picture but does not hold one/],
    ['interlaced-16384x8192-cut.png', /^This PNG file is damaged or cut short before any of its lines, so it was not searched\.$/],
    // Refused from its header, before the browser decodes it.
    ['one-colour-20000x8000.gif', /^This picture, 20000 x 8000 pixels, is too large to search/],
    ['one-colour-16000x8000.gif', /^None found by the search either: no place in the 16000 x 8000 pixels of this GIF picture/],
    ['one-colour-rle8-16000x8000.bmp', /^None found by the search either: no place in the 16000 x 8000 pixels of this BMP picture/],
    // The even lines and all above the cut were complete: the list on line 22
    // is among them, and the answer says which lines were searched.
    ['interlaced-rgb-cut.png', /^Only lines 0 to \d+ of the picture's 40 were searched: the rest of the file is damaged or cut short\.$/],
    // Its picture after a 2 MiB colour profile, which is not applied.
    ['lossless-icc.webp', /^None found by the search either: no place in the 300 x 200 pixels of this lossless WebP picture/],
  ];
  for (const [name, sentence] of hostileFiles) {
    test(`${name} settles, and the example after it reads`, async () => {
      const { page, problems } = await openPage(server.url);
      const [hostile, example] = await chooseFiles(page, [path(name), path('screenshot.png')]);
      assert.equal(hostile.state, 'done');
      assert.equal(hostile.console, nativeConsole(name));
      // A file not searched says why in one sentence; a search that found none, after line 21's.
      assert.match(hostile.kind === 'refused' ? hostile.where : hostile.why, sentence);
      if (fixtures[name].found) {
        assert.equal(hostile.grfids, ids(fixtures[name].grfids));
        assert.deepEqual([hostile.where, hostile.partial], ['Found by the search on line 22 from pixel 0.', 'true']);
      }
      assert.equal(example.console, nativeConsole('screenshot.png'));
      assert.equal(example.grfids, nativeGrfids(example.console));
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test('a file without progress for the bound is ended with its worker and says so; the next file reads', async () => {
    // The worker holds the one file named before reading it, so that file
    // makes no progress on any machine. The bound lowered to 1.5 s is left
    // only to the module's own steps on a small file, each file given once
    // its worker's module is ready.
    const { page, problems } = await openPage(`${server.url}?stall-ms=1500&hold-search=example-window.png`);
    const workerReady = (number) => page.waitForFunction((n) => document.body.dataset.readyWorker === n, {}, String(number));
    await workerReady(1);
    const [stalled] = await chooseFiles(page, [path('example-window.png')]);
    await workerReady(2);
    const [, next] = await chooseFiles(page, [path('list.pcx')]);
    // Held before the program ran: nothing printed, nothing read.
    assert.deepEqual([stalled.state, stalled.kind, stalled.console, stalled.exitCode, stalled.grfids, stalled.strip],
      ['failed', 'failed', '', undefined, '', null]);
    assert.deepEqual([stalled.headline, stalled.where, stalled.why], ['Not read',
      'The page\'s worker made no progress on this file for 1.5 s, so the page ended that work and went on with the next file.', '']);
    assert.deepEqual([stalled.worker, next.worker], ['1', '2']);
    assert.equal(next.console, nativeConsole('list.pcx'));
    assert.equal(next.grfids, ids(fixtures['list.pcx'].grfids));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('an 8192 x 8192 true-colour PNG: the page answers while it is searched, and the list is found', async () => {
    const { page } = await openPage(server.url);
    await (await page.$('#files')).uploadFile(path('big.png'));
    // The page's own thread runs and draws frames while the worker reads and searches.
    const seenReading = await page.evaluate(async () => {
      const result = () => document.querySelector('[data-testid=result]');
      await new Promise((done) => { requestAnimationFrame(done); });
      return result()?.dataset.state === 'reading';
    });
    assert.ok(seenReading);
    await waitForResults(page, 1);
    const [big] = await readResults(page);
    const { line, pixel, scale } = fixtures['big.png'].found;
    assert.deepEqual([big.line, big.pixel, big.scale], [line, pixel, scale].map(String));
    assert.equal(big.grfids, ids(fixtures['big.png'].grfids));
    await page.close();
  });

  test('a 1920-pixel list read to its end at device pixel ratio 4: key and stop mark drawn, canvases kept small', async () => {
    const { page } = await openPage(server.url, { width: 1000, height: 700, deviceScaleFactor: 4 });
    const names = ['long-line.png', 'list.pcx', 'list.pcx', 'list.pcx', 'list.pcx'];
    const [long] = await chooseFiles(page, names.map(path));
    assert.equal(long.console, nativeConsole('long-line.png'));
    assert.equal(long.grfids, ids(fixtures['long-line.png'].grfids));
    assert.match(long.stop, /^Reading stopped at pixel 1904: the line ends/);
    await assertKeyColours(page, 0, long.strip, fixtures['long-line.png'].key, 'long-line.png');
    assert.ok(await isMarked(page, 0, long.strip, 1910));
    assert.ok(!(await isMarked(page, 0, long.strip, 1890)));
    const canvasSize = () => page.$eval('[data-testid=strip]', (canvas) => [canvas.width, canvas.height]);
    const [width, height] = await canvasSize();
    assert.ok(width <= 4 * 1000 && height <= 4 * 200, `${width} x ${height}`);
    // Out of view, the strip stays drawn, at one device pixel to a CSS pixel;
    // back in view, it is drawn finely again.
    await page.$$eval('[data-testid=result]', (all) => all[all.length - 1].scrollIntoView());
    await page.waitForFunction(() => document.querySelector('[data-testid=strip]').dataset.scale === '1');
    const [outWidth, outHeight] = await canvasSize();
    assert.ok(outWidth > 0 && outWidth <= 1000 && outHeight <= 200, `${outWidth} x ${outHeight}`);
    assert.ok(await isMarked(page, 0, long.strip, 1910));
    await page.close();
  });

  test('files chosen one after the other give independent results', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, [path('list.pcx')]);
    await chooseFiles(page, [path('damaged.png')]);
    const [first, second, third] = await chooseFiles(page, [path('list.pcx')]);
    // The newest result is brought into view, and said once it is complete.
    const { top, bottom, announced } = await page.evaluate(() => ({
      top: document.querySelectorAll('[data-testid=result]')[2].getBoundingClientRect().top,
      bottom: window.innerHeight,
      announced: document.getElementById('announcer').textContent,
    }));
    assert.ok(top >= 0 && top < bottom, `${top} of ${bottom}`);
    assert.equal(announced, `list.pcx: ${third.headline}. ${third.where}`);
    assert.equal(first.console, nativeConsole('list.pcx'));
    assert.equal(second.console, nativeConsole('damaged.png'));
    assert.equal(second.grfids, '');
    assert.equal(second.strip, null);
    assert.deepEqual(third, first);
    await page.close();
  });

  test('files dropped anywhere on the page are read in order', async () => {
    const { page } = await openPage(server.url);
    const dropped = ['list.pcx', 'damaged.png'].map((name) => ({ name, bytes: Array.from(readFileSync(path(name))) }));
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('footer').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
    await waitForResults(page, 2);
    const results = await readResults(page);
    assert.deepEqual(results.map((result) => result.name), ['list.pcx', 'damaged.png']);
    assert.equal(results[0].console, nativeConsole('list.pcx'));
    assert.equal(results[1].console, nativeConsole('damaged.png'));
    await page.close();
  });

  test('the whole picture small, from the rows as they pass or the image the program loaded, with the list\'s place framed', async () => {
    const { page } = await openPage(server.url);
    // The search's rows of a PNG and of a BMP, and the program's line 21 in
    // a PNG and a PCX file; and a picture of 8192 x 8192.
    const cases = [
      ['example-window.png', 1920, 1080], ['example-window.bmp', 1920, 1080], ['screenshot.png', 640, 480],
      ['screenshot.pcx', 640, 480], ['big.png', 8192, 8192],
    ];
    const results = await chooseFiles(page, cases.map(([name]) => path(name)));
    for (const [i, [name, width, height]] of cases.entries()) {
      const { overview } = results[i];
      const [line, pixel, scale] = [results[i].line, results[i].pixel, results[i].scale].map(Number);
      const step = Math.max(Math.ceil(width / 480), Math.ceil(height / 320));
      const margin = 2 * Number(overview.margin);
      assert.deepEqual([overview.width - margin, overview.height - margin, overview.step],
        [Math.ceil(width / step), Math.ceil(height / step), String(step)], name);
      const [left, top] = [Math.floor(pixel / step), Math.floor(line / step)];
      assert.deepEqual([overview.markLeft, overview.markTop], [String(left), String(top)], name);
      // The frame's red, just above the list's place.
      assert.ok(isMark(await overviewPixel(page, i, left + 2, top - 6)), name);
      // Where a row of the overview falls on the list, its pixels are the picture's own: the key's colours.
      const first = Math.ceil(pixel / step);
      if (line % step === 0 && (first * step - pixel) / scale < 16) {
        const digit = (first * step - pixel) / scale;
        assert.deepEqual((await overviewPixel(page, i, first, line / step)).slice(0, 3), fixtures[name].key[digit], name);
      }
    }
    await page.close();
  });

  test('lists compared: every GRFID of any list, a column a file, a sentence, copied as tab-separated text, following the results', async () => {
    const { page } = await openPage(server.url);
    const compare = () => page.$eval('[data-testid=compare]', (section) => (section.hidden ? null : {
      summary: section.querySelector('[data-testid=compare-summary]').textContent,
      rows: [...section.querySelectorAll('tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
      differs: [...section.querySelectorAll('tbody tr')].map((row) => row.classList.contains('differs')),
    }));
    const painted = fixtures['list.pcx'].grfids.map((id) => id.padStart(8, '0'));
    // Each pair of lists and what the comparison says of it.
    const cases = [
      ['list.pcx', 'The same 3 GRFIDs in both.', [false, false, false]],
      ['list-reordered.pcx', 'The same 3 GRFIDs in both, but in another order.', [false, false, false]],
      ['outside.pcx', '2 GRFIDs differ; 1 is in both. A list cut short may hold more than the picture shows.', [false, true, true]],
    ];
    await chooseFiles(page, [path('list.pcx')]);
    assert.equal(await compare(), null);
    for (const [name, summary, differs] of cases) {
      await chooseFiles(page, [path(name)]);
      const shown = await compare();
      assert.equal(shown.summary, summary, name);
      assert.deepEqual(shown.differs, differs, name);
      const second = (await readResults(page))[1].grfids.split('\n');
      const heading = name === 'outside.pcx' ? `${name} (cut short)` : name;
      assert.deepEqual(shown.rows, [['GRFID', 'list.pcx', heading, 'In all lists'],
        ...painted.map((id, i) => [id, String(i + 1), ...(second.includes(id) ? [String(second.indexOf(id) + 1), 'yes'] : ['–', 'no'])])], name);
      const tsv = await copiedText(page, '#copy-compare', 0);
      assert.equal(tsv, shown.rows.map((row) => row.map((cell) => (cell === '–' ? '' : cell)).join('\t')).join('\n'), name);
      // Taken away, the comparison goes with it.
      await page.$$eval('.remove', (all) => all[1].click());
      assert.equal(await compare(), null, name);
    }
    // All lists at once, then none.
    await chooseFiles(page, [path('screenshot.pcx'), path('damaged.png')]);
    const all = await copiedText(page, '#copy-all', 0);
    assert.equal(all, `list.pcx\n${painted.join('\n')}\n\nscreenshot.pcx\n${nativeGrfids(nativeConsole('screenshot.pcx'))}\n\n` +
      'damaged.png\nnone found');
    await page.click('#clear');
    assert.deepEqual(await readResults(page), []);
    assert.equal(await page.$eval('#toolbar', (bar) => bar.hidden), true);
    await page.close();
  });

  // As the browser hands a screenshot taken to the clipboard: a paste event
  // whose data holds the picture as a file.
  async function pasteOnPage(page, items) {
    await page.evaluate((items) => {
      const transfer = new DataTransfer();
      for (const { name, type, bytes, text } of items) {
        if (text !== undefined) transfer.setData(type, text);
        else transfer.items.add(new File([new Uint8Array(bytes)], name, { type }));
      }
      document.querySelector('footer').dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, items);
  }
  const pastedPicture = (name) => ({ name: 'image.png', type: 'image/png', bytes: Array.from(readFileSync(path(name))) });

  test('a pasted true-colour capture is read as a dropped file is, named by its paste; a paste without a picture reads nothing', async () => {
    const { page, problems } = await openPage(server.url);
    // What was pasted without a picture, and the sentence that says so.
    const withoutPicture = [
      [[{ type: 'text/plain', text: '4D470101' }], 'it held text'],
      [[{ name: 'notes.pdf', type: 'application/pdf', bytes: [37, 80, 68, 70] }], 'it held a file of type application/pdf'],
      [[], 'it held nothing'],
    ];
    for (const [items, held] of withoutPicture) {
      await pasteOnPage(page, items);
      assert.equal(await page.$eval('#paste-note', (note) => note.textContent),
        `Nothing was read: what was pasted holds no picture (${held}).`);
    }
    assert.deepEqual(await readResults(page), []);
    await pasteOnPage(page, [pastedPicture('example-window.png')]);
    await waitForResults(page, 1);
    await pasteOnPage(page, [pastedPicture('list.pcx')]);
    await waitForResults(page, 2);
    const [capture, second] = await readResults(page);
    assert.deepEqual([capture.name, second.name], ['Pasted picture 1.png', 'Pasted picture 2.png']);
    assert.equal(await page.$eval('#paste-note', (note) => note.textContent), '');
    // The native program's text for a file of the same name.
    copyFileSync(path('example-window.png'), path('Pasted picture 1.png'));
    assert.equal(capture.console, nativeConsole('Pasted picture 1.png'));
    const { line, pixel } = fixtures['example-window.png'].found;
    assert.deepEqual([capture.line, capture.pixel], [String(line), String(pixel)]);
    assert.equal(capture.grfids, ids(fixtures['example-window.png'].grfids));
    assert.equal(second.grfids, ids(fixtures['list.pcx'].grfids));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the Paste button reads a picture on the clipboard where the browser lets the page read it', async () => {
    const { page } = await openPage(server.url);
    await page.browserContext().overridePermissions(server.url.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.evaluate(async (bytes) => {
      const blob = new Blob([new Uint8Array(bytes)], { type: 'image/png' });
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    }, Array.from(readFileSync(path('example-window.png'))));
    await page.click('#paste');
    await waitForResults(page, 1);
    const [pasted] = await readResults(page);
    assert.equal(pasted.name, 'Pasted picture 1.png');
    assert.equal(pasted.grfids, ids(fixtures['example-window.png'].grfids));
    await page.close();
  });

  test('a file too large for the console\'s memory ends its text in the program\'s message, and the next file reads', async () => {
    const { page } = await openPage(server.url);
    const [huge, next] = await chooseFiles(page, [path('huge.pcx'), path('list.pcx')]);
    assert.match(huge.console, /\nERROR: Not enough memory to load the image\n/);
    // The search decodes a PCX line by line, down to line 21, and holds no more of it.
    assert.deepEqual([huge.kind, huge.answer.reason, huge.answer.line21_reading], ['none', 'pcx-not-searched', 'decoded']);
    assert.equal(huge.strip.length, '65535');  // line 21, magnified
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
  });

  // Where the view's top is, and where a result's headline stands in it.
  const headlineInView = (page, index) => page.$$eval('[data-testid=result]', (all, i) => ({
    sectionTop: all[i].getBoundingClientRect().top,
    headlineTop: all[i].querySelector('[data-testid=headline]').getBoundingClientRect().top,
    height: window.innerHeight,
  }), index);

  for (const [setting, viewport] of [
    ['light, 1280 x 900', { width: 1280, height: 900 }],
    ['a phone, 390 x 844', { width: 390, height: 844, isMobile: true, hasTouch: true }],
  ]) {
    test(`a later result is brought into view with its headline at the top, while the comparison grows above it: ${setting}`, async () => {
      const { page } = await openPage(server.url, viewport);
      await chooseFiles(page, [path('example-window.png')]);
      const rowsBefore = await page.$$eval('[data-testid=compare-table] tbody tr', (rows) => rows.length);
      // list.pcx is answered first; the window capture's search after it adds its GRFIDs to the comparison above.
      await chooseFiles(page, ['list.pcx', 'example-window.bmp', 'screenshot.pcx'].map(path));
      const rowsAfter = await page.$$eval('[data-testid=compare-table] tbody tr', (rows) => rows.length);
      assert.ok(rowsAfter > rowsBefore, `${rowsBefore} then ${rowsAfter} rows`);
      const { sectionTop, headlineTop, height } = await headlineInView(page, 1);
      assert.ok(sectionTop >= 0 && headlineTop < height / 5, `headline at ${headlineTop} of ${height}, result at ${sectionTop}`);
      await page.close();
    });
  }

  test('nothing to copy: the toolbar hidden on an empty page, Copy all disabled and saying why, the clipboard left alone', async () => {
    const { page } = await openPage(server.url);
    await page.evaluate(() => {
      window.copiedTexts = [];
      navigator.clipboard.writeText = async (text) => { window.copiedTexts.push(text); };
    });
    const shown = (selector) => page.$eval(selector, (element) => element.offsetParent !== null);
    // Each button that can copy and is there to press.
    const copyButtons = () => page.$$eval('button', (all) => all
      .filter((button) => /copy/i.test(button.textContent) && button.offsetParent !== null && !button.disabled)
      .map((button) => button.textContent));
    assert.deepEqual([await shown('#toolbar'), await shown('#copy-all'), await shown('#clear')], [false, false, false]);
    await chooseFiles(page, [path('damaged.png'), path('framed-2x.jpg')]);
    assert.deepEqual([await shown('#copy-all'), await page.$eval('#copy-all', (button) => button.disabled)], [true, true]);
    assert.equal(await page.$eval('#copy-all-why', (why) => (why.offsetParent !== null ? why.textContent : null)), 'No list to copy yet.');
    assert.deepEqual(await copyButtons(), []);
    await page.$eval('#copy-all', (button) => button.click());
    assert.deepEqual(await page.evaluate(() => window.copiedTexts), []);
    // With a list, it copies, and says nothing more of why not.
    await chooseFiles(page, [path('list.pcx')]);
    assert.deepEqual(await copyButtons(), ['Copy all lists', 'Copy GRFIDs']);
    assert.equal(await shown('#copy-all-why'), false);
    await page.click('#copy-all');
    assert.match(await page.evaluate(() => window.copiedTexts.at(-1)), /^damaged\.png\nnone found\n\nframed-2x\.jpg\nnone found\n\nlist\.pcx\n/);
    await page.close();
  });

  test('a paste or a drop that reads nothing says so where the person is looking, until dismissed', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, ['example-window.png', 'list.pcx'].map(path));
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    const note = () => page.$eval('#paste-note', (element) => {
      const box = element.getBoundingClientRect();
      return { text: element.textContent, seen: box.width > 1 && box.top >= 0 && box.bottom <= window.innerHeight };
    });
    assert.ok(await page.evaluate(() => window.scrollY > 1000));
    await pasteOnPage(page, [{ type: 'text/plain', text: '4D470101' }]);
    assert.deepEqual(await note(), { text: 'Nothing was read: what was pasted holds no picture (it held text).', seen: true });
    await page.click('#dismiss-notice');
    assert.equal((await note()).seen, false);
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.setData('text/uri-list', 'https://example.org/');
      document.querySelector('footer').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    assert.deepEqual(await note(), { text: 'Nothing was read: what was dropped holds no picture (it held text).', seen: true });
    await page.close();
  });

  test('a refused clipboard is said in plain words, not the browser\'s', async () => {
    const { page } = await openPage(server.url);
    await page.evaluate(() => {
      navigator.clipboard.read = async () => {
        throw new DOMException('Failed to execute \'read\' on \'Clipboard\': Read permission denied.', 'NotAllowedError');
      };
    });
    await page.click('#paste');
    await page.waitForFunction(() => document.getElementById('paste-note').textContent !== '');
    assert.equal(await page.$eval('#paste-note', (element) => element.textContent),
      'The browser did not let the page read the clipboard: press Ctrl+V (Cmd+V on a Mac) to paste instead.');
    await page.close();
  });

  test('a file gone before it is read is said so in plain words, the browser\'s own message kept for scripts', async () => {
    // The first file is held before it is read; taking it away lets the second go to a new worker, after its file is gone.
    const { page } = await openPage(`${server.url}?hold-search=list.pcx`);
    copyFileSync(path('list-reordered.pcx'), path('gone.pcx'));
    await (await page.$('#files')).uploadFile(path('list.pcx'), path('gone.pcx'));
    await page.waitForFunction(() => document.querySelector('[data-testid=result]')?.dataset.state === 'reading');
    rmSync(path('gone.pcx'));
    await page.$eval('.remove', (button) => button.click());
    await waitForResults(page, 1);
    const [gone] = await readResults(page);
    assert.deepEqual([gone.name, gone.state, gone.headline, gone.where],
      ['gone.pcx', 'failed', 'Not read', 'The file could not be read: it was moved, renamed or deleted after it was chosen.']);
    assert.notEqual(await page.$eval('[data-testid=result]', (section) => section.dataset.error ?? ''), '');
    await page.close();
  });

  test('a file not searched gets one sentence, true to the file', async () => {
    const { page } = await openPage(server.url);
    const cases = [
      ['empty.png', 'The file is empty.'],
      ['one-byte.png', 'This file is named as a PNG picture but does not hold one: it is damaged, cut short or of another kind.'],
      ['notes.txt', 'This file is not a picture the page reads: it reads PNG, PCX, BMP, GIF and lossless WebP files.'],
      ['damaged.png', 'This PNG file is damaged or cut short before any of its lines, so it was not searched.'],
      ['framed-2x.jpg', /^A JPEG file changes colours as it is saved/],
    ];
    const results = await chooseFiles(page, cases.map(([name]) => path(name)));
    for (const [i, [name, sentence]] of cases.entries()) {
      const { kind, headline, where, why, console: text } = results[i];
      assert.deepEqual([kind, headline, why], ['refused', 'No GRFID list found', ''], name);
      if (sentence instanceof RegExp) assert.match(where, sentence, name);
      else assert.equal(where, sentence, name);
      assert.equal(text, nativeConsole(name), name);
    }
    await page.close();
  });

  test('every result that was decoded shows its picture, framed only where a place was found; the console text stays folded', async () => {
    const { page } = await openPage(server.url);
    // A PCX without a list is not searched, yet shown.
    const names = ['no-list.gif', 'short-rgb.png', 'screenshot.png', 'example-window.png', 'framed-2x.jpg', 'repeated.pcx'];
    const results = await chooseFiles(page, names.map(path));
    assert.deepEqual(results.map((result) => result.overview !== null), [true, true, true, true, false, true]);
    assert.deepEqual(results.map((result) => result.overview?.frameLeft !== undefined), [false, true, true, true, false, false]);
    assert.deepEqual(results.map((result) => result.consoleOpen), names.map(() => false));
    // No frame drawn on a picture without a list: no red of the frame's anywhere on it.
    const reds = await page.$eval('[data-testid=overview]', (canvas) => {
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] === 224 && data[i + 1] === 0 && data[i + 2] === 0) count += 1;
      return count;
    });
    assert.equal(reds, 0);
    assert.equal(await page.$eval('.overview-caption', (caption) => caption.textContent), 'The whole picture: no list found in it');
    // The console's usage text, where it has one, is said in the page's words beside it.
    assert.match(results[0].console, /Usage:/);
    assert.match(await page.$eval('.console-note', (note) => note.textContent), /reads line 21 of 256-colour PNG and PCX files alone/);
    await page.close();
  });

  test('the red frame stays whole where the list touches the picture\'s left or right edge', async () => {
    const { page } = await openPage(server.url);
    // The example enlarged from pixel 0, and a capture cropped through its list.
    const names = ['example-2x.png', 'edge-window.png'];
    const results = await chooseFiles(page, names.map(path));
    for (const [i, name] of names.entries()) {
      const { frameLeft, frameTop, frameWidth, frameHeight } = results[i].overview;
      const [x, y, w, h] = [frameLeft, frameTop, frameWidth, frameHeight].map(Number);
      // The white outside the red, 2 pixels past the frame's path, is within the canvas.
      assert.ok(x - 2 >= 0 && y - 2 >= 0, `${name}: frame at ${x}, ${y}`);
      assert.ok(x + w + 2 <= results[i].overview.width && y + h + 2 <= results[i].overview.height, `${name}: frame to ${x + w}, ${y + h}`);
      // Each side's middle is drawn red.
      const sides = [[x, y + h / 2], [x + w, y + h / 2], [x + w / 2, y], [x + w / 2, y + h]];
      for (const [sx, sy] of sides) {
        const drawn = await page.$$eval('[data-testid=overview]', (all, i, sx, sy) => Array.from(all[i].getContext('2d')
          .getImageData(Math.floor(sx - 0.5), Math.floor(sy - 0.5), 1, 1).data), i, sx, sy);
        assert.ok(isMark(drawn), `${name}: side at ${sx}, ${sy} is ${drawn}`);
      }
    }
    await page.close();
  });


  test('ten files: a line for each at the top with what it gave, each answer one step away, the comparison folds and keeps its head', async () => {
    const { page } = await openPage(server.url, { width: 1280, height: 900 });
    const results = await chooseFiles(page, tenFiles.map(path));
    const entries = await page.$$eval('[data-testid=file-entry]', (all) => all.map((item) => ({
      name: item.querySelector('a').textContent,
      target: item.querySelector('a').hash,
      gave: item.querySelector('.file-gave').textContent,
      kind: item.dataset.kind,
      count: item.dataset.count,
    })));
    assert.deepEqual(entries.map((entry) => [entry.name, entry.gave, entry.kind]), [
      ['list.pcx', '3 GRFIDs', 'read'], ['screenshot.png', `${results[1].count} GRFIDs`, 'read'],
      ['long-line.png', '118 GRFIDs', 'read'], ['example-window.png', '7 GRFIDs', 'found'],
      ['outside.pcx', '1 GRFID, cut short', 'read'], ['short-rgb.png', '1 GRFID unconfirmed', 'unconfirmed'],
      ['no-list.gif', 'no list found', 'none'], ['framed-2x.jpg', 'not searched', 'refused'],
      ['list-reordered.pcx', '3 GRFIDs', 'read'], [longColumnName, '3 GRFIDs', 'read'],
    ]);
    assert.deepEqual(entries.map((entry) => entry.count), results.map((result) => result.count));
    // From the top, one click on a line brings its result's answer into view.
    const ids = await page.$$eval('[data-testid=result]', (all) => all.map((section) => `#${section.id}`));
    assert.deepEqual(entries.map((entry) => entry.target), ids);
    for (const [i, entry] of entries.entries()) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.click(`[data-testid=file-entry] a[href="${entry.target}"]`);
      const { headlineTop, height } = await headlineInView(page, i);
      assert.ok(headlineTop >= 0 && headlineTop < height - 40, `${entry.name}: headline at ${headlineTop} of ${height}`);
    }
    // The sentence names the files without a list.
    const summary = await page.$eval('[data-testid=compare-summary]', (element) => element.textContent);
    assert.match(summary, / none is in all 7\. .*No list was found in short-rgb\.png, no-list\.gif and framed-2x\.jpg, so they are left out\.$/);
    // The head row stays in view as the table scrolls in its box.
    const head = await page.$eval('.table-scroll', (box) => {
      box.scrollTop = box.scrollHeight;
      const row = box.querySelector('thead th').getBoundingClientRect();
      return { scrolled: box.scrollTop, boxTop: box.getBoundingClientRect().top, rowTop: row.top, boxHeight: box.clientHeight };
    });
    assert.ok(head.scrolled > 0 && Math.abs(head.rowTop - head.boxTop) <= 1, JSON.stringify(head));
    // A long name shortened on one line, whole in its title and its text; no name broken mid-word.
    const columns = await page.$$eval('thead th[title]', (all) => all.map((th) => {
      const name = th.querySelector('.column-name');
      const lines = Math.round(name.getBoundingClientRect().height / parseFloat(getComputedStyle(name).lineHeight));
      return { title: th.title, text: name.textContent, lines, shortened: name.scrollWidth > name.clientWidth };
    }));
    assert.deepEqual(columns.map((column) => column.lines), columns.map(() => 1));
    const long = columns.find((column) => column.title === longColumnName);
    assert.deepEqual([long.text, long.shortened], [longColumnName, true]);
    // Folded away: the sentence stays, the table goes; and back.
    const tableShown = () => page.$eval('.table-scroll', (box) => box.offsetParent !== null);
    await page.click('#fold-compare');
    assert.deepEqual([await tableShown(), await page.$eval('#fold-compare', (button) => button.getAttribute('aria-expanded')),
      await page.$eval('[data-testid=compare-summary]', (element) => element.offsetParent !== null)], [false, 'false', true]);
    await page.click('#fold-compare');
    assert.equal(await tableShown(), true);
    await page.close();
  });

  test('the rows that differ are shaded with a contrast a person can see, light and dark', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, ['list.pcx', 'outside.pcx'].map(path));
    for (const scheme of ['light', 'dark']) {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      const ratio = await page.evaluate(() => {
        const luminance = (colour) => {
          const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((c) => {
            const v = Number(c) / 255;
            return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const background = (selector) => luminance(getComputedStyle(document.querySelector(selector)).backgroundColor);
        const [a, b] = [background('tr.differs td'), background('[data-testid=compare]')];
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      });
      assert.ok(ratio >= 1.25, `${scheme}: ${ratio.toFixed(2)}`);
    }
    await page.close();
  });

  // Whole pages to look at as a person would, written beside the built page
  // (build-web/page-views/): in each, nothing scrolls sideways and every
  // strip and small picture is drawn.
  test('whole-page views, light and dark, of one file and of ten files', async () => {
    const views = join(distDir, '..', 'page-views');
    mkdirSync(views, { recursive: true });
    for (const [label, names] of [['one-file', ['example-window.png']], ['ten-files', tenFiles]]) {
      for (const scheme of ['light', 'dark']) {
        const page = await chromium.browser.newPage();
        page.setDefaultTimeout(hangGuardMs);
        await page.setViewport({ width: 1280, height: 900 });
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await page.goto(server.url);
        await chooseFiles(page, names.map(path));
        await page.evaluate(() => window.scrollTo(0, 0));
        const height = await page.evaluate(() => document.documentElement.scrollHeight);
        await page.setViewport({ width: 1280, height });
        await page.waitForFunction(() => [...document.querySelectorAll('[data-testid=strip]')]
          .every((canvas) => canvas.closest('.hidden') || canvas.dataset.drawn === 'true'));
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0, `${label}, ${scheme}`);
        await page.screenshot({ path: join(views, `${label}-${scheme}.png`), fullPage: true });
        await page.close();
      }
    }
  });

  // Every state a person meets, in the light and the dark setting.
  const axeStates = [
    ['empty', []],
    ['reading', ['example-window.png'], '?hold-search', 'reading'],
    ['not read: no progress', ['list.pcx'], '?hold-search&stall-ms=1500', 'failed'],
    ['found on line 21', ['screenshot.png']],
    ['found by the search in a PNG', ['framed-2x.png']],
    ['found by the search in a BMP', ['example-window.bmp']],
    ['nothing found, line 21 drawn', ['repeated.pcx']],
    ['not searched', ['framed-2x.jpg']],
    ['found only unconfirmed', ['short-rgb.png']],
    ['compared', ['screenshot.png', 'list.pcx']],
    ['nothing found, the picture shown', ['no-list.gif']],
    ['named as a picture but not one, nothing to copy', ['one-byte.png']],
    ['ten files listed and compared', tenFiles],
    ['the comparison folded', ['list.pcx', 'outside.pcx'], '', undefined, (page) => page.click('#fold-compare')],
    ['a paste that read nothing', [], '', undefined, (page) => pasteOnPage(page, [{ type: 'text/plain', text: 'x' }])],
  ];
  const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  for (const [state, names, hook = '', resultState, act] of axeStates) {
    test(`axe finds no accessibility violation: ${state}, light and dark`, async () => {
      const { page } = await openPage(`${server.url}${hook}`);
      if (hook) {
        await (await page.$('#files')).uploadFile(...names.map(path));
        await page.waitForFunction((wanted) => document.querySelector('[data-testid=result]')?.dataset.state === wanted, {}, resultState);
      } else if (names.length > 0) await chooseFiles(page, names.map(path));
      await act?.(page);
      await page.evaluate(axeSource);
      for (const scheme of ['light', 'dark']) {
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        const violations = await page.evaluate(async () => (await window.axe.run()).violations
          .map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target.join(' ')).join(', ')}`));
        assert.deepEqual(violations, [], scheme);
      }
      await page.close();
    });
  }

  test('from the keyboard alone: to where reading stopped, the console text, and a result removed', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, [path('screenshot.png'), path('list.pcx')]);
    await page.evaluate(() => document.activeElement?.blur());
    // Tabs forward until the first element matching `selector` has the focus.
    const tabTo = async (selector) => {
      for (let presses = 0; presses < 40; ++presses) {
        await page.keyboard.press('Tab');
        if (await page.evaluate((s) => document.activeElement === document.querySelector(s), selector)) return;
      }
      assert.fail(`no focus on ${selector}`);
    };
    await tabTo('.jump');
    await page.keyboard.press('Enter');
    assert.ok(await page.$eval('.strip-scroll', (scroller) => scroller.scrollLeft > 0));
    await tabTo('.console-box summary');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('.console-box', (details) => details.open), true);
    await page.keyboard.down('Shift');
    for (let presses = 0; presses < 40 && !(await page.evaluate(() => document.activeElement.matches('.remove'))); ++presses) {
      await page.keyboard.press('Tab');
    }
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    const left = await readResults(page);
    assert.deepEqual(left.map((result) => result.name), ['list.pcx']);
    assert.ok(await page.evaluate(() => document.activeElement.matches('.remove')), 'the focus on the next result');
    assert.equal(await page.$eval('[data-testid=compare]', (section) => section.hidden), true);
    await page.close();
  });

  test('on a phone: choose or paste, a long name in two lines at most, the magnified line keeps its key and goes to the stop', async () => {
    const { page } = await openPage(server.url, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    const shown = (selector) => page.$eval(selector, (element) => getComputedStyle(element).display !== 'none');
    assert.deepEqual([await shown('.for-touch'), await shown('.for-pointer')], [true, false]);
    const longName = `${'a-very-long-screenshot-name-'.repeat(7)}.png`;
    copyFileSync(path('long-line.png'), path(longName));
    const [long] = await chooseFiles(page, [path(longName)]);
    assert.equal(long.grfids, ids(fixtures['long-line.png'].grfids));
    const layout = await page.evaluate(() => {
      const title = document.querySelector('.name');
      const section = document.querySelector('[data-testid=result]');
      return {
        lines: Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).lineHeight)),
        nameTimes: section.innerText.split(title.textContent).length - 1,
        overflow: document.documentElement.scrollWidth - window.innerWidth,
        smallestButton: Math.min(...[...document.querySelectorAll('button')].filter((b) => b.offsetParent).map((b) => b.getBoundingClientRect().height)),
        hint: document.querySelector('.strip-hint').textContent,
      };
    });
    assert.ok(layout.lines <= 2, `${layout.lines} lines`);
    assert.equal(layout.nameTimes, 1);
    assert.equal(layout.overflow, 0);
    assert.ok(layout.smallestButton >= 44, `${layout.smallestButton} px`);
    assert.match(layout.hint, /scroll it sideways/);
    // Straight to where reading stopped: the stop's frame in view, and the key still drawn at the left.
    await page.$eval('.jump', (button) => button.scrollIntoView({ block: 'center' }));
    await page.click('.jump');
    const seen = await page.waitForFunction(() => {
      const canvas = document.querySelector('[data-testid=strip]');
      const { left, drawn } = canvas.dataset;
      return drawn === 'true' && Number(left) > 0 && { ...canvas.dataset };
    });
    const { left, view, cell, margin, lineTop, lineHeight, keyWidth } = await seen.jsonValue();
    const stopX = Number(margin) + 1904.5 * Number(cell) - Number(left);
    assert.ok(stopX > Number(keyWidth) && stopX < Number(view), `stop at ${stopX} of ${view}`);
    const drawnAt = (x, y) => page.$eval('[data-testid=strip]', (canvas, x, y) => Array.from(canvas.getContext('2d')
      .getImageData(Math.floor(x * Number(canvas.dataset.scale)), Math.floor(y * Number(canvas.dataset.scale)), 1, 1).data), x, y);
    assert.ok(isMark(await drawnAt(stopX, Number(lineTop) - 7)));
    const middle = Number(lineTop) + Math.floor(Number(lineHeight) / 2);
    for (const digit of [0, 9, 15]) {
      const [r, g, b] = await drawnAt(Number(margin) + (digit + 0.5) * Number(cell), middle);
      assert.deepEqual([r, g, b], fixtures['long-line.png'].key[digit], `key digit ${digit}`);
    }
    await page.close();
  });
});

describe('the page opened from disk', () => {
  test('reads screenshots and finds a list', async () => {
    const { page, requests, problems } = await openPage(pathToFileURL(join(distDir, 'index.html')).href);
    const [example, capture] = await chooseFiles(page, [path('screenshot.png'), path('example-window.png')]);
    assert.equal(example.console, nativeConsole('screenshot.png'));
    assert.notEqual(example.strip, null);
    assert.equal(capture.grfids, ids(fixtures['example-window.png'].grfids));
    assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), []);
    assert.deepEqual(problems, []);
    // For the README: a list read on line 21, and one found in a window
    // capture; the view as tall as the page, so that every strip is drawn.
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewport({ width: 1000, height });
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid=strip]')].every((canvas) => canvas.closest('.hidden') || canvas.dataset.drawn === 'true'));
    await page.screenshot({ path: join(distDir, '..', 'web-page.png') });
    await page.close();
  });
});
