// The page: hands the chosen, dropped or pasted files to the worker one at a
// time and shows, for each, its answer (the GRFIDs the program read on line
// 21 or, where it printed none, a search of the whole picture found; or why
// there are none), the picture small with the list's place, the list line
// magnified, and the console text; and once several hold a list, how they
// compare. Everything it draws comes from the module.
//
// Every file settles. The page watches its worker: a file on which the
// worker makes no progress for `stallBound` is ended with the worker, and
// the next file gets a new one; so does the file after one that failed, or
// whose work took more memory than `memoryBound` (the module's, which never
// shrinks, the file's copy and the decoded picture), which only ending the
// worker gives back to the system at once.
'use strict';

// Hooks for tests and benchmarks, in the page's address:
//   index.html?stall-ms=N     ends a file after N ms without progress
//   index.html?memory-mib=N   a new worker after a file whose work took more than N MiB
//   index.html?hold-search    the worker holds every file before its search, making
//                             no progress, so that a stall needs no slow machine
const hooks = new URLSearchParams(location.search);
const hookNumber = (name, otherwise) => {
  const value = Number(hooks.get(name));
  return hooks.has(name) && value > 0 ? value : otherwise;
};
// The longest step of a file without news is the browser decoding, or the
// module reading, the largest picture the page searches (16384 x 8192): up
// to about 10 s here (BENCHMARKS.md); six times that leaves room for a slow
// machine. A stuck file costs no more than this.
const stallBound = hookNumber('stall-ms', 60000);
// The module starts with 16 MiB; a screenshot of up to 1920 x 1080 in any
// kind, or a 4K PNG, takes less than 64 MiB all told, and keeps its worker.
// Past that, a new worker costs a few hundred ms, next to seconds for such
// a file, and gives back what it took.
const memoryBound = hookNumber('memory-mib', 64) * 1024 * 1024;
const holdSearch = hooks.has('hold-search');

const workerSource = URL.createObjectURL(
  new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }));

const results = document.getElementById('results');
const template = document.getElementById('result-template');
const queue = [];
let current = null;
let worker = null;
let workerNumber = 0;
let watchdog = null;

// A new worker starts its module at once, while files are still being chosen.
function startWorker() {
  worker?.terminate();
  worker = new Worker(workerSource);
  workerNumber += 1;
  worker.onmessage = onWorkerMessage;
  worker.onerror = (event) => {
    event.preventDefault();
    if (event.target === worker) settle((view) => view.failed(event.message || 'the worker stopped'), true);
  };
}

// Each file's result is added at the end, and the first of them brought into view.
function addFiles(files) {
  let first = null;
  for (const file of files) {
    const view = createView(file.name);
    first ??= view;
    queue.push({ file, view });
  }
  first?.section.scrollIntoView({ block: 'start' });
  next();
}

// Takes a result off the page, ending its work if it is being read.
function removeView(view) {
  const queued = queue.findIndex((entry) => entry.view === view);
  if (queued >= 0) queue.splice(queued, 1);
  view.section.remove();
  views.splice(views.indexOf(view), 1);
  resultsChanged();
  if (current?.view === view) {
    current = null;
    settle(() => {}, true);
  }
}

function next() {
  if (current !== null || queue.length === 0) return;
  current = queue.shift();
  current.view.reading(workerNumber);
  worker.postMessage({ file: current.file, holdSearch });
  watch();
}

// (Re)starts the time the current file has to make its next step. The
// longest step so far is published on the result, for the benchmark.
let stepStart = 0;
function watch() {
  const now = performance.now();
  if (current !== null && stepStart > 0) current.view.stepTaken(now - stepStart);
  stepStart = now;
  clearTimeout(watchdog);
  watchdog = setTimeout(() => settle((view) => view.stalled(stallBound), true), stallBound);
}

// Ends the current file, if any, with `finish(view)`, then goes on with the
// next one, in a new worker when `freshWorker`.
function settle(finish, freshWorker) {
  clearTimeout(watchdog);
  if (current !== null) {
    current.view.stepTaken(performance.now() - stepStart);
    finish(current.view);
    current = null;
  }
  stepStart = 0;
  if (freshWorker) startWorker();
  next();
}

function onWorkerMessage(event) {
  const { ready, progress, program, result, error } = event.data;
  // Nothing from a worker the page has ended counts.
  if (event.target !== worker) return;
  // Published for tests and benchmarks, which can then time a file without
  // the module's start.
  if (ready) document.body.dataset.readyWorker = workerNumber;
  if (current === null) return;
  if (ready || progress !== undefined) watch();
  else if (program !== undefined) {
    current.view.showProgram(program);
    watch();
  } else if (error !== undefined) settle((view) => view.failed(error), true);
  else {
    const { search, overview, moduleFailed, workBytes } = result;
    const fresh = moduleFailed || workBytes > memoryBound;
    settle((view) => view.showSearch(search, { workBytes, fresh, overview }), fresh);
  }
}

startWorker();

