// The card grid in headless Chromium: real drags by the grip, the stored order, a long list.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { startHarness } from '../harness.js'
import { ORDER, fiveSnippets, openWithOrder } from '../page-session.js'
import { createBridgeDouble, snippet } from '../../support/bridge-double.js'

let harness, bridge

before(async () => {
  harness = await startHarness({ getBridge: () => bridge })
})

after(async () => {
  await harness?.close()
})

// A fresh page on the double's snippets, with the given stored order (none: no entry).
async function openPage(snippets, storedOrder = null, viewport = { width: 1100, height: 800 }) {
  bridge = createBridgeDouble({ snippets })
  return openWithOrder(harness, snippets.length, storedOrder, viewport)
}

const cardIds = (page) => page.$$eval('.snippet-card', (cards) => cards.map((card) => card.dataset.id))
const storedOrder = (page) => page.evaluate((key) => localStorage.getItem(key), ORDER)

// Presses the pointer on the card's grip and lets it go over the centre of another card.
async function dragCard(page, fromIndex, toIndex) {
  const cards = page.locator('.snippet-card')
  await cards.nth(fromIndex).hover()
  const grip = await cards.nth(fromIndex).locator('.drag-handle').boundingBox()
  const target = await cards.nth(toIndex).boundingBox()
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2)
  await page.mouse.down()
  await page.mouse.move(grip.x + grip.width / 2 + 5, grip.y + grip.height / 2 + 5, { steps: 5 })
  await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2, { steps: 25 })
  await page.waitForTimeout(300) // the cards that move aside take 180 ms
  await page.mouse.up()
  await page.waitForTimeout(100)
}

describe('dragging cards', () => {
  test('a drag by the grip reorders the cards and stores the order', async () => {
    const page = await openPage(fiveSnippets())
    const before = await cardIds(page)
    assert.deepEqual(before, [5, 4, 3, 2, 1].map((n) => `170000000${n}000-000${n}`))

    await dragCard(page, 3, 0)
    const afterDrag = await cardIds(page)
    assert.deepEqual(afterDrag, [before[3], before[0], before[1], before[2], before[4]])
    assert.equal(await storedOrder(page), JSON.stringify(afterDrag))
    assert.equal(await page.locator('.sortable-fallback, .sortable-ghost, .sortable-drag').count(), 0)

    // The page's own list follows the grid: a change reloads it in the dragged order.
    await page.locator('.snippet-card').nth(4).locator('button', { hasText: '删除' }).click()
    await page.locator('.confirm-delete-btn').click()
    await page.waitForFunction(() => document.querySelectorAll('.snippet-card').length === 4)
    const afterDelete = afterDrag.slice(0, 4)
    assert.deepEqual(await cardIds(page), afterDelete)
    assert.equal(await storedOrder(page), JSON.stringify(afterDelete))

    // And the next drag still works on the re-bound grid.
    await dragCard(page, 0, 2)
    const again = await cardIds(page)
    assert.deepEqual(again, [afterDelete[1], afterDelete[2], afterDelete[0], afterDelete[3]])
    assert.equal(await storedOrder(page), JSON.stringify(again))
    await page.close()
  })

  test('the stored order survives a reload, with a later snippet first', async () => {
    const page = await openPage(fiveSnippets())
    await dragCard(page, 0, 4)
    const dragged = await cardIds(page)
    bridge.state.snippets.push(snippet('1800000000000-0009', 'later', '1800000000'))
    await page.reload()
    await page.waitForFunction(() => document.querySelectorAll('.snippet-card').length === 6)
    assert.deepEqual(await cardIds(page), ['1800000000000-0009', ...dragged])
    await page.close()
  })

  test('dropping a card where it started stores the whole order', async () => {
    const page = await openPage(fiveSnippets())
    await dragCard(page, 1, 1)
    const ids = await cardIds(page)
    assert.equal(await storedOrder(page), JSON.stringify(ids))
    assert.equal(ids.length, 5)
    await page.close()
  })

  test('pressing a card outside its grip drags nothing', async () => {
    const page = await openPage(fiveSnippets())
    const before = await cardIds(page)
    const card = await page.locator('.snippet-card').nth(3).boundingBox()
    const target = await page.locator('.snippet-card').nth(0).boundingBox()
    await page.mouse.move(card.x + 20, card.y + 20)
    await page.mouse.down()
    await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2, { steps: 25 })
    await page.mouse.up()
    assert.deepEqual(await cardIds(page), before)
    assert.equal(await storedOrder(page), null)
    await page.close()
  })
})

