// The room engine's Web Worker: MURAVEL's whole-room model (room-engine.js
// and room-engine.wasm, the native program's own code for `muravel room` and
// `muravel place`) behind messages. The page talks to this worker only.
//
// Requests, each with an id of the page's choosing that its answer repeats:
//
//   {id, command: "room" | "place", args: [...], files?: {name: Uint8Array}}
//     Runs `muravel room ARGS` or `muravel place ARGS` with the command
//     line's own option reading, so every option, message and exit code is
//     the native one. The command runs in a folder of its own holding the
//     request's files (for --room-file in.toml, say); names are plain
//     relative paths. Answers
//       {id, exitCode, stdout, stderr, files: {name: Uint8Array}}
//     with stdout and stderr as text and in files every file the command
//     wrote or changed there (--csv out.csv, --save room.toml, --seat-map
//     map.csv). Standard input is empty. What the browser's engine cannot
//     make says so with exit code 1: --show (no terminal), --png (no PNG
//     encoder) and picture files of --plot, --plan and --seat-map (the page
//     draws them from "draw"; a --seat-map .csv is written).
//
//   {id, command: "draw", args: [...], files?: {...}}
//     The args of `room` (--size, --pair, --speaker, --sub, --seat,
//     --absorption, --band, --order, --plot-size, --smooth, --modes,
//     --seat-map NAME, --room-file ...). Answers
//       {id, exitCode, stderr, plot, plan, seatMap?, seatMapView?, view,
//        order, orderText, engine_ms}
//     plot and plan: the drawings --plot and --plan make (plot::Drawing as
//     JSON: {width, height, background, shapes: [{role, kind: "path" |
//     "circle" | "text", ...}]}, in the picture's own units, y downward, each
//     shape's fields those of plot::Drawing, roles named as plot::Role is);
//     seatMap when --seat-map is among the args (its name only chooses the
//     kind; nothing is written). view maps room metres to the plan's units:
//     from above (left + x * scale, top + y * scale), view.side from behind
//     (side.left + x * side.scale, side.top + (room height - z) *
//     side.scale); seatMapView likewise for the seat map. order is the image
//     order drawn, orderText says how it was chosen ("image order 12
//     (automatic)"). A refused setting answers exitCode 2 and the native
//     message in stderr, without pictures.
//
// Every answer names the engine that gave it: engine "room-engine.js" or
// "room-engine-threads.js" (below); a command's answer says in engine_ms
// how long the engine took to compute it.
//
// While a command runs it sends {id, progress: {done, total}} (the room's
// speaker-seat pairs, place's placements, the seat map's positions), at
// most about ten a second, and the last one when the work is done.
//
// On a page the browser isolates (crossOriginIsolated: served with
// Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy:
// require-corp, as scripts/web serves it) the worker loads
// room-engine-threads.js, which runs the commands on a thread for each of
// the machine's processors, as the native program does (--jobs chooses);
// elsewhere room-engine.js, on one thread (and in Firefox, below). Both give
// the same results.
//
// A command runs to its end; to cancel one, the page terminates this worker
// and starts a new one. A request that fails inside the engine (out of
// memory) answers exitCode 1 with the reason, and the next request gets a
// freshly loaded engine.
'use strict';

// The engine this page can run: with threads where it has shared memory.
// Firefox is given the engine on one thread: there a worker ended in the
// middle of a search with threads has left the next worker's threaded engine
// without an answer (in about half the runs of the browser test on a busy
// machine), which one thread never does.
const kThreadsWork = self.crossOriginIsolated === true && !/\bFirefox\//.test(self.navigator.userAgent);
const kEngineScript = kThreadsWork ? 'room-engine-threads.js' : 'room-engine.js';
importScripts(kEngineScript);

const kProgressEvery_ms = 100;
let engine = null;  // a promise of the module
let current = null;  // the request running: its id, output and progress state
let runs = 0;

function loadEngine() {
  return createRoomEngine({
    locateFile: (name) => new URL(name, self.location.href).href,
    // Where the engine's threads load it from.
    mainScriptUrlOrBlob: new URL(kEngineScript, self.location.href).href,
    stdin: () => null,
    stdout: (byte) => { if (current && byte !== null) current.stdout.push(byte); },
    stderr: (byte) => { if (current && byte !== null) current.stderr.push(byte); },
    onProgress: (done, total) => progress(done, total),
  });
}

function progress(done, total) {
  if (!current) return;
  const now = performance.now();
  if (done < total && now - current.progressAt < kProgressEvery_ms) return;
  if (done >= total && current.finalSent) return;
  current.progressAt = now;
  if (done >= total) current.finalSent = true;
  postMessage({ id: current.id, progress: { done, total } });
}

const decoder = new TextDecoder();
const textOf = (bytes) => decoder.decode(new Uint8Array(bytes));

