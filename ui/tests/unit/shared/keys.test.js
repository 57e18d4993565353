// Tab as the page knows it, also where the engine gives Shift+Tab no key name.
import { describe, expect, it } from 'vitest'
import { isTabKey } from '../../../src/shared/keys.js'

describe('isTabKey', () => {
  it.each([
    ['Tab', { key: 'Tab', code: 'Tab', keyCode: 9 }, true],
    ['Shift+Tab typed through the X server', { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, true],
    ['Tab known only by its key code', { key: 'Unidentified', code: '', keyCode: 9 }, true],
    ['a letter', { key: 'a', code: 'KeyA', keyCode: 65 }, false],
    ['another unnamed key', { key: 'Unidentified', code: 'IntlRo', keyCode: 0 }, false],
    ['Escape', { key: 'Escape', code: 'Escape', keyCode: 27 }, false],
  ])('%s', (_, init, expected) => {
    expect(isTabKey(new KeyboardEvent('keydown', init))).toBe(expected)
  })
})
