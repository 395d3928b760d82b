// Puts the page together as one file: web/index.html with the page's script,
// and the worker's code (the compiled program, its wasm and web/worker.js)
// inside it, so that it works opened from disk as well as served.
//   node web/assemble.mjs WEB_DIR MODULE_JS OUTPUT_HTML
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [webDir, moduleJs, output] = process.argv.slice(2);
const wasm = readFileSync(moduleJs.replace(/\.js$/, '.wasm'));
const worker = [
  readFileSync(moduleJs, 'utf8'),
  `const veltraskWasmBase64 = "${wasm.toString('base64')}";`,
  readFileSync(join(webDir, 'worker.js'), 'utf8'),
].join('\n');
const page = readFileSync(join(webDir, 'page.js'), 'utf8');

// Inside a script element, only "</script" could end it early.
for (const [name, text] of [['worker', worker], ['page', page]]) {
  if (/<\/script/i.test(text)) throw new Error(`the ${name} code holds "</script"`);
}
const template = readFileSync(join(webDir, 'index.html'), 'utf8');
const parts = template.split(/\/\*(WORKER|PAGE)\*\//);
if (parts.length !== 5) throw new Error('index.html needs one /*WORKER*/ and one /*PAGE*/');
writeFileSync(output, parts.map((part, i) => (i % 2 === 0 ? part : part === 'WORKER' ? worker : page)).join(''));
