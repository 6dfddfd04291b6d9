// The room engine in a real browser: its worker (room-worker.js, loading
// room-engine.js and .wasm) driven by messages from a page of the test's own
// server, each answer checked against the native program for the same
// arguments:
//   `room --csv` for a table of rooms: the same header, frequencies and
//   seats, every level within 1e-9 dB. Not byte for byte: the native image
//   sum takes its sines and cosines from SLEEF, which the web build does not
//   have, and the engine from the C library, so the last digits of a level
//   may differ (by about 1e-13 dB);
//   --save and --room-file through the request's files, byte for byte;
//   `draw`: the plot's curves are the CSV's levels, the plan and its view
//   place the seat where it is;
//   the seat map (.csv) and `place` on a small grid, their scores within
//   1e-9 dB, with progress messages that end at the total;
//   bad arguments: the native message and exit code, exactly;
//   a worker terminated mid-search and started again answers as before.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { parseAddress, toArgs } from '../../src/host/web/roompage/room-address.js';

// Every level the engine writes lies this close to the native one.
export const kLevelTolerance_db = 1e-9;

// The rooms, as the room page's addresses (room-address.js turns one into
// the command's arguments, as the page does): lively, dead, with materials,
// two seats, a subwoofer crossed over, ft/in units, the automatic order and a
// fixed one.
export const kRooms = [
  { name: 'a lively room', address: '#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&absorption=0.03' },
  { name: 'a dead room', address: '#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&absorption=0.7' },
  { name: 'materials', address: '#size=4,5.5,2.5&pair=0.7,2,1&seat=2,3.4,1.05' +
                                '&absorption=walls=gypsum-board,floor=carpet-on-pad,ceiling=plaster,front=heavy-velour' },
  { name: 'two seats', address: '#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&seat=1.9,4.2,1.1' },
  { name: 'a subwoofer crossed at 80 Hz', address: '#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1' +
                                                   '&sub=0.4,0.3,0.3,gain=-3,delay=2&crossover=80&mains-rolloff=45' },
  { name: 'feet and inches', address: '#units=ft&size=17\'3",21\',9\'&pair=3\',8\',3\'2"&seat=8\'7",13\',3\'7"' +
                                      '&absorption=floor=carpet' },
  { name: 'a fixed order', address: '#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1&order=12&band=30..200' +
                                    '&points-per-octave=12' },
];

// The arguments of an address, by the page's own rule.
function argsOf(address) {
  const { entries, errors } = parseAddress(address);
  if (errors.length) throw new Error(`the address ${address}: ${errors.join('; ')}`);
  return toArgs(entries);
}

// The seat map and the search, each on a small grid.
const kSeatMap = ['--size', '4,5,2.5', '--pair', '0.7,2,1', '--seat', '2,3.3,1.1', '--order', '8', '--map-step', '0.5',
                  '--seat-map', 'map.csv'];
const kPlace = ['--size', '4,5.5,2.5', '--absorption', 'floor=carpet', '--front', '0.4..0.8', '--apart', '1.8..2.4',
                '--height', '1', '--seat-front', '2.6..3.4', '--step', '0.2', '--order', '12', '--csv', '-'];

// Arguments refused, each with its native message and exit code.
const kRefused = [
  ['room', ['--size', '5.2,6.4', '--pair', '0.9,2.4,0.95', '--seat', '2.6,3.9,1.1', '--csv', '-']],
  ['room', ['--size', '5.2,6.4,2.7', '--pair', '0.9,2.4,0.95', '--seat', '9,3.9,1.1', '--csv', '-']],
  ['room', ['--size', '5.2,6.4,2.7', '--absorption', 'floor=cheese', '--pair', '0.9,2.4,0.95', '--seat', '1,1,1']],
  ['room', ['--bogus']],
  ['room', ['--csv=']],
  ['room', ['--size', '5.2,6.4,2.7', '--pair', '0.9,2.4,0.95', '--seat', '2.6,3.9,1.1', '--order', '301']],
  ['place', ['--size', '4,5,2.5']],
  ['place', ['--size', '4,5,2.5', '--front', '0.8..0.2', '--apart', '2', '--height', '1', '--seat-front', '3']],
];

