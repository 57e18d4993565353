// The card grid at any length: only the rows near the visible part of the window are in the
// document, the rest of the list stays plain data. Every card has the same height, so the rows
// have one pitch; the grid is padded above and below by the rows it leaves out, which keeps the
// page as tall as the whole list and every card where it would be.
import { computed, nextTick, onBeforeUnmount, onMounted, ref, watch } from 'vue'

// A card and the gap below it, until a rendered card has been measured.
const ESTIMATED_ROW_PITCH = 117
// Rows kept in the document beyond each edge of the window, in window heights.
const OVERSCAN_SCREENS = 1
// The card widths' breakpoints: three columns from the first, two from the second.
const THREE_COLUMNS = '(min-width: 64rem)'
const TWO_COLUMNS = '(min-width: 40rem)'

function columnsNow() {
  if (window.matchMedia(THREE_COLUMNS).matches) return 3
  if (window.matchMedia(TWO_COLUMNS).matches) return 2
  return 1
}

/**
 * `items` is a ref of the whole list in display order, `gridEl` the grid element. Gives the
 * cards to render (each with its index in the list) and the grid's padding. `pin` keeps one
 * index in the document whatever the scroll position (the card being dragged): outside the
 * rendered rows it stays, hidden, before or after them.
 */
export function useVirtualGrid(items, gridEl) {
  const columns = ref(columnsNow())
  const rowPitch = ref(ESTIMATED_ROW_PITCH)
  const firstRow = ref(0)
  const lastRow = ref(0)
  const pinned = ref(-1)

  const rowCount = computed(() => Math.ceil(items.value.length / columns.value))
  const rows = computed(() => {
    const first = Math.min(firstRow.value, rowCount.value)
    return { first, last: Math.max(first, Math.min(lastRow.value, rowCount.value)) }
  })
  const start = computed(() => rows.value.first * columns.value)
  const end = computed(() => Math.min(items.value.length, rows.value.last * columns.value))
  const visibleCards = computed(() => {
    const list = items.value
    const cards = []
    for (let index = start.value; index < end.value; index++) cards.push({ snippet: list[index], index, hidden: false })
    const pin = pinned.value
    if (pin >= 0 && pin < list.length && (pin < start.value || pin >= end.value)) {
      const card = { snippet: list[pin], index: pin, hidden: true }
      if (pin < start.value) cards.unshift(card)
      else cards.push(card)
    }
    return cards
  })
  const padding = computed(() => ({
    paddingTop: `${rows.value.first * rowPitch.value}px`,
    paddingBottom: `${(rowCount.value - rows.value.last) * rowPitch.value}px`,
  }))

  // The rows that the window shows, and as many again above and below.
  function update() {
    const grid = gridEl.value
    if (!grid) return
    columns.value = columnsNow()
    const top = -grid.getBoundingClientRect().top
    const height = window.innerHeight
    const margin = height * OVERSCAN_SCREENS
    const pitch = rowPitch.value
    firstRow.value = Math.max(0, Math.floor((top - margin) / pitch))
    lastRow.value = Math.max(firstRow.value, Math.ceil((top + height + margin) / pitch))
  }

  // The pitch of the rendered rows: a card's height and the grid's row gap.
  function measure() {
    const grid = gridEl.value
    const card = grid?.querySelector('[data-index]:not([style*="none"])')
    if (!card) return
    const pitch = card.offsetHeight + (parseFloat(getComputedStyle(grid).rowGap) || 0)
    if (card.offsetHeight > 0 && Math.abs(pitch - rowPitch.value) > 0.5) {
      rowPitch.value = pitch
      update()
    }
  }

  let frame = 0
  function scheduleUpdate() {
    if (frame) return
    frame = requestAnimationFrame(() => {
      frame = 0
      update()
    })
  }

  function onResize() {
    update()
    nextTick(measure)
  }

  watch(items, () => {
    update()
    nextTick(measure)
  })
  watch(visibleCards, () => nextTick(measure))

  onMounted(() => {
    window.addEventListener('scroll', scheduleUpdate, { passive: true })
    window.addEventListener('resize', onResize)
    update()
  })

  onBeforeUnmount(() => {
    window.removeEventListener('scroll', scheduleUpdate)
    window.removeEventListener('resize', onResize)
    if (frame) cancelAnimationFrame(frame)
  })

  return {
    visibleCards,
    padding,
    start,
    end,
    pin(index) {
      pinned.value = index
    },
  }
}
