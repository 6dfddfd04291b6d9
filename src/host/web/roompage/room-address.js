// The room page's state as its address: room.html#size=5.2,6.4,2.7&pair=0.9,2.4,0.95&seat=2.6,3.9,1.1
// Each key is an option name of `muravel room` without its dashes, each value
// as that option takes it, a repeatable option repeated, a flag (modes) with
// no value. The same rule turns the address into the arguments of the
// command, so the page, its engine and a native command line given the same
// address compute the same room.
//
// Only the options that describe the room and its pictures are taken: an
// address is outside input, and the options that read or write files
// (--csv, --save, --room-file, ...) or choose threads are the page's own
// business, never the address's.

// Each option the address may hold: whether it is a flag (no value) and
// whether it may be given more than once.
export const kRoomOptions = {
  size: {}, units: {}, absorption: { repeat: true }, band: {}, 'points-per-octave': {}, order: {}, exact: { flag: true },
  'speed-of-sound': {}, pair: {}, speaker: { repeat: true }, sub: { repeat: true }, crossover: {},
  'mains-rolloff': {}, 'sub-rolloff': {}, seat: { repeat: true }, smooth: {}, modes: { flag: true },
  metric: {}, 'map-step': {}, 'min-wall': {},
};

// The characters a value keeps as they are in the address, for a link a
// person can read: encodeURIComponent escapes them, and none of them ends a
// value there.
const kKept = { '%2C': ',', '%3D': '=', '%3A': ':', '%2F': '/', '%40': '@' };

function encode(text) {
  return encodeURIComponent(text).replace(/%2C|%3D|%3A|%2F|%40/g, (m) => kKept[m]);
}

// The address's entries in order, [{key, value}] (value null for a flag),
// and what was wrong with any part left out: an unknown option, a flag with
// a value, an option that needs a value without one, a second value of an
// option given once (the last one is kept, as on the command line), or text
// that is not percent-encoded right. A bad part never costs the others.
export function parseAddress(hash) {
  const entries = [], errors = [];
  const text = hash.startsWith('#') ? hash.slice(1) : hash;
  for (const part of text.split('&')) {
    if (!part) continue;
    const at = part.indexOf('=');
    let key, value;
    try {
      key = decodeURIComponent(at < 0 ? part : part.slice(0, at));
      value = at < 0 ? null : decodeURIComponent(part.slice(at + 1));
    } catch {
      errors.push(`"${part}" in the address is not percent-encoded text; it was left out`);
      continue;
    }
    const option = kRoomOptions[key];
    if (!option) {
      errors.push(`"${key}" in the address is not a setting of the room page; it was left out`);
      continue;
    }
    if (option.flag && value !== null) {
      errors.push(`"${key}" in the address takes no value (as &${key}); it was taken without "${value}"`);
      value = null;
    } else if (!option.flag && value === null) {
      errors.push(`"${key}" in the address needs a value (as ${key}=...); it was left out`);
      continue;
    }
    if (!option.repeat) {
      const before = entries.findIndex((e) => e.key === key);
      if (before >= 0) {
        if (!option.flag)
          errors.push(`"${key}" is given twice in the address; the last, "${value}", is taken`);
        entries.splice(before, 1);
      }
    }
    entries.push({ key, value });
  }
  return { entries, errors };
}

// The entries as an address's fragment, "#size=...&seat=...".
export function formatAddress(entries) {
  return '#' + entries.map(({ key, value }) => (value === null ? encode(key) : `${encode(key)}=${encode(value)}`)).join('&');
}

// The entries as the arguments of `muravel room`: --key value, or --key
// alone for a flag.
export function toArgs(entries) {
  const args = [];
  for (const { key, value } of entries) {
    args.push(`--${key}`);
    if (value !== null) args.push(value);
  }
  return args;
}

// An address straight to the arguments; throws on any part left out, for a
// caller (a test) that wants the room exactly as written.
export function addressToArgs(hash) {
  const { entries, errors } = parseAddress(hash);
  if (errors.length) throw new Error(errors.join('; '));
  return toArgs(entries);
}
