// RichEditor in headless Chromium: typing, formatting, inserts, paste, dialogs and the bound
// value, plus the content-format tables run on the browser's own HTML parser.
import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { fixture, startHarness } from '../harness.js'
import { casesByFunction, editorMadeContent, hostileContent } from '../../support/content-cases.js'

let harness
before(async () => {
  harness = await startHarness({ root: fixture('editor/fixture'), viewport: { width: 760, height: 900 } })
})
after(async () => {
  await harness?.close()
})

// A fresh tab with the editor mounted on `content`.
async function openEditor(content = '') {
  const page = await harness.open({
    before: (initial) => {
      window.__initialContent = initial
    },
    beforeArg: content,
  })
  await page.waitForSelector('.editor-body')
  return page
}

const value = (page) => page.evaluate(() => window.harness.value())
const areaHtml = (page) => page.evaluate(() => document.querySelector('.editor-body').innerHTML)

// The bound value must always be the emit-normalised markup of the editing area.
async function assertValueFollowsArea(page) {
  const [bound, expected] = await page.evaluate(() => [
    window.harness.value(),
    window.contentFormat.normalizeOnEmit(document.querySelector('.editor-body').innerHTML),
  ])
  assert.equal(bound, expected)
  return bound
}

// Puts the caret at the end of the editing area (or selects `text` when given).
async function select(page, text = null) {
  await page.evaluate((wanted) => {
    const area = document.querySelector('.editor-body')
    area.focus()
    const range = document.createRange()
    if (wanted === null) {
      range.selectNodeContents(area)
      range.collapse(false)
    } else {
      const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT)
      let node
      while ((node = walker.nextNode()) && !node.data.includes(wanted));
      if (!node) throw new Error(`no text ${wanted}`)
      const start = node.data.indexOf(wanted)
      range.setStart(node, start)
      range.setEnd(node, start + wanted.length)
    }
    const selection = window.getSelection()
    selection.removeAllRanges()
    selection.addRange(range)
  }, text)
}

async function selectAcross(page, fromText, toText) {
  await page.evaluate(([from, to]) => {
    const area = document.querySelector('.editor-body')
    area.focus()
    const find = (wanted) => {
      const walker = document.createTreeWalker(area, NodeFilter.SHOW_TEXT)
      let node
      while ((node = walker.nextNode()) && !node.data.includes(wanted));
      return node
    }
    const range = document.createRange()
    range.setStart(find(from), 0)
    const end = find(to)
    range.setEnd(end, end.data.length)
    window.getSelection().removeAllRanges()
    window.getSelection().addRange(range)
  }, [fromText, toText])
}

const button = (page, title) => page.locator(`.rich-editor [title="${title}"]`)

async function paste(page, html, text) {
  await page.evaluate(([h, t]) => {
    const data = new DataTransfer()
    if (h !== null) data.setData('text/html', h)
    if (t !== null) data.setData('text/plain', t)
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })
    document.querySelector('.editor-body').dispatchEvent(event)
  }, [html, text])
}

describe('content format on Chromium', () => {
  it('gives the same markup as the unit tables', async () => {
    const page = await openEditor()
    for (const [fn, cases] of Object.entries(casesByFunction)) {
      for (const [name, input, expected] of cases) {
        const got = await page.evaluate(([f, i]) => window.contentFormat[f](i), [fn, input])
        assert.equal(got, expected, `${fn}: ${name}`)
      }
    }
    await page.close()
  })

  it('keeps editor-made content and strips everything active from hostile content', async () => {
    const page = await openEditor()
    for (const html of editorMadeContent) {
      assert.equal(await page.evaluate((h) => window.contentFormat.stripActiveContent(h), html), html)
    }
    for (const html of hostileContent) {
      const found = await page.evaluate((h) => window.activeContentFound(window.contentFormat.stripActiveContent(h)), html)
      assert.deepEqual(found, [], html)
    }
    await page.close()
  })
})

