import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useToast } from '../../../src/shared/useToast.js'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('showToast', () => {
  it('shows a message for 2.5 s', () => {
    const { toastMessage, showToast } = useToast()
    showToast('已导出')
    vi.advanceTimersByTime(2499)
    expect(toastMessage.value).toBe('已导出')
    vi.advanceTimersByTime(1)
    expect(toastMessage.value).toBe('')
  })

  it('lets the first timer clear a message shown 1 s later, 1.5 s after it appeared', () => {
    const { toastMessage, showToast } = useToast()
    showToast('first')
    vi.advanceTimersByTime(1000)
    showToast('second')
    expect(toastMessage.value).toBe('second')
    vi.advanceTimersByTime(1499)
    expect(toastMessage.value).toBe('second')
    vi.advanceTimersByTime(1)
    expect(toastMessage.value).toBe('')
    showToast('third')
    vi.advanceTimersByTime(1000) // the second message's timer runs out and clears the third
    expect(toastMessage.value).toBe('')
  })
})