// One file's result, in the order the files were given: the answer first
// (the list, whatever found it, or why there is none), then where in the
// picture it is, then the console text the program printed, folded.
const views = [];
function createView(name) {
  const section = template.content.firstElementChild.cloneNode(true);
  const part = (selector) => section.querySelector(selector);
  const title = part('.name');
  title.textContent = name;
  title.title = name;
  section.dataset.state = 'waiting';
  section.setAttribute('aria-busy', 'true');
  part('.status').textContent = 'Waiting…';
  results.append(section);

  // What the program did, once known, and the answer, once complete.
  let program = null;
  let answer = null;
  const view = {
    section,
    name,
    // The list for the comparison and for copying all; null without one.
    list: () => (answer && answer.kind !== 'unconfirmed' && answer.grfids.length > 0
      ? { name, grfids: answer.grfids, cut: answer.end === 'cut' } : null),
    copyText: () => (answer ? listText(answer) : ''),
    stepTaken(ms) {
      section.dataset.longestStepMs = Math.max(Number(section.dataset.longestStepMs ?? 0), Math.round(ms));
    },
    reading(worker) {
      section.dataset.state = 'reading';
      section.dataset.worker = worker;
      part('.status').textContent = 'Reading…';
    },
    failed(message) {
      if (program) this.showSearch({ status: 'failed', reason: message });
      else show('failed', { kind: 'failed', headline: 'Not read', where: `The page could not run the program: ${message}.`, grfids: [] });
    },
    stalled(bound) {
      const seconds = `${Math.round(bound / 100) / 10} s`;
      if (program) this.showSearch({ status: 'stalled', seconds });
      else {
        show('failed', {
          kind: 'failed', headline: 'Not read',
          where: `The page's worker made no progress on this file for ${seconds}, so the page ended that work and ` +
            'went on with the next file.',
          grfids: [],
        });
      }
    },
    showProgram(result) {
      program = result;
      section.dataset.exitCode = result.exitCode;
      part('.console').textContent = result.console;
      if (!(result.programLine?.grfids.length > 0)) part('.status').textContent = 'Searching the whole picture for the list…';
    },
    // Settles the result: the search, or null where the program printed
    // GRFIDs. The memory the file's work took, and whether the next file
    // gets a new worker, are published for the tests.
    showSearch(search, { workBytes, fresh, overview } = {}) {
      if (workBytes !== undefined) Object.assign(section.dataset, { workMib: Math.round(workBytes / 2 ** 20), freshWorker: fresh });
      show('done', answerOf(program, search, overview));
    },
  };
  part('.copy').addEventListener('click', () => copyText(view.copyText(), part('.copied')));
  part('.remove').addEventListener('click', () => {
    // The focus goes on to the next result, or back to the file input.
    const after = views[views.indexOf(view) + 1] ?? views[views.indexOf(view) - 1];
    removeView(view);
    (after ? after.section.querySelector('.remove') : document.getElementById('files')).focus();
  });
  part('.remove').setAttribute('aria-label', `Remove the result of ${name}`);
  views.push(view);
  resultsChanged();

  function show(state, found) {
    answer = found;
    const box = part('.answer');
    box.classList.remove('hidden');
    box.dataset.kind = found.kind;
    part('.headline').textContent = found.headline;
    part('.where').textContent = found.where;
    part('.why').textContent = (found.why ?? []).join(' ');
    if (found.grfids.length > 0) {
      part('.list-row').classList.remove('hidden');
      part('.grfids').textContent = found.grfids.map(hex).join('\n');
      part('.cut-mark').classList.toggle('hidden', found.end !== 'cut');
      part('.unconfirmed-mark').classList.toggle('hidden', found.kind !== 'unconfirmed');
      Object.assign(box.dataset, { count: found.grfids.length });
    }
    if (found.place) {
      const { line, pixel, scale } = found.place;
      Object.assign(box.dataset, { line, pixel, scale });
      if (found.end) box.dataset.end = found.end;
      if (found.partial) box.dataset.partial = 'true';
    }
    // Where neither found a list, the console text says the rest.
    part('.console-box').open = !['read', 'found'].includes(found.kind);
    if (found.strip) showStrip(part, name, found, program.layout);
    if (found.overview) showOverview(part, found, program.layout);
    section.dataset.state = state;
    section.removeAttribute('aria-busy');
    part('.status').textContent = '';
    announce(`${name}: ${found.headline}. ${found.where}`);
    resultsChanged();
  }
  return view;
}

// Said once to a screen reader, when a result is complete.
const announcer = document.getElementById('announcer');
function announce(text) {
  announcer.textContent = text;
}

const grfidCount = (n) => `${n} GRFID${n === 1 ? '' : 's'}`;

// How a list ends, as the page publishes it.
const listEnds = { 'zero-slot': 'zero-slot', 'line-end': 'line-end', 'unknown-colour': 'cut' };

