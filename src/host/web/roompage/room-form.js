// The room page's form and the address's entries, both ways: the form is
// the state, the entries what it says as options of `muravel room`. Each
// field keeps the text typed into it; a field whose text the command line
// would refuse shows why beside it and keeps its text, and the others go on.

import { parseLength, parseNumber } from './room-lengths.js';

export const kBoundaries = ['left', 'right', 'front', 'back', 'floor', 'ceiling'];
const kWalls = ['left', 'right', 'front', 'back'];
export const kMaterials = ['brick', 'painted-brick', 'concrete', 'concrete-block', 'painted-block', 'carpet',
                           'carpet-on-pad', 'linoleum', 'wood-floor', 'parquet', 'light-velour', 'medium-velour',
                           'heavy-velour', 'plate-glass', 'window-glass', 'gypsum-board', 'marble', 'plaster',
                           'plaster-on-lath', 'plywood'];

// The one-value fields named as their options.
const kPlainOptions = ['units', 'order', 'points-per-octave', 'speed-of-sound', 'crossover', 'mains-rolloff',
                       'sub-rolloff', 'smooth', 'metric', 'map-step', 'min-wall'];
const kFlags = ['exact', 'modes'];

// A position's three parts, and a subwoofer's settings after them.
export function splitPosition(value, kind = 'sub') {
  const parts = value.split(',');
  // A speaker or a seat keeps any text past its third part in its height
  // field, for the engine to refuse, never dropped.
  if (kind !== 'sub') return { xyz: [parts[0] ?? '', parts[1] ?? '', parts.slice(2).join(',')], gain: '', delay: '', invert: false };
  const sub = { gain: '', delay: '', invert: false };
  const rest = parts.slice(3);
  for (const p of rest) {
    if (p.startsWith('gain=')) sub.gain = p.slice(5);
    else if (p.startsWith('delay=')) sub.delay = p.slice(6);
    else if (p === 'invert') sub.invert = true;
    else sub.other = (sub.other ? sub.other + ',' : '') + p;
  }
  return { xyz: [parts[0] ?? '', parts[1] ?? '', parts[2] ?? ''], ...sub };
}

// The six boundaries' texts from an --absorption value (or several, in
// order): one value for all, walls=, then each boundary named; '' where none
// is given (the default 0.1).
export function boundariesOf(values) {
  const out = Object.fromEntries(kBoundaries.map((b) => [b, '']));
  for (const value of values) {
    if (!value.includes('=')) {
      for (const b of kBoundaries) out[b] = value;
      continue;
    }
    const pairs = value.split(',').map((p) => p.split('='));
    for (const [name, v] of pairs) if (name === 'walls') for (const b of kWalls) out[b] = v ?? '';
    for (const [name, v] of pairs) if (kBoundaries.includes(name)) out[name] = v ?? '';
  }
  return out;
}

// The shortest --absorption value for the six texts, or null for none.
export function absorptionOf(boundaries) {
  const given = kBoundaries.filter((b) => boundaries[b] !== '');
  if (!given.length) return null;
  if (given.length === 6 && kBoundaries.every((b) => boundaries[b] === boundaries.left)) return boundaries.left;
  return given.map((b) => `${b}=${boundaries[b]}`).join(',');
}

// Checks of a field's text as the command line would read it; each throws
// an Error that says what is wrong.
export const checks = {
  length: (text, unit) => parseLength(text, unit),
  positiveLength(text, unit) {
    const v = parseLength(text, unit);
    if (!(v > 0)) throw new Error(`"${text}" is not a positive length`);
    return v;
  },
  absorption(text) {
    if (kMaterials.includes(text)) return text;
    let v;
    try {
      v = parseNumber(text);
    } catch {
      throw new Error(`"${text}" is neither a number from 0 to 1 nor a material of the list`);
    }
    if (v < 0 || v > 1) throw new Error(`"${text}" is outside 0 to 1`);
    return v;
  },
  frequency(text) {
    const v = parseNumber(text);
    if (!(v > 0)) throw new Error(`"${text}" is not a positive frequency`);
    return v;
  },
  order(text) {
    if (text === 'auto') return text;
    if (!/^\d+$/.test(text) || Number(text) > 300) throw new Error(`"${text}" is not auto or a whole number from 0 to 300`);
    return Number(text);
  },
  whole(text) {
    if (!/^\d+$/.test(text) || Number(text) < 1) throw new Error(`"${text}" is not a whole number of at least 1`);
    return Number(text);
  },
  number: (text) => parseNumber(text),
};

