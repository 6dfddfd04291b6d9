// The image order the page draws while something moves: enough for the
// curve to follow, cheap enough to follow the pointer. On a slow processor
// it comes down until a draw fits the budget, so the curve still follows the
// finger, and goes back up where draws take far less.

export const kMovingOrder = 12;
export const kLeastMovingOrder = 4;
export const kMovingDraw_ms = 40;

// The order for the next draw while moving, after one at `order` took the
// engine `took_ms`. The images to an order grow as its cube: down at once to
// the order whose draw would fit, by one at least; up by one where a draw
// took less than half the budget; always within kLeastMovingOrder and
// kMovingOrder. A time that is no number keeps the order.
export function nextMovingOrder(order, took_ms) {
  if (!(took_ms >= 0)) return order;
  if (took_ms > kMovingDraw_ms && order > kLeastMovingOrder)
    return Math.max(kLeastMovingOrder, Math.min(order - 1, Math.floor(order * Math.cbrt(kMovingDraw_ms / took_ms))));
  if (took_ms < kMovingDraw_ms / 2 && order < kMovingOrder) return order + 1;
  return order;
}
