import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import App from '../../src/App.vue'
import { invoke } from '../../src/bridge.js'
import { createBridgeDouble, snippet } from '../support/bridge-double.js'
import { editorStubState } from '../support/editor-stub.js'
import { pending, settle } from '../support/promises.js'

vi.mock('../../src/bridge.js', () => ({ invoke: vi.fn() }))
vi.mock('../../src/editor/RichEditor.vue', async () => ({ default: (await import('../support/editor-stub.js')).EditorStub }))

const ORDER = 'quillet_order'
const LETTERS_ONLY = '只能输入英文字母（a-z, A-Z）'
const TAKEN = '该触发词已被占用，请更换一个'

let bridge, wrapper, uncaught

// Failures that the page leaves uncaught end in Vue's error handler; the tests collect them.
function mountApp() {
  uncaught = []
  wrapper = mount(App, { attachTo: document.body, global: { config: { errorHandler: (error) => uncaught.push(error) } } })
}

const stored = () => [
  snippet('100-0001', 'sig', '1700000100', '签名'),
  snippet('300-0003', 'addr', '1700000300', '   '),
  snippet('200-0002', 'Mail', '1700000200', 'mail address'),
]

async function start(snippets = stored(), listenerOn = true) {
  bridge = createBridgeDouble({ snippets, listenerOn })
  invoke.mockImplementation(bridge.handle)
  mountApp()
  await settle()
}

const $ = (selector) => document.body.querySelector(selector)
const $$ = (selector) => [...document.body.querySelectorAll(selector)]
const cardTriggers = () => $$('.snippet-card .card-trigger').map((el) => el.textContent)
const cardOf = (trigger) => $$('.snippet-card').find((el) => el.querySelector('.card-trigger').textContent === trigger)
const buttonOf = (card, text) => [...card.querySelectorAll('button')].find((b) => b.textContent.trim() === text)

async function click(el) {
  el.click()
  await settle()
}

async function typeTrigger(text) {
  const input = $('.trigger-input')
  input.value = text
  input.dispatchEvent(new Event('input'))
  await settle()
}

async function setContent(html) {
  const field = $('.editor-stub')
  field.value = html
  field.dispatchEvent(new Event('input'))
  await settle()
}

const saveButton = () => $('.save-btn')
const triggerMessage = () => $('.trigger-message')?.textContent.trim() ?? ''

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  editorStubState.created = 0
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  document.body.style.overflow = ''
  vi.useRealTimers()
})

