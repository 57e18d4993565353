// The toolbar's insert tools in the editing area: an image from a file, a table picked on the grid
// or written in Markdown, a code block, a horizontal rule, and a link on the selected text.
import { nextTick, ref } from 'vue'
import { CODE_BLOCK_HTML, gridTableHtml, stripActiveContent } from './content-format.js'
import { caretIntoFirstCell, placeCaret } from './editing-area.js'
import { markdownToTableHtml } from './markdown-table.js'

/**
 * `editorEl` is the editing area and `fileInput` the hidden image chooser; `focusEditor` gives the
 * area the focus and its last selection back, `exec` runs an editing command, `syncFromEditor`
 * emits the area's markup.
 */
export function useInsertTools({ editorEl, fileInput, focusEditor, exec, syncFromEditor }) {
  const linkDialogOpen = ref(false)
  const mdDialogOpen = ref(false)
  let savedLinkRange = null

  function openFileChooser() {
    fileInput.value?.click()
  }

  function insertImageFile(event) {
    const input = event.target
    const file = input.files?.[0]
    if (!file) return
    const reader = new FileReader()
    reader.onload = () => {
      focusEditor()
      exec('insertImage', reader.result)
    }
    reader.readAsDataURL(file)
    input.value = ''
  }

  // Inserts markup that opens with a `tag` element and answers that element, found by a mark that
  // it loses again at once.
  function insertMarked(html, tag) {
    const mark = 'data-quillet-new'
    focusEditor()
    exec('insertHTML', html.replace(`<${tag} `, `<${tag} ${mark} `))
    const inserted = editorEl.value?.querySelector(`${tag}[${mark}]`) ?? null
    inserted?.removeAttribute(mark)
    nextTick(syncFromEditor)
    return inserted
  }

  // The caret goes into the new table or block, which the engine would leave for the line after it.
  function insertTable(html) {
    const table = insertMarked(html, 'table')
    if (table) caretIntoFirstCell(table, window.getSelection())
  }

  function insertGridTable(rows, cols) {
    insertTable(gridTableHtml(rows, cols))
  }

  function insertCodeBlock() {
    const block = insertMarked(CODE_BLOCK_HTML, 'pre')
    if (block) placeCaret(window.getSelection(), block.querySelector('code') ?? block, 0)
  }

  function insertHorizontalRule() {
    focusEditor()
    exec('insertHorizontalRule')
  }

  function openLinkDialog() {
    const selection = window.getSelection()
    if (!selection || selection.rangeCount === 0 || selection.isCollapsed || selection.toString().trim() === '') {
      window.alert('请先选中要添加链接的文字')
      return
    }
    savedLinkRange = selection.getRangeAt(0).cloneRange()
    linkDialogOpen.value = true
  }

  function closeLinkDialog() {
    savedLinkRange = null
    linkDialogOpen.value = false
  }

  function confirmLink(url) {
    if (url === '' || !savedLinkRange) {
      closeLinkDialog()
      return
    }
    focusEditor()
    const selection = window.getSelection()
    selection.removeAllRanges()
    selection.addRange(savedLinkRange)
    exec('createLink', url)
    savedLinkRange = null
    linkDialogOpen.value = false
  }

  function openMarkdownDialog() {
    mdDialogOpen.value = true
  }

  function closeMarkdownDialog() {
    mdDialogOpen.value = false
  }

  function insertMarkdownTable(text, widths) {
    if (text.trim() === '') return
    const html = markdownToTableHtml(text, widths)
    if (html === '') return
    mdDialogOpen.value = false
    // The cells hold what was typed; whatever in it could run script stays out of the live page.
    insertTable(stripActiveContent(html))
  }

  return {
    linkDialogOpen,
    mdDialogOpen,
    openFileChooser,
    insertImageFile,
    insertGridTable,
    insertCodeBlock,
    insertHorizontalRule,
    openLinkDialog,
    closeLinkDialog,
    confirmLink,
    openMarkdownDialog,
    closeMarkdownDialog,
    insertMarkdownTable,
  }
}
