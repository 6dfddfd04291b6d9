// The page's side of the room engine's worker (room-worker.js): the
// commands of `muravel room` and `muravel place` sent as messages, each
// answered once, with progress messages between for the long ones.
//
// Two kinds of use: `live` draws the room as it changes, at most one request
// in flight and only the newest of those waiting kept (a drag makes more
// requests than the engine can answer); `run` runs one command and can be
// cancelled, which ends the worker; the next request starts a fresh one.

export class EngineWorker {
  // The worker starts with the first request (the searches' worker, say,
  // costs nothing until a search is asked for), or at once with `now`.
  constructor(url = 'room-worker.js', { now = true } = {}) {
    this.url = url;
    this.nextId = 1;
    this.waiting = new Map();  // id -> {resolve, reject, onProgress}
    this.worker = null;
    if (now) this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.worker.onmessage = (event) => this.answer(event.data);
    this.broken = false;
    // A worker that failed (its script not loaded, an error it did not
    // catch) answers nothing more: what waits fails, and the next request
    // starts a fresh worker.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.broken = true;
      this.failAll(new Error(`the room engine failed: ${event.message || 'it could not be loaded'}`));
    };
  }

  answer(message) {
    const job = this.waiting.get(message.id);
    if (!job) return;
    if (message.progress) {
      if (job.onProgress) job.onProgress(message.progress);
      return;
    }
    this.waiting.delete(message.id);
    job.resolve(message);
  }

  failAll(error) {
    const jobs = [...this.waiting.values()];
    this.waiting.clear();
    for (const job of jobs) job.reject(error);
  }

  // One command: resolves to the worker's answer {exitCode, stdout, stderr,
  // files, ...}; rejects if the worker fails or is cancelled.
  run(command, args, { files, onProgress } = {}) {
    if (this.worker && this.broken) this.worker.terminate();
    if (!this.worker || this.broken) this.start();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, onProgress });
      const message = { id, command, args };
      if (files) message.files = files;
      this.worker.postMessage(message);
    });
  }

  get busy() {
    return this.waiting.size > 0;
  }

  // Ends whatever runs and starts a fresh worker.
  cancel() {
    if (this.worker) this.worker.terminate();
    this.worker = null;
    this.failAll(Object.assign(new Error('cancelled'), { cancelled: true }));
  }
}

// Draws as the room changes: request() with the newest arguments; onDrawn
// gets each answer with the arguments it was for. While one is in flight the
// next waits, and a newer request replaces a waiting one; the one waiting
// goes out as an answer comes, before the answer is shown, so that the
// engine computes it while the page draws.
export class LiveDrawing {
  constructor(engine, onDrawn, onFailed) {
    this.engine = engine;
    this.onDrawn = onDrawn;
    this.onFailed = onFailed;
    this.inFlight = false;
    this.pending = null;
    this.sent = 0;
    this.answered = 0;
  }

  request(args, tag) {
    this.pending = { args, tag };
    if (!this.inFlight) this.next();
  }

  next() {
    const { args, tag } = this.pending;
    this.pending = null;
    this.inFlight = true;
    this.sent++;
    const sentAt = performance.now();
    this.engine.run('draw', args).then(
      (answer) => this.done(() => {
        this.lastAnswer_ms = performance.now() - sentAt;
        this.onDrawn(answer, args, tag);
      }),
      (error) => this.done(() => this.onFailed(error, args, tag)));
  }

  done(report) {
    this.inFlight = false;
    this.answered++;
    if (this.pending) this.next();
    report();
  }

  // Whether nothing is in flight or waiting.
  get idle() {
    return !this.inFlight && !this.pending;
  }
}