// Which check each plain field takes.
const kFieldChecks = {
  order: 'order', 'points-per-octave': 'whole', 'speed-of-sound': 'number', crossover: 'frequency',
  'map-step': 'positiveLength', 'min-wall': 'length',
};

// The form's texts as the address's entries, in the page's order of keys;
// with every field whose text is wrong: [{field, option, message}].
export function readForm(form) {
  const entries = [], errors = [];
  const unit = form.elements.units.value || 'm';
  const add = (key, value) => entries.push({ key, value });
  const field = (name) => form.elements[name].value.trim();
  const check = (input, kind, text) => {
    try {
      checks[kind](text, unit);
      input.removeAttribute('aria-invalid');
      return true;
    } catch (error) {
      input.setAttribute('aria-invalid', 'true');
      errors.push({ field: input, message: error.message });
      return false;
    }
  };
  const size = [0, 1, 2].map((i) => field(`size-${i}`));
  const missing = (input) => {
    input.setAttribute('aria-invalid', 'true');
    errors.push({ field: input, message: 'a length is needed here as well' });
  };
  [0, 1, 2].forEach((i) => size[i] ? check(form.elements[`size-${i}`], 'positiveLength', size[i])
                                   : size.some((t) => t) ? missing(form.elements[`size-${i}`])
                                   : form.elements[`size-${i}`].removeAttribute('aria-invalid'));
  if (size.some((s) => s)) add('size', size.join(','));
  if (unit !== 'm') add('units', unit);
  const boundaries = {};
  for (const b of kBoundaries) {
    const input = form.elements[`absorption-${b}`];
    boundaries[b] = input.value.trim();
    if (boundaries[b]) check(input, 'absorption', boundaries[b]);
    else input.removeAttribute('aria-invalid');
  }
  // The absorption as it was written, while it still says what the fields
  // say; else the shortest text that does.
  const written = form.elements['absorption-left'].closest('[data-option]').dataset.written;
  const same = written !== undefined &&
               JSON.stringify(boundariesOf([written])) === JSON.stringify(boundaries);
  const absorption = same ? written : absorptionOf(boundaries);
  if (absorption !== null) add('absorption', absorption);
  const band = [field('band-0'), field('band-1')];
  band.forEach((b, i) => b ? check(form.elements[`band-${i}`], 'frequency', b) : form.elements[`band-${i}`].removeAttribute('aria-invalid'));
  if (band[0] || band[1]) add('band', `${band[0] || '20'}..${band[1] || '300'}`);
  // Fields of one value each, in the address only when filled in.
  const optional = (names) => {
    for (const name of names) {
      const text = field(name);
      if (!text) {
        form.elements[name].removeAttribute('aria-invalid');
        continue;
      }
      if (kFieldChecks[name]) check(form.elements[name], kFieldChecks[name], text);
      add(name, text);
    }
  };
  optional(['points-per-octave', 'order', 'speed-of-sound']);
  if (form.elements.exact.checked) add('exact', null);
  const rows = (list) => [...form.querySelectorAll(`#${list} > .item`)];
  for (const row of rows('source-list')) {
    const kind = row.dataset.kind;
    const inputs = [0, 1, 2].map((i) => row.querySelector(`[data-part="${i}"]`));
    inputs.forEach((input) => input.value.trim() ? check(input, 'length', input.value.trim()) : missing(input));
    let value = inputs.map((input) => input.value.trim()).join(',');
    if (kind === 'sub') {
      const gain = row.querySelector('[data-part="gain"]').value.trim();
      const delay = row.querySelector('[data-part="delay"]').value.trim();
      for (const [input, text] of [[row.querySelector('[data-part="gain"]'), gain], [row.querySelector('[data-part="delay"]'), delay]]) {
        if (text) check(input, 'number', text);
        else input.removeAttribute('aria-invalid');
      }
      if (gain) value += `,gain=${gain}`;
      if (delay) value += `,delay=${delay}`;
      if (row.querySelector('[data-part="invert"]').checked) value += ',invert';
      if (row.dataset.other) value += `,${row.dataset.other}`;
    }
    add(kind, value);
  }
  optional(['crossover', 'mains-rolloff', 'sub-rolloff']);
  for (const row of rows('seat-list')) {
    const inputs = [0, 1, 2].map((i) => row.querySelector(`[data-part="${i}"]`));
    inputs.forEach((input) => input.value.trim() ? check(input, 'length', input.value.trim()) : missing(input));
    add('seat', inputs.map((input) => input.value.trim()).join(','));
  }
  if (field('smooth')) add('smooth', field('smooth'));
  if (form.elements.modes.checked) add('modes', null);
  optional(['metric', 'map-step', 'min-wall']);
  return { entries, errors };
}

