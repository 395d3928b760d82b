// The magnified line: a list line drawn square by square in the file's own
// colours, the key labelled, each GRFID outlined and where reading stopped
// framed in red.
import { digit, picturePixel, stripHint, stripLabels, stripWords } from './wording.mjs';

// The pixels to mark where decoding stopped, as [first pixel, count] pairs.
function stopMarks({ outcome, stopPixel, repeatedPixel, width }, { slotWidth }) {
  switch (outcome) {
    case 'repeated-colour': return [[stopPixel, 1], [repeatedPixel, 1]];
    case 'cut': return [[stopPixel, 1]];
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
export const markColour = '#e00000';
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
    g.fillText(stripLabels.key, cell, labelTop);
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
    const slotsDrawn = line.grfids.length + (line.outcome === 'zero-slot' || line.outcome === 'cut' ? 1 : 0);
    for (let slot = 0; slot < slotsDrawn; ++slot) {
      const x = firstSlotStart + slot * slotWidth;
      if (x + slotWidth > shown) break;
      if (!inView(x, slotWidth)) continue;
      g.lineWidth = 2;
      g.strokeStyle = stripColours.slot;
      g.strokeRect(left(x) + 1, lineTop - 3, slotWidth * cell - 2, lineHeight + 6);
      const label = slot < line.grfids.length ? line.grfids[slot]
        : line.outcome === 'zero-slot' ? stripLabels.zeroSlot : stripLabels.cutSlot;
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
    const stopLabel = stripLabels.stop(picturePixel(this.place, stopAt));
    const stopLabelAt = Math.min(left(stopAt), to - g.measureText(stopLabel).width - 2);
    if (stopLabelAt >= seenFrom && inView(stopAt, 1)) g.fillText(stopLabel, stopLabelAt, lineTop + lineHeight + 18);
    const more = stripLabels.more(line.width - shown);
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


// The magnified line of a result: its caption, the strip, where reading
// stopped, and a legend of what is drawn. `searchLine` for a line the
// search read, which ends at the picture's edge.
export function showStrip(part, name, line, place, layout, searchLine) {
  part('.strip').classList.remove('hidden');
  const words = stripWords(name, line, place, searchLine);
  part('.strip-caption').textContent = words.caption;
  part('.stop').textContent = words.stop;
  part('.legend').textContent = words.legend;
  const controls = part('.strip-controls');
  const strip = new Strip(part('.strip-scroll'), line, layout, place, words.region, words.description, (scrolls) => {
    controls.classList.toggle('hidden', !scrolls);
    part('.strip-hint').textContent = scrolls ? stripHint : '';
  });
  part('.jump').addEventListener('click', () => strip.showStop());
}
