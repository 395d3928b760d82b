// The JavaScript module as a user gets it: packed by npm, installed into an
// empty folder and imported there by its name. Its answer for every page
// fixture is veltrask-find's JSON for the same file, field for field.
//   node --test web/test/package.test.mjs   (after scripts/build-web and the native build)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { buildDir, makeFixtures, repo } from './browser.mjs';

const nativeBuild = process.env.VELTRASK_NATIVE_BUILD ?? join(repo, 'build');
const finder = join(nativeBuild, 'veltrask-find');
const packageDir = join(buildDir, 'package');
const files = mkdtempSync(join(tmpdir(), 'veltrask-package-files-'));
const project = mkdtempSync(join(tmpdir(), 'veltrask-package-user-'));
let veltrask;
let packed;

// What `command` prints, where it exits with one of `statuses`.
function run(command, args, options = {}, statuses = [0]) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20, ...options });
  assert.equal(result.error, undefined, `cannot run ${command}`);
  assert.ok(statuses.includes(result.status), `${command} ${args.join(' ')} exits with ${result.status}:\n${result.stderr}`);
  return result.stdout;
}

before(async () => {
  for (const name of ['screenshot.png', 'screenshot.pcx']) copyFileSync(join(repo, 'examples', name), join(files, name));
  makeFixtures(files, join(nativeBuild, 'tests/make_web_fixtures'));
  [packed] = JSON.parse(run('npm', ['pack', packageDir, '--json', '--pack-destination', project], { cwd: project }));
  writeFileSync(join(project, 'package.json'), '{ "private": true }\n');
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', `./${packed.filename}`], { cwd: project });
  // Found as node finds a package by its name from the user's own folder.
  const entry = createRequire(join(project, 'index.js')).resolve('veltrask');
  veltrask = await import(pathToFileURL(entry));
});

after(() => {
  rmSync(files, { recursive: true, force: true });
  rmSync(project, { recursive: true, force: true });
});

describe('the JavaScript module', () => {
  test('npm packs its module, its types, its core and its wasm, and nothing that evaluates code', () => {
    assert.deepEqual(packed.files.map((file) => file.path).sort(),
      ['LICENSE', 'package.json', 'veltrask-core.mjs', 'veltrask-core.wasm', 'veltrask.d.ts', 'veltrask.mjs']);
    const installed = join(project, 'node_modules/veltrask');
    for (const script of ['veltrask.mjs', 'veltrask-core.mjs']) {
      assert.doesNotMatch(readFileSync(join(installed, script), 'utf8'), /\beval\(|new Function\b/, script);
    }
  });

  test('answers every page fixture as veltrask-find --json does', async () => {
    const names = readdirSync(files).filter((name) => name !== 'fixtures.json').sort();
    // Some fixtures are not pictures: the run's exit code is 2.
    const expected = run(finder, ['--json', '-j', '1', ...names], { cwd: files }, [2]).trim().split('\n')
      .map((line) => JSON.parse(line));
    const kinds = new Set();
    for (const [i, name] of names.entries()) {
      const answer = await veltrask.find(readFileSync(join(files, name)), { name });
      assert.deepEqual(answer, expected[i], name);
      kinds.add(answer.kind);
    }
    assert.equal(kinds.size, 5, `every kind of answer among the fixtures: ${[...kinds]}`);
  });

  test('gives the pixels to draw only when asked, and tells its progress', async () => {
    const bytes = readFileSync(join(files, 'example-window.png'));
    const steps = [];
    const shown = await veltrask.find(bytes, { pixels: true, onProgress: (step) => steps.push(step) });
    assert.equal(shown.kind, 'found');
    assert.equal(shown.pixels.line.rgba.length, 4 * shown.pixels.line.width);
    assert.equal(shown.pixels.line21, null, 'a true-colour picture has no line 21 as the game reads it');
    assert.ok(shown.pixels.overview.width > 0 && shown.pixels.overview.rgba.length > 0);
    assert.equal(steps[0], 'search');
    const { pixels, ...bare } = shown;
    assert.deepEqual(await veltrask.find(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)), bare);
  });

  test('reads a Blob as it reads the same bytes, a part at a time', async () => {
    // Past the first part: zeros after the picture's end take it over 16 MiB.
    const bytes = Buffer.concat([readFileSync(join(files, 'example-window.png')), Buffer.alloc(17 << 20)]);
    const fromBytes = await veltrask.find(bytes, { name: 'long.png' });
    assert.equal(fromBytes.kind, 'found');
    assert.deepEqual(await veltrask.find(new Blob([bytes]), { name: 'long.png' }), fromBytes);
  });

  test('only a wrong argument throws; a file it cannot read is an answer', async () => {
    assert.throws(() => veltrask.find('shot.png'), TypeError);
    assert.throws(() => veltrask.find(new Uint8Array(4), { name: 7 }), TypeError);
    assert.throws(() => veltrask.find(new Uint8Array(4), { onProgress: 'no' }), TypeError);
    const empty = await veltrask.find(new Uint8Array(0));
    assert.deepEqual([empty.kind, empty.reason, empty.exit, empty.file], ['refused', 'empty', 2, '']);
    const text = await veltrask.find(new TextEncoder().encode('not a picture'), { name: 'notes.txt' });
    assert.deepEqual([text.kind, text.reason, text.file], ['refused', 'not-a-picture', 'notes.txt']);
  });

  test('gives the list\'s layout from the search itself', async () => {
    const layout = await veltrask.listLayout();
    assert.deepEqual([layout.listLine, layout.keyLength, layout.digitsPerGrfid], [21, 16, 8]);
  });
});
