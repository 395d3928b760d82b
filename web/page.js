// The page: hands the chosen or dropped files to the worker one at a time and
// shows, for each, the GRFIDs, the console text and the list line as a
// picture; and where the program printed no GRFID, what a search of the
// whole picture found. Everything it draws comes from the module.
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

function addFiles(files) {
  for (const file of files) {
    const view = createView(file.name);
    queue.push({ file, view });
  }
  next();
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
    const { search, moduleFailed, workBytes } = result;
    const fresh = moduleFailed || workBytes > memoryBound;
    settle((view) => view.showSearch(search, { workBytes, fresh }), fresh);
  }
}

startWorker();

// One file's result, in the order the files were given.
function createView(name) {
  const section = template.content.firstElementChild.cloneNode(true);
  const part = (selector) => section.querySelector(selector);
  part('.name').textContent = name;
  section.dataset.state = 'waiting';
  section.setAttribute('aria-busy', 'true');
  part('.status').textContent = 'Waiting…';
  const grfids = part('.grfids');
  part('.copy').addEventListener('click', () => copyText(grfids.textContent, part('.copied')));
  const foundGrfids = part('.found-grfids');
  part('.found-copy').addEventListener('click', () => copyText(foundGrfids.textContent, part('.found-copied')));
  results.append(section);

  const finish = (state, status) => {
    section.dataset.state = state;
    section.removeAttribute('aria-busy');
    part('.status').textContent = status;
  };
  // What the program did, once known; the status line starts from it.
  let program = null;
  const programStatus = () => {
    const { exitCode, programLine, layout } = program;
    const none = !programLine ? 'no list line was read' : programLine.grfids.length === 0 ? `no list on line ${layout.listLine}` : '';
    return { text: `Finished, exit code ${exitCode}`, none };
  };
  return {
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
      else finish('failed', `The page could not run the program: ${message}`);
    },
    stalled(bound) {
      const seconds = `${Math.round(bound / 100) / 10} s`;
      if (program) this.showSearch({ status: 'stalled', seconds });
      else {
        finish('failed', `This file could not be read in time: the page's worker made no progress on it for ${seconds}, ` +
          'so the page ended that work and went on with the next file.');
      }
    },
    showProgram(result) {
      program = result;
      const { console: text, programLine, layout } = result;
      part('.console').textContent = text;
      const list = programLine ? programLine.grfids.map(hex).join('\n') : '';
      grfids.textContent = list;
      part('.copy').disabled = list === '';
      if (programLine && programLine.rgba) {
        part('.strip').classList.remove('hidden');
        const stop = stopSentence(programLine);
        part('.stop').textContent = stop;
        part('.strip-caption').textContent = `Line ${layout.listLine} of the screenshot, magnified`;
        new Strip(part('.strip-scroll'), programLine, layout, `Line ${layout.listLine} of ${name}, magnified`,
          `Line ${layout.listLine} of ${name}: ${programLine.grfids.length} GRFID(s) read. ${stop}`);
      }
      const { text: status, none } = programStatus();
      if (none) part('.status').textContent = `${status}: ${none}; searching the whole picture…`;
    },
    // Settles the result: the search, or null where the program printed
    // GRFIDs. The memory the file's work took, and whether the next file
    // gets a new worker, are published for the tests.
    showSearch(search, { workBytes, fresh } = {}) {
      if (workBytes !== undefined) Object.assign(section.dataset, { workMib: Math.round(workBytes / 2 ** 20), freshWorker: fresh });
      const { text: status, none } = programStatus();
      if (!search) {
        finish('done', `${status}${none ? `: ${none}` : ''}.`);
        return;
      }
      showSearch(part, name, search, program.layout);
      const summary = searchSummary(search);
      finish('done', `${status}: ${none}${summary ? `; ${summary}` : ''}.`);
    },
  };
}

// What the search did, for the status line at the top of a result.
function searchSummary({ status, found }) {
  switch (status) {
    case 'found': {
      const count = found.strip.grfids.length;
      const grfids = `${count} GRFID${count === 1 ? '' : 's'}`;
      const cut = found.strip.outcome === 'unknown-colour' ? ', cut short,' : '';
      return `the search found ${grfids}${cut} on line ${found.line}, below`;
    }
    case 'failed':
      return 'the search failed, below';
    case 'stalled':
      return 'the search was ended for taking too long, below';
    default:
      return null;
  }
}

