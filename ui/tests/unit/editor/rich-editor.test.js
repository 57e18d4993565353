// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { nextTick } from 'vue'
import RichEditor from '../../../src/editor/RichEditor.vue'
import { normalizeOnLoad } from '../../../src/editor/content-format.js'

const mounted = []
function mountEditor(props = {}) {
  const wrapper = mount(RichEditor, { props: { modelValue: '', placeholder: '输入替换后的文本内容...', ...props }, attachTo: document.body })
  mounted.push(wrapper)
  return wrapper
}
// The editor logs every selection change; keep the test output quiet.
beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  while (mounted.length) mounted.pop().unmount()
  vi.restoreAllMocks()
  vi.useRealTimers()
})

const area = (wrapper) => wrapper.get('.editor-body').element
const emitted = (wrapper) => (wrapper.emitted('update:modelValue') ?? []).map(([value]) => value)

function placeCaretIn(node, offset = 0) {
  const range = document.createRange()
  range.setStart(node, offset)
  range.collapse(true)
  window.getSelection().removeAllRanges()
  window.getSelection().addRange(range)
}

describe('toolbar', () => {
  it('shows both rows with their titles in order', () => {
    const rows = mountEditor().findAll('.toolbar-row')
    const titles = (row) => row.findAll('[title]').map((el) => el.attributes('title'))
    expect(titles(rows[0])).toEqual([
      '撤销 (Ctrl+Z)', '重做 (Ctrl+Y)', '清除格式', '段落/标题', '加粗 (Ctrl+B)', '斜体 (Ctrl+I)', '下划线 (Ctrl+U)',
      '删除线', '左对齐', '居中对齐', '右对齐', '无序列表', '有序列表', '字体颜色', '文字背景色',
    ])
    expect(titles(rows[1])).toEqual([
      '插入图片', '网格表格', 'Markdown 表格', '代码块', '引用块', '插入链接', '当前在分隔线上',
    ])
    expect(rows[0].findAll('.sep')).toHaveLength(6)
    expect(rows[0].findAll('button.btn-text').map((b) => b.text())).toEqual(['B', 'I', 'U', 'S'])
    expect(rows[0].findAll('.heading-sel option').map((o) => [o.attributes('value'), o.text()])).toEqual([
      ['', '正文'], ['H1', '标题 1'], ['H2', '标题 2'], ['H3', '标题 3'],
    ])
  })

  it('the editing area carries the placeholder and the hidden image chooser takes images', () => {
    const wrapper = mountEditor()
    expect(wrapper.get('.editor-body').attributes('data-placeholder')).toBe('输入替换后的文本内容...')
    expect(wrapper.get('input[type=file]').attributes('accept')).toBe('image/*')
  })

  it.each([
    ['inside coloured text the colour faces are active', '<p><span style="background-color: rgb(1, 2, 3)"><font color="red">x</font></span></p>', 'x', ['red', 'rgb(1, 2, 3)'], true],
    ['inside a code block they show their defaults', '<pre><code>x</code></pre><p><font color="red">y</font></p>', 'x', ['#000000', '#ffff00'], false],
    ['a transparent background counts as none', '<p><span style="background-color: transparent">x</span></p>', 'x', ['#000000', '#ffff00'], false],
  ])('%s', async (_case, content, text, colours, active) => {
    const wrapper = mountEditor({ modelValue: content })
    const walker = document.createTreeWalker(area(wrapper), NodeFilter.SHOW_TEXT)
    let node
    while ((node = walker.nextNode()) && node.data !== text);
    placeCaretIn(node, 0)
    wrapper.vm.refreshToolbarState()
    await nextTick()
    expect([wrapper.vm.toolbarState.foreColor, wrapper.vm.toolbarState.hiliteColor]).toEqual(colours)
    const faces = wrapper.findAll('.color-label .btn')
    expect(faces[0].classes('active')).toBe(active)
    expect(console.log).toHaveBeenCalledWith('[RichEditor] 选区状态:', expect.stringMatching(/^\{"heading":"","bold":false,.*"ul":false,"ol":false,.*"hiliteColor":"/))
  })

  it('reads heading, quote, table and link from the anchor upwards, the innermost heading first', async () => {
    const wrapper = mountEditor({ modelValue: '<blockquote><h2><a href="#">x</a></h2></blockquote>' })
    placeCaretIn(area(wrapper).querySelector('a').firstChild, 0)
    wrapper.vm.refreshToolbarState()
    await nextTick()
    expect(wrapper.vm.toolbarState).toMatchObject({ heading: 'H2', blockquote: true, link: true, table: false, codeBlock: false })
    expect(wrapper.get('[title="插入链接"]').classes('active')).toBe(true)
    expect(wrapper.get('.heading-sel').element.value).toBe('H2')
  })
})

describe('loading and outside changes', () => {
  it.each([
    ['normalised content is not emitted again', '<p>x</p>', []],
    ['unequal table widths are emitted equal at once', '<table><tr><td style="width:80%">a</td><td>b</td></tr></table>',
      [normalizeOnLoad('<table><tr><td style="width:80%">a</td><td>b</td></tr></table>')]],
    ['active content is emitted stripped', '<img src="x" onerror="alert(1)">', ['<img src="x">']],
    ['an absent value counts as empty', undefined, []],
  ])('%s', (_case, modelValue, expected) => {
    const wrapper = mountEditor({ modelValue })
    expect(emitted(wrapper)).toEqual(expected)
    expect(area(wrapper).innerHTML).toBe(expected.at(-1) ?? modelValue ?? '')
  })

  it('leaves the area alone when the parent hands back the emitted value, rewrites it otherwise', async () => {
    const wrapper = mountEditor({ modelValue: '<p>a</p>' })
    const text = area(wrapper).querySelector('p').firstChild
    text.data = 'ab'
    await wrapper.get('.editor-body').trigger('input')
    expect(emitted(wrapper)).toEqual(['<p>ab</p>'])
    await wrapper.setProps({ modelValue: '<p>ab</p>' })
    expect(area(wrapper).querySelector('p').firstChild).toBe(text)
    await wrapper.setProps({ modelValue: '<p>new</p><script>x()</script>' })
    expect(area(wrapper).innerHTML).toBe('<p>new</p>')
    expect(emitted(wrapper).at(-1)).toBe('<p>new</p>')
  })

  it('emits on every input event, also when nothing changed', async () => {
    const wrapper = mountEditor({ modelValue: '<p align="center">x</p>' })
    await wrapper.get('.editor-body').trigger('input')
    await wrapper.get('.editor-body').trigger('input')
    expect(emitted(wrapper)).toEqual(['<p style="text-align:center" >x</p>', '<p style="text-align:center" >x</p>'])
  })

  it('removes its page-wide listeners when unmounted', () => {
    const wrapper = mountEditor()
    const removed = vi.spyOn(document, 'removeEventListener')
    wrapper.unmount()
    mounted.pop()
    expect(removed.mock.calls.map(([type]) => type).sort()).toEqual(['click', 'selectionchange'])
  })
})

describe('grid popup', () => {
  it('opens at 2 × 2, follows the pointer, and closes on outside clicks even inside a box that stops them', async () => {
    const wrapper = mountEditor()
    const stopper = document.createElement('div')
    stopper.addEventListener('click', (event) => event.stopPropagation())
    document.body.append(stopper)
    await wrapper.get('[title="网格表格"]').trigger('click')
    expect(wrapper.findAll('.grid-cell.active')).toHaveLength(4)
    await wrapper.get('.grid-cell[data-row="4"][data-col="3"]').trigger('mouseenter')
    expect(wrapper.get('.grid-size').text()).toBe('4 × 3')
    expect(wrapper.get('[title="网格表格"]').classes('active')).toBe(true)
    await wrapper.get('.grid-label').trigger('click')
    expect(wrapper.find('.table-grid-popup').exists()).toBe(true)
    await wrapper.get('.grid-cell[data-row="4"][data-col="3"]').trigger('mouseleave')
    expect(wrapper.get('.grid-size').text()).toBe('2 × 2')
    stopper.click()
    await nextTick()
    expect(wrapper.find('.table-grid-popup').exists()).toBe(false)
    stopper.remove()
  })
})

describe('link dialog', () => {
  it.each([
    ['no selection', () => window.getSelection().removeAllRanges()],
    ['a caret', (wrapper) => placeCaretIn(area(wrapper).querySelector('p').firstChild, 1)],
    ['only blanks selected', (wrapper) => {
      const range = document.createRange()
      range.setStart(area(wrapper).querySelector('p').firstChild, 1)
      range.setEnd(area(wrapper).querySelector('p').firstChild, 3)
      window.getSelection().removeAllRanges()
      window.getSelection().addRange(range)
    }],
  ])('alerts and opens nothing with %s', async (_case, prepare) => {
    const wrapper = mountEditor({ modelValue: '<p>a  b</p>' })
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {})
    prepare(wrapper)
    await wrapper.get('[title="插入链接"]').trigger('click')
    expect(alert).toHaveBeenCalledWith('请先选中要添加链接的文字')
    expect(document.querySelector('.modal-overlay')).toBeNull()
  })

  it('opens with an empty address that takes the focus, and an empty address just closes', async () => {
    vi.useFakeTimers()
    const wrapper = mountEditor({ modelValue: '<p>word</p>' })
    const range = document.createRange()
    range.selectNodeContents(area(wrapper).querySelector('p'))
    window.getSelection().removeAllRanges()
    window.getSelection().addRange(range)
    await wrapper.get('[title="插入链接"]').trigger('click')
    const input = document.querySelector('.modal-overlay .modal-input')
    expect(input.value).toBe('')
    vi.advanceTimersByTime(50)
    expect(document.activeElement).toBe(input)
    document.querySelector('.modal-overlay .btn-confirm').click()
    await nextTick()
    expect(document.querySelector('.modal-overlay')).toBeNull()
    expect(area(wrapper).innerHTML).toBe('<p>word</p>')
  })
})

describe('Markdown-table dialog', () => {
  it('starts empty on each opening, follows the first line with widths, and needs text to insert', async () => {
    vi.useFakeTimers()
    const wrapper = mountEditor()
    const open = async () => {
      await wrapper.get('[title="Markdown 表格"]').trigger('click')
      await nextTick()
    }
    await open()
    const textarea = () => document.querySelector('.md-textarea')
    const confirm = () => document.querySelector('.modal-overlay .btn-confirm')
    vi.advanceTimersByTime(50)
    expect(document.activeElement).toBe(textarea())
    expect(confirm().disabled).toBe(true)
    textarea().value = '|a|b|c|'
    textarea().dispatchEvent(new Event('input'))
    await nextTick()
    await nextTick()
    const widths = () => [...document.querySelectorAll('.col-width-input')].map((i) => i.value)
    expect(widths()).toEqual(['33', '33', '34'])
    expect([...document.querySelectorAll('.col-label')].map((l) => l.textContent)).toEqual(['列1', '列2', '列3'])
    expect(confirm().disabled).toBe(false)
    const field = document.querySelector('.col-width-input')
    field.value = '3'
    field.dispatchEvent(new Event('input'))
    field.dispatchEvent(new Event('change'))
    await nextTick()
    expect(widths()).toEqual(['5', '33', '34'])
    document.querySelector('.modal-overlay .btn-cancel').click()
    await nextTick()
    expect(document.querySelector('.modal-overlay')).toBeNull()
    await open()
    expect(textarea().value).toBe('')
    expect(document.querySelector('.col-widths-section')).toBeNull()
  })
})
