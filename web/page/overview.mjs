// The screenshot small, with the list's place framed: red inside white, so
// that it shows on any picture, and never smaller than a few pixels. The
// picture sits in a margin as wide as the frame, which stays whole where
// the list touches the picture's edge.
import { markColour } from './strip.mjs';
import { overviewWords } from './wording.mjs';

const margin = 8;
const smallestShown = 240;

// Shows the picture small; `place` and `strip` are null where there is no
// list or unconfirmed place to frame.
export function showOverview(part, kind, { width, height, step, rgba }, place, strip, { slotWidth }) {
  const canvas = part('[data-testid=overview]');
  canvas.width = width + 2 * margin;
  canvas.height = height + 2 * margin;
  const g = canvas.getContext('2d');
  g.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), margin, margin);
  // The picture's own edge, in a grey that shows in the light and the dark setting.
  g.lineWidth = 1;
  g.strokeStyle = '#8a8a92';
  g.strokeRect(margin - 0.5, margin - 0.5, width + 1, height + 1);
  // A picture much smaller than the room for it (a few dozen pixels
  // across) is shown enlarged, its pixels kept square.
  const enlarged = Math.max(1, Math.min(4, Math.floor(smallestShown / canvas.width)));
  canvas.style.width = `${canvas.width * enlarged}px`;
  Object.assign(canvas.dataset, { step, margin });
  const words = overviewWords(kind, place);
  part('.overview-caption').textContent = words.caption;
  canvas.setAttribute('aria-label', words.label);
  part('.overview').classList.remove('hidden');
  if (place === null) return;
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
  // The frame's path on the canvas, published for the tests.
  const frame = { frameLeft: margin + x - 3, frameTop: margin + y - 3, frameWidth: w + 6, frameHeight: h + 6 };
  for (const [lineWidth, colour] of [[4, '#ffffff'], [2, markColour]]) {
    g.lineWidth = lineWidth;
    g.strokeStyle = colour;
    g.strokeRect(frame.frameLeft, frame.frameTop, frame.frameWidth, frame.frameHeight);
  }
  Object.assign(canvas.dataset, { markLeft: left, markTop: top, markWidth: across, markHeight: down, ...frame });
}