// The answer at the top of a result: the list, from line 21 or from the
// search, or none and why; each place in the picture's own pixels.
function answerOf(program, search, overview) {
  const { layout, programLine } = program;
  const listLine = layout.listLine;
  if (programLine && programLine.grfids.length > 0) {
    return listAnswer('read', programLine, { line: listLine, pixel: 0, scale: 1 }, (place, ending) =>
      `Read on line ${place.line}, as the game wrote it${ending}.`, overview);
  }
  if (search?.found) {
    const answer = listAnswer('found', search.found.strip, search.found, (place, ending) => {
      const drawn = place.scale > 1 ? `, each pixel drawn ${place.scale} x ${place.scale}` : '';
      return `Found by the search on line ${place.line} from pixel ${place.pixel}${drawn}${ending}.`;
    }, overview);
    const { others } = search.found;
    if (others > 0) {
      answer.why.push(`${others} other place${others === 1 ? '' : 's'} also look${others === 1 ? 's' : ''} like a list; ` +
        'this one stands apart most clearly from the picture around it.');
    }
    if (search.rowsSearched < search.height) {
      answer.partial = true;
      answer.why.push(`Only lines 0 to ${search.rowsSearched - 1} of the picture's ${search.height} were searched: ` +
        `${search.stopped ? stoppedReasons[search.stopped] : 'the rest of the file is damaged or cut short'}.`);
    }
    return answer;
  }
  if (search?.unconfirmed) return unconfirmedAnswer(program, search, overview);
  const line21 = programLine?.rgba ? programLine : null;
  return {
    kind: 'none',
    headline: 'No GRFID list found',
    where: programReason(program),
    why: search ? [searchSentence(search, layout)] : [],
    grfids: [],
    strip: line21,
    place: line21 && { line: listLine, pixel: 0, scale: 1 },
  };
}

// Where no place held evidence enough, the one that came closest, shown
// apart from a found list for a person who knows the list is short to check
// by eye: none found comes first.
function unconfirmedAnswer(program, { unconfirmed, enoughEvidence }, overview) {
  const answer = listAnswer('unconfirmed', unconfirmed.strip, unconfirmed, (place, ending) => {
    const drawn = place.scale > 1 ? `, each pixel drawn ${place.scale} x ${place.scale}` : '';
    return `None found for certain: the place that looks most like a list, on line ${place.line} from pixel ` +
      `${place.pixel}${drawn}${ending}, stands out too little from the picture around it to be sure it is one.`;
  }, overview);
  answer.headline = `No GRFID list found for certain; ${grfidCount(answer.grfids.length)} unconfirmed, below`;
  answer.why.unshift(programReason(program),
    `How little: a painted list stands out from the pixels around it, and its digits change as a list's do; this ` +
    `place scores ${unconfirmed.evidence} of the ${enoughEvidence} points the search asks of a list. A list of one ` +
    'or two GRFIDs in colours the picture is full of often scores too little: if you know your list is this short, ' +
    'check the GRFIDs below against the game.');
  return answer;
}

const stoppedReasons = {
  translucent: 'the rest holds pixels that are not opaque, whose colours the browser does not keep exact',
  'out-of-memory': 'there was not enough memory for the rest',
};

function listAnswer(kind, strip, place, whereSentence, overview) {
  const end = listEnds[strip.outcome];
  const stop = picturePixel(place, strip.stopPixel);
  const ending = end === 'cut' ? `, cut at pixel ${stop}` : end === 'line-end' ? ', to the line\'s end' : '';
  const why = [];
  if (end === 'cut') {
    why.push(`Reading stopped at pixel ${stop} of line ${place.line}: its colour (${colourName(strip, strip.stopPixel)}) ` +
      'is not one of the key\'s, so the list may go on past what the picture shows (under a pointer, or past the ' +
      'edge of a capture or a frame).');
  }
  return {
    kind,
    headline: `${grfidCount(strip.grfids.length)}${end === 'cut' ? ', cut short' : ''}`,
    where: whereSentence(place, ending),
    why,
    grfids: strip.grfids,
    end,
    strip,
    place: { line: place.line, pixel: place.pixel, scale: place.scale },
    overview,
  };
}

// A list as it is copied: 8 hex digits a line, and a cut list says so.
function listText({ kind, grfids, end }) {
  if (grfids.length === 0) return 'none found';
  return grfids.map(hex).join('\n') + (end === 'cut' ? '\n… cut short: the list may go on' : '') +
    (kind === 'unconfirmed' ? '\n… unconfirmed: too little to tell from the picture' : '');
}

// Why the program read no list, in a person's words: from the line it read,
// or from the error it printed.
const programTroubles = [
  [/Unsupported (channelcount|bits per pixel) in PNG/, (line) => 'It is not a 256-colour picture as the game ' +
    `saves them, so line ${line} was not read as the game writes it.`],
  [/Screenshot size to small/, (line) => `The picture is too small to hold line ${line}.`],
  [/Not enough memory/, () => 'The picture is too large for the memory this page may use.'],
  [/Cannot open file/, () => 'The file could not be opened.'],
  [/Internal PNG error|Cannot read file|not a valid P(NG|CX) file|in PCX file/,
    () => 'The file is damaged, cut short, or not a picture the game saved.'],
];
function programReason({ programLine, console: text, layout: { listLine } }) {
  if (programLine) {
    const { outcome, stopPixel } = programLine;
    switch (outcome) {
      case 'repeated-colour':
        return `Line ${listLine} holds no list: two of the pixels where its key would be have the same colour.`;
      case 'zero-slot':
        return `Line ${listLine} holds a list's key, but an empty list.`;
      case 'unknown-colour':
        return `Line ${listLine} holds a list's key, but pixel ${stopPixel}, in its first GRFID, has a colour that is not one of the key's.`;
      default:
        return `Line ${listLine} holds a list's key, but ends before its first GRFID.`;
    }
  }
  const trouble = programTroubles.find(([pattern]) => pattern.test(text));
  return trouble ? trouble[1](listLine) : 'It is not a PNG or PCX file, the kinds the game saves.';
}