describe('loading and the bound value', () => {
  it('opens stored content with unequal table widths and emits the equal widths before any edit', async () => {
    const page = await openEditor('<table><tr><td style="width:70%">a</td><td style="width:30%">b</td></tr></table>')
    const emitted = await page.evaluate(() => window.harness.emitted)
    assert.equal(emitted.length, 1)
    assert.match(emitted[0], /^<table style="width:100%!important[^"]*"><tbody><tr><td style="width:50%!important;text-align:left/)
    assert.equal(await areaHtml(page), emitted[0])
    await page.close()
  })

  it('loads hostile stored content without running it, and emits it cleaned', async () => {
    const hostile =
      '<p>x</p><img src="broken.png" onerror="window.__ran = 1"><script>window.__ran = 2</script>' +
      '<a href="javascript:window.__ran=3">l</a><iframe srcdoc="<script>parent.__ran=4</script>"></iframe>'
    const page = await openEditor(hostile)
    await page.waitForTimeout(300)
    assert.equal(await page.evaluate(() => window.__ran), undefined)
    const bound = await value(page)
    assert.equal(bound, '<p>x</p><img src="broken.png"><a href="#">l</a>')
    assert.equal(await areaHtml(page), bound)
    await page.close()
  })

  it('reads imported plain text as HTML and shows the placeholder only while the area is empty', async () => {
    const page = await openEditor('line one\nline <b>two</b>')
    assert.equal(await page.evaluate(() => document.querySelector('.editor-body').innerText), 'line one line two')
    assert.equal(await page.locator('.editor-body b').count(), 1)
    await page.evaluate(() => window.harness.setValue(''))
    const placeholder = () =>
      page.evaluate(() => getComputedStyle(document.querySelector('.editor-body'), '::before').content)
    assert.equal(await placeholder(), '"输入替换后的文本内容..."')
    await page.evaluate(() => window.harness.setValue('<br>'))
    assert.equal(await placeholder(), 'none')
    await page.close()
  })

  it('an outside change rewrites the area and a value the editor emitted does not', async () => {
    const page = await openEditor('<p>first</p>')
    await page.evaluate(() => window.harness.setValue('<p>second</p>'))
    assert.equal(await areaHtml(page), '<p>second</p>')
    await page.evaluate(() => {
      document.querySelector('.editor-body p').firstChild.__mark = 'kept'
    })
    await select(page)
    await page.keyboard.type('!')
    // The harness binds the value back like v-model: the area keeps its own nodes.
    assert.equal(await page.evaluate(() => document.querySelector('.editor-body p').firstChild.__mark), 'kept')
    assert.equal(await assertValueFollowsArea(page), '<p>second!</p>')
    await page.close()
  })
})