// How a list found by the search ends, as the page publishes it.
const listEnds = { 'zero-slot': 'zero-slot', 'line-end': 'line-end', 'unknown-colour': 'cut' };

// What the search of the whole picture found, or why it found nothing.
function showSearch(part, name, search, layout) {
  const found = part('[data-testid=found]');
  found.classList.remove('hidden');
  part('.found-where').textContent = searchSentence(search, layout);
  if (!search.found) return;
  const { line, pixel, scale, strip } = search.found;
  Object.assign(found.dataset, { line, pixel, scale, end: listEnds[strip.outcome] });
  part('.found-result').classList.remove('hidden');
  const list = strip.grfids.map(hex).join('\n');
  part('.found-grfids').textContent = list;
  part('.found-copy').disabled = list === '';
  const stop = stopSentence(strip);
  part('.found-stop').textContent = stop;
  const where = `Line ${line} of ${name} from pixel ${pixel}${scale > 1 ? `, one sample every ${scale} pixels` : ''}`;
  part('.found-caption').textContent = `${where}, magnified`;
  new Strip(part('.found-scroll'), strip, layout, `${where}, magnified`,
    `${where}: ${strip.grfids.length} GRFID(s) read. ${stop}`);
}

const kindNames = {
  png: 'PNG', pcx: 'PCX', bmp: 'BMP', gif: 'GIF', 'webp-lossless': 'lossless WebP', 'webp-lossy': 'lossy WebP',
  jpeg: 'JPEG',
};

function searchSentence({ status, kind, width, height, rowsSearched, found, reason, seconds },
  { listLine, largestScale, searchPixelLimit }) {
  const size = `${width} x ${height}`;
  const kindName = kindNames[kind] ?? kind;
  switch (status) {
    case 'found': {
      const { line, pixel, scale, others } = found;
      const drawn = scale > 1 ? `, each pixel drawn ${scale} x ${scale}` : '';
      const more = others > 0 ? ` ${others} other place(s) also look like a list; this one most clearly stands apart from the picture around it.` : '';
      return `Found on line ${line} from pixel ${pixel}${drawn}.${more}${cutSentence(found)}`;
    }
    case 'failed':
      return `The search of this picture failed (${reason}); the program's own result above stands.`;
    case 'stalled':
      return `The search of this picture made no progress for ${seconds}, so the page ended it and went on with ` +
        'the next file; the program\'s own result above stands.';
    case 'unsized':
      return `This ${kindName} file's header is cut short or damaged before the picture's size, so it was not searched.`;
    case 'none':
      return `Searched all ${size} pixels of this ${kindName} picture for a list on any line, from any pixel, ` +
        `with each pixel drawn 1 x 1 up to ${largestScale} x ${largestScale}: none found. The list is there only ` +
        'when the game showed it, and only in its exact colours: a picture resized by other than a whole ' +
        'factor, or saved with fewer or changed colours, no longer holds it.';
    case 'damaged':
      return `This PNG file is damaged: its first ${rowsSearched} of ${height} lines were searched, and hold no list.`;
    case 'too-large':
      return `This picture, ${size} pixels, is too large to search: the page searches pictures of up to ` +
        `${Math.floor(searchPixelLimit / 1e6)} million pixels.`;
    case 'out-of-memory':
      return `There was not enough memory to search this ${size} picture.`;
    case 'lossy':
      return `This ${kindName} file was not searched: its compression changes colours, so the list's exact ` +
        'colours are lost; save the screenshot as PNG instead.';
    case 'translucent':
      return `This ${kindName} picture has pixels that are not opaque, whose colours the browser does not keep ` +
        'exact, so it was not searched; save the screenshot as PNG instead.';
    case 'pcx':
      return 'PCX files are not searched: only the game writes them, and it paints the list on ' +
        `line ${listLine}, which the program read above.`;
    case 'undecodable':
      return `The browser could not decode this ${kindName} file, so it was not searched.`;
    case 'unreadable':
      return 'The file could not be opened for the search.';
    default:
      return 'This file is not a picture the page can search: PNG, BMP, GIF and lossless WebP files are searched.';
  }
}

// For a list cut short: where and why reading stopped, in the picture's own
// pixels, and that the list may go on.
function cutSentence({ line, pixel, scale, strip }) {
  if (strip.outcome !== 'unknown-colour') return '';
  const x = pixel + strip.stopPixel * scale;
  return ` Reading stopped at pixel ${x} of line ${line}: its colour (${colourName(strip, strip.stopPixel)}) is not ` +
    'one of the key\'s, so the list may go on past what the picture shows (under a pointer, or past the edge ' +
    'of a capture or a frame).';
}