const kindNames = {
  png: 'PNG', pcx: 'PCX', bmp: 'BMP', gif: 'GIF', 'webp-lossless': 'lossless WebP', 'webp-lossy': 'lossy WebP',
  jpeg: 'JPEG',
};

// What the search did, where it found nothing.
function searchSentence({ status, kind, width, height, rowsSearched, reason, seconds },
  { listLine, largestScale, searchPixelLimit }) {
  const size = `${width} x ${height}`;
  const kindName = kindNames[kind] ?? kind;
  switch (status) {
    case 'failed':
      return `The search of the whole picture failed (${reason}).`;
    case 'stalled':
      return `The search of the whole picture made no progress for ${seconds}, so the page ended it and went on ` +
        'with the next file.';
    case 'unsized':
      return `This ${kindName} file's header is cut short or damaged before the picture's size, so it was not searched.`;
    case 'none':
      return `None found by the search either: no place in all ${size} pixels of this ${kindName} picture looks ` +
        `like a list at all, on any line, from any pixel, with each pixel drawn 1 x 1 up to ${largestScale} x ` +
        `${largestScale}. A picture holds the list ` +
        'only as the game showed it, in its exact colours: resized by other than a whole factor, or saved with ' +
        'fewer or changed colours, it no longer does.';
    case 'damaged':
      return `None found by the search in the first ${rowsSearched} of the ${height} lines of this PNG file, all ` +
        'that could be read: it is damaged after them.';
    case 'too-large':
      return `This picture, ${size} pixels, is too large to search: the page searches pictures of up to ` +
        `${Math.floor(searchPixelLimit / 1e6)} million pixels.`;
    case 'out-of-memory':
      return `There was not enough memory to search this ${size} picture.`;
    case 'lossy':
      return `A ${kindName} file changes colours as it is saved, so the list's exact colours are lost and the ` +
        'picture was not searched: take the screenshot again and keep it as PNG (as the game saves it), or paste ' +
        'it straight from the clipboard.';
    case 'translucent':
      return `This ${kindName} picture has see-through pixels, whose colours the browser does not keep exact, so ` +
        'it was not searched: convert it to PNG, which the page reads exactly, or take the screenshot again.';
    case 'pcx':
      return `PCX files are not searched: only the game writes them, and it paints the list on line ${listLine}.`;
    case 'undecodable':
      return `The browser could not decode this ${kindName} file, so it was not searched.`;
    case 'unreadable':
      return 'The file could not be opened for the search.';
    default:
      return 'This file is not a picture the page can search: it searches PNG, BMP, GIF and lossless WebP files.';
  }
}

// The magnified line of an answer: its caption, the strip, where reading
// stopped, and a legend of what is drawn.
function showStrip(part, name, { strip: line, place }, layout) {
  part('.strip').classList.remove('hidden');
  const { line: y, pixel, scale } = place;
  const where = `Line ${y}${pixel > 0 ? ` from pixel ${pixel}` : ''}`;
  const stop = stopSentence(line, place);
  part('.strip-caption').textContent = `${where}, magnified`;
  part('.stop').textContent = stop;
  part('.legend').textContent = (scale > 1 ? `Each ${scale} x ${scale} block of the picture is drawn as one square. ` : '') +
    'The first squares are the key, labelled 0 to F: the colour of each hex digit. Each outlined group holds one ' +
    'GRFID, written above it; the dots mark the squares that were read. The red frame shows where reading stopped.';
  const controls = part('.strip-controls');
  const strip = new Strip(part('.strip-scroll'), line, layout, place, `${where} of ${name}, magnified`,
    `${where}: ${grfidCount(line.grfids.length)} read. ${stop}`,
    (scrolls) => {
      controls.classList.toggle('hidden', !scrolls);
      part('.strip-hint').textContent = scrolls ? 'The line is wider than this view: scroll it sideways; the key stays at the left.' : '';
    });
  part('.jump').addEventListener('click', () => strip.showStop());
}

// A pixel of the picture, from a pixel of the line read.
const picturePixel = ({ pixel, scale }, x) => pixel + x * scale;

function colourName(line, x) {
  if (line.indexes) return `palette index ${line.indexes[x]}`;
  const [r, g, b] = line.rgba.subarray(4 * x, 4 * x + 3);
  return `#${[r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

function stopSentence(line, place) {
  const { outcome, stopPixel, repeatedPixel } = line;
  const x = picturePixel(place, stopPixel);
  switch (outcome) {
    case 'repeated-colour':
      return `Not read: pixels ${x} and ${picturePixel(place, repeatedPixel)}, key digits ${digit(stopPixel)} and ` +
        `${digit(repeatedPixel)}, have the same colour (${colourName(line, stopPixel)}).`;
    case 'unknown-colour':
      return `Reading stopped at pixel ${x}: its colour (${colourName(line, stopPixel)}) is not one of the key's.`;
    case 'zero-slot':
      return `Reading stopped at pixel ${x}: a GRFID of all zeros ends the list.`;
    default:
      return `Reading stopped at pixel ${x}: the line ends before another whole GRFID.`;
  }
}

