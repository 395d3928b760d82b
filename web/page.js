// The page: hands the chosen or dropped files to the worker one at a time and
// shows, for each, the GRFIDs, the console text and the list line as a picture.
'use strict';

const worker = new Worker(URL.createObjectURL(
  new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' })));

const results = document.getElementById('results');
const template = document.getElementById('result-template');
const queue = [];
let current = null;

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
  current.view.reading();
  worker.postMessage(current.file);
}

worker.onmessage = (event) => {
  const { result, error } = event.data;
  if (error !== undefined) current.view.failed(error);
  else current.view.show(result);
  current = null;
  next();
};

worker.onerror = (event) => {
  event.preventDefault();
  const failed = [current, ...queue.splice(0)].filter((job) => job !== null);
  current = null;
  for (const job of failed) job.view.failed(event.message || 'the worker stopped');
};

// One file's result, in the order the files were given.
function createView(name) {
  const section = template.content.firstElementChild.cloneNode(true);
  const part = (selector) => section.querySelector(selector);
  part('.name').textContent = name;
  section.dataset.state = 'waiting';
  section.setAttribute('aria-busy', 'true');
  part('.status').textContent = 'Waiting…';
  const copy = part('.copy');
  const grfids = part('.grfids');
  copy.addEventListener('click', () => copyText(grfids.textContent, part('.copied')));
  results.append(section);

  const finish = (state, status) => {
    section.dataset.state = state;
    section.removeAttribute('aria-busy');
    part('.status').textContent = status;
  };
  return {
    reading() {
      section.dataset.state = 'reading';
      part('.status').textContent = 'Reading…';
    },
    failed(message) {
      finish('failed', `The page could not run the program: ${message}`);
    },
    show({ exitCode, console: text, line }) {
      part('.console').textContent = text;
      const list = line ? line.grfids.map(hex).join('\n') : '';
      grfids.textContent = list;
      copy.disabled = list === '';
      if (line && line.colours) {
        const figure = part('.strip');
        figure.classList.remove('hidden');
        const stop = drawStrip(part('canvas'), line);
        part('.stop').textContent = stop;
        part('.strip-scroll').setAttribute('aria-label', `Line 21 of ${name}, magnified`);
        part('canvas').setAttribute('aria-label', `Line 21 of ${name}: ${line.grfids.length} GRFID(s) read. ${stop}`);
      }
      finish('done', `Finished, exit code ${exitCode}${line ? '' : ': no list line was read'}.`);
    },
  };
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

// The list line's layout: pixels 0 to 15 are the digit key, then 16-pixel slots,
// each sampled on its 8 even pixels. A slot is read only while it starts more
// than a slot's width before the line's end.
const keyLength = 16;
const slotWidth = 16;
const samplesPerSlot = 8;

// Where decoding stopped: the pixels to mark and what to say about them.
function findStop(line) {
  const { pixels, grfids, outcome } = line;
  const key = Array.from(pixels.subarray(0, keyLength));
  if (outcome === 'repeated-colour') {
    for (let a = 0; a < keyLength; ++a) {
      const b = key.indexOf(key[a], a + 1);
      if (b > 0) {
        return { marks: [[a, 1], [b, 1]], slots: 0,
          text: `Not read: key pixels ${hex(a)} and ${hex(b)} have the same colour (palette index ${key[a]}).` };
      }
    }
  }
  const slots = grfids.length;
  const start = keyLength + slots * slotWidth;
  if (outcome === 'unknown-colour') {
    for (let i = 0; i < samplesPerSlot; ++i) {
      const x = start + 2 * i;
      if (!key.includes(pixels[x])) {
        return { marks: [[x, 1]], slots,
          text: `Stopped at pixel ${x}: its colour (palette index ${pixels[x]}) is not one of the key's.` };
      }
    }
  }
  if (start + slotWidth < pixels.length) {
    return { marks: [[start, slotWidth]], slots, zeroSlot: true,
      text: `Stopped at pixel ${start}: a slot of all zeros ends the list.` };
  }
  return { marks: [[start, pixels.length - start]], slots,
    text: `Stopped at pixel ${start}: the line ends before another whole slot.` };
}

// The strip's geometry, also published on the canvas for the tests.
const cell = 12;           // one pixel of the line, magnified
const labelTop = 4;        // key digits and GRFIDs
const lineTop = 40;        // the line's pixels
const lineHeight = 36;
const markColour = '#e00000';
const sampleColour = '#1d1d1f';

function drawStrip(canvas, line) {
  const { pixels, colours, grfids } = line;
  const stop = findStop(line);
  // Everything up to one slot past where decoding stopped; the rest of the
  // line repeats nothing of interest and can be thousands of pixels long.
  const stopEnd = stop.marks.reduce((end, [x, n]) => Math.max(end, x + n), 0);
  const shown = Math.min(pixels.length, stopEnd + slotWidth, 2600);
  const width = shown * cell + 2 * cell;
  const height = lineTop + lineHeight + 48;
  // Drawn at the screen's resolution, so that the labels stay sharp when zoomed.
  const scale = Math.min(window.devicePixelRatio || 1, 4);
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  Object.assign(canvas.dataset, { cell, lineTop, lineHeight, margin: cell, shown, scale });
  const g = canvas.getContext('2d');
  g.scale(scale, scale);
  const left = (x) => cell + x * cell;
  g.fillStyle = '#ffffff';
  g.fillRect(0, 0, width, height);

  for (let x = 0; x < shown; ++x) {
    const c = 3 * pixels[x];
    g.fillStyle = `rgb(${colours[c]}, ${colours[c + 1]}, ${colours[c + 2]})`;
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
    g.fillText(hex(digit), left(digit) + cell / 2, labelTop + 16);
  }
  g.textAlign = 'left';
  g.fillText('key', left(0), labelTop);

  // Each slot read, and the one where decoding stopped: outlined, labelled.
  g.lineWidth = 2;
  g.strokeStyle = '#6b6b70';
  const slotsDrawn = stop.slots + (stop.zeroSlot || line.outcome === 'unknown-colour' ? 1 : 0);
  for (let slot = 0; slot < slotsDrawn; ++slot) {
    const x = keyLength + slot * slotWidth;
    if (x + slotWidth > shown) break;
    g.strokeRect(left(x) + 1, lineTop - 3, slotWidth * cell - 2, lineHeight + 6);
    g.textAlign = 'center';
    const label = slot < grfids.length ? hex(grfids[slot]) : stop.zeroSlot ? '0 (end)' : '?';
    g.fillText(label, left(x) + (slotWidth * cell) / 2, labelTop + 16);
    // The sampled pixels: a dot under each.
    g.fillStyle = sampleColour;
    for (let i = 0; i < samplesPerSlot; ++i) {
      g.beginPath();
      g.arc(left(x + 2 * i) + cell / 2, lineTop + lineHeight + 9, 3, 0, 2 * Math.PI);
      g.fill();
    }
    g.fillStyle = '#1d1d1f';
  }

  // Where decoding stopped, framed in red outside the pixels, so the frame
  // never blends with the line's own colours.
  g.strokeStyle = markColour;
  g.lineWidth = 4;
  for (const [x, n] of stop.marks) {
    const count = Math.min(n, shown - x);
    if (count > 0) g.strokeRect(left(x) - 3, lineTop - 8, count * cell + 6, lineHeight + 16);
  }
  g.fillStyle = markColour;
  g.textAlign = 'left';
  g.font = 'bold 12px system-ui, sans-serif';
  g.fillText('stop', left(stop.marks[0][0]), lineTop + lineHeight + 18);
  if (shown < pixels.length) {
    g.fillStyle = '#6b6b70';
    g.textAlign = 'right';
    g.fillText(`… ${pixels.length - shown} more pixels`, width - 2, lineTop + lineHeight + 30);
  }
  return stop.text;
}

document.getElementById('files').addEventListener('change', (event) => {
  addFiles(Array.from(event.target.files));
  event.target.value = '';
});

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
