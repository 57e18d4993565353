// The import's conflict question, asked after a scan with conflicts.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { bridge, start, $, $$, cardTriggers, click, resetPage, unmountPage } from '../../support/mounted-app.js'
import { settle } from '../../support/promises.js'

vi.mock('../../../src/bridge.js', () => ({ invoke: vi.fn() }))
vi.mock('../../../src/editor/RichEditor.vue', async () => ({ default: (await import('../../support/editor-stub.js')).EditorStub }))

beforeEach(resetPage)
afterEach(unmountPage)

describe('the import conflict dialog', () => {
  it('names the conflicts and the new rows, and commits on an answer', async () => {
    await start()
    const items = [
      { trigger: 'sig', tag: '', content: 'a' },
      { trigger: 'x', tag: '', content: 'b' },
      { trigger: 'addr', tag: '', content: 'c' },
      { trigger: 'sig', tag: '', content: 'd' },
    ]
    bridge.on('scan_import', () => ({ items, conflicts: [items[0], items[2], items[3]], new_count: 1 }))
    await click($$('.header-btn')[0])
    const dialog = $('.conflict-dialog')
    expect(dialog.querySelector('h2').textContent).toBe(' 检测到 3 个触发词冲突 ')
    expect(dialog.querySelectorAll('p')[0].textContent).toBe(' 已存在：sig、addr、sig')
    expect(dialog.querySelectorAll('p')[1].textContent).toBe(' 新增 1 条可直接导入 ')
    expect($('.busy-overlay')).toBeNull()
    await click($('.conflict-dialog'))
    expect($('.conflict-dialog')).not.toBeNull()

    await click($('.replace-all-btn'))
    expect($('.conflict-dialog')).toBeNull()
    expect(bridge.callsOf('commit_import')[0]).toEqual({
      items,
      decisions: [
        { trigger: 'sig', action: 'replace' },
        { trigger: 'addr', action: 'replace' },
        { trigger: 'sig', action: 'replace' },
      ],
    })
    expect($('.bottom-toast').textContent).toBe('成功导入 4 条 新增 1 替换 3')
    expect(cardTriggers()[0]).toBe('x')
    vi.advanceTimersByTime(2500)
    await settle()
    expect($('.bottom-toast')).toBeNull()
  })
})
