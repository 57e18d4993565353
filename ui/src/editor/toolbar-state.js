// What the toolbar shows for the selection: the formats that hold at the caret (the engine's
// command states), the block, quote, table, link, image and rule around it, and its colours.
import { reactive } from 'vue'
import { detectForeColor, detectHiliteColor, elementFlags } from './editing-area.js'

export const DEFAULT_FORE_COLOR = '#000000'
export const DEFAULT_HILITE_COLOR = '#ffff00'
const COMMAND_STATES = [
  'bold', 'italic', 'underline', 'strikeThrough', 'justifyLeft', 'justifyCenter', 'justifyRight',
  'insertUnorderedList', 'insertOrderedList',
]

export function createToolbarState() {
  return reactive({
    bold: false, italic: false, underline: false, strikeThrough: false,
    justifyLeft: false, justifyCenter: false, justifyRight: false,
    insertUnorderedList: false, insertOrderedList: false,
    heading: '', blockquote: false, codeBlock: false, table: false, link: false, image: false, hr: false,
    foreColor: DEFAULT_FORE_COLOR, hiliteColor: DEFAULT_HILITE_COLOR,
  })
}

function commandState(name) {
  try {
    return document.queryCommandState(name) === true
  } catch {
    return false
  }
}

/** Reads the state at `anchor`, a node inside the editing area `root`, into `state`, and logs it. */
export function readToolbarState(state, root, anchor) {
  for (const name of COMMAND_STATES) state[name] = commandState(name)
  Object.assign(state, elementFlags(root, anchor))
  state.foreColor = detectForeColor(root, anchor) ?? DEFAULT_FORE_COLOR
  state.hiliteColor = detectHiliteColor(root, anchor) ?? DEFAULT_HILITE_COLOR
  const s = state
  const shown = {
    heading: s.heading, bold: s.bold, italic: s.italic, underline: s.underline, strikeThrough: s.strikeThrough,
    justifyLeft: s.justifyLeft, justifyCenter: s.justifyCenter, justifyRight: s.justifyRight,
    ul: s.insertUnorderedList, ol: s.insertOrderedList, blockquote: s.blockquote, codeBlock: s.codeBlock,
    table: s.table, link: s.link, image: s.image, hr: s.hr, foreColor: s.foreColor, hiliteColor: s.hiliteColor,
  }
  console.log('[RichEditor] 选区状态:', JSON.stringify(shown))
}
