// The lists compared: the table of every GRFID across the lists, its
// sentence, and the text it is copied as.
//   node --test web/test/compare.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compareLists, comparisonText } from '../page/compare.mjs';

const [A, B, C, D] = ['4D470101', 'DEADBEEF', '12345678', '00000042'];
// A list as the view hands it over, its GRFIDs as the answer writes them.
const list = (name, grfids, cut = false) => ({ name, grfids, cut });

// [what, lists, summary, rows as [GRFID, places..., in all]]
const cases = [
  ['the same list twice', [list('a.png', [A, B, C]), list('b.pcx', [A, B, C])],
    'The same 3 GRFIDs in both.',
    [['4D470101', 1, 1, 'yes'], ['DEADBEEF', 2, 2, 'yes'], ['12345678', 3, 3, 'yes']]],
  ['the same GRFIDs in another order', [list('a', [A, B, C]), list('b', [C, B, A])],
    'The same 3 GRFIDs in both, but in another order.',
    [['4D470101', 1, 3, 'yes'], ['DEADBEEF', 2, 2, 'yes'], ['12345678', 3, 1, 'yes']]],
  ['one list cut short', [list('a', [A, B, C]), list('b', [A], true)],
    '2 GRFIDs differ; 1 is in both. A list cut short may hold more than the picture shows.',
    [['4D470101', 1, 1, 'yes'], ['DEADBEEF', 2, null, 'no'], ['12345678', 3, null, 'no']]],
  ['three lists, one GRFID missing from one, the shared ones reordered',
    [list('a', [A, B, C]), list('b', [B, A, C]), list('c', [D, A, B])],
    '2 GRFIDs differ; 2 are in all 3, in another order.',
    [['4D470101', 1, 2, 2, 'yes'], ['DEADBEEF', 2, 1, 3, 'yes'], ['12345678', 3, 3, null, 'no'], ['00000042', null, null, 1, 'no']]],
  ['one GRFID differs, the shared ones in the same order', [list('a', [A, B]), list('b', [A, B, D])],
    '1 GRFID differs; 2 are in both.',
    [['4D470101', 1, 1, 'yes'], ['DEADBEEF', 2, 2, 'yes'], ['00000042', null, 3, 'no']]],
  ['nothing in common', [list('a', [A]), list('b', [B])],
    '2 GRFIDs differ; none is in both.',
    [['4D470101', 1, null, 'no'], ['DEADBEEF', null, 1, 'no']]],
  ['two files without a list named', [list('a', [A]), list('b', [A])],
    'The same 1 GRFID in both. No list was found in c.png and d.jpg, so they are left out.',
    [['4D470101', 1, 1, 'yes']], ['c.png', 'd.jpg']],
  ['one file without a list named', [list('a', [A]), list('b', [B]), list('c', [A])],
    '2 GRFIDs differ; none is in all 3. No list was found in d.jpg, so it is left out.',
    [['4D470101', 1, null, 1, 'no'], ['DEADBEEF', null, 1, null, 'no']], ['d.jpg']],
];

for (const [what, lists, summary, rows, withoutList] of cases) {
  test(what, () => {
    const table = compareLists(lists, withoutList);
    assert.equal(table.summary, summary);
    assert.deepEqual(table.head, ['GRFID', ...lists.map(({ name, cut }) => (cut ? `${name} (cut short)` : name)), 'In all lists']);
    assert.deepEqual(table.rows.map((row) => [row.grfid, ...row.places, row.inAll ? 'yes' : 'no']), rows);
    // Copied as tab-separated text, nothing where a GRFID is missing.
    assert.equal(comparisonText(table),
      [table.head, ...rows.map((row) => row.map((cell) => String(cell ?? '')))].map((cells) => cells.join('\t')).join('\n'));
  });
}
