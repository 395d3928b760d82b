// The built page in a real browser: headless chromium, the page served from
// 127.0.0.1 and opened from disk. Expected texts come from the native
// program run on the same files under the same names; the screenshots and
// what each holds come from the test-file writer (make_web_fixtures).
//   node --test web/test/      (after scripts/build-web and the native build)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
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

before(async () => {
  for (const name of ['screenshot.png', 'screenshot.pcx']) copyFileSync(join(repo, 'examples', name), path(name));
  fixtures = makeFixtures(files, fixtureMaker);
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

// The overview of result `index` at its pixel (x, y): [r, g, b, a].
function overviewPixel(page, index, x, y) {
  return page.$$eval('[data-testid=overview]', (all, i, x, y) => Array.from(all[i].getContext('2d').getImageData(x, y, 1, 1).data), index, x, y);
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
    assert.deepEqual(results.map((result) => result.consoleOpen), [false, false, false, true, true, false]);
    assert.deepEqual(results.map((result) => result.exitCode), ['0', '0', '0', '1', '1', '0']);
    assert.match(results[3].console, /^libpng error: .*\n/m);
    assert.match(results[3].console, /\nERROR: Internal PNG error reading data\n/);
    assert.match(results[4].console, /\nERROR: Screenshot size to small\n/);
    // Pictures only where a list line was read; a search only where no GRFID was printed.
    assert.deepEqual(results.map((result) => result.strip !== null), [true, true, true, false, false, true]);
    assert.deepEqual(results.map((result) => result.kind), ['read', 'read', 'read', 'refused', 'none', 'read']);
    // Where none was found, why first, in a person's words; what the search did after.
    assert.deepEqual([results[3].headline, results[3].where, results[3].why],
      ['No GRFID list found', 'The file is damaged, cut short, or not a picture the game saved.',
        'This PNG file is damaged or cut short before any of its lines, so it was not searched.']);
    assert.equal(results[4].where, 'The picture is too small to hold line 21.');
    assert.match(results[4].why, /^PCX files are not searched/);
    assert.deepEqual([results[3].line, results[3].count, results[4].count], [undefined, '0', '0']);
    assert.equal(results[2].stop, `Reading stopped at pixel ${zeroSlot(3)}: a GRFID of all zeros ends the list.`);
    // The painted line in the file's own colours.
    await assertKeyColours(page, 2, results[2].strip, fixtures['list.pcx'].key, 'list.pcx');
    // The zero slot after the list is marked; a slot of the list is not.
    assert.ok(await isMarked(page, 2, results[2].strip, zeroSlot(3) + 4));
    assert.ok(!(await isMarked(page, 2, results[2].strip, 20)));
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url) && !url.startsWith('blob:')), []);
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
    assert.equal(short.consoleOpen, true);
    assert.equal(await copiedText(page, '.copy', 0), `${ids(grfids)}\n… unconfirmed: too little to tell from the picture`);
    await assertKeyColours(page, 0, short.strip, key, 'short-rgb.png');
    assert.notEqual(short.overview, null);
    // Not a list found: with the one list read, nothing to compare.
    assert.equal(list.kind, 'read');
    assert.equal(await page.$eval('[data-testid=compare]', (section) => section.hidden), true);
    await page.close();
  });

  test('after a file whose work took more memory than the bound, the next file gets a new worker', async () => {
    // The bound lowered to 20 MiB: the module starts with 16, and the 5120 x
    // 3840 palette picture takes it past 20.
    const { page } = await openPage(`${server.url}?memory-mib=20`);
    const names = ['list.pcx', 'example-8x-palette.png', 'list.pcx', 'list.pcx'];
    const [small, big, afterBig, afterSmall] = await chooseFiles(page, names.map(path));
    assert.equal(big.console, nativeConsole('example-8x-palette.png'));
    assert.ok(Number(small.workMib) <= 20 && Number(big.workMib) > 20, `${small.workMib}, ${big.workMib} MiB`);
    assert.deepEqual([small.worker, big.worker, afterBig.worker, afterSmall.worker], ['1', '1', '2', '2']);
    assert.ok(Number(afterBig.workMib) <= 20, `${afterBig.workMib} MiB`);
    assert.equal(afterBig.console, nativeConsole('list.pcx'));
    await page.close();
  });

  test('pictures that are not searched say why, and the next file still reads', async () => {
    const { page } = await openPage(server.url);
    const names = ['framed-2x.jpg', 'framed-2x-lossy.webp', 'too-large.png', 'list.pcx'];
    const [jpeg, lossy, tooLarge, next] = await chooseFiles(page, names.map(path));
    // The advice that helps: a JPEG converted to PNG still has the colours JPEG changed.
    assert.match(jpeg.why, /^A JPEG file changes colours as it is saved, .* take the screenshot again and keep it as PNG/);
    assert.match(lossy.why, /^A lossy WebP file changes colours/);
    assert.match(tooLarge.why, /^This picture, 20000 x 20000 pixels, is too large to search/);
    for (const result of [jpeg, lossy, tooLarge]) {
      assert.deepEqual([result.kind, result.headline, result.grfids, result.strip, result.consoleOpen],
        ['refused', 'No GRFID list found', '', null, true]);
      // No console terms in the sentences a person reads first.
      assert.doesNotMatch(`${result.where} ${result.why}`, /exit code|sample|slot|channel/i);
    }
    assert.equal(jpeg.where, 'It is not a PNG or PCX file, the kinds the game saves.');
    assert.equal(tooLarge.where, 'The file is damaged, cut short, or not a picture the game saved.');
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
    // The fields veltrask-find's JSON names, as the page publishes them on its answer.
    const fields = ['kind', 'format', 'reason', 'count', 'grfids', 'line', 'pixel', 'scale', 'end', 'stop', 'searched'];
    const published = (value) => (value === null ? undefined : Array.isArray(value) ? value.join(' ') : String(value));
    for (const [i, answer] of finderAnswers(names).entries()) {
      const { name, answer: shown, grfids } = results[i];
      assert.deepEqual(Object.fromEntries(fields.map((field) => [field, shown[field]])),
        Object.fromEntries(fields.map((field) => [field, published(answer[field])])), name);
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
      assert.match(result.why, /^None found by the search either: no place in all 50 x 10 pixels of this GIF picture/, name);
    }
    assert.match(results[1].console, /Not enough memory/);
    await page.close();
  });

  // The files that once kept the page busy, lost the program's result or
  // filled the memory: each settles with the program's own console text and
  // its sentence, and the example chosen after it reads.
  const hostileFiles = [
    // A first chunk that claims nearly 4 GiB: neither lossless nor lossy WebP.
    ['riff-chunk-fffffff8.webp', /^This file is not a picture the page can search/],
    ['riff-chunk-ffffff00.webp', /^This file is not a picture the page can search/],
    ['interlaced-16384x8192-cut.png', /^This PNG file is damaged or cut short before any of its lines, so it was not searched\.$/],
    // Refused from its header, before the browser decodes it.
    ['one-colour-20000x8000.gif', /^This picture, 20000 x 8000 pixels, is too large to search/],
    ['one-colour-16000x8000.gif', /^None found by the search either: no place in all 16000 x 8000 pixels of this GIF picture/],
    ['one-colour-rle8-16000x8000.bmp', /^None found by the search either: no place in all 16000 x 8000 pixels of this BMP picture/],
    // The even lines and all above the cut were complete: the list on line 22
    // is among them, and the answer says which lines were searched.
    ['interlaced-rgb-cut.png', /^Only lines 0 to \d+ of the picture's 40 were searched: the rest of the file is damaged or cut short\.$/],
    // Its picture after a 2 MiB colour profile, which is not applied.
    ['lossless-icc.webp', /^None found by the search either: no place in all 300 x 200 pixels of this lossless WebP picture/],
  ];
  for (const [name, sentence] of hostileFiles) {
    test(`${name} settles, and the example after it reads`, async () => {
      const { page, problems } = await openPage(server.url);
      const [hostile, example] = await chooseFiles(page, [path(name), path('screenshot.png')]);
      assert.equal(hostile.state, 'done');
      assert.equal(hostile.console, nativeConsole(name));
      assert.match(hostile.why, sentence);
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
      assert.deepEqual([overview.width, overview.height, overview.step], [Math.ceil(width / step), Math.ceil(height / step), String(step)], name);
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

  test('a file too large for the memory ends in the program\'s message, and the next file reads', async () => {
    const { page } = await openPage(server.url);
    const [huge, next] = await chooseFiles(page, [path('huge.pcx'), path('list.pcx')]);
    assert.match(huge.console, /\nERROR: Not enough memory to load the image\n/);
    assert.deepEqual([huge.kind, huge.answer.reason, huge.where],
      ['refused', 'out-of-memory', 'The picture is too large for the memory this page may use.']);
    assert.equal(huge.strip, null);
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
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
  ];
  const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  for (const [state, names, hook = '', resultState] of axeStates) {
    test(`axe finds no accessibility violation: ${state}, light and dark`, async () => {
      const { page } = await openPage(`${server.url}${hook}`);
      if (hook) {
        await (await page.$('#files')).uploadFile(...names.map(path));
        await page.waitForFunction((wanted) => document.querySelector('[data-testid=result]')?.dataset.state === wanted, {}, resultState);
      } else if (names.length > 0) await chooseFiles(page, names.map(path));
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
    assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')), []);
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