const digit = (value) => value.toString(16).toUpperCase();

// GRFIDs are 32-bit ids: 8 hex digits each, wherever the page shows them.
function hex(value) {
  return value.toString(16).toUpperCase().padStart(8, '0');
}

async function copyText(text, note) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without the clipboard API (or its permission), copy through a selection.
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  note.textContent = 'Copied.';
  setTimeout(() => { note.textContent = ''; }, 3000);
}

// The toolbar and the comparison follow the results as they come and go.
const toolbar = document.getElementById('toolbar');
function resultsChanged() {
  toolbar.hidden = views.length === 0;
  showComparison(views.map((view) => view.list()).filter(Boolean));
}

document.getElementById('clear').addEventListener('click', () => {
  // The files waiting go first, so that none is started only to be ended.
  queue.length = 0;
  for (const view of [...views]) removeView(view);
  document.getElementById('files').focus();
});
document.getElementById('copy-all').addEventListener('click', () => {
  const done = views.filter((view) => view.copyText() !== '');
  copyText(done.map((view) => `${view.name}\n${view.copyText()}`).join('\n\n'), document.getElementById('toolbar-note'));
});

// Every GRFID of any of the lists, a column a list: each GRFID's place in
// each list, or a dash; the rows that differ shaded; one sentence above.
const compare = document.getElementById('compare');
let comparison = '';
function showComparison(lists) {
  compare.hidden = lists.length < 2;
  if (lists.length < 2) return;
  const all = [];
  for (const { grfids } of lists) for (const id of grfids) if (!all.includes(id)) all.push(id);
  const places = lists.map(({ grfids }) => new Map(grfids.map((id, i) => [id, i + 1])));
  const inAll = (id) => places.every((place) => place.has(id));
  const differ = all.filter((id) => !inAll(id));
  const heads = lists.map(({ name, cut }) => (cut ? `${name} (cut short)` : name));
  const headRow = document.createElement('tr');
  for (const text of ['GRFID', ...heads, 'In all lists']) {
    const cell = document.createElement('th');
    cell.scope = 'col';
    cell.textContent = text;
    headRow.append(cell);
  }
  const rows = all.map((id) => {
    const row = document.createElement('tr');
    row.classList.toggle('differs', !inAll(id));
    const head = document.createElement('th');
    head.scope = 'row';
    head.textContent = hex(id);
    row.append(head);
    for (const place of places) {
      const cell = document.createElement('td');
      cell.textContent = place.has(id) ? String(place.get(id)) : '–';
      if (!place.has(id)) {
        cell.classList.add('absent');
        cell.setAttribute('aria-label', 'not in this list');
      }
      row.append(cell);
    }
    const same = document.createElement('td');
    same.textContent = inAll(id) ? 'yes' : 'no';
    row.append(same);
    return row;
  });
  compare.querySelector('thead').replaceChildren(headRow);
  compare.querySelector('tbody').replaceChildren(...rows);
  const shared = all.length - differ.length;
  const sameOrder = lists.every(({ grfids }) => grfids.filter(inAll).join() === lists[0].grfids.filter(inAll).join());
  const every = lists.length === 2 ? 'both' : `all ${lists.length}`;
  let summary;
  if (differ.length === 0) {
    summary = `The same ${grfidCount(all.length)} in ${every}${sameOrder ? '' : ', but in another order'}.`;
  } else {
    summary = `${grfidCount(differ.length)} differ${differ.length === 1 ? 's' : ''}; ${shared} ` +
      `${shared === 1 ? 'is' : 'are'} in ${every}${shared > 1 && !sameOrder ? ', in another order' : ''}.`;
  }
  if (lists.some(({ cut }) => cut)) summary += ' A list cut short may hold more than the picture shows.';
  compare.querySelector('[data-testid=compare-summary]').textContent = summary;
  comparison = [['GRFID', ...heads, 'In all lists'],
    ...all.map((id) => [hex(id), ...places.map((place) => String(place.get(id) ?? '')), inAll(id) ? 'yes' : 'no'])]
    .map((row) => row.join('\t')).join('\n');
}
document.getElementById('copy-compare').addEventListener('click', () => copyText(comparison, document.getElementById('compare-note')));

// The pixels to mark where decoding stopped, as [first pixel, count] pairs.
function stopMarks({ outcome, stopPixel, repeatedPixel, width }, { slotWidth }) {
  switch (outcome) {
    case 'repeated-colour': return [[stopPixel, 1], [repeatedPixel, 1]];
    case 'unknown-colour': return [[stopPixel, 1]];
    case 'zero-slot': return [[stopPixel, slotWidth]];
    default: return [[stopPixel, width - stopPixel]];  // the rest of the line
  }
}

