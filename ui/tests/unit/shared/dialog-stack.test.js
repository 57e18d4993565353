// The open dialogs' hold on the keys and the focus, on plain markup: Tab going round, Escape out of
// a control that keeps Tab, and the focus given back when a dialog closes.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { closeDialog, openDialog } from '../../../src/shared/dialog-stack.js'

const UNNAMED_SHIFT_TAB = { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }

let page, dialog
beforeEach(() => {
  document.body.innerHTML = `
    <div id="page"><button id="opener">open</button><div id="area" contenteditable="true">text here</div></div>
    <div id="dialog">
      <button id="close">×</button>
      <input id="field">
      <div id="keeper" contenteditable="true" data-keeps-tab>keeps tab</div>
      <button id="cancel">取消</button>
      <button id="save" disabled>保存</button>
    </div>`
  page = document.querySelector('#page')
  dialog = document.querySelector('#dialog')
})
afterEach(() => {
  closeDialog(dialog)
  document.body.innerHTML = ''
})

const $ = (selector) => document.querySelector(selector)
const press = (target, init) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
  target.dispatchEvent(event)
  return event
}
const focused = () => document.activeElement?.id ?? ''

describe('Tab and Shift+Tab', () => {
  it.each([
    ['Shift+Tab without a key name from the first control goes to the last', '#close', UNNAMED_SHIFT_TAB, 'cancel'],
    ['Tab from the last enabled control goes to the first', '#cancel', { key: 'Tab', code: 'Tab' }, 'close'],
    ['Tab known by its physical key alone goes round too', '#cancel', { key: 'Unidentified', code: 'Tab' }, 'close'],
  ])('%s', (_, from, init, expected) => {
    openDialog(dialog)
    $(from).focus()
    expect(press($(from), init).defaultPrevented).toBe(true)
    expect(focused()).toBe(expected)
  })

  it('takes a Shift+Tab meant for the page behind into the dialog', () => {
    openDialog(dialog)
    const event = press(document.body, UNNAMED_SHIFT_TAB)
    expect(event.defaultPrevented).toBe(true)
    expect(focused()).toBe('cancel')
  })

  it('leaves a Tab that the focused control took for itself alone', () => {
    openDialog(dialog)
    $('#keeper').focus()
    $('#keeper').addEventListener('keydown', (event) => event.preventDefault(), { once: true })
    press($('#keeper'), UNNAMED_SHIFT_TAB)
    expect(focused()).toBe('keeper')
  })
})

describe('Escape', () => {
  it('moves the focus from a control that keeps Tab on to the next control', () => {
    openDialog(dialog)
    $('#keeper').focus()
    expect(press($('#keeper'), { key: 'Escape' }).defaultPrevented).toBe(true)
    expect(focused()).toBe('cancel')
  })

  it('does nothing in any other control, nor while an input method composes', () => {
    openDialog(dialog)
    $('#field').focus()
    expect(press($('#field'), { key: 'Escape' }).defaultPrevented).toBe(false)
    expect(focused()).toBe('field')
    $('#keeper').focus()
    press($('#keeper'), { key: 'Escape', isComposing: true })
    expect(focused()).toBe('keeper')
  })
})

describe('the focus when the dialog closes', () => {
  it('goes back to the control that had it when the dialog opened', () => {
    $('#opener').focus()
    openDialog(dialog)
    expect(focused()).toBe('')
    $('#cancel').focus()
    closeDialog(dialog)
    expect(focused()).toBe('opener')
  })

  it('goes back to an editing area with its caret', () => {
    const text = $('#area').firstChild
    $('#area').focus()
    window.getSelection().collapse(text, 5)
    openDialog(dialog)
    $('#field').focus()
    closeDialog(dialog)
    expect(focused()).toBe('area')
    expect([window.getSelection().anchorNode, window.getSelection().anchorOffset]).toEqual([text, 5])
  })

  it("stays where the dialog's own work put it outside the dialog", () => {
    $('#opener').focus()
    openDialog(dialog)
    $('#area').focus()
    closeDialog(dialog)
    expect(focused()).toBe('area')
  })

  it('goes nowhere when its control is gone or nothing had it', () => {
    $('#opener').focus()
    openDialog(dialog)
    $('#opener').remove()
    $('#cancel').focus()
    closeDialog(dialog)
    expect(focused()).not.toBe('opener')
    document.activeElement.blur()
    openDialog(dialog)
    closeDialog(dialog)
    expect(focused()).toBe('')
    expect(page.contains(document.activeElement)).toBe(false)
  })
})
