// The built page in headless Chromium: real drags by the grip, the stored order, the layout.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, readFile } from 'node:fs/promises'
import { join } from 'node:path'
import { startHarness } from './harness.js'
import { createBridgeDouble, snippet } from '../support/bridge-double.js'

const ORDER = 'quillet_order'
const CONTENT_FIELD = '.editor-dialog .editor-body'
// Where the screenshots go for a person to look at; ctest points it into the build folder.
const artefacts = process.env.QUILLET_PAGE_ARTEFACTS

let harness, bridge

const fiveSnippets = () => [
  snippet('1700000001000-0001', 'sig', '1700000001', '邮件签名'),
  snippet('1700000002000-0002', 'addr', '1700000002', '公司地址'),
  snippet('1700000003000-0003', 'thanks', '1700000003', ''),
  snippet('1700000004000-0004', 'averyveryverylongtriggerthatdoesnotfitononecardline', '1700000004', '一条很长很长的描述文字，用来检查卡片上的描述是否在一行里用省略号截断'),
  snippet('1700000005000-0005', 'meet', '1700000005', '会议邀请'),
]

before(async () => {
  harness = await startHarness({ getBridge: () => bridge })
  if (artefacts) await mkdir(artefacts, { recursive: true })
})

after(async () => {
  await harness?.close()
})

// A fresh page on the double's snippets, with the given stored order (none: no entry).
async function openPage(snippets, storedOrder = null, viewport = { width: 1100, height: 800 }) {
  bridge = createBridgeDouble({ snippets })
  const page = await harness.open({ viewport })
  await page.evaluate(
    ([key, value]) => (value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value)),
    [ORDER, storedOrder],
  )
  await page.reload()
  await page.waitForFunction((count) => document.querySelectorAll('.snippet-card').length === count, snippets.length)
  // The drag controller is bound on the render tick after the list arrives.
  await page.waitForTimeout(50)
  return page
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

describe('the look', () => {
  test('the document loads one script module and one style sheet from ./assets/', async () => {
    const html = await readFile(join(harness.distDir, 'index.html'), 'utf8')
    const scripts = html.match(/<script\b[^>]*>/g)
    assert.equal(scripts.length, 1)
    assert.match(scripts[0], /type="module".* src="\.\/assets\/[^"]+\.js"/)
    const sheets = html.match(/<link\b[^>]*rel="stylesheet"[^>]*>/g)
    assert.equal(sheets.length, 1)
    assert.match(sheets[0], / href="\.\/assets\/[^"]+\.css"/)
    assert.match(html, /<body>\s*<div id="app"><\/div>\s*<\/body>/)
    const page = await openPage(fiveSnippets())
    assert.deepEqual(
      await page.evaluate(() => [document.title, document.documentElement.lang, document.characterSet, document.querySelector('meta[name=viewport]').content]),
      ['Quillet', 'zh-CN', 'UTF-8', 'width=device-width, initial-scale=1.0'],
    )
    assert.deepEqual(await page.evaluate(() => getComputedStyle(document.body).margin), '0px')
    await page.close()
  })

  for (const [width, columns] of [
    [1100, 3],
    [800, 2],
    [500, 1],
  ]) {
    test(`${columns} card column(s) at ${width} px`, async () => {
      const page = await openPage(fiveSnippets(), null, { width, height: 800 })
      const lefts = await page.$$eval('.snippet-card', (cards) => cards.map((c) => Math.round(c.getBoundingClientRect().left)))
      assert.equal(new Set(lefts).size, columns)
      await page.close()
    })
  }

  test('the list and the open dialog have the palette, type and spacing of the design', async () => {
    const page = await openPage(fiveSnippets())
    const style = (selector, properties) =>
      page.$eval(
        selector,
        (el, props) => Object.fromEntries(props.map((p) => [p, getComputedStyle(el)[p]])),
        properties,
      )
    assert.deepEqual(await style('#app > div', ['backgroundColor', 'minHeight']), {
      backgroundColor: 'oklch(0.967 0.003 264.542)',
      minHeight: '800px',
    })
    assert.deepEqual(await style('header', ['backgroundColor', 'paddingTop', 'paddingLeft']), {
      backgroundColor: 'rgb(255, 255, 255)',
      paddingTop: '10px',
      paddingLeft: '24px',
    })
    assert.deepEqual(await style('.toggle-track', ['backgroundColor', 'width', 'height']), {
      backgroundColor: 'oklch(0.723 0.219 149.579)',
      width: '36px',
      height: '20px',
    })
    assert.equal((await style('.toggle-thumb', ['boxShadow'])).boxShadow, 'rgba(0, 0, 0, 0.15) 0px 1px 3px 0px')
    assert.deepEqual(await style('.snippet-card', ['borderTopColor', 'borderRadius', 'paddingTop']), {
      borderTopColor: 'oklch(0.967 0.003 264.542)',
      borderRadius: '8px',
      paddingTop: '12px',
    })
    assert.deepEqual(await style('.card-grid', ['maxWidth', 'columnGap']), { maxWidth: '896px', columnGap: '12px' })
    assert.deepEqual(await style('.add-btn', ['backgroundColor', 'width', 'bottom', 'zIndex']), {
      backgroundColor: 'oklch(0.723 0.219 149.579)',
      width: '56px',
      bottom: '24px',
      zIndex: '40',
    })
    const longTrigger = await style('.snippet-card:nth-child(2) .card-trigger', ['textOverflow', 'whiteSpace', 'fontWeight'])
    assert.deepEqual(longTrigger, { textOverflow: 'ellipsis', whiteSpace: 'nowrap', fontWeight: '700' })
    const [filledTag, blankTag] = await page.$$eval('.card-tag', (tags) =>
      [tags[0], tags[2]].map((t) => t.getBoundingClientRect().height),
    )
    assert.equal(blankTag, filledTag)
    if (artefacts) await page.screenshot({ path: join(artefacts, 'list-1100.png') })

    await page.locator('.add-btn').click()
    await page.locator('.trigger-input').pressSequentially('ab1')
    assert.deepEqual(await style('.editor-dialog', ['backgroundColor', 'zIndex']), {
      backgroundColor: 'oklab(0 0 0 / 0.4)',
      zIndex: '50',
    })
    assert.deepEqual(await style('.editor-dialog > div', ['maxWidth', 'paddingTop', 'borderRadius']), {
      maxWidth: '672px',
      paddingTop: '24px',
      borderRadius: '12px',
    })
    assert.equal((await style('.trigger-input', ['borderTopColor'])).borderTopColor, 'oklch(0.704 0.191 22.216)')
    assert.equal((await style('.save-btn', ['backgroundColor'])).backgroundColor, 'oklch(0.872 0.01 258.338)')
    await page.locator(CONTENT_FIELD).first().click()
    await page.keyboard.type('您好，这是替换内容')
    await page.waitForFunction(() => !document.querySelector('.save-btn').disabled)
    await page.waitForTimeout(300) // the colour transition
    assert.equal((await style('.save-btn', ['backgroundColor'])).backgroundColor, 'oklch(0.623 0.214 259.815)')
    assert.equal(await page.evaluate(() => document.body.style.overflow), 'hidden')
    if (artefacts) await page.screenshot({ path: join(artefacts, 'dialog-1100.png') })
    await page.close()
  })
})