// The strip's geometry in CSS pixels, also published on the canvas for the tests.
// One pixel of the line, magnified; smaller on a narrow view (a phone), so
// that the key kept at the left leaves room for a whole slot beside it.
const wideCell = 12;
const narrowCell = 8;
const narrowView = 600;
const labelTop = 4;        // key digits and GRFIDs
const lineTop = 40;        // the line's pixels
const lineHeight = 36;
const stripHeight = lineTop + lineHeight + 48;
const markColour = '#e00000';
// Finer than 4 device pixels to a CSS pixel adds nothing visible.
const largestPixelRatio = 4;
// The strip's own colours, from the page's light or dark setting; the
// line's pixels keep the file's colours, framed so that they show on either.
let stripColours = null;
function themeColours() {
  const style = getComputedStyle(document.documentElement);
  const value = (name) => style.getPropertyValue(name).trim();
  return { back: value('--strip-back'), ink: value('--strip-ink'), frame: value('--strip-frame'), slot: value('--strip-slot') };
}

// A list line magnified on a canvas as wide as the view of it: what is
// scrolled into view is drawn, so that a line of any length at any pixel
// ratio stays within the browser's canvas limits. The key stays at the
// left while the rest scrolls under it. A strip out of view is drawn at
// one device pixel to a CSS pixel, so that a printed page or a capture of
// the whole page shows every strip, each in little memory.
class Strip {
  constructor(scroller, line, layout, place, regionLabel, description, onScrolls) {
    this.scroller = scroller;
    this.canvas = scroller.querySelector('canvas');
    this.line = line;
    this.layout = layout;
    this.place = place;
    this.onScrolls = onScrolls;
    this.marks = stopMarks(line, layout);
    const cell = scroller.clientWidth < narrowView ? narrowCell : wideCell;
    this.cell = cell;
    // Everything up to one slot past where decoding stopped; the rest of the
    // line repeats nothing of interest.
    const stopEnd = this.marks.reduce((end, [x, n]) => Math.max(end, x + n), 0);
    this.shown = Math.min(line.width, stopEnd + layout.slotWidth);
    this.width = (this.shown + 2) * cell;
    // The key's panel, kept at the left while the line scrolls.
    this.keyWidth = (Math.min(layout.keyLength, this.shown) + 1.5) * cell;
    const track = scroller.querySelector('.strip-track');
    track.style.width = `${this.width}px`;
    track.style.height = `${stripHeight}px`;
    scroller.setAttribute('aria-label', regionLabel);
    this.canvas.setAttribute('aria-label', description);
    Object.assign(this.canvas.dataset, {
      cell, lineTop, lineHeight, margin: cell, shown: this.shown, length: line.width, keyWidth: this.keyWidth,
    });
    this.visible = false;
    strips.set(scroller, this);
    scroller.addEventListener('scroll', () => this.draw());
    stripVisibility.observe(scroller);
    stripResizes.observe(scroller);
    this.draw();
  }

  // Scrolls the place where reading stopped into the middle of the view.
  showStop() {
    const { cell } = this;
    const [x, n] = this.marks[0];
    const start = cell + x * cell;
    const middle = start + (Math.min(n, this.shown - x) / 2) * cell;
    // Centred beside the key, or its start just right of the key when it is wider than that.
    const centred = middle - (this.scroller.clientWidth + this.keyWidth) / 2;
    this.scroller.scrollLeft = Math.max(0, Math.min(centred, start - this.keyWidth - 2 * cell));
  }