describe('a long list', () => {
  const COUNT = 10000
  // Newest first: snippet n is the (COUNT - n)-th card.
  const longList = () =>
    Array.from({ length: COUNT }, (_, n) => snippet(`${1700000000 + n}000-${String(n % 10000).padStart(4, '0')}`, `t${n}`, String(1700000000 + n), `描述 ${n}`))
  const idOf = (n) => `${1700000000 + n}000-${String(n % 10000).padStart(4, '0')}`

  async function openLongList() {
    bridge = createBridgeDouble({ snippets: longList() })
    const page = await harness.open()
    await page.evaluate((key) => localStorage.removeItem(key), ORDER)
    await page.reload()
    await page.locator('.snippet-card').first().waitFor()
    await page.waitForTimeout(100)
    return page
  }

  test('keeps only the cards near the view in the document, the page as tall as the whole list', async () => {
    const page = await openLongList()
    const cards = await page.locator('.snippet-card').count()
    assert.ok(cards > 0 && cards < 200, `${cards} cards in the document`)
    const first = await page.locator('.snippet-card').first().boundingBox()
    const rows = Math.ceil(COUNT / 3)
    const height = await page.evaluate(() => document.documentElement.scrollHeight)
    assert.ok(height > rows * first.height, `${height} px for ${rows} rows of ${first.height} px`)

    // At the end of the page stand the oldest snippets, in their order, three to a row: the
    // 10,000th alone in the last row.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight))
    await page.waitForFunction((id) => document.querySelector(`[data-id="${id}"]`) !== null, idOf(0))
    const last = await page.$$eval('.snippet-card', (all) => all.slice(-4).map((c) => [c.querySelector('.card-trigger').textContent, Math.round(c.getBoundingClientRect().top)]))
    assert.deepEqual(last.map(([trigger]) => trigger), ['t3', 't2', 't1', 't0'])
    assert.deepEqual(last.map(([, top]) => top === last[0][1]), [true, true, true, false])
    assert.ok(await page.locator('.snippet-card').count() < 200)
    await page.close()
  })

  test('a drag carries the first card deep into the list and stores the whole order', async () => {
    const page = await openLongList()
    const cards = page.locator('.snippet-card')
    await cards.first().hover()
    const grip = await cards.first().locator('.drag-handle').boundingBox()
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2)
    await page.mouse.down()
    await page.mouse.move(grip.x + 40, grip.y + 60, { steps: 5 })
    await page.mouse.move(550, 400, { steps: 10 })
    // Wheel turns while the card is held carry the view far down the list.
    for (let i = 0; i < 40; i++) {
      await page.mouse.wheel(0, 4000)
      await page.waitForTimeout(30)
    }
    await page.mouse.move(560, 420, { steps: 5 })
    await page.waitForTimeout(400)
    const placeholder = await page.evaluate(() => {
      const ghost = document.querySelector('.snippet-card.sortable-ghost')
      const before = ghost.previousElementSibling
      return { before: before?.dataset.id ?? null, scrolled: window.scrollY }
    })
    await page.mouse.up()
    await page.waitForTimeout(300)

    const stored = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), ORDER))
    assert.equal(stored.length, COUNT)
    assert.equal(new Set(stored).size, COUNT)
    const moved = idOf(COUNT - 1)
    const at = stored.indexOf(moved)
    assert.ok(at > 1000, `the card was dropped at ${at}, the view at ${placeholder.scrolled} px`)
    assert.equal(stored[at - 1], placeholder.before)
    // Every other card keeps its order around the moved one.
    const others = Array.from({ length: COUNT - 1 }, (_, k) => idOf(COUNT - 2 - k))
    assert.deepEqual(stored.filter((id) => id !== moved), others)
    assert.equal(await page.locator('.sortable-fallback, .sortable-ghost, .sortable-drag').count(), 0)

    // The page shows what it stored: the card stands after its new neighbour.
    const shown = await page.evaluate((id) => document.querySelector(`[data-id="${id}"]`)?.previousElementSibling?.dataset.id, moved)
    assert.equal(shown, stored[at - 1])
    await page.close()
  })
})
