import { describe, expect, it } from 'vitest'
import { isBlankContent, keepLetters, triggerConflictText, TRIGGER_TAKEN_MESSAGE } from '../../../src/snippets/trigger-rules.js'
import { snippet } from '../../support/bridge-double.js'

describe('keepLetters', () => {
  it.each([
    ['ab1c', 'abc'],
    ['AbZz', 'AbZz'],
    ['中文', ''],
    ['a b\tc', 'abc'],
    ['é-ß_x', 'x'],
    ['ＡＢ', ''], // full-width letters are not ASCII letters
    ['', ''],
  ])('%j keeps %j', (typed, kept) => {
    expect(keepLetters(typed)).toBe(kept)
  })
})

describe('triggerConflictText', () => {
  const list = [snippet('1', 'sig', '1'), snippet('2', 'addr', '2')]
  it.each([
    ['an exact match is taken', 'sig', '', TRIGGER_TAKEN_MESSAGE],
    ['a match in another letter case is free', 'SIG', '', ''],
    ['the edited snippet keeps its own trigger', 'sig', '1', ''],
    ["another snippet's trigger is taken in edit mode", 'addr', '1', TRIGGER_TAKEN_MESSAGE],
    ['an empty trigger raises nothing', '', '', ''],
  ])('%s', (_name, trigger, ownId, expected) => {
    expect(triggerConflictText(trigger, ownId, list)).toBe(expected)
  })
})

describe('isBlankContent', () => {
  it.each([
    ['', true],
    ['<br>', true],
    ['<p></p>', true],
    ['<p><br></p>', false],
    ['a', false],
    ['&nbsp;', false],
  ])('%j is blank: %s', (content, blank) => {
    expect(isBlankContent(content)).toBe(blank)
  })
})