describe('the list', () => {
  it('shows the empty state while the first list is on its way', async () => {
    const answer = pending()
    bridge = createBridgeDouble({ snippets: stored() })
    bridge.on('get_snippets', () => answer.promise)
    invoke.mockImplementation(bridge.handle)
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
    bridge = createBridgeDouble({ snippets: stored() })
    bridge.on('get_snippets', () => {
      throw 'broken'
    })
    invoke.mockImplementation(bridge.handle)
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

  it('shows on when the status cannot be read', async () => {
    bridge = createBridgeDouble({ snippets: stored(), listenerOn: false })
    bridge.on('get_listener_status', () => {
      throw 'no'
    })
    invoke.mockImplementation(bridge.handle)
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

describe('the trigger field', () => {
  beforeEach(async () => {
    await start()
    await click($('.add-btn'))
  })

  it('drops everything but letters and shows why for 2 s', async () => {
    await typeTrigger('ab1c')
    expect($('.trigger-input').value).toBe('abc')
    expect(triggerMessage()).toBe(LETTERS_ONLY)
    expect($('.trigger-input').classList.contains('border-red-500')).toBe(true)
    vi.advanceTimersByTime(1999)
    await settle()
    expect(triggerMessage()).toBe(LETTERS_ONLY)
    vi.advanceTimersByTime(1)
    await settle()
    expect(triggerMessage()).toBe('')
  })

  it('clears the message at once on an accepted keystroke', async () => {
    await typeTrigger('a1')
    await typeTrigger('ab')
    expect(triggerMessage()).toBe('')
  })

  it('does not extend the message with a second refusal', async () => {
    await typeTrigger('a1')
    vi.advanceTimersByTime(1500)
    await typeTrigger('a2')
    vi.advanceTimersByTime(500)
    await settle()
    expect(triggerMessage()).toBe('')
  })

  it('leaves the field empty after pasting only Chinese text, so save is disabled', async () => {
    await setContent('<p>x</p>')
    await typeTrigger('中文')
    expect($('.trigger-input').value).toBe('')
    expect(saveButton().disabled).toBe(true)
  })

  it('flags an exact match of a stored trigger and not a match in another case', async () => {
    await setContent('<p>x</p>')
    await typeTrigger('Sig')
    expect(triggerMessage()).toBe('')
    expect(saveButton().disabled).toBe(false)
    await typeTrigger('sig')
    expect(triggerMessage()).toBe(TAKEN)
    expect($('.trigger-input').classList.contains('border-red-500')).toBe(true)
    expect(saveButton().disabled).toBe(true)
  })

  it('shows the letter message before the conflict message', async () => {
    await typeTrigger('sig1')
    expect(triggerMessage()).toBe(LETTERS_ONLY)
    vi.advanceTimersByTime(2000)
    await settle()
    expect(triggerMessage()).toBe(TAKEN)
  })
})

describe('the save button', () => {
  it.each([
    ['a trigger and content', 'abc', '<p>x</p>', false],
    ['no trigger', '', '<p>x</p>', true],
    ['no content', 'abc', '', true],
    ['content of a lone line break', 'abc', '<br>', true],
    ['content of an empty paragraph', 'abc', '<p></p>', false],
    ['the letter message alone', 'ab1', '<p>x</p>', false],
    ['a taken trigger', 'addr', '<p>x</p>', true],
  ])('with %s is disabled: %s', async (_name, trigger, content, disabled) => {
    await start()
    await click($('.add-btn'))
    await typeTrigger(trigger)
    await setContent(content)
    expect(saveButton().disabled).toBe(disabled)
  })

  it('refuses an empty paragraph before calling any command', async () => {
    await start()
    await click($('.add-btn'))
    await typeTrigger('abc')
    await setContent('<p></p>')
    await click(saveButton())
    expect($('.save-error').textContent).toBe('请输入替换内容')
    expect(bridge.callsOf('add_snippet')).toEqual([])
  })
})

describe('saving', () => {
  beforeEach(() => start())

  it('creates a new snippet once, then turns into its edit dialog and updates it', async () => {
    await click($('.add-btn'))
    expect($('.editor-dialog h2').textContent).toBe('新建片段')
    expect(saveButton().textContent).toBe('添加')
    await typeTrigger('hello')
    $('.tag-input').value = ' 问候 '
    $('.tag-input').dispatchEvent(new Event('input'))
    await setContent('<p>Hello &amp; welcome</p>')
    await click(saveButton())

    expect(bridge.callsOf('add_snippet')).toEqual([{ trigger: 'hello', content: '<p>Hello &amp; welcome</p>', tag: ' 问候 ' }])
    expect($('.editor-dialog h2').textContent).toBe('编辑片段')
    expect(saveButton().textContent).toBe('保存')
    expect(cardTriggers()[0]).toBe('hello')
    expect(triggerMessage()).toBe('') // its own trigger is no conflict in edit mode

    await setContent('<p>Hi</p>')
    await click(saveButton())
    const id = bridge.state.snippets.find((s) => s.trigger === 'hello').id
    expect(bridge.callsOf('add_snippet')).toHaveLength(1)
    expect(bridge.callsOf('update_snippet')).toEqual([{ id, trigger: 'hello', content: '<p>Hi</p>', tag: ' 问候 ' }])
    expect(bridge.state.snippets.filter((s) => s.trigger === 'hello')).toHaveLength(1)
    expect($('.editor-dialog')).not.toBeNull()
  })

  it('shows the saved message for 1.8 s and removes it 300 ms later', async () => {
    await click(buttonOf(cardOf('sig'), '编辑'))
    await click(saveButton())
    expect(bridge.callsOf('update_snippet')).toEqual([{ id: '100-0001', trigger: 'sig', content: '<p>sig</p>', tag: '签名' }])
    const toast = $('.save-success-toast')
    expect(toast.textContent).toBe('✅ 保存成功')
    expect(toast.classList.contains('save-toast-visible')).toBe(true)
    vi.advanceTimersByTime(1799)
    await settle()
    expect(toast.classList.contains('save-toast-visible')).toBe(true)
    vi.advanceTimersByTime(1)
    await settle()
    expect(toast.classList.contains('save-toast-visible')).toBe(false)
    expect($('.save-success-toast')).not.toBeNull()
    vi.advanceTimersByTime(300)
    await settle()
    expect($('.save-success-toast')).toBeNull()
  })

  it('restarts the saved message on a second save', async () => {
    await click(buttonOf(cardOf('sig'), '编辑'))
    await click(saveButton())
    vi.advanceTimersByTime(1000)
    await click(saveButton())
    vi.advanceTimersByTime(1000)
    await settle()
    expect($('.save-success-toast').classList.contains('save-toast-visible')).toBe(true)
  })

  it('keeps the dialog and its fields after a refused save and shows the error there', async () => {
    bridge.on('update_snippet', () => {
      throw "触发词 'addr' 已被其他片段使用"
    })
    await click(buttonOf(cardOf('sig'), '编辑'))
    await typeTrigger('sigx')
    await click(saveButton())
    expect($('.save-error').textContent).toBe("触发词 'addr' 已被其他片段使用")
    expect($('.trigger-input').value).toBe('sigx')
    expect($('.editor-dialog h2').textContent).toBe('编辑片段')
    expect($('.save-success-toast')).toBeNull()
    expect($('.bottom-toast')).toBeNull()
  })

  it('shows a failed reload after a save as the save error', async () => {
    await click($('.add-btn'))
    await typeTrigger('fresh')
    await setContent('<p>x</p>')
    bridge.on('get_snippets', () => {
      throw 'read failed'
    })
    await click(saveButton())
    expect($('.save-error').textContent).toBe('read failed')
    expect($('.save-success-toast')).not.toBeNull()
    expect(saveButton().textContent).toBe('保存')
  })
})

describe('opening and closing the dialog', () => {
  beforeEach(() => start())

  it('opens a new dialog empty with the focus in the trigger field after an edit', async () => {
    await click(buttonOf(cardOf('Mail'), '编辑'))
    expect($('.trigger-input').value).toBe('Mail')
    expect($('.tag-input').value).toBe('mail address')
    expect($('.editor-stub').value).toBe('<p>Mail</p>')
    expect(document.activeElement).not.toBe($('.trigger-input'))
    await click($('.close-btn'))
    await click($('.add-btn'))
    expect($('.trigger-input').value).toBe('')
    expect($('.tag-input').value).toBe('')
    expect($('.editor-stub').value).toBe('')
    expect(document.activeElement).toBe($('.trigger-input'))
    expect(editorStubState.created).toBe(2)
    expect(editorStubState.lastPlaceholder).toBe('输入替换后的文本内容...')
  })

  it('hides the page scroll only while the dialog is open', async () => {
    await click($('.add-btn'))
    expect(document.body.style.overflow).toBe('hidden')
    await typeTrigger('a1')
    await click($$('.editor-dialog .cancel-btn')[0])
    expect($('.editor-dialog')).toBeNull()
    expect(document.body.style.overflow).toBe('')
    await click(buttonOf(cardOf('sig'), '删除'))
    expect(document.body.style.overflow).toBe('')
  })

  it('ignores clicks on the backdrop', async () => {
    await click($('.add-btn'))
    await click($('.editor-dialog'))
    expect($('.editor-dialog')).not.toBeNull()
  })
})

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
