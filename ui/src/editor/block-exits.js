// Ways out of a code block, table or quote: the engines give a caret at the end of one of them
// that ends the content no line below it, so ArrowDown, Enter on an empty last line and a click
// below it lead to a line after it. No Vue here.
import { ancestorsBelow, placeCaret } from './editing-area.js'

// Blocks that a caret at their end cannot leave by itself: below the last of them there is no line.
const ENCLOSING_TAGS = ['pre', 'table', 'blockquote']
// Elements that hold no line of their own: an empty one of them is no content.
const LINE_WRAPPERS = ['div', 'p', 'span', 'code', 'b', 'i', 'u', 's', 'strong', 'em', 'font']

/** The child of the editing area that holds `node`, or null. */
function topBlockOf(root, node) {
  let top = null
  for (const element of ancestorsBelow(node, root)) top = element
  return top
}

function isEnclosing(element) {
  return element !== null && ENCLOSING_TAGS.includes(element.localName)
}

/** The enclosing block (code block, table, quote) that ends the editing area, or null. */
export function finalEnclosingBlock(root) {
  let last = root.lastChild
  while (last && last.nodeType === Node.TEXT_NODE && last.data.trim() === '') last = last.previousSibling
  return last && last.nodeType === Node.ELEMENT_NODE && isEnclosing(last) ? last : null
}

/**
 * An empty paragraph that holds the caret gets a line break, as an empty line of the engine's has:
 * without one the editing commands do not take it for a line (a list, for one, ends up nested in
 * the paragraph).
 */
export function fillEmptyLine(root, selection) {
  if (!selection || selection.rangeCount === 0 || !selection.isCollapsed) return
  const line = selection.anchorNode
  if (line?.localName === 'p' && line.childNodes.length === 0 && root.contains(line)) {
    line.append(line.ownerDocument.createElement('br'))
    placeCaret(selection, line, 0)
  }
}

/**
 * Puts the caret on a line of its own right after `block`: the empty paragraph that follows it
 * (the editor's own inserts leave one behind a table or code block), or a new one. The line holds
 * a line break until something is typed, as an empty line of the engine's does, so that the
 * editing commands take it for a line.
 */
export function openLineAfter(block, selection) {
  let next = block.nextSibling
  while (next && next.nodeType === Node.TEXT_NODE && next.data.trim() === '') next = next.nextSibling
  let line = next
  if (!(line?.localName === 'p' && line.textContent === '' && !line.querySelector(':not(br)'))) {
    line = block.ownerDocument.createElement('p')
    block.after(line)
  }
  if (!line.firstChild) line.append(block.ownerDocument.createElement('br'))
  placeCaret(selection, line, 0)
}

// A range from the caret to the end of `container`.
function restOf(container, range) {
  const rest = container.ownerDocument.createRange()
  rest.setStart(range.endContainer, range.endOffset)
  rest.setEnd(container, container.childNodes.length)
  return rest
}

// True when the range holds no text and no element but line breaks (one at most) and empty wrappers.
function holdsAtMostALineBreak(range) {
  const contents = range.cloneContents()
  if (contents.textContent !== '') return false
  const elements = [...contents.querySelectorAll('*')]
  return (
    elements.every((el) => el.localName === 'br' || LINE_WRAPPERS.includes(el.localName)) &&
    elements.filter((el) => el.localName === 'br').length <= 1
  )
}

/**
 * What ends the line before the caret inside `container`: { br } for a line break element,
 * { text, at } for a line feed in text, { wrapper } when the caret opens a block of its own
 * inside the container, { start: true } at the container's very start; null when text stands
 * before the caret on its line.
 */
function breakBeforeCaret(container, range) {
  let node = range.startContainer
  let offset = range.startOffset
  if (node.nodeType === Node.TEXT_NODE) {
    if (offset > 0) return node.data[offset - 1] === '\n' ? { text: node, at: offset - 1 } : null
    offset = [...node.parentNode.childNodes].indexOf(node)
    node = node.parentNode
  }
  for (;;) {
    if (offset > 0) {
      let leaf = node.childNodes[offset - 1]
      while (leaf.lastChild) leaf = leaf.lastChild
      if (leaf.nodeType === Node.TEXT_NODE && leaf.data === '') {
        offset = [...leaf.parentNode.childNodes].indexOf(leaf)
        node = leaf.parentNode
        continue
      }
      if (leaf.localName === 'br') return { br: leaf }
      if (leaf.nodeType === Node.TEXT_NODE) return leaf.data.endsWith('\n') ? { text: leaf, at: leaf.data.length - 1 } : null
      return null
    }
    if (node === container) return { start: true }
    if (node.localName === 'div' || node.localName === 'p') return { wrapper: node }
    offset = [...node.parentNode.childNodes].indexOf(node)
    node = node.parentNode
  }
}

// The cell of the caret when it is the last cell of its table.
function lastCellHolding(table, node) {
  const cell = node.nodeType === Node.ELEMENT_NODE ? node.closest('td, th') : node.parentElement?.closest('td, th')
  const cells = table.querySelectorAll('td, th')
  return cell && cells[cells.length - 1] === cell ? cell : null
}

/**
 * Enter on an empty last line of a code block, of a quote or of a table's last cell leaves the
 * block: the empty line goes and the caret moves to a line after the block. Returns true when it
 * did; false leaves Enter to the editor.
 */
export function leaveAtEmptyLastLine(root, selection) {
  if (!selection || selection.rangeCount === 0 || !selection.isCollapsed) return false
  const range = selection.getRangeAt(0)
  const block = topBlockOf(root, range.startContainer)
  if (!isEnclosing(block)) return false
  const container = block.localName === 'table' ? lastCellHolding(block, range.startContainer) : block
  if (!container) return false
  const rest = restOf(container, range)
  if (!holdsAtMostALineBreak(rest)) return false
  const before = breakBeforeCaret(container, range)
  if (!before) return false
  if (before.start) {
    // A quote line of its own (the engine makes a quote per line): it turns into a paragraph.
    if (block.localName === 'blockquote' && container.textContent === '') {
      const line = block.ownerDocument.createElement('p')
      line.append(block.ownerDocument.createElement('br'))
      block.replaceWith(line)
      placeCaret(selection, line, 0)
      return true
    }
    if (block.localName !== 'table') return false
  }
  rest.deleteContents()
  if (before.br) before.br.remove()
  if (before.text) before.text.deleteData(before.at, 1)
  if (before.wrapper && before.wrapper.textContent === '' && !before.wrapper.querySelector('img, hr')) before.wrapper.remove()
  openLineAfter(block, selection)
  return true
}

/** True when the caret stands at the very end of `block` (only a line break may follow it). */
export function caretAtEndOf(block, selection) {
  if (!selection || selection.rangeCount === 0) return false
  const range = selection.getRangeAt(0)
  return block.contains(range.endContainer) && holdsAtMostALineBreak(restOf(block, range))
}

/** The enclosing block that ends the editing area and holds the caret, or null. */
export function finalBlockHoldingCaret(root, selection) {
  if (!selection || selection.rangeCount === 0) return null
  const block = finalEnclosingBlock(root)
  return block && block.contains(selection.anchorNode) ? block : null
}