describe('import through the real bridge', () => {
  test('a cancelled picker shows nothing; conflicts are asked about and the outcome reported', async () => {
    const page = await openPage(fiveSnippets())
    await page.locator('.header-btn', { hasText: '导入' }).click()
    await page.waitForFunction(() => !document.querySelector('.busy-overlay'))
    assert.equal(await page.locator('.bottom-toast').count(), 0)

    const items = [
      { trigger: 'sig', tag: '新签名', content: '<p>新</p>' },
      { trigger: 'fresh', tag: '', content: 'plain' },
    ]
    bridge.on('scan_import', () => ({ items, conflicts: [items[0]], new_count: 1 }))
    await page.locator('.header-btn', { hasText: '导入' }).click()
    await page.locator('.conflict-dialog').waitFor()
    assert.equal(await page.locator('.conflict-dialog h2').textContent(), ' 检测到 1 个触发词冲突 ')
    if (artefacts) await page.screenshot({ path: join(artefacts, 'conflict-1100.png') })
    await page.locator('.replace-all-btn').click()
    await page.locator('.bottom-toast', { hasText: '成功导入 2 条 新增 1 替换 1' }).waitFor()
    await page.waitForFunction(() => document.querySelectorAll('.snippet-card').length === 6)
    assert.equal(await page.locator('.snippet-card .card-trigger').first().textContent(), 'fresh')
    await page.waitForTimeout(300) // the message's entrance
    if (artefacts) await page.screenshot({ path: join(artefacts, 'toast-1100.png') })
    await page.close()
  })
})

describe('the add/edit dialog with the content editor', () => {
  test('a new snippet is saved with the editor content and the dialog turns into its edit dialog', async () => {
    const page = await openPage(fiveSnippets())
    await page.locator('.add-btn').click()
    await page.locator('.trigger-input').pressSequentially('hello')
    const editor = page.locator(CONTENT_FIELD)
    await editor.click()
    await page.keyboard.type('x')
    await page.keyboard.press('Backspace')
    // What an emptied editor leaves behind counts as no content.
    await page.waitForTimeout(100)
    assert.equal(await page.locator('.save-btn').isDisabled(), true)

    await page.keyboard.type('Hello & 你好')
    await page.locator('.save-btn').click()
    await page.locator('.editor-dialog h2', { hasText: '编辑片段' }).waitFor()
    await page.locator('.save-success-toast.save-toast-visible').waitFor()
    const [added] = bridge.callsOf('add_snippet')
    assert.equal(added.trigger, 'hello')
    assert.equal(added.tag, '')
    assert.match(added.content, /Hello &amp; 你好/)
    assert.equal(await page.locator('.save-btn').textContent(), '保存')

    await editor.click()
    await page.keyboard.press('Control+End')
    await page.keyboard.type('!')
    await page.locator('.save-btn').click()
    await page.waitForFunction(() => document.querySelector('.snippet-card .card-trigger')?.textContent === 'hello')
    await page.waitForTimeout(100)
    const [updated] = bridge.callsOf('update_snippet')
    assert.equal(bridge.callsOf('add_snippet').length, 1)
    assert.equal(updated.id, bridge.state.snippets.at(-1).id)
    assert.match(updated.content, /Hello &amp; 你好!/)

    await page.locator('.close-btn').click()
    assert.equal(await page.evaluate(() => document.body.style.overflow), '')
    await page.locator('.snippet-card').first().locator('button', { hasText: '编辑' }).click()
    assert.equal(await page.locator('.trigger-input').inputValue(), 'hello')
    assert.match(await page.locator(CONTENT_FIELD).innerText(), /Hello & 你好!/)
    await page.close()
  })
})
