// The open dialogs, the newest on top. Only the top one takes keys: Tab and Shift+Tab go round its
// own controls, and a key meant for anything outside it is dropped.

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]:not([tabindex="-1"])',
].join(',')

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

// Capturing, so that the page behind never sees the key.
function onKeyOutside(event) {
  const top = open.at(-1)
  if (!top || top.contains(event.target)) return
  if (event.key === 'Tab') cycleFocus(event, top)
  else event.preventDefault()
  event.stopImmediatePropagation()
}

// After the focused control has seen the key: a Tab that it takes for itself (the content editor
// indents with it) is its own.
function onTabInside(event) {
  const top = open.at(-1)
  if (top && event.key === 'Tab' && !event.defaultPrevented && top.contains(event.target)) cycleFocus(event, top)
}

/** A dialog has opened: whatever outside it had the focus loses it. */
export function openDialog(dialog) {
  if (open.length === 0) {
    document.addEventListener('keydown', onKeyOutside, true)
    document.addEventListener('keydown', onTabInside)
  }
  open.push(dialog)
  const focused = document.activeElement
  if (focused && focused !== document.body && !dialog.contains(focused)) focused.blur()
}

export function closeDialog(dialog) {
  const at = open.indexOf(dialog)
  if (at >= 0) open.splice(at, 1)
  if (open.length === 0) {
    document.removeEventListener('keydown', onKeyOutside, true)
    document.removeEventListener('keydown', onTabInside)
  }
}
