// The Markdown-table tool's text rules: how many columns the first line announces, the column
// widths that follow from it, and the table markup built from the typed rows.
import { markdownTableHtml } from './content-format.js'

export const MIN_COL_WIDTH = 5
export const MAX_COL_WIDTH = 90

function lines(text) {
  return text.trim().split(/\r?\n/)
}

function pieces(line) {
  let inner = line
  if (inner.startsWith('|')) inner = inner.slice(1)
  if (inner.endsWith('|')) inner = inner.slice(0, -1)
  return inner.split('|')
}

/** The column count the first line announces: every piece after a leading "|", else the non-blank ones. */
export function firstLineColumnCount(text) {
  const first = lines(text)[0]
  const found = pieces(first)
  return first.startsWith('|') ? found.length : found.filter((piece) => piece.trim() !== '').length
}

/** Equal shares of 100 percent, the last column taking the rest, none below the minimum. */
export function equalColWidths(count) {
  const share = Math.floor(100 / count)
  const widths = Array.from({ length: count }, (_, i) => (i < count - 1 ? share : 100 - share * (count - 1)))
  return widths.map((width) => Math.max(width, MIN_COL_WIDTH))
}

/**
 * The width list after the text changed: a new equal list when the first line's column count
 * differs from the list's length, else the current list, so typed widths survive edits.
 */
export function nextColWidths(text, current) {
  const count = firstLineColumnCount(text)
  if (count <= 1 && current.length === 0) return current
  if (count > 0 && count !== current.length) return equalColWidths(count)
  return current
}

/** A width held inside the allowed range; an empty or unreadable field counts as the minimum. */
export function clampColWidth(value) {
  const width = Number(value)
  if (value === '' || value === null || !Number.isFinite(width)) return MIN_COL_WIDTH
  return Math.min(Math.max(width, MIN_COL_WIDTH), MAX_COL_WIDTH)
}

const isSeparatorPiece = (piece) => piece !== '' && /^[-:|\s]+$/.test(piece)

/** The typed rows as cell texts, separator lines and empty lines left out. */
export function markdownRows(text) {
  return lines(text)
    .map((line) => pieces(line).map((piece) => piece.trim()))
    .filter((cells) => !cells.every(isSeparatorPiece) && !cells.every((cell) => cell === ''))
}

/** Table markup for the typed Markdown, or the empty text when it holds no row. */
export function markdownToTableHtml(text, widths) {
  const rows = markdownRows(text)
  return rows.length === 0 ? '' : markdownTableHtml(rows, widths)
}
