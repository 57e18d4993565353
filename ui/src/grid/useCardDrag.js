// Reordering the cards by dragging their grip (SortableJS in its fallback mode, with the placeholder
// card and the floating copy). The grid holds only the cards near the view, so the list follows
// every move the library makes in the document at once: cards that scroll into view during the
// drag then land where the list says, and the dragged card stays in the document however far it
// travels. At the drop the whole order is stored.
import Sortable from 'sortablejs'
import { orderByIds } from './card-order.js'
import { saveOrder } from './stored-order.js'

/**
 * `gridEl` is the grid element, `items` the ref of the whole list in display order, `grid` the
 * virtual grid (its first rendered index and `pin`).
 */
export function useCardDrag({ gridEl, items, grid }) {
  let sorter = null

  // The rendered cards in document order, as indices into the list; the floating copy is no card.
  function renderedIndices() {
    return [...gridEl.value.children]
      .filter((el) => el.dataset.index !== undefined && el !== Sortable.ghost)
      .map((el) => Number(el.dataset.index))
  }

  // The list in the order that the document shows: the rendered cards, in document order, take
  // the place of the rendered rows. Returns the dragged card's new index.
  function followDocument(dragged) {
    const list = items.value
    const indices = renderedIndices()
    const rendered = new Set(indices)
    const start = grid.start.value
    const end = grid.end.value
    const before = list.filter((_, index) => index < start && !rendered.has(index))
    const after = list.filter((_, index) => index >= end && !rendered.has(index))
    items.value = [...before, ...indices.map((index) => list[index]), ...after]
    return before.length + indices.indexOf(Number(dragged.dataset.index))
  }

  function onStart(event) {
    grid.pin(Number(event.item.dataset.index))
  }

  function onChange(event) {
    grid.pin(followDocument(event.item))
  }

  function onEnd(event) {
    followDocument(event.item)
    grid.pin(-1)
    const ids = items.value.map((snippet) => snippet.id)
    saveOrder(ids)
    items.value = orderByIds(items.value, ids)
  }

  function initDragSort() {
    if (!gridEl.value) return
    sorter?.destroy()
    sorter = Sortable.create(gridEl.value, {
      handle: '.drag-handle',
      animation: 180,
      ghostClass: 'sortable-ghost',
      fallbackClass: 'sortable-fallback',
      dragClass: 'sortable-drag',
      forceFallback: true,
      onStart,
      onChange,
      onEnd,
    })
  }

  function destroyDragSort() {
    sorter?.destroy()
    sorter = null
  }

  return { initDragSort, destroyDragSort }
}