describe('typing and formatting', () => {
  it('emits after every keystroke and the caret stays where it was', async () => {
    const page = await openEditor('<p>ab</p>')
    await select(page)
    const word = 'Hello & 你好'
    for (let i = 0; i < word.length; i++) {
      await page.keyboard.type(word[i])
      await assertValueFollowsArea(page)
      const caret = await page.evaluate(() => {
        const area = document.querySelector('.editor-body')
        const range = window.getSelection().getRangeAt(0)
        const before = document.createRange()
        before.setStart(area, 0)
        before.setEnd(range.startContainer, range.startOffset)
        // Trailing blanks show as non-breaking spaces while typing.
        const text = area.textContent.replace(/\u00a0/g, ' ')
        return { offset: before.toString().length, collapsed: range.collapsed, text }
      })
      assert.deepEqual(caret, { offset: 3 + i, collapsed: true, text: `ab${word.slice(0, i + 1)}` })
    }
    assert.equal(await value(page), '<p>abHello &amp; 你好</p>')
    await page.close()
  })

  it('bolds a selection, marks the bold button and clears it again', async () => {
    const page = await openEditor()
    await page.click('.editor-body')
    await page.keyboard.type('make me bold')
    await select(page, 'me')
    await button(page, '加粗 (Ctrl+B)').click()
    assert.equal(await assertValueFollowsArea(page), 'make <b>me</b> bold')
    await select(page, 'me')
    await page.evaluate(() => window.getSelection().collapseToEnd())
    await page.waitForFunction(() => document.querySelector('[title="加粗 (Ctrl+B)"]').classList.contains('active'))
    await select(page, 'bold')
    await page.waitForFunction(() => !document.querySelector('[title="加粗 (Ctrl+B)"]').classList.contains('active'))
    await select(page, 'me')
    await button(page, '清除格式').click()
    assert.equal(await assertValueFollowsArea(page), 'make me bold')
    await page.close()
  })

  it('colours the selection through the colour inputs, and undo takes it back', async () => {
    const page = await openEditor('<p>paint this</p>')
    const pick = (index, colour) =>
      page.evaluate(([i, c]) => {
        const input = document.querySelectorAll('.color-input')[i]
        input.value = c
        input.dispatchEvent(new Event('input', { bubbles: true }))
      }, [index, colour])
    await select(page, 'this')
    await pick(0, '#ff0000')
    await select(page, 'paint')
    await pick(1, '#00ff00')
    assert.equal(
      await assertValueFollowsArea(page),
      '<p><span style="background-color: rgb(0, 255, 0);">paint</span> <font color="#ff0000">this</font></p>',
    )
    await select(page, 'this')
    await page.waitForFunction(() => document.querySelector('.color-bar').style.background === 'rgb(255, 0, 0)')
    await button(page, '撤销 (Ctrl+Z)').click()
    await button(page, '撤销 (Ctrl+Z)').click()
    assert.equal(await assertValueFollowsArea(page), '<p>paint this</p>')
    await button(page, '重做 (Ctrl+Y)').click()
    assert.equal(await assertValueFollowsArea(page), '<p>paint <font color="#ff0000">this</font></p>')
    await page.close()
  })

  it('Tab and Shift+Tab insert four blanks and keep the focus', async () => {
    const page = await openEditor('<p>x</p>')
    await select(page)
    await page.keyboard.press('Tab')
    await page.keyboard.press('Shift+Tab')
    assert.equal(await page.evaluate(() => document.activeElement.className), 'editor-body')
    const text = await page.evaluate(() => document.querySelector('.editor-body').textContent)
    assert.equal(text.replace(/\u00a0/g, ' '), 'x        ')
    await assertValueFollowsArea(page)
    await page.close()
  })

  it('takes a Tab that the engine gives no key name as Tab (Shift+Tab typed through X)', async () => {
    const page = await openEditor('<p>x</p>')
    await select(page)
    const taken = await page.evaluate(() => {
      const init = { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true, bubbles: true, cancelable: true }
      return !document.querySelector('.editor-body').dispatchEvent(new KeyboardEvent('keydown', init))
    })
    assert.equal(taken, true)
    assert.equal(await page.evaluate(() => document.activeElement.className), 'editor-body')
    const text = await page.evaluate(() => document.querySelector('.editor-body').textContent)
    assert.equal(text.replace(/\u00a0/g, ' '), 'x    ')
    await assertValueFollowsArea(page)
    await page.close()
  })

  it('aligns the caret block, each touched list item, and wraps a selection inside one line', async () => {
    const page = await openEditor('<p>para</p><ul><li>one</li><li>two</li></ul>loose text')
    await select(page, 'par')
    await page.evaluate(() => window.getSelection().collapseToStart())
    await button(page, '居中对齐').click()
    await selectAcross(page, 'one', 'two')
    await button(page, '右对齐').click()
    await select(page, 'text')
    await button(page, '居中对齐').click()
    assert.equal(
      await assertValueFollowsArea(page),
      '<p style="text-align: center;">para</p><ul><li style="text-align: right;">one</li>' +
        '<li style="text-align: right;">two</li></ul>loose <p style="text-align: center;">text</p>',
    )
    await page.close()
  })

  it('leaves a caret line without a block unchanged and still emits it', async () => {
    const page = await openEditor('just text')
    await select(page)
    const before = await page.evaluate(() => window.harness.emitted.length)
    await button(page, '右对齐').click()
    const emitted = await page.evaluate(() => window.harness.emitted)
    assert.equal(emitted.length, before + 1)
    assert.equal(emitted.at(-1), 'just text')
    await page.close()
  })

  it('shows the heading of the caret and none of its options inside an h4', async () => {
    const page = await openEditor('<h2>two</h2><h4>four</h4><pre><code><span style="color: red">c</span>d</code></pre>')
    await select(page, 'two')
    await page.waitForFunction(() => document.querySelector('.heading-sel').value === 'H2')
    await select(page, 'four')
    await page.waitForFunction(() => document.querySelector('.heading-sel').selectedIndex === -1)
    await select(page, 'd')
    await page.waitForFunction(() => document.querySelector('[title="代码块"]').classList.contains('active'))
    const faces = await page.locator('.color-label .btn.active').count()
    assert.equal(faces, 0)
    await select(page, 'c')
    await page.waitForFunction(() => document.querySelector('.color-label .btn').classList.contains('active'))
    await page.close()
  })

  it('turns a paragraph into a heading through the block select', async () => {
    const page = await openEditor('<p>title</p>')
    await select(page, 'tit')
    await page.selectOption('.heading-sel', 'H1')
    assert.equal(await assertValueFollowsArea(page), '<h1>title</h1>')
    await page.close()
  })
})

