// The snippet content format: the markup the editor writes for its own tables and code blocks,
// the normalisations applied when content is loaded into the editor and when it is emitted,
// and the cleaning of pasted and stored HTML. Plain functions on strings; parsing happens in a
// detached document so nothing here touches the live page.
import createDOMPurify from 'dompurify'

export const TABLE_STYLE =
  'width:100%!important;table-layout:fixed!important;border-collapse:collapse!important;margin:10px 0'
export const HEADER_CELL_EXTRA = ';background:#f3f4f6!important;font-weight:600!important'
export const CODE_BLOCK_STYLE =
  'white-space:pre-wrap!important;display:block!important;background:#1e293b!important;' +
  'color:#e2e8f0!important;padding:12px 16px!important;border-radius:6px!important;' +
  'font-family:Consolas,Monaco,monospace!important;font-size:13px!important;' +
  'overflow-x:auto!important;margin:8px 0!important'
export const CODE_ELEMENT_STYLE = 'white-space:pre-wrap!important;display:block!important'
export const PASTED_TABLE_STYLE =
  'width:100%!important;table-layout:fixed!important;border-collapse:collapse!important;' +
  'margin:10px 0;border:1px solid #d1d5db'
export const PASTED_CELL_STYLE =
  'border:1px solid #d1d5db!important;padding:8px 12px!important;vertical-align:middle!important'

/** The whole style of a table cell of width `width` percent and alignment `align`. */
export function cellStyle(width, align) {
  return (
    `width:${width}%!important;text-align:${align}!important;border:1px solid #d1d5db!important;` +
    'padding:10px 14px!important;min-height:40px!important;vertical-align:middle!important;' +
    'box-sizing:border-box!important'
  )
}

export const ALLOWED_PASTE_TAGS = new Set([
  'table', 'thead', 'tbody', 'tr', 'td', 'th', 'p', 'br', 'hr', 'b', 'i', 'u', 's', 'strong', 'em',
  'mark', 'sub', 'sup', 'code', 'pre', 'tt', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'a', 'img', 'ul',
  'ol', 'li', 'blockquote', 'div', 'span', 'font',
])

export const ALLOWED_PASTE_ATTRS = new Set([
  'style', 'href', 'src', 'alt', 'title', 'colspan', 'rowspan', 'width', 'height', 'color',
])

// Office and XML leftovers that clipboard HTML from word processors carries; removed from the raw
// text before parsing, in this order.
const declaration = (name) => new RegExp(`${name}\\s*:\\s*[^;"]*`, 'gi')
export const PASTE_STRIP_PATTERNS = [
  /<\/?o:([\w.]+)[^>]*>/gi,
  /<\/?w:([\w.]+)[^>]*>/gi,
  /<\/?v:([\w.]+)[^>]*>/gi,
  /<\/?st1:([\w.]+)[^>]*>/gi,
  /<!--\[if\s[^\]]+\]>[\s\S]*?<!\[endif\]-->/gi,
  /<!--[^>]*-->/gi,
  // XML: whole <xml> data islands, XML declarations and processing instructions, stray xml tags.
  /<\\?xml\b[^>]*>[\s\S]*?<\/xml\s*>/gi,
  /<\?xml[^>]*>/gi,
  /<\/?\\?xml\b[^>]*>/gi,
  /<style[^>]*>[\s\S]*?<\/style>/gi,
  /xmlns(:\w+)?="[^"]*"/gi,
  /class="[^"]*"/gi,
  /lang="[^"]*"/gi,
  /dir="[^"]*"/gi,
  declaration('mso-[\\w-]+'),
  declaration('text-combine-horizontal'),
  declaration('text-indent'),
  /mso-[\w-]+/gi,
  /style="\s*;\s*"/gi,
  /style="\s*"/gi,
]

const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml'

function parse(html) {
  return new DOMParser().parseFromString(html, 'text/html')
}

