// @vitest-environment jsdom
import { describe, expect, it } from 'vitest'
import { HEADER_CELL_EXTRA, TABLE_STYLE, cellStyle } from '../../../src/editor/content-format.js'
import {
  clampColWidth,
  equalColWidths,
  firstLineColumnCount,
  markdownRows,
  markdownToTableHtml,
  nextColWidths,
} from '../../../src/editor/markdown-table.js'

describe('column widths from the first line', () => {
  it.each([
    ['leading pipe: every piece counts', '| a |  | c |', 3],
    ['no leading pipe: only non-blank pieces count', 'a || c', 2],
    ['no pipe at all', 'abc', 1],
    ['empty text', '   ', 0],
    ['carriage returns end lines too', '|a|b|\r\n|c|', 2],
  ])('%s', (_case, text, expected) => {
    expect(firstLineColumnCount(text)).toBe(expected)
  })

  it.each([
    [3, [33, 33, 34]],
    [7, [14, 14, 14, 14, 14, 14, 16]],
    [21, [...Array(20).fill(5), 20]],
    [1, [100]],
  ])('%i columns share 100 percent as %j', (count, expected) => {
    expect(equalColWidths(count)).toEqual(expected)
  })

  it.each([
    ['one column and no list stays empty', 'abc', [], []],
    ['a new column count gives equal widths', '|a|b|c|', [], [33, 33, 34]],
    ['typed widths survive an edit that keeps the count', '|a|b|c|\n|-|-|-|', [20, 30, 50], [20, 30, 50]],
    ['a changed count replaces typed widths', '|a|b|', [20, 30, 50], [50, 50]],
    ['a first line without columns keeps the old list', '', [20, 80], [20, 80]],
    ['one column replaces a longer list', 'abc', [50, 50], [100]],
  ])('%s', (_case, text, current, expected) => {
    expect(nextColWidths(text, current)).toEqual(expected)
  })

  it.each([
    [3, 5], [95, 90], [40, 40], [5, 5], [90, 90], ['', 5], ['x', 5],
  ])('%j is clamped to %j', (value, expected) => {
    expect(clampColWidth(value)).toBe(expected)
  })
})

describe('Markdown rows', () => {
  it.each([
    ['separator lines go wherever they stand', '|a|b|\n|---|:-:|\n|c|d|\n|--|--|', [['a', 'b'], ['c', 'd']]],
    ['a dash line with an empty piece stays a row', '|---||', [['---', '']]],
    ['lines of only pipes go', '|a|\n||\n|  |', [['a']]],
    ['pieces are trimmed, markup kept', '| <b>x</b> |  y |', [['<b>x</b>', 'y']]],
    ['no separator: still rows', 'a|b\nc|d', [['a', 'b'], ['c', 'd']]],
  ])('%s', (_case, text, expected) => {
    expect(markdownRows(text)).toEqual(expected)
  })

  it('builds a header row and body rows filled up to the widest row, with the given widths', () => {
    const html = markdownToTableHtml('| A | B | C |\n|---|---|---|\n| 1 | 2 |', [20, 30])
    const th = (w, t) => `<th style="${cellStyle(w, 'left')}${HEADER_CELL_EXTRA}">${t}</th>`
    const td = (w, t) => `<td style="${cellStyle(w, 'left')}">${t}</td>`
    expect(html).toBe(
      `<table style="${TABLE_STYLE}"><thead><tr>${th(20, 'A')}${th(30, 'B')}${th(33, 'C')}</tr></thead>` +
        `<tbody><tr>${td(20, '1')}${td(30, '2')}${td(33, '&nbsp;')}</tr></tbody></table><p></p>`,
    )
  })

  it('a single row gives a header and no body', () => {
    expect(markdownToTableHtml('|x|', [])).toBe(
      `<table style="${TABLE_STYLE}"><thead><tr><th style="${cellStyle(100, 'left')}${HEADER_CELL_EXTRA}">x</th></tr></thead></table><p></p>`,
    )
  })

  it.each(['|---|---|', '||\n|', '   '])('text without rows gives nothing: %j', (text) => {
    expect(markdownToTableHtml(text, [])).toBe('')
  })
})
