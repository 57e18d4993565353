// The open dialogs, the newest on top. Only the top one takes keys: Tab and Shift+Tab go round its
// own controls, and a key meant for anything outside it is dropped. A control that takes Tab for
// itself (marked `data-keeps-tab`, as the content editor's area is) is left with Escape for the
// control after it. When a dialog closes, the control that had the focus before it opened gets it
// back.
import { isTabKey } from './keys.js'

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]:not([tabindex="-1"])',
].join(',')

// { dialog, opener, openerRange }: the dialog's backdrop, the element that had the focus when it
// opened, and the caret inside that element when it is an editing area.
const open = []

function focusablesIn(dialog) {
  return [...dialog.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0)
}

function cycleFocus(event, dialog) {
  const controls = focusablesIn(dialog)
  const first = controls[0]
  const last = controls.at(-1)
  const current = document.activeElement
  if (!first) {
    event.preventDefault()
  } else if (!dialog.contains(current)) {
    event.preventDefault()
    ;(event.shiftKey ? last : first).focus()
  } else if (event.shiftKey && current === first) {
    event.preventDefault()
    last.focus()
  } else if (!event.shiftKey && current === last) {
    event.preventDefault()
    first.focus()
  }
}

function leaveTabKeepingControl(event, dialog) {
  const controls = focusablesIn(dialog)
  const at = controls.indexOf(event.target)
  if (at < 0 || controls.length < 2) return
  event.preventDefault()
  controls[(at + 1) % controls.length].focus()
}

const topDialog = () => open.at(-1)?.dialog

// Capturing, so that the page behind never sees the key.
function onKeyOutside(event) {
  const top = topDialog()
  if (!top || top.contains(event.target)) return
  if (isTabKey(event)) cycleFocus(event, top)
  else event.preventDefault()
  event.stopImmediatePropagation()
}

// After the focused control has seen the key: a Tab that it takes for itself (the content editor
// indents with it) is its own.
function onKeyInside(event) {
  const top = topDialog()
  if (!top || event.defaultPrevented || !top.contains(event.target)) return
  if (isTabKey(event)) cycleFocus(event, top)
  else if (event.key === 'Escape' && !event.isComposing && event.target.closest?.('[data-keeps-tab]')) {
    leaveTabKeepingControl(event, top)
  }
}

function caretInside(element) {
  const selection = window.getSelection()
  if (!element.isContentEditable || !selection || selection.rangeCount === 0) return null
  const range = selection.getRangeAt(0)
  return element.contains(range.startContainer) ? range.cloneRange() : null
}

function giveFocusBack({ opener, openerRange }) {
  if (!opener?.isConnected || opener.getClientRects().length === 0) return
  opener.focus()
  if (openerRange && opener.contains(openerRange.startContainer)) {
    const selection = window.getSelection()
    selection.removeAllRanges()
    selection.addRange(openerRange)
  }
}

/** A dialog has opened: whatever outside it had the focus loses it until the dialog closes. */
export function openDialog(dialog) {
  if (open.length === 0) {
    document.addEventListener('keydown', onKeyOutside, true)
    document.addEventListener('keydown', onKeyInside)
  }
  const focused = document.activeElement
  const opener = focused && focused !== document.body && !dialog.contains(focused) ? focused : null
  open.push({ dialog, opener, openerRange: opener && caretInside(opener) })
  opener?.blur()
}

/**
 * The dialog is closing (it is still in the document). Unless its own work put the focus somewhere
 * else already, the focus goes back to where it was before the dialog opened.
 */
export function closeDialog(dialog) {
  const at = open.findIndex((entry) => entry.dialog === dialog)
  if (at < 0) return
  const [entry] = open.splice(at, 1)
  if (open.length === 0) {
    document.removeEventListener('keydown', onKeyOutside, true)
    document.removeEventListener('keydown', onKeyInside)
  }
  const focused = document.activeElement
  if (!focused || focused === document.body || dialog.contains(focused)) giveFocusBack(entry)
}