function hex(value) {
  return value.toString(16).toUpperCase();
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

// The pixels to mark where decoding stopped, as [first pixel, count] pairs.
function stopMarks({ outcome, stopPixel, repeatedPixel, width }, { slotWidth }) {
  switch (outcome) {
    case 'repeated-colour': return [[stopPixel, 1], [repeatedPixel, 1]];
    case 'unknown-colour': return [[stopPixel, 1]];
    case 'zero-slot': return [[stopPixel, slotWidth]];
    default: return [[stopPixel, width - stopPixel]];  // the rest of the line
  }
}

function colourName(line, x) {
  if (line.indexes) return `palette index ${line.indexes[x]}`;
  const [r, g, b] = line.rgba.subarray(4 * x, 4 * x + 3);
  return `#${[r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

function stopSentence(line) {
  const { outcome, stopPixel: x, repeatedPixel } = line;
  switch (outcome) {
    case 'repeated-colour':
      return `Not read: key pixels ${hex(x)} and ${hex(repeatedPixel)} have the same colour (${colourName(line, x)}).`;
    case 'unknown-colour':
      return `Stopped at pixel ${x}: its colour (${colourName(line, x)}) is not one of the key's.`;
    case 'zero-slot':
      return `Stopped at pixel ${x}: a slot of all zeros ends the list.`;
    default:
      return `Stopped at pixel ${x}: the line ends before another whole slot.`;
  }
}

// The strip's geometry in CSS pixels, also published on the canvas for the tests.
const cell = 12;           // one pixel of the line, magnified
const labelTop = 4;        // key digits and GRFIDs
const lineTop = 40;        // the line's pixels
const lineHeight = 36;
const stripHeight = lineTop + lineHeight + 48;
const markColour = '#e00000';
const sampleColour = '#1d1d1f';
// Finer than 4 device pixels to a CSS pixel adds nothing visible.
const largestPixelRatio = 4;

// A list line magnified on a canvas as wide as the view of it: what is
// scrolled into view is drawn, so that a line of any length at any pixel
// ratio stays within the browser's canvas limits; a strip out of view
// gives its canvas's memory back until it comes into view again.
class Strip {
  constructor(scroller, line, layout, regionLabel, description) {
    this.scroller = scroller;
    this.canvas = scroller.querySelector('canvas');
    this.line = line;
    this.layout = layout;
    this.marks = stopMarks(line, layout);
    // Everything up to one slot past where decoding stopped; the rest of the
    // line repeats nothing of interest.
    const stopEnd = this.marks.reduce((end, [x, n]) => Math.max(end, x + n), 0);
    this.shown = Math.min(line.width, stopEnd + layout.slotWidth);
    this.width = (this.shown + 2) * cell;
    const track = scroller.querySelector('.strip-track');
    track.style.width = `${this.width}px`;
    track.style.height = `${stripHeight}px`;
    scroller.setAttribute('aria-label', regionLabel);
    this.canvas.setAttribute('aria-label', description);
    Object.assign(this.canvas.dataset, { cell, lineTop, lineHeight, margin: cell, shown: this.shown, length: line.width });
    this.visible = false;
    strips.set(scroller, this);
    scroller.addEventListener('scroll', () => this.draw());
    stripVisibility.observe(scroller);
    stripResizes.observe(scroller);
  }

