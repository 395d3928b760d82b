// The lists compared: every GRFID of any of them, a column a list, each
// GRFID's place in each list or a dash, the rows that differ shaded, one
// sentence above; copied as tab-separated text.
import { comparisonSummary, compareWords, hex } from './wording.mjs';

// The table for `lists` ({ name, grfids, cut } each): its head, a row a
// GRFID in the order first seen (its places in each list, 1 first, or null
// where it is missing, and whether it is in all), and the sentence.
export function compareLists(lists) {
  const all = [];
  for (const { grfids } of lists) for (const id of grfids) if (!all.includes(id)) all.push(id);
  const places = lists.map(({ grfids }) => new Map(grfids.map((id, i) => [id, i + 1])));
  const inAll = (id) => places.every((place) => place.has(id));
  const shared = (grfids) => grfids.filter(inAll).join();
  const rows = all.map((id) => ({ grfid: hex(id), places: places.map((place) => place.get(id) ?? null), inAll: inAll(id) }));
  return {
    head: [compareWords.grfid, ...lists.map(compareWords.column), compareWords.inAll],
    rows,
    summary: comparisonSummary({
      lists: lists.length,
      grfids: all.length,
      differ: rows.filter((row) => !row.inAll).length,
      sameOrder: lists.every(({ grfids }) => shared(grfids) === shared(lists[0].grfids)),
      anyCut: lists.some(({ cut }) => cut),
    }),
  };
}

const inAllCell = (row) => (row.inAll ? compareWords.yes : compareWords.no);

// The table as it is copied: a line a row, cells apart by tabs, nothing
// where a GRFID is missing.
export function comparisonText({ head, rows }) {
  return [head, ...rows.map((row) => [row.grfid, ...row.places.map((place) => String(place ?? '')), inAllCell(row)])]
    .map((cells) => cells.join('\t')).join('\n');
}

// Shows the comparison of `lists` in `section`, hidden with fewer than two;
// returns the text to copy.
export function showComparison(section, lists) {
  section.hidden = lists.length < 2;
  if (lists.length < 2) return '';
  const table = compareLists(lists);
  const cell = (tag, text) => {
    const element = document.createElement(tag);
    element.textContent = text;
    return element;
  };
  const headRow = document.createElement('tr');
  for (const text of table.head) {
    const head = cell('th', text);
    head.scope = 'col';
    headRow.append(head);
  }
  const rows = table.rows.map((row) => {
    const line = document.createElement('tr');
    line.classList.toggle('differs', !row.inAll);
    const head = cell('th', row.grfid);
    head.scope = 'row';
    line.append(head);
    for (const place of row.places) {
      const data = cell('td', place === null ? compareWords.absent : String(place));
      if (place === null) {
        data.classList.add('absent');
        data.setAttribute('aria-label', compareWords.absentLabel);
      }
      line.append(data);
    }
    line.append(cell('td', inAllCell(row)));
    return line;
  });
  section.querySelector('thead').replaceChildren(headRow);
  section.querySelector('tbody').replaceChildren(...rows);
  section.querySelector('[data-testid=compare-summary]').textContent = table.summary;
  return comparisonText(table);
}
