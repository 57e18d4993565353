// The snippet manager as a whole: the list and its order, the expansion switch, the rule that no
// dialog opens while a flow runs, and the page's texts.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  bridge,
  uncaught,
  useBridge,
  mountApp,
  stored,
  start,
  $,
  $$,
  cardTriggers,
  cardOf,
  buttonOf,
  click,
  resetPage,
  unmountPage,
} from '../support/mounted-app.js'
import { createBridgeDouble } from '../support/bridge-double.js'
import { pending, settle } from '../support/promises.js'

vi.mock('../../src/bridge.js', () => ({ invoke: vi.fn() }))
vi.mock('../../src/editor/RichEditor.vue', async () => ({ default: (await import('../support/editor-stub.js')).EditorStub }))

const ORDER = 'quillet_order'

beforeEach(resetPage)
afterEach(unmountPage)

describe('the list', () => {
  it('shows the empty state while the first list is on its way', async () => {
    const answer = pending()
    useBridge(createBridgeDouble({ snippets: stored() }))
    bridge.on('get_snippets', () => answer.promise)
    mountApp()
    await settle()
    expect($('main p').textContent).toBe(' 暂无片段，点击下方 + 按钮新建 ')
    expect($('.card-grid')).not.toBeNull()
    answer.resolve(stored())
    await settle()
    expect(cardTriggers()).toEqual(['addr', 'Mail', 'sig'])
    expect($('main p')).toBeNull()
  })

  it('puts new snippets before the stored manual order and skips deleted ids', async () => {
    localStorage.setItem(ORDER, JSON.stringify(['100-0001', 'deleted-id', '300-0003']))
    await start()
    expect(cardTriggers()).toEqual(['Mail', 'sig', 'addr'])
    expect($$('.snippet-card').map((el) => el.getAttribute('data-id'))).toEqual(['200-0002', '100-0001', '300-0003'])
  })

  it('shows an unreadable stored order newest first and leaves it stored', async () => {
    localStorage.setItem(ORDER, '{not json')
    await start()
    expect(cardTriggers()).toEqual(['addr', 'Mail', 'sig'])
    expect(localStorage.getItem(ORDER)).toBe('{not json')
  })

  it('keeps the tag line of a blank tag with a no-break space', async () => {
    await start()
    expect(cardOf('addr').querySelector('.card-tag').textContent).toBe('\u00a0')
    expect(cardOf('sig').querySelector('.card-tag').textContent).toBe('签名')
    expect(cardOf('sig').textContent).not.toContain('<p>sig</p>')
  })

  it('stops the start when the list cannot be loaded', async () => {
    useBridge(createBridgeDouble({ snippets: stored() }))
    bridge.on('get_snippets', () => {
      throw 'broken'
    })
    mountApp()
    await settle()
    expect(uncaught).toEqual(['broken'])
    expect(cardTriggers()).toEqual([])
    expect(bridge.callsOf('get_listener_status')).toEqual([])
    expect($('.bottom-toast')).toBeNull()
  })
})

describe('the expansion switch', () => {
  it('takes the native status at start', async () => {
    await start(stored(), false)
    expect($('.toggle-thumb').classList.contains('toggle-off')).toBe(true)
    expect($('.toggle-track').classList.contains('bg-gray-300')).toBe(true)
  })

  it('is a switch that tells its state', async () => {
    await start()
    const toggle = $('.toggle-switch')
    expect([toggle.getAttribute('role'), toggle.getAttribute('aria-checked')]).toEqual(['switch', 'true'])
    await click(toggle)
    expect(toggle.getAttribute('aria-checked')).toBe('false')
    expect(bridge.callsOf('toggle_listener')).toEqual([{ enabled: false }])
  })

  it('shows on when the status cannot be read', async () => {
    useBridge(createBridgeDouble({ snippets: stored(), listenerOn: false }))
    bridge.on('get_listener_status', () => {
      throw 'no'
    })
    mountApp()
    await settle()
    expect($('.toggle-thumb').classList.contains('toggle-on')).toBe(true)
  })

  it('sends one toggle per click, in click order, and keeps its position when one fails', async () => {
    await start()
    bridge.on('toggle_listener', ({ enabled }) => {
      if (enabled) throw 'failed'
      return enabled
    })
    $('.toggle-switch').click()
    $('.toggle-switch').click()
    await settle()
    expect(bridge.callsOf('toggle_listener')).toEqual([{ enabled: false }, { enabled: true }])
    expect(uncaught).toEqual(['failed'])
    expect($('.toggle-thumb').classList.contains('toggle-on')).toBe(true)
    expect($('.bottom-toast')).toBeNull()
  })
})

describe('while busy', () => {
  it('opens neither dialog, and the header buttons stay usable', async () => {
    await start()
    const scan = pending()
    bridge.on('scan_import', () => scan.promise)
    await click($$('.header-btn')[0])
    expect($('.busy-overlay').textContent).toBe('处理中...')
    await click($('.add-btn'))
    await click(buttonOf(cardOf('sig'), '编辑'))
    await click(buttonOf(cardOf('sig'), '删除'))
    expect($('.editor-dialog')).toBeNull()
    expect($('.delete-dialog')).toBeNull()
    await click($$('.header-btn')[1])
    expect(bridge.callsOf('export_snippets')).toHaveLength(1)
    scan.reject('已取消')
    await settle()
    expect($('.busy-overlay')).toBeNull()
  })
})

describe('texts', () => {
  it('keep the blanks around them', async () => {
    await start()
    const texts = () => ({
      import: $$('.header-btn')[0].textContent,
      export: $$('.header-btn')[1].textContent,
      grip: $('.drag-handle').textContent,
      addTitle: $('.add-btn').getAttribute('title'),
    })
    expect(texts()).toEqual({ import: ' 导入 ', export: ' 导出 ', grip: ' ⋮⋮ ', addTitle: '新建片段' })
    await click(buttonOf(cardOf('addr'), '删除'))
    expect([...$('.delete-dialog').querySelectorAll('h2, p')].map((el) => el.textContent)).toEqual([
      '确认删除',
      ' 确定删除片段 addr？ ',
      '此操作无法撤销。',
    ])
    await click($('.delete-dialog .cancel-btn'))
    bridge.on('scan_import', () => ({ items: [], conflicts: [{ trigger: 'x', tag: '', content: '' }], new_count: 0 }))
    await click($$('.header-btn')[0])
    expect([...$('.conflict-dialog').querySelectorAll('button')].map((el) => el.textContent)).toEqual([' 全部跳过 ', ' 全部替换 '])
  })

  it('show an empty trigger as it is and a missing new count as 0', async () => {
    await start()
    bridge.on('scan_import', () => ({ items: [], conflicts: [{ trigger: '', tag: '', content: '' }] }))
    await click($$('.header-btn')[0])
    const lines = [...$('.conflict-dialog').querySelectorAll('p')].map((el) => el.textContent)
    expect(lines).toEqual([' 已存在：', ' 新增 0 条可直接导入 '])
  })
})
