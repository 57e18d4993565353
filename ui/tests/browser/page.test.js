// The built page in headless Chromium: its layout, the dialogs' keys and focus, the bottom message,
// and the flows through the real bridge.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, readFile } from 'node:fs/promises'
import { join } from 'node:path'
import { startHarness } from './harness.js'
import { fiveSnippets, openWithOrder } from './page-session.js'
import { createBridgeDouble, snippet } from '../support/bridge-double.js'

const CONTENT_FIELD = '.editor-dialog .editor-body'
// Where the screenshots go for a person to look at; ctest points it into the build folder.
const artefacts = process.env.QUILLET_PAGE_ARTEFACTS

let harness, bridge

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
  return openWithOrder(harness, snippets.length, storedOrder, viewport)
}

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

describe('dialogs', () => {
  const activeIn = (page, selector) => page.evaluate((sel) => document.activeElement?.closest(sel) !== null, selector)
  const activeClass = (page) => page.evaluate(() => document.activeElement?.className ?? '')

  test('the page behind an open dialog takes no keys and no focus; Tab goes round the dialog', async () => {
    const page = await openPage(fiveSnippets())
    // The import button that opened the conflict dialog keeps no focus: Enter starts nothing.
    const items = [{ trigger: 'sig', tag: '', content: 'x' }]
    bridge.on('scan_import', () => ({ items, conflicts: items, new_count: 0 }))
    await page.locator('.header-btn', { hasText: '导入' }).click()
    await page.locator('.conflict-dialog').waitFor()
    await page.keyboard.press('Enter')
    await page.keyboard.press('Space')
    await page.waitForTimeout(200)
    assert.equal(bridge.callsOf('scan_import').length, 1)
    assert.equal(await activeIn(page, '#app'), false)
    const round = []
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab']) {
      await page.keyboard.press(key)
      round.push(await activeClass(page))
    }
    assert.deepEqual(round.map((c) => c.split(' ')[0]), ['skip-all-btn', 'replace-all-btn', 'skip-all-btn', 'replace-all-btn'])
    await page.locator('.skip-all-btn').click()
    await page.locator('.bottom-toast').waitFor()

    // Tab in the edit dialog reaches the dialog's own controls, never the card's delete behind it.
    await page.locator('.snippet-card').first().locator('button', { hasText: '编辑' }).click()
    await page.locator('.editor-dialog').waitFor()
    assert.equal(await activeIn(page, '.snippet-card'), false)
    await page.keyboard.press('Tab')
    assert.equal(await activeIn(page, '.editor-dialog'), true)
    await page.keyboard.press('Shift+Tab')
    assert.equal(await activeClass(page).then((c) => c.split(' ')[0]), 'save-btn')
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press('Tab')
      assert.equal(await activeIn(page, '.editor-dialog'), true, `Tab ${i + 1} left the dialog`)
    }
    assert.equal(await page.locator('.delete-dialog').count(), 0)
    // Inside the content editor Tab is still four blanks.
    await page.locator('.editor-dialog .editor-body').click()
    await page.keyboard.press('End')
    await page.keyboard.press('Tab')
    assert.equal(await activeClass(page).then((c) => c.includes('editor-body')), true)
    assert.match(await page.locator('.editor-dialog .editor-body').innerHTML(), /(&nbsp;| ){4}/)
    // The add dialog still puts the focus into the trigger field first.
    await page.locator('.editor-dialog .close-btn').click()
    await page.locator('.add-btn').click()
    assert.equal(await activeClass(page).then((c) => c.includes('trigger-input')), true)
    await page.close()
  })

  test('a long unbroken trigger wraps inside the delete confirmation and the conflict dialog', async () => {
    const long = 'averyveryverylongtriggerthatdoesnotfitononecardlineandneverbreaksbyitselfatallever'
    const page = await openPage([snippet('1700000001000-0001', long, '1700000001', '')], null, { width: 720, height: 600 })
    const inside = (panel, part) =>
      page.evaluate(([p, q]) => {
        const outer = document.querySelector(p).getBoundingClientRect()
        const inner = document.querySelector(q).getBoundingClientRect()
        return inner.left >= outer.left && inner.right <= outer.right
      }, [panel, part])
    await page.locator('.snippet-card button', { hasText: '删除' }).click()
    assert.equal(await inside('.delete-dialog > div', '.delete-dialog .font-mono'), true)
    if (artefacts) await page.screenshot({ path: join(artefacts, 'delete-long-trigger-720.png') })
    await page.locator('.delete-dialog .cancel-btn').click()
    const items = [{ trigger: long, tag: '', content: 'x' }]
    bridge.on('scan_import', () => ({ items, conflicts: items, new_count: 0 }))
    await page.locator('.header-btn', { hasText: '导入' }).click()
    await page.locator('.conflict-dialog').waitFor()
    assert.equal(await inside('.conflict-dialog > div', '.conflict-dialog .font-mono'), true)
    await page.close()
  })

  test('the saved message stands over the middle of the visible panel, also after scrolling it', async () => {
    const page = await openPage(fiveSnippets(), null, { width: 1100, height: 500 })
    await page.locator('.snippet-card').first().locator('button', { hasText: '编辑' }).click()
    // The panel's body between its head row and its buttons is what scrolls.
    const body = page.locator('.editor-dialog .dialog-body')
    await body.evaluate((el) => {
      el.scrollTop = el.scrollHeight
    })
    assert.ok(await body.evaluate((el) => el.scrollTop > 100), 'the panel scrolls')
    await page.locator('.save-btn').click()
    await page.locator('.save-success-toast.save-toast-visible').waitFor()
    await page.waitForTimeout(400) // its entrance
    const [toast, box] = await page.evaluate(() =>
      ['.save-success-toast', '.editor-dialog > div'].map((sel) => document.querySelector(sel).getBoundingClientRect().toJSON()),
    )
    assert.ok(Math.abs(toast.top + toast.height / 2 - (box.top + box.height / 2)) < 2, JSON.stringify({ toast, box }))
    assert.ok(Math.abs(toast.left + toast.width / 2 - (box.left + box.width / 2)) < 2)
    await page.close()
  })
})

