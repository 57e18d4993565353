// The delete confirmation, opened from a card.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  bridge,
  uncaught,
  start,
  $,
  cardTriggers,
  cardOf,
  buttonOf,
  click,
  resetPage,
  unmountPage,
} from '../../support/mounted-app.js'

vi.mock('../../../src/bridge.js', () => ({ invoke: vi.fn() }))
vi.mock('../../../src/editor/RichEditor.vue', async () => ({ default: (await import('../../support/editor-stub.js')).EditorStub }))

const ORDER = 'quillet_order'

beforeEach(resetPage)
afterEach(unmountPage)

describe('deleting', () => {
  beforeEach(() => start())

  it('deletes nothing on cancel', async () => {
    await click(buttonOf(cardOf('sig'), '删除'))
    expect($('.delete-dialog').textContent).toContain(' 确定删除片段 sig？ ')
    await click($('.delete-dialog .cancel-btn'))
    expect($('.delete-dialog')).toBeNull()
    expect(bridge.callsOf('delete_snippet')).toEqual([])
    expect(cardTriggers()).toHaveLength(3)
  })

  it('opens on 取消 and gives the focus back to the card when it closes', async () => {
    const opener = buttonOf(cardOf('sig'), '删除')
    opener.focus()
    await click(opener)
    expect(document.activeElement).toBe($('.delete-dialog .cancel-btn'))
    await click($('.delete-dialog .cancel-btn'))
    expect(document.activeElement).toBe(opener)
  })

  it.each([
    ['removes the id from the stored order', '["100-0001","300-0003","100-0001"]', '["300-0003"]'],
    ['leaves an unreadable stored order as it was', 'oops', 'oops'],
    ['leaves a stored value that is not an array as it was', '{"a":1}', '{"a":1}'],
    ['writes no order when none is stored', null, null],
  ])('%s', async (_name, before, after) => {
    if (before !== null) localStorage.setItem(ORDER, before)
    await click(buttonOf(cardOf('sig'), '删除'))
    await click($('.confirm-delete-btn'))
    expect(bridge.callsOf('delete_snippet')).toEqual([{ id: '100-0001' }])
    expect(localStorage.getItem(ORDER)).toBe(after)
    expect($('.delete-dialog')).toBeNull()
    expect(cardTriggers()).not.toContain('sig')
  })

  it('keeps the confirmation and the order when the delete fails', async () => {
    localStorage.setItem(ORDER, '["100-0001"]')
    bridge.on('delete_snippet', () => {
      throw 'Permission denied (os error 13)'
    })
    await click(buttonOf(cardOf('sig'), '删除'))
    await click($('.confirm-delete-btn'))
    expect(uncaught).toEqual(['Permission denied (os error 13)'])
    expect($('.delete-dialog')).not.toBeNull()
    expect(localStorage.getItem(ORDER)).toBe('["100-0001"]')
    expect(cardTriggers()).toContain('sig')
  })
})