describe('inserts', () => {
  it('inserts a grid table picked on the popup and closes it', async () => {
    const page = await openEditor('<p>before</p>')
    await select(page)
    await button(page, '网格表格').click()
    assert.equal(await page.locator('.grid-cell.active').count(), 4)
    await page.hover('.grid-cell[data-row="4"][data-col="3"]')
    assert.equal(await page.locator('.grid-size').textContent(), '4 × 3')
    assert.equal(await page.locator('.grid-cell.active').count(), 12)
    await page.click('.grid-cell[data-row="4"][data-col="3"]')
    assert.equal(await page.locator('.table-grid-popup').count(), 0)
    await page.waitForFunction(() => window.harness.value().includes('<table'))
    const shape = await page.evaluate(() => {
      const doc = new DOMParser().parseFromString(window.harness.value(), 'text/html')
      return [...doc.querySelectorAll('tr')].map((tr) => [...tr.cells].map((td) => td.style.width))
    })
    assert.deepEqual(shape, Array(4).fill(['33%', '33%', '33%']))
    await assertValueFollowsArea(page)
    await page.close()
  })

  // Where the caret is: its cell's tag and text, whether it selects that text, and whether the cell
  // is the table's first and shows in the editing area.
  const caretCell = (page) =>
    page.evaluate(() => {
      const selection = window.getSelection()
      const node = selection.anchorNode
      const cell = (node?.nodeType === 1 ? node : node?.parentElement)?.closest('td, th')
      if (!cell) return null
      const box = cell.getBoundingClientRect()
      const area = document.querySelector('.editor-body').getBoundingClientRect()
      return {
        cell: cell.localName,
        first: cell.closest('table').querySelector('td, th') === cell,
        selected: selection.toString(),
        shown: box.top >= area.top && box.bottom <= area.bottom,
      }
    })

  it('puts the caret into the first cell of a new table, in view, so that typing fills it', async () => {
    const long = Array.from({ length: 40 }, (_, i) => `<p>line ${i}</p>`).join('')
    const page = await openEditor(long)
    await select(page)
    await button(page, '网格表格').click()
    await page.click('.grid-cell[data-row="3"][data-col="2"]')
    // The grid's cells hold a placeholder blank, which the caret selects.
    assert.deepEqual(await caretCell(page), { cell: 'td', first: true, selected: '\u00a0', shown: true })
    await page.keyboard.type('one')
    assert.equal(await page.locator('.editor-body td').first().textContent(), 'one')
    await assertValueFollowsArea(page)

    await select(page)
    await button(page, 'Markdown 表格').click()
    await page.waitForFunction(() => document.activeElement?.classList.contains('md-textarea'))
    await page.keyboard.type('| head | two |\n| a | b |')
    await page.click('.btn-confirm')
    // A header cell with text takes the caret at its end.
    assert.deepEqual(await caretCell(page), { cell: 'th', first: true, selected: '', shown: true })
    await page.keyboard.type('er')
    assert.equal(await page.locator('.editor-body th').first().textContent(), 'header')
    await page.close()
  })

  it('picks the size of the grid cell that the keyboard focuses and closes once the focus leaves', async () => {
    const page = await openEditor('<p>x</p>')
    await select(page)
    await button(page, '网格表格').focus()
    await page.keyboard.press('Enter')
    for (let i = 0; i < 8; i++) await page.keyboard.press('Tab')
    assert.equal(await page.locator('.grid-size').textContent(), '2 × 3')
    await page.keyboard.press('Enter')
    await page.waitForFunction(() => window.harness.value().includes('<table'))
    assert.equal(await page.locator('.editor-body tr').count(), 2)
    assert.equal(await page.locator('.editor-body tr').first().locator('td').count(), 3)
    assert.equal(await page.evaluate(() => document.activeElement.className), 'editor-body')

    await button(page, '网格表格').focus()
    await page.keyboard.press('Enter')
    await page.keyboard.press('Shift+Tab')
    assert.equal(await page.locator('.table-grid-popup').count(), 0)
    await page.close()
  })

  it('the grid popup falls back to 2 × 2 off a cell and closes on a click outside, also inside a box that stops clicks', async () => {
    const page = await openEditor()
    await button(page, '网格表格').click()
    await page.hover('.grid-cell[data-row="5"][data-col="5"]')
    await page.hover('.grid-label')
    assert.equal(await page.locator('.grid-size').textContent(), '2 × 2')
    await page.click('#stopper')
    assert.equal(await page.locator('.table-grid-popup').count(), 0)
    await button(page, '网格表格').click()
    await button(page, '网格表格').click()
    assert.equal(await page.locator('.table-grid-popup').count(), 0)
    await page.close()
  })

  it('a code block takes Enter as a line break inside the block', async () => {
    const page = await openEditor()
    await select(page)
    await button(page, '代码块').click()
    await page.waitForFunction(() => window.harness.value().includes('<pre'))
    await page.keyboard.type('a')
    await page.keyboard.press('Enter')
    assert.match(await value(page), /<code[^>]*>a<br><br><\/code>/)
    await page.keyboard.type('b')
    await page.keyboard.press('ArrowLeft')
    await page.keyboard.press('Enter')
    await page.keyboard.type('c')
    const bound = await assertValueFollowsArea(page)
    assert.equal(await page.locator('.editor-body pre').count(), 1)
    const pre = await page.evaluate((html) => {
      const doc = new DOMParser().parseFromString(html, 'text/html')
      const block = doc.querySelector('pre')
      return { style: block.getAttribute('style'), lines: block.querySelector('code').innerHTML, after: block.nextSibling?.outerHTML }
    }, bound)
    assert.equal(pre.style, await page.evaluate(() => window.contentFormat.CODE_BLOCK_STYLE))
    // Enter at the start of the line "b" pushes it down and keeps the caret before it.
    assert.equal(pre.lines, 'a<br><br>cb')
    assert.equal(pre.after, '<p></p>')
    await page.close()
  })

  it('quote, rule and image insert their elements', async () => {
    const page = await openEditor('<p>quote me</p>')
    await select(page, 'quote')
    await button(page, '引用块').click()
    assert.match(await assertValueFollowsArea(page), /^<blockquote>quote me<\/blockquote>/)
    await select(page)
    await button(page, '当前在分隔线上').click()
    assert.match(await assertValueFollowsArea(page), /<hr>/)
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
    const file = { name: 'dot.png', mimeType: 'image/png', buffer: png }
    for (const expected of [1, 2]) {
      await page.setInputFiles('.rich-editor input[type=file]', file)
      await page.waitForFunction((n) => document.querySelectorAll('.editor-body img').length === n, expected)
    }
    const bound = await assertValueFollowsArea(page)
    assert.equal(bound.match(/<img src="data:image\/png;base64,iVBOR/g).length, 2)
    await page.close()
  })

  it('links the selected text through the dialog, and alerts without a selection', async () => {
    const page = await openEditor('<p>see docs here</p>')
    const alerts = []
    page.on('dialog', async (dialog) => {
      alerts.push(dialog.message())
      await dialog.dismiss()
    })
    await select(page)
    await button(page, '插入链接').click()
    await select(page, ' ')
    await button(page, '插入链接').click()
    assert.deepEqual(alerts, ['请先选中要添加链接的文字', '请先选中要添加链接的文字'])
    assert.equal(await page.locator('.modal-overlay').count(), 0)
    await select(page, 'docs')
    await button(page, '插入链接').click()
    await page.waitForFunction(() => document.activeElement?.classList.contains('modal-input'))
    await page.keyboard.type('https://example.com/d')
    await page.keyboard.press('Enter')
    assert.equal(await page.locator('.modal-overlay').count(), 0)
    assert.equal(await assertValueFollowsArea(page), '<p>see <a href="https://example.com/d">docs</a> here</p>')
    await page.close()
  })

  it('builds a Markdown table with typed widths, clamped, and emits equal widths', async () => {
    const page = await openEditor('<p>x</p>')
    await select(page)
    await button(page, 'Markdown 表格').click()
    await page.waitForFunction(() => document.activeElement?.classList.contains('md-textarea'))
    assert.equal(await page.locator('.btn-confirm').isDisabled(), true)
    await page.keyboard.type('| A | B | C |\n|---|---|---|\n| 1 | 2 |')
    const widths = () => page.$$eval('.col-width-input', (inputs) => inputs.map((i) => i.value))
    assert.deepEqual(await widths(), ['33', '33', '34'])
    await page.fill('.col-width-input >> nth=0', '3')
    await page.locator('.col-width-input >> nth=1').fill('95')
    await page.locator('.col-width-input >> nth=2').focus()
    assert.deepEqual(await widths(), ['5', '90', '34'])
    await page.click('.btn-confirm')
    assert.equal(await page.locator('.modal-overlay').count(), 0)
    await page.waitForFunction(() => document.querySelector('.editor-body th'))
    assert.deepEqual(await page.$$eval('.editor-body th', (cells) => cells.map((c) => c.style.width)), ['5%', '90%', '34%'])
    const bound = await assertValueFollowsArea(page)
    // Inserted where the caret was before the dialog took the focus.
    assert.match(bound, /^<p>x<\/p><table /)
    const cells = await page.evaluate((html) => {
      const doc = new DOMParser().parseFromString(html, 'text/html')
      return [...doc.querySelectorAll('th, td')].map((c) => [c.localName, c.style.width, c.textContent])
    }, bound)
    assert.deepEqual(cells, [
      ['th', '33%', 'A'], ['th', '33%', 'B'], ['th', '33%', 'C'],
      ['td', '33%', '1'], ['td', '33%', '2'], ['td', '33%', '\u00a0'],
    ])
    await page.close()
  })
})

describe('leaving a block that ends the content', () => {
  const textOutside = (page, text) =>
    page.evaluate((t) => {
      const doc = new DOMParser().parseFromString(window.harness.value(), 'text/html')
      const holder = [...doc.body.querySelectorAll('*')].find((el) => el.childNodes.length && [...el.childNodes].some((n) => n.nodeType === 3 && n.data.includes(t)))
      return holder ? holder.closest('pre, table, blockquote') === null : null
    }, text)

  it('ArrowDown, Enter on an empty last line and a click below each lead out of a final code block', async () => {
    for (const leave of ['ArrowDown', 'Enter', 'click']) {
      const page = await openEditor('<p>first</p>')
      await select(page)
      await button(page, '代码块').click()
      await page.waitForFunction(() => window.harness.value().includes('<pre'))
      await page.keyboard.type('code')
      if (leave === 'ArrowDown') await page.keyboard.press('ArrowDown')
      if (leave === 'Enter') {
        await page.keyboard.press('Enter')
        await page.keyboard.press('Enter')
      }
      if (leave === 'click') {
        const area = await page.locator('.editor-body').boundingBox()
        await page.mouse.click(area.x + 40, area.y + area.height - 8)
      }
      await page.keyboard.type('after')
      const bound = await assertValueFollowsArea(page)
      assert.equal(await textOutside(page, 'after'), true, `${leave}: ${bound}`)
      // The code keeps its one line: the empty line that Enter made is gone again.
      assert.match(bound, /<code[^>]*>code<\/code><\/pre><p>after<\/p>$/, leave)
      await page.close()
    }
  })

  it('a list meant for after a final code block lands after it', async () => {
    const page = await openEditor('<pre><code>x</code></pre>')
    await page.evaluate(() => {
      const code = document.querySelector('.editor-body code')
      document.querySelector('.editor-body').focus()
      window.getSelection().collapse(code.firstChild, 1)
    })
    await page.keyboard.press('ArrowDown')
    await button(page, '无序列表').click()
    await page.keyboard.type('item')
    const bound = await assertValueFollowsArea(page)
    // After the block, not in it (the engine makes a list from a paragraph its own way).
    assert.equal(await textOutside(page, 'item'), true, bound)
    assert.match(bound, /<\/pre>(<p><\/p>)?<ul><li>item(<br>)?<\/li><\/ul>(<p><\/p>)?$/)
    await page.close()
  })

  it('a final quote and a final table are left by Enter on an empty last line and by a click below', async () => {
    for (const [content, caretIn] of [
      ['<blockquote>quoted</blockquote>', 'blockquote'],
      ['<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>', 'td:last-child'],
    ]) {
      for (const leave of ['Enter', 'click']) {
        const page = await openEditor(content)
        await page.evaluate((sel) => {
          const holder = document.querySelector(`.editor-body ${sel}`)
          document.querySelector('.editor-body').focus()
          window.getSelection().collapse(holder.lastChild, holder.lastChild.length)
        }, caretIn)
        if (leave === 'Enter') {
          await page.keyboard.press('Enter')
          await page.keyboard.press('Enter')
        } else {
          const area = await page.locator('.editor-body').boundingBox()
          await page.mouse.click(area.x + 40, area.y + area.height - 8)
        }
        await page.keyboard.type('after')
        const bound = await assertValueFollowsArea(page)
        assert.equal(await textOutside(page, 'after'), true, `${caretIn} ${leave}: ${bound}`)
        assert.match(bound, /(quoted<\/blockquote>|b<\/td><\/tr><\/tbody><\/table>)<p>after<\/p>$/, `${caretIn} ${leave}`)
        await page.close()
      }
    }
  })
})

describe('the editor dialogs', () => {
  it('keep the Markdown dialog inside a small window, its body scrolling', async () => {
    const page = await openEditor('<p>x</p>')
    await page.setViewportSize({ width: 720, height: 500 })
    await select(page)
    await button(page, 'Markdown 表格').click()
    await page.waitForFunction(() => document.activeElement?.classList.contains('md-textarea'))
    const columns = Array.from({ length: 20 }, (_, i) => `列${i + 1}`)
    await page.keyboard.type(`| ${columns.join(' | ')} |`)
    await page.waitForFunction(() => document.querySelectorAll('.col-width-input').length === 20)
    const parts = await page.evaluate(() =>
      Object.fromEntries(['.modal-box', '.modal-header', '.modal-footer'].map((sel) => {
        const box = document.querySelector(sel).getBoundingClientRect()
        return [sel, { top: box.top, bottom: box.bottom }]
      })),
    )
    for (const [part, box] of Object.entries(parts)) assert.ok(box.top >= 0 && box.bottom <= 500, `${part} ${JSON.stringify(box)}`)
    // What does not fit is reached by scrolling the body: the last width field and the button.
    const body = page.locator('.modal-box .dialog-body')
    assert.ok(await body.evaluate((el) => el.scrollHeight > el.clientHeight))
    await page.locator('.col-width-input').last().scrollIntoViewIfNeeded()
    await page.locator('.col-width-input').last().fill('7')
    await page.locator('.btn-confirm').click()
    await page.waitForFunction(() => document.querySelector('.editor-body table'))
    await page.close()
  })
})

describe('paste', () => {
  it('inserts cleaned HTML when the clipboard offers it', async () => {
    const page = await openEditor('<p>start </p>')
    await select(page)
    await paste(page, '<span class="MsoNormal" onclick="window.__ran=1" style="color: red">red</span><script>window.__ran=2</script>', 'red')
    const bound = await assertValueFollowsArea(page)
    assert.match(bound, /<span style="color: red;?">red<\/span>/)
    assert.doesNotMatch(bound, /onclick|class=|<script/)
    assert.equal(await page.evaluate(() => window.__ran), undefined)
    await page.close()
  })

  it('inserts plain text as text, markup characters included, and nothing for an empty clipboard', async () => {
    const page = await openEditor('<p>t</p>')
    await select(page)
    await paste(page, null, '<b>x</b> & y')
    assert.equal(await assertValueFollowsArea(page), '<p>t&lt;b&gt;x&lt;/b&gt; &amp; y</p>')
    await paste(page, null, null)
    assert.equal(await value(page), '<p>t&lt;b&gt;x&lt;/b&gt; &amp; y</p>')
    await page.close()
  })
})
