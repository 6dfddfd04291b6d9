// A room file (TOML, as `muravel room --save` writes it) as the page's
// address entries. The page has the engine read a file first and write it
// again with --save, which checks every value and leaves it in the one form
// read here: comments, `key = value` lines and the [absorption] table, whose
// values are numbers, strings, booleans, arrays and inline tables. A number
// keeps the text it was written with, so a length reads back exactly.

class Reader {
  constructor(text) {
    this.text = text;
    this.at = 0;
    this.line = 1;
  }
  fail(what) {
    throw new Error(`the room file, line ${this.line}: ${what}`);
  }
  blank() {
    for (;;) {
      const c = this.text[this.at];
      if (c === ' ' || c === '\t' || c === '\r') this.at++;
      else if (c === '#') while (this.at < this.text.length && this.text[this.at] !== '\n') this.at++;
      else return;
    }
  }
  // Blanks, comments and line ends, inside an array.
  space() {
    for (;;) {
      this.blank();
      if (this.text[this.at] !== '\n') return;
      this.at++;
      this.line++;
    }
  }
  key() {
    const m = /^[A-Za-z0-9_-]+/.exec(this.text.slice(this.at));
    if (!m) this.fail('a key was expected');
    this.at += m[0].length;
    return m[0];
  }
  expect(c) {
    if (this.text[this.at] !== c) this.fail(`"${c}" was expected`);
    this.at++;
  }
  value() {
    const c = this.text[this.at];
    if (c === '"') return this.string();
    if (c === '[') {
      this.at++;
      const items = [];
      for (;;) {
        this.space();
        if (this.text[this.at] === ']') break;
        items.push(this.value());
        this.space();
        if (this.text[this.at] === ',') this.at++;
        else if (this.text[this.at] !== ']') this.fail('"," or "]" was expected');
      }
      this.at++;
      return items;
    }
    if (c === '{') {
      this.at++;
      const table = {};
      for (;;) {
        this.blank();
        if (this.text[this.at] === '}') break;
        const k = this.key();
        this.blank();
        this.expect('=');
        this.blank();
        table[k] = this.value();
        this.blank();
        if (this.text[this.at] === ',') this.at++;
        else if (this.text[this.at] !== '}') this.fail('"," or "}" was expected');
      }
      this.at++;
      return table;
    }
    const m = /^(true|false|[-+]?[0-9][0-9_.eE+-]*|[-+]?\.[0-9][0-9_eE+-]*)/.exec(this.text.slice(this.at));
    if (!m) this.fail('a value was expected');
    this.at += m[0].length;
    if (m[0] === 'true' || m[0] === 'false') return m[0] === 'true';
    return { number: m[0].replace(/_/g, '').replace(/^\+/, '') };
  }
  string() {
    this.at++;
    let out = '';
    for (;;) {
      const c = this.text[this.at++];
      if (c === undefined || c === '\n') this.fail('a string is not closed');
      if (c === '"') return out;
      if (c !== '\\') {
        out += c;
        continue;
      }
      const e = this.text[this.at++];
      const simple = { '"': '"', '\\': '\\', n: '\n', t: '\t', r: '\r', b: '\b', f: '\f' }[e];
      if (simple !== undefined) out += simple;
      else if (e === 'u' || e === 'U') {
        const digits = e === 'u' ? 4 : 8;
        out += String.fromCodePoint(parseInt(this.text.slice(this.at, this.at + digits), 16));
        this.at += digits;
      } else this.fail(`"\\${e}" is not an escape of a string`);
    }
  }
}

// The file's tables: {key: value, absorption: {...}}.
export function parseRoomToml(text) {
  const r = new Reader(text);
  const root = {};
  let table = root;
  while (r.at < text.length) {
    r.blank();
    const c = text[r.at];
    if (c === '\n') {
      r.at++;
      r.line++;
      continue;
    }
    if (c === undefined) break;
    if (c === '[') {
      r.at++;
      const name = r.key();
      r.expect(']');
      table = root[name] = root[name] ?? {};
      continue;
    }
    const k = r.key();
    r.blank();
    r.expect('=');
    r.blank();
    table[k] = r.value();
    r.blank();
    if (r.at < text.length && text[r.at] !== '\n') r.fail('the line goes on after its value');
  }
  return root;
}

const textOf = (v) => (typeof v === 'object' && v !== null && 'number' in v ? v.number : String(v));
const listOf = (v) => (Array.isArray(v) ? v.map(textOf).join(',') : textOf(v));

const kBoundaries = ['left', 'right', 'front', 'back', 'floor', 'ceiling'];

const kKnown = ['units', 'size', 'absorption', 'band', 'points-per-octave', 'order', 'speed-of-sound', 'pair', 'speakers',
                'subs', 'crossover', 'mains-rolloff', 'sub-rolloff', 'seats'];

// The keys of a room file the page has no field for.
export function roomFileUnknownKeys(text) {
  return Object.keys(parseRoomToml(text)).filter((k) => !kKnown.includes(k));
}

// The room file as the page's entries, in the page's order of keys.
export function roomFileEntries(text) {
  const file = parseRoomToml(text);
  const entries = [];
  const add = (key, value) => entries.push({ key, value });
  if (file.size) add('size', listOf(file.size));
  if (file.units) add('units', textOf(file.units));
  if (file.absorption) {
    const parts = kBoundaries.filter((b) => b in file.absorption).map((b) => `${b}=${textOf(file.absorption[b])}`);
    if (parts.length) add('absorption', parts.join(','));
  }
  if (file.band) add('band', `${textOf(file.band[0])}..${textOf(file.band[1])}`);
  if (file['points-per-octave']) add('points-per-octave', textOf(file['points-per-octave']));
  if (file.order !== undefined && textOf(file.order) !== 'auto') add('order', textOf(file.order));
  if (file['speed-of-sound']) add('speed-of-sound', textOf(file['speed-of-sound']));
  if (file.pair) add('pair', listOf(file.pair));
  for (const p of file.speakers ?? []) add('speaker', listOf(p));
  for (const s of file.subs ?? []) {
    let value = listOf(s.at);
    if (s['gain-db'] !== undefined && Number(textOf(s['gain-db'])) !== 0) value += `,gain=${textOf(s['gain-db'])}`;
    if (s['delay-ms'] !== undefined && Number(textOf(s['delay-ms'])) !== 0) value += `,delay=${textOf(s['delay-ms'])}`;
    if (s.invert === true) value += ',invert';
    add('sub', value);
  }
  if (file.crossover !== undefined) add('crossover', textOf(file.crossover));
  if (file['mains-rolloff'] !== undefined) add('mains-rolloff', textOf(file['mains-rolloff']));
  if (file['sub-rolloff'] !== undefined) add('sub-rolloff', textOf(file['sub-rolloff']));
  for (const p of file.seats ?? []) add('seat', listOf(p));
  return entries;
}