/**
 * True when a URL attribute value would run script. Reads the value as the URL parser does:
 * leading and trailing blanks and control characters are ignored and tabs and line breaks inside
 * are dropped, so "java\tscript:" counts as well as " JavaScript:".
 */
export function isScriptUrl(value) {
  const url = String(value)
    .replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '')
    .replace(/[\t\n\r]/g, '')
  return /^javascript:/i.test(url)
}

function neutraliseScriptUrls(element) {
  for (const name of ['href', 'src']) {
    if (element.hasAttribute(name) && isScriptUrl(element.getAttribute(name))) {
      element.setAttribute(name, '#')
    }
  }
}

/** Gives every table its fixed style and every cell of a table one equal column width. */
export function normalizeTables(html) {
  const doc = parse(html)
  for (const table of doc.querySelectorAll('table')) {
    table.setAttribute('style', TABLE_STYLE)
    const rows = [...table.querySelectorAll('tr')]
    const cellsOf = (row) => row.querySelectorAll('td, th')
    const columns = Math.max(1, ...rows.map((row) => cellsOf(row).length))
    const width = Math.floor(100 / columns)
    for (const row of rows) {
      for (const cell of cellsOf(row)) {
        const previous = cell.getAttribute('style') ?? ''
        const align = previous.includes('text-align:center')
          ? 'center'
          : previous.includes('text-align:right')
            ? 'right'
            : previous.includes('text-align:justify')
              ? 'justify'
              : 'left'
        const extra = cell.localName === 'th' ? HEADER_CELL_EXTRA : ''
        cell.setAttribute('style', cellStyle(width, align) + extra)
      }
    }
  }
  return doc.body.innerHTML
}

// What the code element of an inserted code block may hold once the engine has rewritten its style
// (it drops what the block already gives it and respells the rest).
const CODE_ELEMENT_PROPERTIES = new Set(['white-space', 'white-space-collapse', 'text-wrap', 'text-wrap-mode', 'display'])

function isRewrittenCodeElementStyle(style) {
  const names = style
    .split(';')
    .map((declaration) => declaration.split(':')[0].trim().toLowerCase())
    .filter((name) => name !== '')
  return names.length > 0 && names.every((name) => CODE_ELEMENT_PROPERTIES.has(name))
}

/**
 * Flattens paragraphs inside code blocks, merges neighbouring code blocks, fixes their style, and
 * gives the code element of an inserted code block its own style back.
 */
export function normalizeCodeBlocks(html) {
  const doc = parse(html)
  for (const block of doc.querySelectorAll('pre p, pre div')) {
    block.replaceWith(doc.createTextNode('\n'), ...block.childNodes)
  }
  const blocks = [...doc.querySelectorAll('pre')]
  for (let i = blocks.length - 1; i > 0; i--) {
    const earlier = blocks[i - 1]
    const later = blocks[i]
    if (later.previousElementSibling === earlier) {
      earlier.append(doc.createElement('br'), ...later.childNodes)
      later.remove()
    }
  }
  for (const block of doc.querySelectorAll('pre')) block.setAttribute('style', CODE_BLOCK_STYLE)
  for (const code of doc.querySelectorAll('pre > code[style]')) {
    if (isRewrittenCodeElementStyle(code.getAttribute('style'))) code.setAttribute('style', CODE_ELEMENT_STYLE)
  }
  return doc.body.innerHTML
}

const ALIGN_TAG = /<([\w-]+)\s([^>]*?)\balign="(left|center|right)"([^>]*)>/gi
const STYLE_ATTR = /(^|\s)(style=")([^"]*)"/i

/** Turns the first double-quoted `align` attribute of each start tag into an inline text-align. */
export function alignAttrsToStyle(html) {
  return html.replace(ALIGN_TAG, (_tag, name, before, align, after) => {
    const rest = `${before}${after}`.replace(/\s+/g, ' ').trim()
    if (STYLE_ATTR.test(rest)) {
      const merged = rest.replace(
        STYLE_ATTR,
        (_m, lead, open, value) => `${lead}${open}text-align:${align};${value}"`,
      )
      return `<${name} ${merged}>`
    }
    return `<${name} style="text-align:${align}" ${rest}>`
  })
}

