// The lists compared: every GRFID of any of them, a column a list, each
// GRFID's place in each list or a dash, the rows that differ shaded, one
// sentence above; copied as tab-separated text.
import { comparisonSummary, compareWords } from './wording.mjs';

// The table for `lists` ({ name, grfids, cut } each, the GRFIDs as the
// answer writes them): its head, a row a GRFID in the order first seen (its
// places in each list, 1 first, or null where it is missing, and whether it
// is in all), and the sentence, which names the files `withoutList`.
export function compareLists(lists, withoutList = []) {
  const all = [];
  for (const { grfids } of lists) for (const id of grfids) if (!all.includes(id)) all.push(id);
  const places = lists.map(({ grfids }) => new Map(grfids.map((id, i) => [id, i + 1])));
  const inAll = (id) => places.every((place) => place.has(id));
  const shared = (grfids) => grfids.filter(inAll).join();
  const rows = all.map((id) => ({ grfid: id, places: places.map((place) => place.get(id) ?? null), inAll: inAll(id) }));
  return {
    head: [compareWords.grfid, ...lists.map(compareWords.column), compareWords.inAll],
    rows,
    summary: comparisonSummary({
      lists: lists.length,
      grfids: all.length,
      differ: rows.filter((row) => !row.inAll).length,
      sameOrder: lists.every(({ grfids }) => shared(grfids) === shared(lists[0].grfids)),
      anyCut: lists.some(({ cut }) => cut),
      withoutList,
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

// A file's column head: its name on one line, shortened where it is long,
// whole on hover and for a screen reader; a list cut short says so below.
function columnHead({ name, cut }) {
  const head = document.createElement('th');
  head.title = name;
  const shown = document.createElement('span');
  shown.className = 'column-name';
  shown.textContent = name;
  head.append(shown);
  if (cut) {
    const note = document.createElement('span');
    note.className = 'column-note';
    note.textContent = compareWords.cutNote;
    head.append(' ', note);
  }
  return head;
}

// Shows the comparison of `lists` in `section`, hidden with fewer than two;
// returns the text to copy.
export function showComparison(section, lists, withoutList) {
  section.hidden = lists.length < 2;
  if (lists.length < 2) return '';
  const table = compareLists(lists, withoutList);
  const cell = (tag, text) => {
    const element = document.createElement(tag);
    element.textContent = text;
    return element;
  };
  const headRow = document.createElement('tr');
  headRow.append(cell('th', table.head[0]), ...lists.map(columnHead), cell('th', table.head.at(-1)));
  for (const head of headRow.cells) head.scope = 'col';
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
