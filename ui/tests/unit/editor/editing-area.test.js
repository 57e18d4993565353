// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { alignSelection, anchorInCodeBlock, blocksInRange, insertLineBreak } from '../../../src/editor/editing-area.js'

let root
afterEach(() => root?.remove())

function area(html) {
  root = document.createElement('div')
  root.innerHTML = html
  document.body.append(root)
  return root
}

function textNode(container, text) {
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT)
  let node
  while ((node = walker.nextNode())) if (node.data.includes(text)) return node
  throw new Error(`no text ${text}`)
}

// [text, offset] pairs; a single pair is a caret.
function selectIn(container, start, end = start) {
  const range = document.createRange()
  range.setStart(textNode(container, start[0]), start[1])
  range.setEnd(textNode(container, end[0]), end[1])
  const selection = window.getSelection()
  selection.removeAllRanges()
  selection.addRange(range)
  return selection
}

describe('alignSelection', () => {
  it.each([
    ['a caret aligns its paragraph', '<p>ab</p><p>cd</p>', [['ab', 1]], true, '<p style="text-align: center;">ab</p><p>cd</p>'],
    ['a caret in a list item aligns the item', '<ul><li>ab</li></ul>', [['ab', 0]], true, '<ul><li style="text-align: center;">ab</li></ul>'],
    ['an align attribute gives way to the style', '<p align="right">ab</p>', [['ab', 0]], true, '<p style="text-align: center;">ab</p>'],
    ['a caret in a line without block changes nothing', 'ab<b>c</b>', [['ab', 1]], true, 'ab<b>c</b>'],
    ['a range aligns every touched list item', '<ul><li>one</li><li>two</li><li>six</li></ul>', [['one', 1], ['two', 1]], true,
      '<ul><li style="text-align: center;">one</li><li style="text-align: center;">two</li><li>six</li></ul>'],
    ['blocks inside a touched block are left out', '<blockquote><p>a</p><p>b</p></blockquote><p>c</p>', [['a', 0], ['c', 1]], true,
      '<blockquote style="text-align: center;"><p>a</p><p>b</p></blockquote><p style="text-align: center;">c</p>'],
    ['table cells stay cells', '<table><tbody><tr><td>x</td><td>y</td></tr></tbody></table>', [['x', 0], ['y', 1]], true,
      '<table><tbody><tr><td style="text-align: center;">x</td><td style="text-align: center;">y</td></tr></tbody></table>'],
    ['a range inside one text node gets a paragraph of its own', 'loose text', [['loose', 6], ['text', 10]], true,
      'loose <p style="text-align: center;">text</p>'],
    ['a range over part of an element changes nothing', 'x<b>bold</b>y', [['x', 0], ['bold', 2]], false, 'x<b>bold</b>y'],
  ])('%s', (_case, html, [start, end], attempted, expected) => {
    const container = area(html)
    expect(alignSelection(container, selectIn(container, start, end), 'center')).toBe(attempted)
    expect(container.innerHTML).toBe(expected)
  })

  it('never touches the page outside the editing area', () => {
    const outside = document.createElement('p')
    outside.textContent = 'page'
    document.body.append(outside)
    const container = area('<p>in</p>')
    expect(alignSelection(container, selectIn(document.body, ['page', 1]), 'right')).toBe(false)
    expect(outside.getAttribute('style')).toBeNull()
    outside.remove()
    expect(container.innerHTML).toBe('<p>in</p>')
  })

  it('finds no blocks when the range lies inside one text node', () => {
    const container = area('<p>abc</p>')
    expect(blocksInRange(selectIn(container, ['abc', 0], ['abc', 2]).getRangeAt(0))).toEqual([])
  })
})

describe('line breaks in code blocks', () => {
  it.each([
    ['in the middle of a line one br', '<pre><code>ab</code></pre>', ['ab', 1], '<pre><code>a<br>b</code></pre>'],
    ['at the end of the block a placeholder br shows the new line', '<pre><code>ab</code></pre>', ['ab', 2], '<pre><code>ab<br><br></code></pre>'],
    ['before a following line one br', '<pre><code>ab<br>cd</code></pre>', ['ab', 2], '<pre><code>ab<br><br>cd</code></pre>'],
  ])('%s', (_case, html, caret, expected) => {
    const container = area(html)
    const selection = selectIn(container, caret)
    expect(anchorInCodeBlock(container, selection)).toBe(true)
    insertLineBreak(container, selection)
    expect(container.innerHTML).toBe(expected)
    // The caret sits right after the inserted break.
    const range = selection.getRangeAt(0)
    expect(range.collapsed).toBe(true)
    expect(range.startContainer.childNodes[range.startOffset - 1].localName).toBe('br')
  })

  it('replaces a selection by the break', () => {
    const container = area('<pre>abcd</pre>')
    insertLineBreak(container, selectIn(container, ['abcd', 1], ['abcd', 3]))
    expect(container.innerHTML).toBe('<pre>a<br>d</pre>')
  })

  it('outside a code block the anchor does not count', () => {
    const container = area('<p>x</p><pre>y</pre>')
    expect(anchorInCodeBlock(container, selectIn(container, ['x', 0]))).toBe(false)
  })
})