/** The normalisation applied to content before it goes into the editing area. */
export function normalizeOnLoad(html) {
  let out = html
  if (out.includes('<table')) out = normalizeTables(out)
  if (out.includes('<pre')) out = normalizeCodeBlocks(out)
  return out
}

/** The normalisation applied to the editing area's markup before it is emitted. */
export function normalizeOnEmit(html) {
  return alignAttrsToStyle(normalizeOnLoad(html))
}

// Drops whole-pixel width and height declarations, which would fight the editor's fixed table layout.
const PIXEL_SIZE = /(^|;)\s*(?:min-|max-)?(?:width|height)\s*:\s*\d+(?:\.\d+)?px\s*(?:!\s*important\s*)?(?=;|$)/gi

function pastedCellStyle(previous) {
  const rest = previous
    .replace(PIXEL_SIZE, '$1')
    .split(';')
    .map((part) => part.trim())
    .filter((part) => part !== '')
    .join(';')
  return rest === '' ? PASTED_CELL_STYLE : `${rest};${PASTED_CELL_STYLE}`
}

function cleanPastedNode(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return
  if (node.namespaceURI !== HTML_NAMESPACE || !ALLOWED_PASTE_TAGS.has(node.localName)) {
    const children = [...node.childNodes]
    node.replaceWith(...children)
    children.forEach(cleanPastedNode)
    return
  }
  for (const attr of [...node.attributes]) {
    if (!ALLOWED_PASTE_ATTRS.has(attr.name)) node.removeAttribute(attr.name)
  }
  neutraliseScriptUrls(node)
  ;[...node.childNodes].forEach(cleanPastedNode)
}

// What a browser engine writes into clipboard HTML that it re-serialises: the computed values of
// the text properties where the source set none, which would force black text and the like
// wherever the snippet is pasted. Written without blanks, as they are compared.
export const ENGINE_DEFAULT_DECLARATIONS = new Set([
  'caret-color:rgb(0,0,0)',
  'color:rgb(0,0,0)',
  '-webkit-tap-highlight-color:rgba(0,0,0,0.4)',
  'font-style:normal',
  'font-variant-caps:normal',
  'font-variant-ligatures:normal',
  'font-weight:400',
  'letter-spacing:normal',
  'orphans:auto',
  'text-align:start',
  'text-indent:0px',
  'text-transform:none',
  'white-space:normal',
  'widows:auto',
  'word-spacing:0px',
  '-webkit-text-stroke-width:0px',
  'text-decoration:none',
  'text-decoration-thickness:initial',
  'text-decoration-style:initial',
  'text-decoration-color:initial',
])

// Takes the engine's computed defaults out of an element's style, the rest as it was written; a
// span that carried nothing else goes too.
function dropEngineDefaults(element) {
  const style = element.getAttribute('style')
  if (style === null) return
  const pieces = style.split(';')
  const kept = pieces.filter((piece) => !ENGINE_DEFAULT_DECLARATIONS.has(piece.replace(/\s+/g, '').toLowerCase()))
  if (kept.length === pieces.length) return
  const rest = kept
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '')
    .join('; ')
  if (rest !== '') {
    element.setAttribute('style', rest)
  } else if (element.localName === 'span' && element.attributes.length === 1) {
    element.replaceWith(...element.childNodes)
  } else {
    element.removeAttribute('style')
  }
}