describe('the header under the keyboard', () => {
  test('Tab reaches the expansion switch, and Space and Enter flip it', async () => {
    const page = await openPage(fiveSnippets())
    const names = []
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab')
      names.push(await page.evaluate(() => document.activeElement.textContent.trim() || document.activeElement.getAttribute('role')))
    }
    assert.deepEqual(names, ['导入', '导出', 'switch'])
    const checked = () => page.locator('.toggle-switch').getAttribute('aria-checked')
    assert.equal(await checked(), 'true')
    await page.keyboard.press('Space')
    assert.equal(await checked(), 'false')
    await page.keyboard.press('Enter')
    assert.equal(await checked(), 'true')
    for (let tries = 0; bridge.callsOf('toggle_listener').length < 2 && tries < 100; tries++) await page.waitForTimeout(20)
    assert.deepEqual(bridge.callsOf('toggle_listener'), [{ enabled: false }, { enabled: true }])
    // Its focus shows, although the header draws no outlines otherwise.
    const ring = await page.locator('.toggle-track').evaluate((el) => getComputedStyle(el).outlineStyle)
    assert.equal(ring, 'solid')
    if (artefacts) await page.screenshot({ path: join(artefacts, 'switch-focused-1100.png') })
    await page.close()
  })
})

describe('the bottom message', () => {
  test('wraps only at the window width less its margins, centred', async () => {
    const page = await openPage(fiveSnippets(), null, { width: 720, height: 600 })
    const failWith = async (text) => {
      bridge.on('scan_import', () => {
        throw text
      })
      await page.locator('.header-btn', { hasText: '导入' }).click()
      await page.locator('.bottom-toast', { hasText: text.slice(0, 5) }).waitFor()
      await page.waitForTimeout(300) // its entrance
      return page.locator('.bottom-toast').evaluate((el) => {
        const box = el.getBoundingClientRect()
        return { left: box.left, right: box.right, lines: Math.round((box.height - 20) / 20) }
      })
    }
    // Wider than half the window: one line, still centred.
    const one = await failWith('触发词'.repeat(9))
    assert.equal(one.lines, 1)
    assert.ok(one.right - one.left > 360, JSON.stringify(one))
    assert.ok(Math.abs((one.left + one.right) / 2 - 360) < 2)
    if (artefacts) await page.screenshot({ path: join(artefacts, 'toast-720.png') })
    await page.waitForFunction(() => !document.querySelector('.bottom-toast'), null, { timeout: 5000 })
    // Wider than the window: it wraps, and stays 1rem clear of both edges.
    const many = await failWith('一条很长的错误信息，'.repeat(12))
    assert.ok(many.lines > 1, JSON.stringify(many))
    assert.ok(many.left >= 15 && many.right <= 705, JSON.stringify(many))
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
