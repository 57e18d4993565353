// Pasted HTML in the editing area: the engine's insert command writes styles of its own into what
// it inserts; they are taken back. No Vue here.
import { fillEmptyLine } from './block-exits.js'

const PASTE_MARK = 'data-quillet-pasted'

// Every longhand declaration of a style text, as the engine spells it: "color:rgb(0, 0, 0)".
function declarationsOf(styleText, probe) {
  probe.style.cssText = styleText ?? ''
  return propertiesOf(probe.style).map((name) => `${name}:${probe.style.getPropertyValue(name)}`)
}

function propertiesOf(style) {
  return Array.from({ length: style.length }, (_, i) => style.item(i))
}

function setStyle(element, styleText) {
  if (styleText) element.setAttribute('style', styleText)
  else element.removeAttribute('style')
}

/**
 * Inserts pasted (already cleaned) HTML at the selection through the editing command, then takes
 * back the styles that the engine writes to keep the pasted text looking as it did where it was
 * put at first (its computed colour, caret colour, font size and the like), which would force them
 * wherever the snippet is pasted later. An element of the pasted markup gets back exactly the style
 * it came with; an element that the engine made around pasted text keeps only declarations that
 * the pasted markup itself carried. Returns, for each element it changed, the style it gave it and
 * the style the engine had written, so that a redo, which writes the engine's again, can be mended.
 */
export function insertPastedHtml(root, html) {
  const doc = root.ownerDocument
  const probe = doc.createElement('span')
  const pasted = new DOMParser().parseFromString(html, 'text/html')
  const sourceStyles = []
  const carried = new Set()
  for (const element of pasted.body.querySelectorAll('*')) {
    element.setAttribute(PASTE_MARK, String(sourceStyles.length))
    const style = element.getAttribute('style')
    sourceStyles.push(style)
    for (const declaration of declarationsOf(style, probe)) carried.add(declaration)
  }
  fillEmptyLine(root, doc.getSelection())
  const present = new Set(root.querySelectorAll('*'))
  doc.execCommand('insertHTML', false, pasted.body.innerHTML)
  const mended = []
  for (const element of root.querySelectorAll('*')) {
    const engineStyle = element.getAttribute('style')
    let style
    if (element.hasAttribute(PASTE_MARK)) {
      style = sourceStyles[Number(element.getAttribute(PASTE_MARK))] ?? null
      element.removeAttribute(PASTE_MARK)
    } else if (!present.has(element) && engineStyle !== null) {
      probe.style.cssText = ''
      for (const name of propertiesOf(element.style)) {
        const value = element.style.getPropertyValue(name)
        if (carried.has(`${name}:${value}`)) probe.style.setProperty(name, value, element.style.getPropertyPriority(name))
      }
      style = probe.getAttribute('style') || null
    } else {
      continue
    }
    if (style === engineStyle) continue
    setStyle(element, style)
    mended.push({ element, style, engineStyle })
  }
  return mended
}

/** After a redo: gives the mended elements whose engine style came back the mended one again. */
export function mendAgain(mended) {
  for (const { element, style, engineStyle } of mended) {
    if (element.isConnected && element.getAttribute('style') === engineStyle) setStyle(element, style)
  }
}
