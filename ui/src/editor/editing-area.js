// DOM helpers of the editing area: the block and colour walks behind the toolbar state,
// alignment of the selection, and the line break inside code blocks. No Vue here.

export const BLOCK_TAGS = ['p', 'div', 'li', 'td', 'th', 'blockquote', 'pre', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']
export const COLOR_STOP_TAGS = ['pre', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'blockquote']

const BLOCK_SELECTOR = BLOCK_TAGS.join(',')
const IGNORED_COLORS = ['transparent', 'initial', 'rgba(0, 0, 0, 0)']

/** The elements from `node` (itself included when it is one) up to, not including, `root`. */
export function* ancestorsBelow(node, root) {
  let current = node && node.nodeType === Node.ELEMENT_NODE ? node : node?.parentElement
  while (current && current !== root && root.contains(current)) {
    yield current
    current = current.parentElement
  }
}

function rangeInside(root, range) {
  return root.contains(range.commonAncestorContainer)
}

/** The nearest block element holding `node`, below `root`; null when there is none. */
export function blockHolding(node, root) {
  for (const element of ancestorsBelow(node, root)) {
    if (BLOCK_TAGS.includes(element.localName)) return element
  }
  return null
}

/** The outermost blocks below the range's common ancestor that the range touches, in document order. */
export function blocksInRange(range) {
  const common = range.commonAncestorContainer
  if (common.nodeType !== Node.ELEMENT_NODE) return []
  const touched = [...common.querySelectorAll(BLOCK_SELECTOR)].filter((block) => range.intersectsNode(block))
  return touched.filter((block) => !touched.some((other) => other !== block && other.contains(block)))
}

function setAlignment(block, align) {
  block.style.textAlign = align
  block.removeAttribute('align')
}

/**
 * Aligns the selection inside `root`: the caret's block, or every block the range touches, or the
 * range wrapped in a new paragraph when it touches none. Returns false when nothing was attempted
 * (no range inside the editing area, or a range that cannot be wrapped), true otherwise.
 */
export function alignSelection(root, selection, align) {
  if (!selection || selection.rangeCount === 0) return false
  const range = selection.getRangeAt(0)
  if (!rangeInside(root, range)) return false
  if (range.collapsed) {
    const block = blockHolding(range.startContainer, root)
    if (block) setAlignment(block, align)
    return true
  }
  const blocks = blocksInRange(range)
  if (blocks.length === 0) {
    const paragraph = root.ownerDocument.createElement('p')
    paragraph.style.textAlign = align
    try {
      range.surroundContents(paragraph)
    } catch {
      return false
    }
  } else {
    blocks.forEach((block) => setAlignment(block, align))
  }
  selection.removeAllRanges()
  selection.addRange(range)
  return true
}

function detectColor(root, anchor, read) {
  for (const element of ancestorsBelow(anchor, root)) {
    if (COLOR_STOP_TAGS.includes(element.localName)) return null
    const found = read(element)
    if (found && !IGNORED_COLORS.includes(found)) return found
  }
  return null
}

/** The text colour set on the anchor's inline ancestors, stopping at tables, code blocks and quotes. */
export function detectForeColor(root, anchor) {
  return detectColor(root, anchor, (element) =>
    element.localName === 'font' && element.getAttribute('color') ? element.getAttribute('color') : element.style.color,
  )
}

/** The background colour set on the anchor's inline ancestors, with the same stops. */
export function detectHiliteColor(root, anchor) {
  return detectColor(root, anchor, (element) => element.style.backgroundColor)
}

/** The flags of the toolbar that come from the elements around the anchor. */
export function elementFlags(root, anchor) {
  const flags = { heading: '', blockquote: false, codeBlock: false, table: false, link: false, image: false, hr: false }
  const named = { blockquote: 'blockquote', pre: 'codeBlock', table: 'table', a: 'link', img: 'image', hr: 'hr' }
  for (const element of ancestorsBelow(anchor, root)) {
    const name = element.localName
    if (/^h[1-6]$/.test(name) && flags.heading === '') flags.heading = name.toUpperCase()
    if (named[name]) flags[named[name]] = true
  }
  return flags
}

/** True when the selection's anchor lies inside a code block of the editing area. */
export function anchorInCodeBlock(root, selection) {
  if (!selection || selection.rangeCount === 0) return false
  for (const element of ancestorsBelow(selection.anchorNode, root)) {
    if (element.localName === 'pre') return true
  }
  return false
}

function followedByContent(node, block) {
  for (let current = node; current && current !== block; current = current.parentNode) {
    for (let next = current.nextSibling; next; next = next.nextSibling) {
      if (next.nodeType !== Node.TEXT_NODE || next.data !== '') return true
    }
  }
  return false
}

/**
 * Replaces the selection inside a code block by a line break and puts the caret after it. A break
 * at the very end of the block would not show a new line, so the new line gets a placeholder br.
 */
export function insertLineBreak(root, selection) {
  const range = selection.getRangeAt(0)
  range.deleteContents()
  const br = root.ownerDocument.createElement('br')
  range.insertNode(br)
  const block = br.closest('pre')
  if (block && !followedByContent(br, block)) br.after(root.ownerDocument.createElement('br'))
  range.setStartAfter(br)
  range.collapse(true)
  selection.removeAllRanges()
  selection.addRange(range)
}

/** True when the selection's anchor lies inside `root`. */
export function anchorInside(root, selection) {
  return Boolean(selection && selection.rangeCount > 0 && selection.anchorNode && root.contains(selection.anchorNode))
}

/** Puts a collapsed caret at `offset` of `node`. */
export function placeCaret(selection, node, offset) {
  const range = node.ownerDocument.createRange()
  range.setStart(node, offset)
  range.collapse(true)
  selection.removeAllRanges()
  selection.addRange(range)
}

/**
 * Puts the caret into the table's first cell and brings the table into view, as much of it as fits
 * with that cell. A cell that holds only its placeholder blank has it selected, so that typing
 * replaces it; otherwise the caret goes to the end of the cell's text.
 */
export function caretIntoFirstCell(table, selection) {
  const cell = table.querySelector('th, td')
  if (!cell) return
  const range = cell.ownerDocument.createRange()
  range.selectNodeContents(cell)
  if (/\S/.test(cell.textContent)) range.collapse(false)
  selection.removeAllRanges()
  selection.addRange(range)
  table.scrollIntoView({ block: 'nearest' })
  cell.scrollIntoView({ block: 'nearest' })
}