function setSelect(select, value) {
  if (value && ![...select.options].some((o) => o.value === value)) {
    // A value the list does not offer is kept as typed, for the engine to
    // judge, never dropped.
    const option = document.createElement('option');
    option.value = option.textContent = value;
    select.append(option);
  }
  select.value = value;
}

// The entries into the form; makeRow(kind) gives an empty row of a list.
export function fillForm(form, entries, makeRow) {
  const last = (key) => entries.filter((e) => e.key === key).map((e) => e.value).pop();
  const size = (last('size') ?? '').split(',');
  [0, 1, 2].forEach((i) => (form.elements[`size-${i}`].value = i < 2 ? size[i] ?? '' : size.slice(2).join(',')));
  const absorptions = entries.filter((e) => e.key === 'absorption').map((e) => e.value);
  const boundaries = boundariesOf(absorptions);
  for (const b of kBoundaries) form.elements[`absorption-${b}`].value = boundaries[b];
  const holder = form.elements['absorption-left'].closest('[data-option]');
  if (absorptions.length === 1) holder.dataset.written = absorptions[0];
  else delete holder.dataset.written;
  const band = last('band');
  const dots = band ? band.indexOf('..') : -1;
  form.elements['band-0'].value = band ? (dots >= 0 ? band.slice(0, dots) : band) : '';
  form.elements['band-1'].value = band && dots >= 0 ? band.slice(dots + 2) : '';
  for (const name of kPlainOptions) {
    const input = form.elements[name];
    const value = last(name) ?? '';
    if (input.tagName === 'SELECT') setSelect(input, name === 'units' && value === 'm' ? '' : value);
    else input.value = value;
  }
  for (const name of kFlags) form.elements[name].checked = entries.some((e) => e.key === name);
  const sources = form.querySelector('#source-list'), seats = form.querySelector('#seat-list');
  sources.replaceChildren();
  seats.replaceChildren();
  for (const { key, value } of entries) {
    if (!['pair', 'speaker', 'sub', 'seat'].includes(key)) continue;
    const row = makeRow(key);
    const p = splitPosition(value, key);
    p.xyz.forEach((text, i) => (row.querySelector(`[data-part="${i}"]`).value = text));
    if (key === 'sub') {
      row.querySelector('[data-part="gain"]').value = p.gain;
      row.querySelector('[data-part="delay"]').value = p.delay;
      row.querySelector('[data-part="invert"]').checked = p.invert;
      if (p.other) row.dataset.other = p.other;
    }
    (key === 'seat' ? seats : sources).append(row);
  }
}
