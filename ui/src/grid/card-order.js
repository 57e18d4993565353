// The order in which the snippet cards are shown: newest first, then the user's manual order
// (the stored id array of stored-order.js) laid over it.

// The comparison of String.prototype.localeCompare, made once: asking localeCompare itself sets
// up the locale's collation on every call, which a list of thousands cannot afford.
const compareText = new Intl.Collator().compare

// Newest first by `created_at`, compared as text with the locale-aware comparison, so "999" sorts
// above "1000". Array sort is stable, so equal values (rows of one import) keep their file order.
export function sortNewestFirst(list) {
  return [...list].sort((a, b) => compareText(String(b.created_at), String(a.created_at)))
}

// Where several snippets share an id, the last one in the list is the one that an id finds.
function indexById(list) {
  const byId = new Map()
  for (const snippet of list) byId.set(snippet.id, snippet)
  return byId
}

// The stored id array, or null when the entry is missing, empty, not JSON or not an array.
export function parseStoredOrder(storedText) {
  if (storedText === null || storedText === undefined || storedText === '') return null
  try {
    const value = JSON.parse(storedText)
    return Array.isArray(value) ? value : null
  } catch {
    return null
  }
}

// Snippets that are not in the stored order come first, in the given order; then the stored ids
// in stored order, each replaced by its snippet, ids that no snippet has skipped.
export function applyOrder(sortedList, storedText) {
  const stored = parseStoredOrder(storedText)
  if (stored === null) return [...sortedList]
  const storedIds = new Set(stored)
  const byId = indexById(sortedList)
  const fresh = sortedList.filter((snippet) => !storedIds.has(snippet.id))
  const ordered = stored.filter((id) => byId.has(id)).map((id) => byId.get(id))
  return [...fresh, ...ordered]
}

// The list in the order of the given ids, each looked up in `list`; unknown ids are dropped.
export function orderByIds(list, ids) {
  const byId = indexById(list)
  return ids.filter((id) => byId.has(id)).map((id) => byId.get(id))
}

// The stored order without a deleted id, or null when the entry should stay as it is.
export function orderWithout(storedText, deletedId) {
  const stored = parseStoredOrder(storedText)
  if (stored === null) return null
  return stored.filter((id) => id !== deletedId)
}