// The native program's answer: exit code, standard output and error, and
// the files it wrote into a folder of its own.
function nativeRun(muravel, work, command, args, files = {}) {
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  const run = spawnSync(muravel, [command, ...args], { cwd: folder, maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'pipe'] });
  if (run.error) throw run.error;
  const { stdout, stderr } = run;
  const exitCode = run.status;
  const written = {};
  for (const name of fs.readdirSync(folder))
    if (!(name in files)) written[name] = fs.readFileSync(path.join(folder, name));
  fs.rmSync(folder, { recursive: true, force: true });
  return { exitCode, stdout: stdout.toString(), stderr: stderr.toString(), files: written };
}

// Two CSV texts alike: the same lines and columns, text columns equal and
// number columns (those `numeric` names) within the tolerance. Answers the
// largest difference, or throws with the first line that differs.
export function compareCsv(engine, native, numeric) {
  const a = engine.split('\n'), b = native.split('\n');
  if (a.length !== b.length) throw new Error(`${a.length} lines, the native ${b.length}`);
  if (a[0] !== b[0]) throw new Error(`the header '${a[0]}', the native '${b[0]}'`);
  const columns = a[0].split(',');
  let largest = 0;
  for (let i = 1; i < a.length; ++i) {
    const x = a[i].split(','), y = b[i].split(',');
    if (x.length !== y.length) throw new Error(`line ${i + 1}: '${a[i]}', the native '${b[i]}'`);
    for (let c = 0; c < x.length; ++c) {
      if (x[c] === y[c]) continue;
      const difference = Math.abs(Number(x[c]) - Number(y[c]));
      if (!numeric.test(columns[c]) || !(difference <= kLevelTolerance_db))
        throw new Error(`line ${i + 1}, ${columns[c]}: ${x[c]}, the native ${y[c]}`);
      largest = Math.max(largest, difference);
    }
  }
  return largest;
}

