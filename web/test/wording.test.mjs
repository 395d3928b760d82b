// The page's sentences, from the module's codes alone.
//   node --test web/test/wording.test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  answerWords, failedWords, listText, stalledWords, stopSentence, stripWords,
} from '../page/wording.mjs';

const layout = { listLine: 21, largestScale: 4, searchPixelLimit: 2 ** 27, slotWidth: 16 };

// A line as the worker hands it over: colours, or palette indexes too.
function line({ grfids = [], outcome = 'zero-slot', stopPixel = 16 + 16 * grfids.length, repeatedPixel = 0, indexes, colour }) {
  const width = 200;
  const rgba = new Uint8Array(4 * width);
  if (colour) rgba.set(colour, 4 * stopPixel);
  return { width, rgba, indexes: indexes ?? null, grfids, outcome, stopPixel, repeatedPixel };
}

// An answer as the worker hands it over; `strip` places it.
function answer({ kind, strip = null, place = null, line21 = null, ...rest }) {
  return {
    kind, reason: 'none', lineReading: 'not-game-kind', format: 'png', width: 640, height: 480, searched: false,
    rowsSearched: 0, evidence: 0, enoughEvidence: 24, others: 0, strip, line21,
    place: strip ? { line: 21, pixel: 0, scale: 1, ...place } : null,
    ...rest,
  };
}

const three = [0x4D470101, 0xDEADBEEF, 0x12345678];
const searchedWhole = { searched: true, rowsSearched: 480 };
const searchedPart = (rowsSearched, reason) => ({ searched: true, rowsSearched, reason });
const cutAt = (stopPixel, more) => line({ grfids: [three[0]], outcome: 'cut', stopPixel, ...more });

