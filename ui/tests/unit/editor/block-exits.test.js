// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest'
import { fillEmptyLine, finalEnclosingBlock, leaveAtEmptyLastLine, openLineAfter } from '../../../src/editor/block-exits.js'

let root
afterEach(() => root?.remove())

// The editing area from markup in which "|" marks the caret.
function areaWithCaret(html) {
  root = document.createElement('div')
  root.innerHTML = html
  document.body.append(root)
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT)
  let node
  while ((node = walker.nextNode()) && !node.data.includes('|'));
  const selection = window.getSelection()
  selection.removeAllRanges()
  if (!node) return selection
  const at = node.data.indexOf('|')
  const range = document.createRange()
  if (node.data === '|') {
    const parent = node.parentNode
    const index = [...parent.childNodes].indexOf(node)
    node.remove()
    range.setStart(parent, index)
  } else {
    node.deleteData(at, 1)
    range.setStart(node, at)
  }
  selection.addRange(range)
  return selection
}

const caretLine = (selection) => selection.anchorNode.localName

describe('Enter on an empty last line', () => {
  it.each([
    ['a code block leaves, its empty line gone', '<pre><code>code<br>|<br></code></pre>', true, '<pre><code>code</code></pre><p><br></p>'],
    ['into the empty paragraph already after it', '<pre><code>a<br>|<br></code></pre><p></p>', true, '<pre><code>a</code></pre><p><br></p>'],
    ['a line feed in the text ends the line as a break does', '<pre>a\n|</pre>', true, '<pre>a</pre><p><br></p>'],
    ['not with text before the caret on its line', '<pre><code>co|de</code></pre>', false, '<pre><code>code</code></pre>'],
    ['not with text after the caret', '<pre><code>a<br>|b</code></pre>', false, '<pre><code>a<br>b</code></pre>'],
    ['not in a fresh, empty code block', '<pre><code>|<br></code></pre>', false, '<pre><code><br></code></pre>'],
    ['an empty quote of its own turns into a paragraph', '<blockquote>q</blockquote><blockquote>|<br></blockquote>', true, '<blockquote>q</blockquote><p><br></p>'],
    ['an empty line block inside a quote goes', '<blockquote>q<div>|<br></div></blockquote>', true, '<blockquote>q</blockquote><p><br></p>'],
    ['not on a quote line with text', '<blockquote>q|</blockquote>', false, '<blockquote>q</blockquote>'],
    ['the last cell of a table leaves the table', '<table><tbody><tr><td>a</td><td>b<br>|<br></td></tr></tbody></table>', true,
      '<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table><p><br></p>'],
    ['not another cell', '<table><tbody><tr><td>a<br>|<br></td><td>b</td></tr></tbody></table>', false,
      '<table><tbody><tr><td>a<br><br></td><td>b</td></tr></tbody></table>'],
    ['not outside these blocks', '<p>a<br>|<br></p>', false, '<p>a<br><br></p>'],
  ])('%s', (_name, html, left, expected) => {
    const selection = areaWithCaret(html)
    expect(leaveAtEmptyLastLine(root, selection)).toBe(left)
    expect(root.innerHTML).toBe(expected)
    if (left) expect(caretLine(selection)).toBe('p')
  })
})

describe('the line after a block', () => {
  it('is made after a final block, or is the empty paragraph already there', () => {
    const selection = areaWithCaret('<p>x</p><table><tbody><tr><td>|a</td></tr></tbody></table> ')
    const table = finalEnclosingBlock(root)
    expect(table.localName).toBe('table')
    openLineAfter(table, selection)
    expect(root.innerHTML).toBe('<p>x</p><table><tbody><tr><td>a</td></tr></tbody></table><p><br></p> ')
    expect(finalEnclosingBlock(root)).toBeNull()
    openLineAfter(table, selection)
    expect(root.querySelectorAll('p')).toHaveLength(2)
  })

  it('an empty paragraph holding the caret gets a line break, nothing else does', () => {
    const selection = areaWithCaret('<p>a</p><p></p>')
    selection.collapse(root.lastChild, 0)
    fillEmptyLine(root, selection)
    expect(root.innerHTML).toBe('<p>a</p><p><br></p>')
    selection.collapse(root.firstChild.firstChild, 1)
    fillEmptyLine(root, selection)
    expect(root.innerHTML).toBe('<p>a</p><p><br></p>')
  })
})
