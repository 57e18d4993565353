// The user's manual card order, kept in the page's local storage as the JSON text of an id array.
// Written after a drag and after a delete, read on every reload of the list; nothing removes it.
import { orderWithout } from './card-order.js'

export const ORDER_STORAGE_KEY = 'quillet_order'

/** The stored entry as it stands: text, or null when there is none. */
export function storedOrderText() {
  return localStorage.getItem(ORDER_STORAGE_KEY)
}

export function saveOrder(ids) {
  localStorage.setItem(ORDER_STORAGE_KEY, JSON.stringify(ids))
}

/** A deleted snippet's id leaves the stored order; an entry that cannot be read stays as it is. */
export function dropFromStoredOrder(id) {
  const remaining = orderWithout(storedOrderText(), id)
  if (remaining !== null) saveOrder(remaining)
}
