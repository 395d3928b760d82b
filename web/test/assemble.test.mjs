// The page's parts put together into one classic script.
//   node --test web/test/assemble.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { pageScript } from '../assemble.mjs';

test('the page\'s parts make one script without imports or exports', () => {
  const script = pageScript(fileURLToPath(new URL('../page', import.meta.url)));
  assert.match(script, /^'use strict';\n/);
  assert.doesNotMatch(script, /^\s*(import|export)\b/m);
  // Each part is in it, in the fixed order.
  const at = ['function answerWords', 'function compareLists', 'function copyText', 'class Strip',
    'function showOverview', 'function readFiles', 'function createView', 'function addFiles'].map((text) => script.indexOf(text));
  assert.ok(at.every((place, i) => place > (at[i - 1] ?? 0)), at.join());
});

test('parts that cannot be put together are refused', () => {
  const cases = [
    ['an import from a later part', { a: "import { b } from './b.mjs';\nexport const a = 1;\n", b: 'export const b = 2;\n' },
      /a\.mjs imports b, which does not come before it/],
    ['a name declared twice', { a: 'export function shared() {}\n', b: 'function shared() {}\n' }, /b\.mjs and a\.mjs both declare shared/],
    ['an export of another form', { a: 'const a = 1;\nexport { a };\n', b: '' }, /a\.mjs: "export \{ a \};" cannot/],
    ['a syntax error', { a: 'export const a = ;\n', b: '' }, SyntaxError],
  ];
  for (const [what, parts, error] of cases) {
    const dir = mkdtempSync(join(tmpdir(), 'veltrask-parts-'));
    try {
      for (const [name, text] of Object.entries(parts)) writeFileSync(join(dir, `${name}.mjs`), text);
      assert.throws(() => pageScript(dir, ['a', 'b']), error, what);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