// `engine` names the engine the worker is to load on that page (on one
// thread, or with threads where the page is isolated, `isolated`); each
// check names it.
export async function checkRoomEngine({ browser, url, muravel, work, check: checkOne, deadline_ms, engine: expected,
                                        isolated = false }) {
  const which = (expected.includes('threads') ? 'with threads' : 'on one thread') + (isolated ? ', isolated page' : '');
  const check = (condition, what, detail) => checkOne(condition, `${what} (the engine ${which})`, detail);
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${url}room-engine-test.html`, { waitUntil: 'load', timeout: deadline_ms });
  // The page's side: a worker, and each request answered once, with the
  // progress messages that came before the answer.
  await page.evaluate(() => {
    window.engine = {
      worker: null,
      next: 1,
      waiting: new Map(),
      start() {
        this.worker = new Worker('room-worker.js');
        this.worker.onmessage = (event) => {
          const m = event.data;
          const job = this.waiting.get(m.id);
          if (!job) return;
          if (m.progress) {
            job.progress.push(m.progress);
            return;
          }
          this.waiting.delete(m.id);
          job.resolve({ ...m, progress: job.progress, files: Object.fromEntries(
            Object.entries(m.files || {}).map(([name, bytes]) => [name, Array.from(bytes)])) });
        };
        this.worker.onerror = (event) => {
          for (const job of this.waiting.values()) job.resolve({ failed: event.message || 'the worker failed' });
          this.waiting.clear();
        };
      },
      ask(command, args, files) {
        const id = this.next++;
        return new Promise((resolve) => {
          this.waiting.set(id, { resolve, progress: [] });
          const message = { id, command, args };
          if (files) message.files = Object.fromEntries(Object.entries(files).map(([n, b]) => [n, new Uint8Array(b)]));
          this.worker.postMessage(message);
        });
      },
    };
    window.engine.start();
  });
  const withDeadline = (promise, what) => Promise.race([promise, new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`no answer to ${what} within ${deadline_ms / 1000} s`)), deadline_ms))]);
  const ask = (command, args, files) => withDeadline(page.evaluate(
    (c, a, f) => window.engine.ask(c, a, f), command, args, files ?
      Object.fromEntries(Object.entries(files).map(([n, b]) => [n, Array.from(b)])) : undefined), `${command} ${args.join(' ')}`);

  // The engine's load: from the worker's start to its first answer.
  const loadMs = await page.evaluate(async () => {
    const start = performance.now();
    await window.engine.ask('room', ['--help']);
    return performance.now() - start;
  });
  console.log(`room engine ${which}: loaded and answered --help in ${loadMs.toFixed(0)} ms`);
  const loaded = await ask('room', ['--help']);
  check(loaded.engine === expected, `the worker loads ${expected}`, loaded.engine);

  // room --csv for each room of the table.
  let largest = 0;
  for (const room of kRooms) {
    const args = [...argsOf(room.address), '--csv', '-'];
    const [engine, native] = [await ask('room', args), nativeRun(muravel, work, 'room', args)];
    let detail = '';
    try {
      if (engine.exitCode !== native.exitCode || engine.stderr !== native.stderr)
        throw new Error(`exit ${engine.exitCode} '${engine.stderr}', the native ${native.exitCode} '${native.stderr}'`);
      largest = Math.max(largest, compareCsv(engine.stdout, native.stdout, /^level_db/));
    } catch (error) {
      detail = error.message;
    }
    check(!detail && native.exitCode === 0, `room --csv of ${room.name}: the native rows, levels within 1e-9 dB`, detail);
  }
  console.log(`room engine ${which}: the levels differ from the native ones by ${largest.toExponential(2)} dB at most`);

  // The room file: saved as the native program saves it, read back as the
  // native program reads it.
  const first = argsOf(kRooms[4].address);
  const saved = await ask('room', [...first, '--save', 'room.toml']);
  const savedNative = nativeRun(muravel, work, 'room', [...first, '--save', 'room.toml']);
  const toml = saved.files && saved.files['room.toml'];
  check(saved.exitCode === 0 && toml && Buffer.from(toml).equals(savedNative.files['room.toml']) &&
        Object.keys(saved.files).length === 1,
        '--save room.toml answers the native room file, byte for byte, and nothing else', JSON.stringify(saved).slice(0, 400));
  if (toml) {
    const args = ['--room-file', 'in.toml', '--seat', '2,4,1.2', '--csv', 'out.csv'];
    const fromFile = await ask('room', args, { 'in.toml': Buffer.from(toml) });
    const fromFileNative = nativeRun(muravel, work, 'room', args, { 'in.toml': Buffer.from(toml) });
    let detail = '';
    try {
      if (!fromFile.files['out.csv']) throw new Error(`no out.csv: ${JSON.stringify(fromFile).slice(0, 300)}`);
      if ('in.toml' in fromFile.files) throw new Error('the room file read is answered as written');
      compareCsv(Buffer.from(fromFile.files['out.csv']).toString(), fromFileNative.files['out.csv'].toString(), /^level_db/);
    } catch (error) {
      detail = error.message;
    }
    check(!detail, '--room-file from the request and --csv out.csv: the native levels', detail);
  }

  // draw: the plot's curve is the CSV's levels, the plan places the seat.
  {
    const args = argsOf(kRooms[0].address);
    const drawn = await ask('draw', args);
    const csv = nativeRun(muravel, work, 'room', [...args, '--csv', '-']).stdout.trim().split('\n').slice(1);
    const curves = drawn.plot ? drawn.plot.shapes.filter((s) => s.role === 'Curve' && s.kind === 'path') : [];
    const frame = drawn.plot ? drawn.plot.shapes.find((s) => s.role === 'Frame') : null;
    check(drawn.exitCode === 0 && curves.length === 1 && curves[0].points.length === csv.length && frame,
          `draw: the plot has one curve of the ${csv.length} frequencies, inside a frame`,
          JSON.stringify(drawn).slice(0, 300));
    if (curves.length === 1 && frame) {
      // Higher levels lie higher: the curve's points keep the levels' order.
      const levels = csv.map((line) => Number(line.split(',')[2]));
      const ys = curves[0].points.map((p) => p[1]);
      let agree = true;
      for (let i = 1; i < levels.length; ++i)
        if (Math.sign(levels[i] - levels[i - 1]) !== -Math.sign(ys[i] - ys[i - 1]) && Math.abs(levels[i] - levels[i - 1]) > 1e-6)
          agree = false;
      check(agree, 'draw: the curve rises and falls with the native levels');
    }
    const seat = drawn.plan && drawn.view ? drawn.plan.shapes.find((s) => s.role === 'Seat' && s.kind === 'circle') : null;
    const v = drawn.view;
    const at = v ? [v.left + 2.6 * v.scale, v.top + 3.9 * v.scale] : [NaN, NaN];
    check(seat && Math.hypot(seat.centre[0] - at[0], seat.centre[1] - at[1]) < 1e-3 && v.side && v.side.scale === v.scale,
          'draw: the view puts the seat (2.6, 3.9) where the plan draws it, with the view from behind',
          JSON.stringify({ view: v, seat }));
    const refused = await ask('draw', ['--size', '5.2,6.4']);
    check(refused.exitCode === 2 && /^muravel room: --size/.test(refused.stderr) && !refused.plot,
          'draw: a refused setting answers exit code 2 and the native message, without pictures', refused.stderr);
  }

  // The seat map on a small grid.
  {
    const engine = await ask('room', kSeatMap);
    const native = nativeRun(muravel, work, 'room', kSeatMap);
    let detail = '';
    try {
      if (!engine.files || !engine.files['map.csv']) throw new Error(`no map.csv: ${JSON.stringify(engine).slice(0, 300)}`);
      compareCsv(Buffer.from(engine.files['map.csv']).toString(), native.files['map.csv'].toString(), /^score$/);
      const last = engine.progress[engine.progress.length - 1];
      if (!last || last.done !== last.total) throw new Error(`progress ${JSON.stringify(engine.progress)}`);
    } catch (error) {
      detail = error.message;
    }
    check(!detail, 'the seat map (.csv) on a 0.5 m grid: the native positions and scores, its progress to the end', detail);
    const drawn = await ask('draw', kSeatMap.map((a) => (a === 'map.csv' ? 'map.svg' : a)));
    check(drawn.exitCode === 0 && drawn.seatMap && drawn.seatMapView &&
          drawn.seatMap.shapes.some((s) => s.role === 'MapCell'),
          'draw with --seat-map: the map\'s cells and its view', JSON.stringify(drawn).slice(0, 300));
  }

  // place on a small grid.
  {
    const engine = await ask('place', kPlace);
    const native = nativeRun(muravel, work, 'place', kPlace);
    let detail = '';
    try {
      if (engine.exitCode !== 0 || native.exitCode !== 0) throw new Error(`exit ${engine.exitCode}: ${engine.stderr}`);
      compareCsv(engine.stdout, native.stdout, /(score|_db|stddev)/);
      const done = engine.progress.map((p) => p.done);
      const last = engine.progress[engine.progress.length - 1];
      if (!last || last.done !== last.total || done.some((d, i) => i && d < done[i - 1]))
        throw new Error(`progress ${JSON.stringify(engine.progress)}`);
    } catch (error) {
      detail = error.message;
    }
    check(!detail, 'place --csv on a small grid: the native placements and scores, its progress rising to the end', detail);
  }

  // Any number of threads gives the same placements and scores, bit for bit.
  {
    const answers = [];
    for (const jobs of [[], ['--jobs', '1'], ['--jobs', '3']]) answers.push(await ask('place', [...kPlace, ...jobs]));
    check(answers.every((a) => a.exitCode === 0 && a.stdout === answers[0].stdout && a.stdout.length > 0),
          'place gives the same CSV on every thread of the machine, on one and on three',
          answers.map((a) => `${a.exitCode} ${a.stderr}`).join('\n'));
  }

  // Bad arguments: the native message and exit code.
  for (const [command, args] of kRefused) {
    const engine = await ask(command, args);
    const native = nativeRun(muravel, work, command, args);
    check(engine.exitCode === native.exitCode && engine.stderr === native.stderr && engine.stdout === native.stdout &&
          native.exitCode !== 0,
          `${command} ${args.join(' ')}: exit code ${native.exitCode} and the native message`,
          `engine ${engine.exitCode}: ${engine.stderr}\nnative ${native.exitCode}: ${native.stderr}`);
  }
  for (const command of ['room', 'place']) {
    const engine = await ask(command, ['--help']);
    const native = nativeRun(muravel, work, command, ['--help']);
    check(engine.exitCode === 0 && engine.stdout === native.stdout, `${command} --help: the native help`,
          engine.stdout.slice(0, 300));
  }

  // Cancelling: the worker ended mid-search, a new one answers as before.
  {
    const long = kPlace.map((a) => (a === '0.2' ? '0.05' : a));
    page.evaluate((a) => { window.cancelled = window.engine.ask('place', a); }, long);
    await page.waitForFunction(() => window.engine.waiting.size > 0, { timeout: deadline_ms });
    await page.evaluate(() => { window.engine.worker.terminate(); window.engine.waiting.clear(); window.engine.start(); });
    const again = await ask('room', [...argsOf(kRooms[0].address), '--csv', '-']);
    const native = nativeRun(muravel, work, 'room', [...argsOf(kRooms[0].address), '--csv', '-']);
    let detail = '';
    try {
      compareCsv(again.stdout, native.stdout, /^level_db/);
    } catch (error) {
      detail = error.message;
    }
    check(!detail, 'a worker ended mid-search and started again answers room --csv as before', detail);
  }
  check(errors.length === 0, 'no script errors on the engine\'s page', errors.join('\n'));
  await page.close();
  return { loadMs, largestDifference_db: largest };
}