/** Cleans HTML taken from the clipboard down to the allowed elements and attributes. */
export function sanitizePastedHtml(html) {
  let text = html
  for (const pattern of PASTE_STRIP_PATTERNS) text = text.replace(pattern, '')
  const doc = parse(text)
  ;[...doc.body.childNodes].forEach(cleanPastedNode)
  doc.body.querySelectorAll('[style]').forEach(dropEngineDefaults)
  for (const table of doc.querySelectorAll('table')) table.setAttribute('style', PASTED_TABLE_STYLE)
  for (const cell of doc.querySelectorAll('table td, table th')) {
    const extra = cell.localName === 'th' ? HEADER_CELL_EXTRA : ''
    cell.setAttribute('style', pastedCellStyle(cell.getAttribute('style') ?? '') + extra)
  }
  return doc.body.innerHTML
}

let purifier = null

function contentPurifier() {
  if (purifier) return purifier
  purifier = createDOMPurify(window)
  purifier.addHook('uponSanitizeAttribute', (_node, data) => {
    if ((data.attrName === 'href' || data.attrName === 'src') && isScriptUrl(data.attrValue)) {
      data.attrValue = '#'
    }
  })
  return purifier
}

function escapeText(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;')
}

/**
 * Takes out everything that could run script or restyle the page (script and style elements,
 * frames, plug-ins, event-handler attributes, script URLs) before content enters the editing area.
 * Stored content may come from any CSV file, so it is treated as untrusted markup.
 */
export function stripActiveContent(html) {
  if (!html.includes('<')) return html
  const cleaner = contentPurifier()
  if (!cleaner.isSupported) {
    // Without a working sanitiser, markup is shown as text rather than trusted.
    return escapeText(parse(html).body.textContent ?? '')
  }
  // Links keep any scheme but script and data URLs, and their target, as the user wrote them.
  return cleaner.sanitize(html, {
    FORBID_TAGS: ['style'],
    ADD_ATTR: ['target'],
    ALLOW_UNKNOWN_PROTOCOLS: true,
  })
}

/** Markup of a freshly inserted grid table of `rows` × `cols` empty cells. */
export function gridTableHtml(rows, cols) {
  const cell = `<td style="${cellStyle(Math.floor(100 / cols), 'left')}">&nbsp;</td>`
  const row = `<tr>${cell.repeat(cols)}</tr>`
  return `<table style="${TABLE_STYLE}">${row.repeat(rows)}</table><p></p>`
}

/**
 * Markup of a table written in Markdown: `rows` are arrays of cell texts (the first is the header
 * row), `widths` the column widths in percent; a column without a width gets an equal share.
 * Cell text is kept as typed, so markup in it stays markup.
 */
export function markdownTableHtml(rows, widths) {
  const columns = Math.max(...rows.map((row) => row.length))
  const widthOf = (j) => (j < widths.length ? widths[j] : Math.floor(100 / columns))
  const renderRow = (row, tag, extra) => {
    let cells = ''
    for (let j = 0; j < columns; j++) {
      const text = (row[j] ?? '').trim()
      cells += `<${tag} style="${cellStyle(widthOf(j), 'left')}${extra}">${text === '' ? '&nbsp;' : text}</${tag}>`
    }
    return `<tr>${cells}</tr>`
  }
  const head = `<thead>${renderRow(rows[0], 'th', HEADER_CELL_EXTRA)}</thead>`
  const body = rows.length > 1 ? `<tbody>${rows.slice(1).map((row) => renderRow(row, 'td', '')).join('')}</tbody>` : ''
  return `<table style="${TABLE_STYLE}">${head}${body}</table><p></p>`
}

/** Markup of a freshly inserted, empty code block. */
export const CODE_BLOCK_HTML =
  `<pre style="${CODE_BLOCK_STYLE}"><code style="${CODE_ELEMENT_STYLE}"><br></code></pre><p></p>`

/**
 * What a paste inserts: the cleaned HTML when the clipboard offers HTML, else its plain text as
 * text, else nothing. Returns the editing command and its value, or null.
 */
export function pasteInsertion(html, text) {
  if (html) return { command: 'insertHTML', value: sanitizePastedHtml(html) }
  if (text) return { command: 'insertText', value: text }
  return null
}