  draw() {
    const view = Math.min(this.scroller.clientWidth, this.width);
    if (view === 0) return;
    this.onScrolls(this.width > this.scroller.clientWidth);
    const left = Math.max(0, Math.min(this.scroller.scrollLeft, this.width - view));
    const ratio = this.visible ? Math.min(window.devicePixelRatio || 1, largestPixelRatio) : 1;
    const canvas = this.canvas;
    canvas.width = Math.round(view * ratio);
    canvas.height = Math.round(stripHeight * ratio);
    canvas.style.width = `${view}px`;
    canvas.style.height = `${stripHeight}px`;
    Object.assign(canvas.dataset, { left, view, scale: ratio, drawn: 'true' });
    stripColours ??= themeColours();
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, -left * ratio, 0);
    this.paint(g, left, left + view, left > 0 ? left + this.keyWidth : left);
    // Scrolled past the key: the key again at the left, over the line.
    if (left > 0) {
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.fillStyle = stripColours.back;
      g.fillRect(0, 0, this.keyWidth, stripHeight);
      this.paintKey(g);
      g.fillStyle = stripColours.frame;
      g.fillRect(this.keyWidth - 2, 0, 2, stripHeight);
    }
  }

  // The key's pixels and their digits, as at the line's start.
  paintKey(g) {
    const { cell } = this;
    const { line, layout } = this;
    const { rgba } = line;
    const keyLength = Math.min(layout.keyLength, this.shown);
    for (let x = 0; x < keyLength; ++x) {
      g.fillStyle = `rgb(${rgba[4 * x]}, ${rgba[4 * x + 1]}, ${rgba[4 * x + 2]})`;
      g.fillRect(cell + x * cell, lineTop, cell, lineHeight);
    }
    g.strokeStyle = stripColours.frame;
    g.lineWidth = 1;
    g.strokeRect(cell - 0.5, lineTop - 0.5, keyLength * cell + 1, lineHeight + 1);
    g.font = '12px ui-monospace, monospace';
    g.textBaseline = 'top';
    g.fillStyle = stripColours.ink;
    g.textAlign = 'center';
    for (let x = 0; x < keyLength; ++x) g.fillText(digit(x), cell + x * cell + cell / 2, labelTop + 16);
    g.textAlign = 'left';
    g.fillText('key', cell, labelTop);
    for (const [x, n] of this.marks) {
      if (x >= keyLength) continue;
      g.strokeStyle = markColour;
      g.lineWidth = 4;
      g.strokeRect(cell + x * cell - 3, lineTop - 8, Math.min(n, keyLength - x) * cell + 6, lineHeight + 16);
    }
  }

  // Draws what lies between CSS pixels `from` and `to` of the whole strip;
  // labels stay whole within what is seen from `seenFrom` on.
  paint(g, from, to, seenFrom) {
    const { cell } = this;
    const { line, layout, shown } = this;
    const { firstSlotStart, slotWidth, sampleStep, digitsPerGrfid } = layout;
    const left = (x) => cell + x * cell;
    const first = Math.max(0, Math.floor(from / cell) - 1);
    const last = Math.min(shown, Math.ceil(to / cell));
    const inView = (x, n) => left(x + n) + cell >= from && left(x) - cell <= to;
    g.fillStyle = stripColours.back;
    g.fillRect(from, 0, to - from, stripHeight);

    const { rgba } = line;
    for (let x = first; x < last; ++x) {
      g.fillStyle = `rgb(${rgba[4 * x]}, ${rgba[4 * x + 1]}, ${rgba[4 * x + 2]})`;
      g.fillRect(left(x), lineTop, cell, lineHeight);
    }

    // A thin frame, so that pixels of the background's colour still show.
    g.strokeStyle = stripColours.frame;
    g.lineWidth = 1;
    g.strokeRect(left(0) - 0.5, lineTop - 0.5, shown * cell + 1, lineHeight + 1);
    this.paintKey(g);

    // Each slot read, and the one where decoding stopped: outlined, labelled
    // where enough of it is seen to hold the whole label.
    g.font = '12px ui-monospace, monospace';
    const slotsDrawn = line.grfids.length + (line.outcome === 'zero-slot' || line.outcome === 'unknown-colour' ? 1 : 0);
    for (let slot = 0; slot < slotsDrawn; ++slot) {
      const x = firstSlotStart + slot * slotWidth;
      if (x + slotWidth > shown) break;
      if (!inView(x, slotWidth)) continue;
      g.lineWidth = 2;
      g.strokeStyle = stripColours.slot;
      g.strokeRect(left(x) + 1, lineTop - 3, slotWidth * cell - 2, lineHeight + 6);
      const label = slot < line.grfids.length ? hex(line.grfids[slot]) : line.outcome === 'zero-slot' ? '0 (end)' : '?';
      const half = g.measureText(label).width / 2 + 2;
      const seenLeft = Math.max(left(x), seenFrom) + half;
      const seenRight = Math.min(left(x + slotWidth), to) - half;
      if (seenLeft <= seenRight) {
        g.fillStyle = stripColours.ink;
        g.textAlign = 'center';
        g.fillText(label, Math.min(Math.max(left(x) + (slotWidth * cell) / 2, seenLeft), seenRight), labelTop + 16);
      }
      // The sampled pixels: a dot under each.
      g.fillStyle = stripColours.ink;
      for (let i = 0; i < digitsPerGrfid; ++i) {
        g.beginPath();
        g.arc(left(x + sampleStep * i) + cell / 2, lineTop + lineHeight + 9, 3, 0, 2 * Math.PI);
        g.fill();
      }
    }

    // Where decoding stopped, framed in red outside the pixels, so the frame
    // never blends with the line's own colours; a stop at the line's very
    // end still gets a frame. Labelled with the picture's own pixel.
    g.strokeStyle = markColour;
    g.lineWidth = 4;
    for (const [x, n] of this.marks) {
      const count = Math.max(0, Math.min(n, shown - x));
      if (inView(x, count)) g.strokeRect(left(x) - 3, lineTop - 8, count * cell + 6, lineHeight + 16);
    }
    g.fillStyle = markColour;
    g.textAlign = 'left';
    g.font = 'bold 12px system-ui, sans-serif';
    // Labels kept whole: moved left to fit the view, left out where they cannot fit.
    const stopAt = this.marks[0][0];
    const stopLabel = `stop, pixel ${picturePixel(this.place, stopAt)}`;
    const stopLabelAt = Math.min(left(stopAt), to - g.measureText(stopLabel).width - 2);
    if (stopLabelAt >= seenFrom && inView(stopAt, 1)) g.fillText(stopLabel, stopLabelAt, lineTop + lineHeight + 18);
    const more = `… ${line.width - shown} more pixels`;
    if (shown < line.width && this.width - 2 - g.measureText(more).width >= seenFrom) {
      g.fillStyle = stripColours.slot;
      g.textAlign = 'right';
      g.fillText(more, this.width - 2, lineTop + lineHeight + 30);
    }
  }
}