// The C strings of argv on the module's heap, freed by the caller.
function argvOf(module, words) {
  const pointers = words.map((word) => {
    const size = module.lengthBytesUTF8(word) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(word, at, size);
    return at;
  });
  const argv = module._malloc(4 * pointers.length);
  pointers.forEach((p, i) => module.HEAP32.set([p], (argv >> 2) + i));
  return { argv, free: () => { pointers.forEach((p) => module._free(p)); module._free(argv); } };
}

// A name a request's file may have: a relative path of plain parts.
function checkedName(name) {
  const parts = String(name).split('/');
  if (!name || name.startsWith('/') || parts.some((p) => p === '' || p === '.' || p === '..'))
    throw new Error(`the file name '${name}' is not a plain relative path`);
  return parts;
}

// Every file under a folder: {relative name: bytes}.
function filesUnder(FS, folder, prefix = '') {
  const found = {};
  for (const entry of FS.readdir(folder)) {
    if (entry === '.' || entry === '..') continue;
    const path = `${folder}/${entry}`;
    const stat = FS.stat(path);
    if (FS.isDir(stat.mode)) Object.assign(found, filesUnder(FS, path, `${prefix}${entry}/`));
    else if (FS.isFile(stat.mode)) found[prefix + entry] = FS.readFile(path);
  }
  return found;
}

function removeTree(FS, path) {
  for (const entry of FS.readdir(path)) {
    if (entry === '.' || entry === '..') continue;
    const inner = `${path}/${entry}`;
    if (FS.isDir(FS.stat(inner).mode)) removeTree(FS, inner);
    else FS.unlink(inner);
  }
  FS.rmdir(path);
}

const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

function run(module, request) {
  const { FS } = module;
  const folder = `/run${++runs}`;
  FS.mkdir(folder);
  const given = {};
  try {
    for (const [name, bytes] of Object.entries(request.files || {})) {
      const parts = checkedName(name);
      let at = folder;
      for (const part of parts.slice(0, -1)) {
        at += `/${part}`;
        if (!FS.analyzePath(at).exists) FS.mkdir(at);
      }
      const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      FS.writeFile(`${folder}/${name}`, data);
      given[name] = data;
    }
    FS.chdir(folder);
    const draw = request.command === 'draw';
    const words = ['muravel', draw ? 'room' : request.command, ...request.args.map(String)];
    const { argv, free } = argvOf(module, words);
    let exitCode, pictures = null;
    try {
      if (draw) {
        pictures = JSON.parse(module.UTF8ToString(module._muravel_engine_draw(words.length, argv)));
        exitCode = pictures.exitCode;
      } else {
        exitCode = module._muravel_engine_run(words.length, argv);
      }
    } finally {
      free();
    }
    FS.chdir('/');
    const answer = { id: request.id, exitCode, stderr: textOf(current.stderr), engine: kEngineScript };
    if (draw) {
      Object.assign(answer, pictures);
      answer.exitCode = exitCode;
    } else {
      answer.stdout = textOf(current.stdout);
      answer.files = {};
      for (const [name, bytes] of Object.entries(filesUnder(FS, folder)))
        if (!given[name] || !sameBytes(given[name], bytes)) answer.files[name] = bytes;
    }
    return answer;
  } finally {
    FS.chdir('/');
    removeTree(FS, folder);
  }
}

// One request at a time, in the order they come.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(() => handle(request));
};

// A turn of the worker's event loop: the engine's threads that have ended
// go back to its pool there, ready for the next command.
const nextTurn = () => new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve();
  channel.port2.postMessage(null);
});

async function handle(request) {
  await nextTurn();
  const id = request && request.id;
  if (!request || !['room', 'place', 'draw'].includes(request.command) || !Array.isArray(request.args)) {
    postMessage({ id, exitCode: 2, stdout: '', stderr: 'the room engine takes {id, command: "room", "place" or "draw", args: [...]}\n', files: {} });
    return;
  }
  try {
    if (!engine) engine = loadEngine();
    const module = await engine;
    current = { id, stdout: [], stderr: [], progressAt: -Infinity, finalSent: false };
    const started = performance.now();
    const answer = run(module, request);
    answer.engine_ms = performance.now() - started;
    const transfer = answer.files ? Object.values(answer.files).map((b) => b.buffer) : [];
    postMessage(answer, transfer);
  } catch (error) {
    // The engine is in no state to go on: the next request loads it afresh.
    engine = null;
    const stderr = (current ? textOf(current.stderr) : '') + `the room engine failed: ${error && error.message ? error.message : error}\n`;
    postMessage({ id, exitCode: 1, stdout: current ? textOf(current.stdout) : '', stderr, files: {} });
  } finally {
    current = null;
  }
}
