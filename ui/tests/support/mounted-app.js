// The whole page mounted in the unit tests' document, its commands answered by a bridge double.
// A test file that uses it mocks the bridge and the content editor itself, before any import:
//   vi.mock('<src>/bridge.js', () => ({ invoke: vi.fn() }))
//   vi.mock('<src>/editor/RichEditor.vue', async () => ({ default: (await import('<support>/editor-stub.js')).EditorStub }))
import { vi } from 'vitest'
import { mount } from '@vue/test-utils'
import App from '../../src/App.vue'
import { invoke } from '../../src/bridge.js'
import { createBridgeDouble, snippet } from './bridge-double.js'
import { editorStubState } from './editor-stub.js'
import { settle } from './promises.js'

/** The double that answers the page, the mounted page, and the failures it left uncaught. */
export let bridge, wrapper, uncaught

/** Lets `double` answer the page's commands from now on. */
export function useBridge(double) {
  bridge = double
  invoke.mockImplementation(double.handle)
  return double
}

// Failures that the page leaves uncaught end in Vue's error handler; the tests collect them.
export function mountApp() {
  uncaught = []
  wrapper = mount(App, { attachTo: document.body, global: { config: { errorHandler: (error) => uncaught.push(error) } } })
}

export const stored = () => [
  snippet('100-0001', 'sig', '1700000100', '签名'),
  snippet('300-0003', 'addr', '1700000300', '   '),
  snippet('200-0002', 'Mail', '1700000200', 'mail address'),
]

export async function start(snippets = stored(), listenerOn = true) {
  useBridge(createBridgeDouble({ snippets, listenerOn }))
  mountApp()
  await settle()
}

export const $ = (selector) => document.body.querySelector(selector)
export const $$ = (selector) => [...document.body.querySelectorAll(selector)]
export const cardTriggers = () => $$('.snippet-card .card-trigger').map((el) => el.textContent)
export const cardOf = (trigger) => $$('.snippet-card').find((el) => el.querySelector('.card-trigger').textContent === trigger)
export const buttonOf = (card, text) => [...card.querySelectorAll('button')].find((b) => b.textContent.trim() === text)

export async function click(el) {
  el.click()
  await settle()
}

export async function typeTrigger(text) {
  const input = $('.trigger-input')
  input.value = text
  input.dispatchEvent(new Event('input'))
  await settle()
}

export async function setContent(html) {
  const field = $('.editor-stub')
  field.value = html
  field.dispatchEvent(new Event('input'))
  await settle()
}

export const saveButton = () => $('.save-btn')
export const triggerMessage = () => $('.trigger-message')?.textContent.trim() ?? ''

/** Before each test: fake timers, no stored order, no editor created yet. */
export function resetPage() {
  vi.useFakeTimers()
  localStorage.clear()
  editorStubState.created = 0
}

/** After each test: the page unmounted and the document as it was. */
export function unmountPage() {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  document.body.style.overflow = ''
  vi.useRealTimers()
}