// [what, answer, headline, where, why]
const cases = [
  ['read to its zero slot', answer({ kind: 'read', lineReading: 'read', strip: line({ grfids: three }) }),
    '3 GRFIDs', 'Read on line 21, as the game wrote it.', ''],
  ['read to the line\'s end', answer({ kind: 'read', lineReading: 'read', strip: line({ grfids: three, outcome: 'line-end' }) }),
    '3 GRFIDs', 'Read on line 21, as the game wrote it, to the line\'s end.', ''],
  ['read, cut by a palette index outside the key',
    answer({ kind: 'read', lineReading: 'read', strip: cutAt(38, { indexes: new Uint8Array(200).fill(3) }) }),
    '1 GRFID, cut short', 'Read on line 21, as the game wrote it, cut at pixel 38.',
    /^Reading stopped at pixel 38 of line 21: its colour \(palette index 3\) is not one of the key's, so the list may go on/],
  ['found, enlarged, to the picture\'s edge',
    answer({ kind: 'found', ...searchedWhole, strip: line({ grfids: three, outcome: 'line-end' }), place: { line: 95, pixel: 37, scale: 2 } }),
    '3 GRFIDs', 'Found by the search on line 95 from pixel 37, each pixel drawn 2 x 2, to the picture\'s edge.', ''],
  ['found, cut: the cut in the picture\'s pixels and colour',
    answer({ kind: 'found', ...searchedWhole, strip: cutAt(32, { colour: [255, 0, 255] }), place: { line: 248, pixel: 413, scale: 2 } }),
    '1 GRFID, cut short', 'Found by the search on line 248 from pixel 413, each pixel drawn 2 x 2, cut at pixel 477.',
    /^Reading stopped at pixel 477 of line 248: its colour \(#ff00ff\) is not one of the key's/],
  ['found with other places, in a file damaged after line 28',
    answer({ kind: 'found', height: 40, ...searchedPart(29, 'damaged'), others: 2, strip: line({ grfids: three }), place: { line: 22 } }),
    '3 GRFIDs', 'Found by the search on line 22 from pixel 0.',
    '2 other places also look like a list; this one stands apart most clearly from the picture around it. Only ' +
      'lines 0 to 28 of the picture\'s 40 were searched: the rest of the file is damaged or cut short.'],
  ['found, then out of memory',
    answer({ kind: 'found', ...searchedPart(300, 'out-of-memory'), strip: line({ grfids: three }) }),
    '3 GRFIDs', 'Found by the search on line 21 from pixel 0.',
    'Only lines 0 to 299 of the picture\'s 480 were searched: there was not enough memory for the rest.'],
  ['unconfirmed in a true-colour PNG',
    answer({ kind: 'unconfirmed', lineReading: 'unsupported-kind', ...searchedWhole, evidence: 21, strip: line({ grfids: [three[0]] }) }),
    'No GRFID list found for certain; 1 GRFID unconfirmed, below',
    /^None found for certain: the place that looks most like a list, on line 21 from pixel 0, stands out too little/,
    /^It is not a 256-colour picture as the game saves them, so line 21 was not read as the game writes it\. How little: .* this place scores 21 of the 24 points/],
  ['unconfirmed, searched in part',
    answer({ kind: 'unconfirmed', ...searchedPart(100, 'unreadable'), strip: line({ grfids: [three[0]] }) }),
    /unconfirmed/, /^None found for certain/, /Only lines 0 to 99 of the picture's 480 were searched: the rest of the file could not be read\.$/],
  ['none: a PCX file whose line 21 repeats a key colour',
    answer({ kind: 'none', format: 'pcx', reason: 'pcx-not-searched', lineReading: 'read', line21: line({ outcome: 'repeated-colour', stopPixel: 3, repeatedPixel: 7 }) }),
    'No GRFID list found', 'Line 21 holds no list: two of the pixels where its key would be have the same colour.',
    'PCX files are not searched: only the game writes them, and it paints the list on line 21.'],
  ['none: a PCX file too small for line 21',
    answer({ kind: 'none', format: 'pcx', reason: 'pcx-not-searched', lineReading: 'too-small' }),
    'No GRFID list found', 'The picture is too small to hold line 21.', /^PCX files are not searched/],
  ['none: line 21 holds a key and an empty list',
    answer({ kind: 'none', lineReading: 'read', ...searchedWhole, line21: line({}) }),
    'No GRFID list found', 'Line 21 holds a list\'s key, but an empty list.', /^None found by the search either/],
  ['none: line 21 cut in its first GRFID',
    answer({ kind: 'none', lineReading: 'read', ...searchedWhole, line21: line({ outcome: 'cut', stopPixel: 20 }) }),
    'No GRFID list found',
    'Line 21 holds a list\'s key, but pixel 20, in its first GRFID, has a colour that is not one of the key\'s.', /^None found/],
  ['none: line 21 ends before its first GRFID',
    answer({ kind: 'none', lineReading: 'read', ...searchedWhole, line21: line({ outcome: 'line-end' }) }),
    'No GRFID list found', 'Line 21 holds a list\'s key, but ends before its first GRFID.', /^None found/],
  ['none in a whole GIF',
    answer({ kind: 'none', format: 'gif', width: 16000, height: 8000, searched: true, rowsSearched: 8000 }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'None found by the search either: no place in all 16000 x 8000 pixels of this GIF picture looks like a list at ' +
      'all, on any line, from any pixel, with each pixel drawn 1 x 1 up to 4 x 4. A picture holds the list only as ' +
      'the game showed it, in its exact colours: resized by other than a whole factor, or saved with fewer or ' +
      'changed colours, it no longer does.'],
  ['none in the lines of a PNG before its damage',
    answer({ kind: 'none', lineReading: 'damaged', ...searchedPart(12, 'damaged') }),
    'No GRFID list found', 'The file is damaged, cut short, or not a picture the game saved.',
    'None found by the search in the first 12 of the 480 lines of this PNG file, all that could be read: it is damaged after them.'],
  ['none in the lines of a BMP before memory ran out',
    answer({ kind: 'none', format: 'bmp', ...searchedPart(12, 'out-of-memory') }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'None found by the search in the first 12 of the 480 lines of this BMP file: there was not enough memory for the rest.'],
  ['refused: JPEG', answer({ kind: 'refused', format: 'jpeg', reason: 'lossy' }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    /^A JPEG file changes colours as it is saved, .* take the screenshot again and keep it as PNG/],
  ['refused: lossy WebP', answer({ kind: 'refused', format: 'webp-lossy', reason: 'lossy' }),
    'No GRFID list found', /not a PNG or PCX/, /^A lossy WebP file changes colours/],
  ['refused: too large', answer({ kind: 'refused', lineReading: 'damaged', reason: 'too-large', width: 20000, height: 20000 }),
    'No GRFID list found', 'The file is damaged, cut short, or not a picture the game saved.',
    'This picture, 20000 x 20000 pixels, is too large to search: the page searches pictures of up to 134 million pixels.'],
  ['refused: a GIF cut before its size', answer({ kind: 'refused', format: 'gif', reason: 'damaged', width: 0, height: 0 }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'This GIF file is damaged or cut short before any of its lines, so it was not searched.'],
  ['refused: an animated WebP', answer({ kind: 'refused', format: 'webp-lossless', reason: 'unread-variant' }),
    'No GRFID list found', /not a PNG or PCX/, 'This lossless WebP file is of a kind the page does not read (an animation, say), so it was not searched.'],
  ['refused: a PCX file too large for the memory', answer({ kind: 'refused', format: 'pcx', lineReading: 'out-of-memory', reason: 'out-of-memory' }),
    'No GRFID list found', 'The picture is too large for the memory this page may use.', /^PCX files are not searched/],
  ['refused: a GIF too large for the memory', answer({ kind: 'refused', format: 'gif', reason: 'out-of-memory', width: 9000, height: 9000 }),
    'No GRFID list found', /not a PNG or PCX/, 'There was not enough memory to search this 9000 x 9000 picture.'],
  ['refused: not a picture', answer({ kind: 'refused', format: 'unknown', reason: 'not-a-picture' }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'This file is not a picture the page can search: it searches PNG, BMP, GIF and lossless WebP files.'],
  ['refused: empty', answer({ kind: 'refused', format: 'unknown', reason: 'empty' }), 'No GRFID list found', 'The file is empty.', ''],
  ['refused: unreadable', answer({ kind: 'refused', format: 'unknown', reason: 'unreadable' }), 'No GRFID list found', 'The file could not be read.', ''],
  ['refused: unreadable, with the system\'s reason',
    answer({ kind: 'refused', format: 'unknown', reason: 'unreadable', systemError: 'Input/output error' }),
    'No GRFID list found', 'The file could not be read (Input/output error).', ''],
  ['refused: a PNG the system could not read', answer({ kind: 'refused', lineReading: 'read-failed', reason: 'damaged' }),
    'No GRFID list found', 'The file could not be read.', /^This PNG file is damaged/],
];

const check = (actual, expected, what) => (expected instanceof RegExp
  ? assert.match(actual, expected, what) : assert.equal(actual, expected, what));

describe('the answer at the top of a result', () => {
  for (const [what, given, headline, where, why] of cases) {
    test(what, () => {
      const words = answerWords(given, layout);
      check(words.headline, headline, 'headline');
      check(words.where, where, 'where');
      check(words.why.join(' '), why, 'why');
    });
  }

  test('a file the worker could not finish', () => {
    assert.deepEqual(failedWords('out of bounds'),
      { headline: 'Not read', where: 'The page could not run the program: out of bounds.', why: [] });
    assert.equal(failedWords('').where, 'The page could not run the program: the worker stopped.');
    assert.equal(stalledWords(1500).where,
      'The page\'s worker made no progress on this file for 1.5 s, so the page ended that work and went on with the next file.');
  });
});

// The codes the module names, as search/FindList.cpp names them.
const findList = readFileSync(new URL('../../search/FindList.cpp', import.meta.url), 'utf8');
function codeNames(functionName) {
  const body = findList.split(`const char* ${functionName}(`)[1].split('\n}\n')[0];
  return [...body.matchAll(/return "([a-z-]+)";/g)].map(([, name]) => name);
}

describe('each code the module gives has its own words', () => {
  const distinct = (texts) => assert.equal(new Set(texts).size, texts.length, texts.join('\n'));

  test('every reason a file is refused', () => {
    const reasons = codeNames('ReasonName').filter((reason) => reason !== 'none' && reason !== 'pcx-not-searched');
    assert.ok(reasons.length >= 8, reasons.join());
    distinct(reasons.map((reason) => {
      const { where, why } = answerWords(answer({ kind: 'refused', format: 'gif', reason }), layout);
      return [where, ...why].join(' ');
    }));
  });

  test('every way the game\'s reading of line 21 ends without a line', () => {
    const readings = codeNames('LineReadingName').filter((reading) => reading !== 'read');
    assert.ok(readings.length >= 6, readings.join());
    distinct(readings.map((lineReading) => answerWords(answer({ kind: 'refused', reason: 'damaged', lineReading }), layout).where));
  });

  test('every way reading a line ends, on line 21 and on a line the search read', () => {
    const outcomes = codeNames('OutcomeName');
    assert.deepEqual([...outcomes].sort(), ['cut', 'line-end', 'repeated-colour', 'zero-slot']);
    const place = { line: 21, pixel: 0, scale: 1 };
    const sentences = outcomes.flatMap((outcome) => [false, true].map((searchLine) =>
      stopSentence(line({ outcome, stopPixel: 40, repeatedPixel: 7 }), place, searchLine)));
    // Only the line's end reads differently on a line the search read: the picture's edge.
    distinct([...new Set(sentences)]);
    assert.equal(new Set(sentences).size, outcomes.length + 1);
    assert.match(stopSentence(line({ outcome: 'line-end', stopPixel: 40 }), place, true), /the picture's edge/);
  });
});

describe('the magnified line and the copied list', () => {
  test('each stop in the picture\'s own pixels', () => {
    const cases = [
      [line({ outcome: 'repeated-colour', stopPixel: 3, repeatedPixel: 7, indexes: new Uint8Array(200).fill(64) }),
        { line: 21, pixel: 0, scale: 1 }, false,
        'Not read: pixels 3 and 7, key digits 3 and 7, have the same colour (palette index 64).'],
      [line({ grfids: three }), { line: 95, pixel: 37, scale: 2 }, true,
        'Reading stopped at pixel 165: a GRFID of all zeros ends the list.'],
      [line({ grfids: three, outcome: 'line-end', stopPixel: 96 }), { line: 21, pixel: 0, scale: 1 }, false,
        'Reading stopped at pixel 96: the line ends before another whole GRFID.'],
      [line({ grfids: three, outcome: 'line-end', stopPixel: 96 }), { line: 9, pixel: 10, scale: 3 }, true,
        'Reading stopped at pixel 298: the picture\'s edge comes before another whole GRFID.'],
    ];
    for (const [given, place, searchLine, sentence] of cases) assert.equal(stopSentence(given, place, searchLine), sentence);
  });

  test('the strip\'s caption and names say where the line is', () => {
    const words = stripWords('shot.png', line({ grfids: three }), { line: 95, pixel: 37, scale: 2 }, true);
    assert.equal(words.caption, 'Line 95 from pixel 37, magnified');
    assert.equal(words.region, 'Line 95 from pixel 37 of shot.png, magnified');
    assert.equal(words.description, 'Line 95 from pixel 37: 3 GRFIDs read. Reading stopped at pixel 165: a GRFID of all zeros ends the list.');
    assert.match(words.legend, /^Each 2 x 2 block of the picture is drawn as one square\./);
    assert.doesNotMatch(stripWords('a', line({}), { line: 21, pixel: 0, scale: 1 }, false).legend, /block/);
  });

  test('a list copied: 8 digits a line, a cut or unconfirmed list marked', () => {
    const cases = [
      [{ kind: 'read', grfids: three, end: 'zero-slot' }, '4D470101\nDEADBEEF\n12345678'],
      [{ kind: 'found', grfids: [0x42], end: 'cut' }, '00000042\n… cut short: the list may go on'],
      [{ kind: 'unconfirmed', grfids: [0x42], end: 'zero-slot' }, '00000042\n… unconfirmed: too little to tell from the picture'],
      [{ kind: 'none', grfids: [] }, 'none found'],
    ];
    for (const [shown, text] of cases) assert.equal(listText(shown), text);
  });
});
