// The screenshot small, with the list's place framed: red inside white, so
// that it shows on any picture, and never smaller than a few pixels.
import { markColour } from './strip.mjs';
import { overviewWords } from './wording.mjs';

export function showOverview(part, kind, { width, height, step, rgba }, place, strip, { slotWidth }) {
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
  const words = overviewWords(kind, place);
  part('.overview-caption').textContent = words.caption;
  canvas.setAttribute('aria-label', words.label);
  part('.overview').classList.remove('hidden');
}