  draw() {
    if (!this.visible) return;
    const view = Math.min(this.scroller.clientWidth, this.width);
    const left = Math.max(0, Math.min(this.scroller.scrollLeft, this.width - view));
    const ratio = Math.min(window.devicePixelRatio || 1, largestPixelRatio);
    const canvas = this.canvas;
    canvas.width = Math.round(view * ratio);
    canvas.height = Math.round(stripHeight * ratio);
    canvas.style.width = `${view}px`;
    canvas.style.height = `${stripHeight}px`;
    Object.assign(canvas.dataset, { left, view, scale: ratio, drawn: 'true' });
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, -left * ratio, 0);
    this.paint(g, left, left + view);
  }

  release() {
    this.canvas.width = 0;
    this.canvas.height = 0;
    this.canvas.dataset.drawn = 'false';
  }

  // Draws what lies between CSS pixels `from` and `to` of the whole strip.
  paint(g, from, to) {
    const { line, layout, shown } = this;
    const { keyLength, firstSlotStart, slotWidth, sampleStep, digitsPerGrfid } = layout;
    const left = (x) => cell + x * cell;
    const first = Math.max(0, Math.floor(from / cell) - 1);
    const last = Math.min(shown, Math.ceil(to / cell));
    const inView = (x, n) => left(x + n) + cell >= from && left(x) - cell <= to;
    g.fillStyle = '#ffffff';
    g.fillRect(from, 0, to - from, stripHeight);

    const { rgba } = line;
    for (let x = first; x < last; ++x) {
      g.fillStyle = `rgb(${rgba[4 * x]}, ${rgba[4 * x + 1]}, ${rgba[4 * x + 2]})`;
      g.fillRect(left(x), lineTop, cell, lineHeight);
    }

    // A thin frame, so that pixels of the background's colour still show.
    g.strokeStyle = '#c8c8cc';
    g.lineWidth = 1;
    g.strokeRect(left(0) - 0.5, lineTop - 0.5, shown * cell + 1, lineHeight + 1);

    g.font = '12px ui-monospace, monospace';
    g.textAlign = 'center';
    g.textBaseline = 'top';
    g.fillStyle = '#1d1d1f';
    for (let digit = 0; digit < keyLength && digit < shown; ++digit) {
      if (inView(digit, 1)) g.fillText(hex(digit), left(digit) + cell / 2, labelTop + 16);
    }
    g.textAlign = 'left';
    g.fillText('key', left(0), labelTop);

    // Each slot read, and the one where decoding stopped: outlined, labelled.
    g.lineWidth = 2;
    g.strokeStyle = '#6b6b70';
    const slotsDrawn = line.grfids.length + (line.outcome === 'zero-slot' || line.outcome === 'unknown-colour' ? 1 : 0);
    for (let slot = 0; slot < slotsDrawn; ++slot) {
      const x = firstSlotStart + slot * slotWidth;
      if (x + slotWidth > shown) break;
      if (!inView(x, slotWidth)) continue;
      g.strokeRect(left(x) + 1, lineTop - 3, slotWidth * cell - 2, lineHeight + 6);
      g.textAlign = 'center';
      const label = slot < line.grfids.length ? hex(line.grfids[slot]) : line.outcome === 'zero-slot' ? '0 (end)' : '?';
      g.fillText(label, left(x) + (slotWidth * cell) / 2, labelTop + 16);
      // The sampled pixels: a dot under each.
      g.fillStyle = sampleColour;
      for (let i = 0; i < digitsPerGrfid; ++i) {
        g.beginPath();
        g.arc(left(x + sampleStep * i) + cell / 2, lineTop + lineHeight + 9, 3, 0, 2 * Math.PI);
        g.fill();
      }
      g.fillStyle = '#1d1d1f';
    }

    // Where decoding stopped, framed in red outside the pixels, so the frame
    // never blends with the line's own colours; a stop at the line's very
    // end still gets a frame.
    g.strokeStyle = markColour;
    g.lineWidth = 4;
    for (const [x, n] of this.marks) {
      const count = Math.max(0, Math.min(n, shown - x));
      if (inView(x, count)) g.strokeRect(left(x) - 3, lineTop - 8, count * cell + 6, lineHeight + 16);
    }
    g.fillStyle = markColour;
    g.textAlign = 'left';
    g.font = 'bold 12px system-ui, sans-serif';
    g.fillText('stop', left(this.marks[0][0]), lineTop + lineHeight + 18);
    if (shown < line.width) {
      g.fillStyle = '#6b6b70';
      g.textAlign = 'right';
      g.fillText(`… ${line.width - shown} more pixels`, this.width - 2, lineTop + lineHeight + 30);
    }
  }
}

// Every strip on the page, by its scroller; drawn while near the view.
const strips = new WeakMap();
const stripVisibility = new IntersectionObserver((entries) => {
  for (const entry of entries) {
    const strip = strips.get(entry.target);
    strip.visible = entry.isIntersecting;
    if (strip.visible) strip.draw();
    else strip.release();
  }
}, { rootMargin: '200px' });
const stripResizes = new ResizeObserver((entries) => {
  for (const entry of entries) strips.get(entry.target).draw();
});
// A change of zoom changes the pixel ratio.
window.addEventListener('resize', () => {
  for (const scroller of document.querySelectorAll('.strip-scroll')) strips.get(scroller)?.draw();
});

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
