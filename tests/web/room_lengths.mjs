// The room page reads lengths itself (room-lengths.js), to place a handle and
// flag a bad field before the engine sees them; the engine reads them with the
// command line's own code. This holds the two readings to each other: for a
// table of texts in every unit form, the length the page reads is the one the
// native program saves (`room --units m --save -`), and a text one refuses
// the other refuses too.
//   node tests/web/room_lengths.mjs MURAVEL
import { spawnSync } from 'node:child_process';

import { parseLength } from '../../src/host/web/roompage/room-lengths.js';

const muravel = process.argv[2];
if (!muravel) {
  console.error('usage: node tests/web/room_lengths.mjs MURAVEL');
  process.exit(2);
}

const kTexts = [
  '2.4', '2.4m', '240cm', '2400mm', '1e3mm', '.5', '3.', '8ft', "8'", '96in', '96"', `8'6"`, `8' 6"`, `8'6 1/2"`,
  '102 1/2"', '30 1/2"', `0'11"`, '1.5e0m', '40.5in',
  // Refused by both.
  '', 'm', '2,4', '2.4 m', '2.4M', '2.4km', '+2', 'inf', 'nan', '0x10', `8'6`, `8'x"`, '1/0"', 'abc',
];

// The width the native program saves for --size TEXT,6,2.7, or null when it
// refuses the text. Every length of the table is one the room takes as its
// width (above the speaker's 0.1 m), so a refusal is the reading's.
function nativeWidth(text) {
  const run = spawnSync(muravel, ['room', '--units', 'm', '--size', `${text},6,2.7`, '--pair', '0.1,0.1,1',
                                  '--seat', '0.1,3,1', '--save', '-'], { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status !== 0) return null;
  const size = /^size = \[([^,\]]+),/m.exec(run.stdout);
  if (!size) throw new Error(`no size in the saved room of ${JSON.stringify(text)}:\n${run.stdout}`);
  return Number(size[1]);
}

function pageWidth(text) {
  try {
    return parseLength(text, 'm');
  } catch {
    return null;
  }
}

let failed = 0;
for (const text of kTexts) {
  const native = nativeWidth(text);
  const page = pageWidth(text);
  const agree = native === null || page === null ? native === page
                                                 : Math.abs(native - page) <= 1e-12 * Math.max(1, Math.abs(native));
  if (!agree) {
    ++failed;
    console.error(`not ok: ${JSON.stringify(text)}: the page reads ${page}, the program ${native}`);
  }
}
console.log(failed ? `${failed} of ${kTexts.length} lengths read differently` :
                     `ok: ${kTexts.length} lengths read alike by the page and the program`);
process.exit(failed ? 1 : 0);
