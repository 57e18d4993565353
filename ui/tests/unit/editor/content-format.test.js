// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest'
import * as contentFormat from '../../../src/editor/content-format.js'
import {
  ALLOWED_PASTE_ATTRS,
  ALLOWED_PASTE_TAGS,
  CODE_BLOCK_HTML,
  TABLE_STYLE,
  cellStyle,
  gridTableHtml,
  isScriptUrl,
  normalizeOnEmit,
  normalizeOnLoad,
  pasteInsertion,
  sanitizePastedHtml,
  stripActiveContent,
} from '../../../src/editor/content-format.js'
import {
  casesByFunction,
  editorMadeContent,
  hostileContent,
  normalizeCodeBlocksCases,
  normalizeTablesCases,
  sanitizePastedHtmlCases,
} from '../../support/content-cases.js'
import { activeContentFound } from '../../support/active-content.js'

describe.each(Object.entries(casesByFunction))('%s', (name, cases) => {
  it.each(cases)('%s', (_case, input, expected) => {
    expect(contentFormat[name](input)).toBe(expected)
  })
})

describe('load normalisation', () => {
  it.each([
    ['<p align="center">plain</p><b>x</b>', 0],
    ['<table><tr><td>x</td></tr></table>', 1],
    ['<pre>x</pre>', 1],
    ['<table><tr><td><pre>x</pre></td></tr></table>', 2],
  ])('parses %s only as often as it holds tables and code blocks (%i)', (html, parses) => {
    const parse = vi.spyOn(DOMParser.prototype, 'parseFromString')
    normalizeOnEmit(html)
    expect(parse).toHaveBeenCalledTimes(parses)
    parse.mockRestore()
  })

  it('leaves content without tables or code blocks untouched, align attributes included', () => {
    const text = '<p align="center">x</p>'
    expect(normalizeOnLoad(text)).toBe(text)
  })

  it('is stable: tables and code blocks normalised once do not change again', () => {
    // A line feed that opens a code block is dropped by any HTML parser, so code blocks made from
    // paragraphs are left out here.
    const codeBlocks = normalizeCodeBlocksCases.filter(([, input]) => !/<pre><(p|code)>/.test(input))
    for (const [, input] of [...normalizeTablesCases, ...codeBlocks]) {
      const once = normalizeOnLoad(input)
      expect(normalizeOnLoad(once)).toBe(once)
    }
  })
})

describe('stripActiveContent', () => {
  it.each(['a & b > c', 'plain text\nwith lines', ''])('returns text without "<" unchanged: %j', (text) => {
    expect(stripActiveContent(text)).toBe(text)
  })

  it.each(editorMadeContent)('keeps content the editor makes unchanged: %s', (html) => {
    expect(stripActiveContent(html)).toBe(html)
  })

  it.each(sanitizePastedHtmlCases)('keeps cleaned pasted HTML unchanged: %s', (_case, input) => {
    // As it comes back from the editing area: inserted, so parsed once more.
    const cleaned = new DOMParser().parseFromString(sanitizePastedHtml(input), 'text/html').body.innerHTML
    expect(stripActiveContent(cleaned)).toBe(cleaned)
  })

  it.each(hostileContent)('leaves nothing that runs script: %s', (html) => {
    const stripped = stripActiveContent(html)
    expect(activeContentFound(stripped)).toEqual([])
  })

  it.each([
    ['an image loses its handler', '<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['a script goes with its text', '<p>a</p><script>alert(1)</script><p>b</p>', '<p>a</p><p>b</p>'],
    ['a script link becomes "#"', '<a href=" JaVaScript:alert(1)">x</a>', '<a href="#">x</a>'],
    ['a script image source becomes "#"', '<img src="java\nscript:alert(1)">', '<img src="#">'],
    ['a style element goes', '<style>body{display:none}</style><p>x</p>', '<p>x</p>'],
    ['a frame goes', '<p>a</p><iframe src="https://example.com/"></iframe>', '<p>a</p>'],
    ['links keep any other scheme and their target',
      '<a href="obsidian://open?x" target="_blank">o</a><a href="mailto:a@b.c">m</a>',
      '<a href="obsidian://open?x" target="_blank">o</a><a href="mailto:a@b.c">m</a>'],
    ['unknown elements give way to their content', '<custom-tag a="1">c</custom-tag>', 'c'],
  ])('%s', (_case, input, expected) => {
    expect(stripActiveContent(input)).toBe(expected)
  })
})

describe('isScriptUrl', () => {
  it.each([
    ['javascript:alert(1)', true],
    ['  JAVASCRIPT:x', true],
    ['\u0001javascript:x', true],
    ['java\tscr\nipt:x', true],
    ['javascript', false],
    ['https://example.com/javascript:x', false],
    ['#', false],
    ['data:image/png;base64,AA', false],
  ])('%j → %s', (value, expected) => {
    expect(isScriptUrl(value)).toBe(expected)
  })
})

describe('allow lists', () => {
  it('hold exactly the pasted elements and attributes the editor keeps', () => {
    expect(ALLOWED_PASTE_TAGS.size).toBe(36)
    expect(ALLOWED_PASTE_ATTRS.size).toBe(10)
    expect([...ALLOWED_PASTE_ATTRS].sort()).toEqual(
      ['alt', 'color', 'colspan', 'height', 'href', 'rowspan', 'src', 'style', 'title', 'width'],
    )
  })
})

describe('inserted forms', () => {
  it('a grid table has R rows of C left-aligned cells of equal width and ends with an empty paragraph', () => {
    const html = gridTableHtml(4, 3)
    const cell = `<td style="${cellStyle(33, 'left')}">&nbsp;</td>`
    expect(html).toBe(`<table style="${TABLE_STYLE}">${`<tr>${cell.repeat(3)}</tr>`.repeat(4)}</table><p></p>`)
  })

  it('a grid table survives emit normalisation with the same widths', () => {
    const doc = new DOMParser().parseFromString(normalizeOnEmit(gridTableHtml(2, 5)), 'text/html')
    const cells = [...doc.querySelectorAll('td')]
    expect(cells).toHaveLength(10)
    for (const cell of cells) expect(cell.getAttribute('style')).toBe(cellStyle(20, 'left'))
  })

  it('a code block is a styled pre holding a code with one br, then an empty paragraph', () => {
    expect(CODE_BLOCK_HTML).toMatch(/^<pre style="[^"]+"><code style="white-space:pre-wrap!important;display:block!important"><br><\/code><\/pre><p><\/p>$/)
    expect(normalizeOnEmit(CODE_BLOCK_HTML)).toBe(CODE_BLOCK_HTML)
  })
})

describe('pasteInsertion', () => {
  it.each([
    ['HTML wins over text and is cleaned', '<p onclick="x">a</p>', 'a', { command: 'insertHTML', value: '<p>a</p>' }],
    ['text alone goes in as text, markup characters included', '', '<b>x</b> & y', { command: 'insertText', value: '<b>x</b> & y' }],
    ['nothing offered inserts nothing', '', '', null],
  ])('%s', (_case, html, text, expected) => {
    expect(pasteInsertion(html, text)).toEqual(expected)
  })
})
