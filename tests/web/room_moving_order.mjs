// The order the room page draws while something moves, for a table of draw
// times: it comes down to the order whose draw fits the budget (the images
// grow as the cube of the order), by one at least, never below the least;
// it goes up by one where a draw takes less than half the budget, never
// above the order the page starts at; in between, and for a time that is no
// number, it stays.
//   node tests/web/room_moving_order.mjs
import { kLeastMovingOrder, kMovingDraw_ms, kMovingOrder, nextMovingOrder } from '../../src/host/web/roompage/room-moving-order.js';

const kCases = [
  // order, the engine's time, the next order
  [12, 15, 12],                   // fast at the top: stays
  [12, 30, 12],                   // within the budget
  [12, 41, 11],                   // just over: one down
  [12, 8 * kMovingDraw_ms, 6],    // 8 times the budget: half the order
  [12, 27 * kMovingDraw_ms, 4],   // 27 times: a third
  [12, 1000 * kMovingDraw_ms, kLeastMovingOrder],
  [kLeastMovingOrder, 500, kLeastMovingOrder],
  [6, 5, 7],                      // fast again: back up a step at a time
  [11, 19, 12],
  [8, 25, 8],
  [12, NaN, 12],
  [9, undefined, 9],
];

let failures = 0;
for (const [order, took, expected] of kCases) {
  const next = nextMovingOrder(order, took);
  const ok = next === expected && next >= kLeastMovingOrder && next <= kMovingOrder;
  if (!ok) failures++;
  console.log(`${ok ? 'ok' : 'FAIL'}: order ${order} after ${took} ms -> ${next}${ok ? '' : ` (expected ${expected})`}`);
}
// From the top, a processor eight times too slow settles in a few draws at
// the order that fits, and stays there.
let order = kMovingOrder, draws = 0;
const engine_ms = (n) => 8 * kMovingDraw_ms * (n / kMovingOrder) ** 3;
for (; draws < 20 && nextMovingOrder(order, engine_ms(order)) !== order; ++draws) order = nextMovingOrder(order, engine_ms(order));
const settled = draws <= 3 && engine_ms(order) <= kMovingDraw_ms && engine_ms(order) >= kMovingDraw_ms / 2;
if (!settled) failures++;
console.log(`${settled ? 'ok' : 'FAIL'}: eight times too slow settles at order ${order} (${engine_ms(order).toFixed(0)} ms a draw) after ${draws} draws`);
console.log(`${kCases.length + 1 - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