// Every strip on the page, by its scroller; drawn finer while near the view.
const strips = new WeakMap();
const stripVisibility = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const strip = strips.get(entry.target);
    strip.visible = entry.isIntersecting;
    strip.draw();
  }
}, { rootMargin: '200px' });
const stripResizes = new ResizeObserver((entries) => {
  for (const entry of entries) strips.get(entry.target).draw();
});
const drawAllStrips = () => {
  for (const scroller of document.querySelectorAll('.strip-scroll')) strips.get(scroller)?.draw();
};
// A change of zoom changes the pixel ratio; of the light or dark setting, the colours.
window.addEventListener('resize', drawAllStrips);
window.addEventListener('beforeprint', drawAllStrips);
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
  stripColours = null;
  drawAllStrips();
});

// The screenshot small, with the list's place framed: red inside white, so
// that it shows on any picture, and never smaller than a few pixels.
function showOverview(part, { kind, overview: { width, height, step, rgba }, place, strip }, { slotWidth }) {
  const canvas = part('[data-testid=overview]');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d');
  g.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
  // From the list's first pixel to one slot past where reading stopped, or the line's end.
  const end = Math.min(strip.width, strip.stopPixel + slotWidth);
  const left = Math.floor(place.pixel / step);
  const top = Math.floor(place.line / step);
  const across = Math.max(1, Math.ceil((end * place.scale) / step));
  const down = Math.max(1, Math.ceil(place.scale / step));
  const least = 6;
  const x = left - Math.max(0, (least - across) / 2);
  const y = top - Math.max(0, (least - down) / 2);
  const w = Math.max(across, least);
  const h = Math.max(down, least);
  g.lineWidth = 4;
  g.strokeStyle = '#ffffff';
  g.strokeRect(x - 3, y - 3, w + 6, h + 6);
  g.lineWidth = 2;
  g.strokeStyle = markColour;
  g.strokeRect(x - 3, y - 3, w + 6, h + 6);
  Object.assign(canvas.dataset, { step, markLeft: left, markTop: top, markWidth: across, markHeight: down });
  const where = `line ${place.line}${place.pixel > 0 ? ` from pixel ${place.pixel}` : ''}`;
  const what = kind === 'unconfirmed' ? 'the unconfirmed place' : 'the list';
  part('.overview-caption').textContent = `The whole picture, ${what} framed in red`;
  canvas.setAttribute('aria-label', `The whole picture, small, with ${what} framed at ${where}`);
  part('.overview').classList.remove('hidden');
}

document.getElementById('files').addEventListener('change', (event) => {
  addFiles(Array.from(event.target.files));
  event.target.value = '';
});

// A picture pasted anywhere on the page (Ctrl+V, Cmd+V) is read as a
// dropped file is; each paste is named, so that results can be told apart.
let pastes = 0;
const pasteNote = document.getElementById('paste-note');
const imageExtensions = { 'image/png': 'png', 'image/bmp': 'bmp', 'image/gif': 'gif', 'image/webp': 'webp', 'image/jpeg': 'jpg' };
function pastedFile(blob) {
  pastes += 1;
  const extension = imageExtensions[blob.type] ?? (blob.name?.match(/\.([A-Za-z0-9]{1,5})$/)?.[1] || 'png');
  return new File([blob], `Pasted picture ${pastes}.${extension}`, { type: blob.type });
}
// Reads the pictures among what was pasted; says so in one sentence when
// there is none.
function paste(blobs, otherKinds) {
  const pictures = blobs.filter((blob) => blob.type.startsWith('image/'));
  if (pictures.length === 0) {
    const held = otherKinds.length === 0 ? 'nothing' : otherKinds.join(' and ');
    pasteNote.textContent = `Nothing was read: what was pasted holds no picture (it held ${held}).`;
    return;
  }
  pasteNote.textContent = '';
  addFiles(pictures.map(pastedFile));
}
function describeKind(type) {
  if (type.startsWith('text/')) return 'text';
  return type ? `a file of type ${type}` : 'a file of unknown type';
}
document.addEventListener('paste', (event) => {
  const data = event.clipboardData;
  if (!data) return;
  event.preventDefault();
  const files = Array.from(data.files);
  const kinds = files.length > 0 ? files.map((file) => describeKind(file.type)) : Array.from(new Set(data.types.map(describeKind)));
  paste(files, kinds);
});
// Where the browser lets a page read the clipboard, a button does the same;
// elsewhere the page says how to paste instead.
const pasteButton = document.getElementById('paste');
if (navigator.clipboard && typeof navigator.clipboard.read === 'function') {
  pasteButton.addEventListener('click', async () => {
    let items;
    try {
      items = await navigator.clipboard.read();
    } catch (error) {
      pasteNote.textContent = `The browser did not let the page read the clipboard (${error.message || error.name}); ` +
        'press Ctrl+V (Cmd+V on a Mac) instead.';
      return;
    }
    const blobs = [];
    const kinds = [];
    for (const item of items) {
      const type = item.types.find((t) => t.startsWith('image/'));
      if (type) blobs.push(await item.getType(type));
      else kinds.push(...item.types.map(describeKind));
    }
    paste(blobs, Array.from(new Set(kinds)));
  });
} else {
  pasteButton.hidden = true;
  document.getElementById('paste-unavailable').hidden = false;
}

// Files can be dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragDepth === 1) document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  addFiles(Array.from(event.dataTransfer.files));
});
