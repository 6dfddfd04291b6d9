// Lengths as the command line reads and the page writes them: a number with
// an optional unit (2.4m, 240cm, 2400mm, 1e3mm, 8ft, 8', 96in, 96", 8'6",
// 8' 6", 8'6 1/2", 102 1/2", 1/2"), a bare number in the room's unit. The
// reader follows the program's own rules and words, so that the page can
// place a handle and flag a bad field before the engine sees it.

export const kUnits = { m: 1, cm: 0.01, mm: 0.001, ft: 0.3048, in: 0.0254 };
export const kUnitNames = { m: 'metres', cm: 'centimetres', mm: 'millimetres', ft: 'feet', in: 'inches' };

// A plain decimal at the start of text: [value, characters used], or null.
function leadingNumber(text) {
  const match = /^-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/.exec(text);
  if (!match) return null;
  const value = Number(match[0]);
  return Number.isFinite(value) ? [value, match[0].length] : null;
}

const wholeNumber = (text) => (/^\d+$/.test(text) ? Number(text) : null);

// "N/D", a proper fraction.
function fraction(text) {
  const slash = text.indexOf('/');
  if (slash < 0) return null;
  const n = wholeNumber(text.slice(0, slash)), d = wholeNumber(text.slice(slash + 1));
  if (n === null || d === null || d === 0 || n >= d) return null;
  return n / d;
}

// The inches after a feet mark: "6", "6.5", "6 1/2", "1/2", each with an
// optional closing '"'.
function inchesPart(text) {
  if (text.endsWith('"')) text = text.slice(0, -1);
  if (!text) return null;
  const f = fraction(text);
  if (f !== null) return f;
  const blank = text.indexOf(' ');
  if (blank >= 0) {
    const whole = wholeNumber(text.slice(0, blank)), part = fraction(text.slice(blank + 1));
    return whole === null || part === null ? null : whole + part;
  }
  const n = leadingNumber(text);
  if (!n || n[1] !== text.length || text[0] === '-') return null;
  return n[0];
}

// The length in metres, or throws an Error whose message says what is wrong.
export function parseLength(text, unit = 'm') {
  const shown = `"${text}"`;
  if (text.length > 1 && text.endsWith('"')) {
    const f = fraction(text.slice(0, -1));
    if (f !== null) return f * kUnits.in;
  }
  const number = leadingNumber(text);
  if (!number) throw new Error(`${shown} is not a length (a number with an optional unit: m, cm, mm, ft, in, ' or ")`);
  const [value, used] = number;
  const negative = text[0] === '-';
  const rest = text.slice(used);
  if (!rest) return value * kUnits[unit];
  if (rest === '"') return value * kUnits.in;
  const negativeError = `${shown} is negative in feet and inches, which reads two ways; give a negative length in ` +
                        'one unit (as -6in or -0.5ft)';
  if (rest[0] === "'") {
    let inches = rest.slice(1);
    if (!inches) return value * kUnits.ft;
    if (inches[0] === ' ') inches = inches.slice(1);
    const inch = inchesPart(inches);
    if (inch === null) throw new Error(`${shown} is not a length in feet and inches (as 8'6" or 8'6 1/2")`);
    if (negative) throw new Error(negativeError);
    return value * kUnits.ft + inch * kUnits.in;
  }
  if (rest[0] === ' ' && rest.includes('/')) {
    const digits = text.slice(negative ? 1 : 0, used);
    const tail = rest.slice(1);
    const part = tail.length > 1 && tail.endsWith('"') ? fraction(tail.slice(0, -1)) : null;
    if (wholeNumber(digits) === null || part === null)
      throw new Error(`${shown} is not a length in inches with a fraction (as 102 1/2")`);
    if (negative) throw new Error(negativeError);
    return (value + part) * kUnits.in;
  }
  if (Object.hasOwn(kUnits, rest)) return value * kUnits[rest];
  throw new Error(`${shown} has an unknown unit "${rest}" (m, cm, mm, ft, in, ' or ", written right after the number)`);
}

// A plain number, as the command line reads one (no "+", no "inf").
export function parseNumber(text) {
  const n = leadingNumber(text);
  if (!n || n[1] !== text.length) throw new Error(`"${text}" is not a number`);
  return n[0];
}

// The shortest decimal text of x with at most `places` decimals.
export function decimal(x, places) {
  let text = x.toFixed(places);
  if (text.includes('.')) text = text.replace(/0+$/, '').replace(/\.$/, '');
  return text === '-0' ? '0' : text;
}

// How finely a moved position is written in each unit: a millimetre, or a
// sixteenth of an inch.
export const kResolution_m = { m: 0.001, cm: 0.001, mm: 0.001, ft: 0.0254 / 16, in: 0.0254 / 16 };

// A length in metres as the page writes it back in the room's unit: bare
// decimals in metric units and inches, feet and inches as 8'6 1/2" in feet
// (a bare number would be feet there, and a tape measure reads inches).
export function formatLength(metres, unit = 'm') {
  if (unit === 'ft') {
    const sixteenths = Math.round(Math.abs(metres) / (kUnits.in / 16));
    if (metres < 0) return `-${decimal(sixteenths / 16, 4)}in`;
    const feet = Math.floor(sixteenths / (12 * 16));
    const inches = (sixteenths - feet * 12 * 16) / 16;
    const whole = Math.floor(inches);
    let part = sixteenths % 16, denominator = 16;
    while (part && part % 2 === 0) { part /= 2; denominator /= 2; }
    const inchText = part ? (whole ? `${whole} ${part}/${denominator}` : `${part}/${denominator}`) : `${whole}`;
    return inches ? `${feet}'${inchText}"` : `${feet}'`;
  }
  if (unit === 'in') return decimal(metres / kUnits.in, 4);
  return decimal(metres / kUnits[unit], unit === 'm' ? 3 : unit === 'cm' ? 1 : 0);
}
