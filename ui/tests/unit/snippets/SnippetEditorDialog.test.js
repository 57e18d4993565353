// The add/edit dialog, opened from the page: the trigger field, the save button, saving, opening
// and closing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  bridge,
  start,
  $,
  $$,
  cardTriggers,
  cardOf,
  buttonOf,
  click,
  typeTrigger,
  setContent,
  saveButton,
  triggerMessage,
  resetPage,
  unmountPage,
} from '../../support/mounted-app.js'
import { editorStubState } from '../../support/editor-stub.js'
import { settle } from '../../support/promises.js'

vi.mock('../../../src/bridge.js', () => ({ invoke: vi.fn() }))
vi.mock('../../../src/editor/RichEditor.vue', async () => ({ default: (await import('../../support/editor-stub.js')).EditorStub }))

const LETTERS_ONLY = '只能输入英文字母（a-z, A-Z）'
const TAKEN = '该触发词已被占用，请更换一个'

beforeEach(resetPage)
afterEach(unmountPage)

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

  it.each([
    ['the add button', () => $('.add-btn'), () => $('.editor-dialog .cancel-btn')],
    ['a card\'s 编辑', () => buttonOf(cardOf('Mail'), '编辑'), () => $('.editor-dialog .close-btn')],
  ])('gives the focus back to %s when it closes', async (_, opener, closer) => {
    const button = opener()
    button.focus()
    await click(button)
    expect(document.activeElement).not.toBe(button)
    closer().focus()
    await click(closer())
    expect($('.editor-dialog')).toBeNull()
    expect(document.activeElement).toBe(button)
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
