import { describe, expect, it } from 'vitest'
import { AnswerReader } from '../../src/answer-reader.js'

const encoder = new TextEncoder()
const LONG = '<p style=\\"color: red;\\">您好，这是一段很长的内容。</p>'.repeat(4)

// The program's compact list, with what makes reading it in pieces hard: escapes of every kind,
// a quote after backslashes, characters of several bytes, long and short values, odd keys.
const LIST = [
  `{"id":"1-0001","trigger":"sig","content":"${LONG}","tag":"签名 😀","created_at":"1","updated_at":"2"}`,
  `{"id":"","trigger":"q\\"\\\\","content":"line\\n\\ttab\\u001f\\/ end\\\\","tag":"\\\\\\"","created_at":"","updated_at":""}`,
  `{"__proto__":"own","a":"first","a":"second","long":"${'x'.repeat(65)}\\\\"}`,
  '{}',
  `{"content":"${'界'.repeat(40)}"}`,
].join(',')

function read(bytes, cuts) {
  const reader = new AnswerReader()
  let start = 0
  for (const cut of [...cuts, bytes.length]) {
    reader.add(bytes.subarray(start, cut))
    start = cut
  }
  return reader.answer()
}

function plain(value) {
  return JSON.parse(JSON.stringify(value))
}

describe('AnswerReader', () => {
  it.each([
    ['an empty list', '[]'],
    ['the list', `[${LIST}]`],
  ])('reads %s as JSON.parse does, cut anywhere', (_, text) => {
    const bytes = encoder.encode(text)
    const expected = JSON.parse(text)
    expect(plain(read(bytes, []))).toEqual(expected)
    for (let cut = 1; cut < bytes.length; cut++) {
      expect(plain(read(bytes, [cut]))).toEqual(expected)
    }
    const everyByte = Array.from({ length: bytes.length - 1 }, (_, i) => i + 1)
    expect(plain(read(bytes, everyByte))).toEqual(expected)
  })

  it('keeps a key "__proto__" as the item\'s own value, as JSON.parse does', () => {
    const [item] = read(encoder.encode('[{"__proto__":"own"}]'), [])
    expect(Object.getPrototypeOf(item)).toBe(Object.prototype)
    expect(Object.getOwnPropertyDescriptor(item, '__proto__').value).toBe('own')
  })

  it.each([
    ['null', 'null'],
    ['a boolean', 'true'],
    ['an error text', '"已取消"'],
    ['an object', '{"path":"a,b.csv","count":2}'],
    ['numbers', '[1,2]'],
    ['a number in an item', '[{"a":1}]'],
    ['nesting', '[{"a":{"b":"c"}}]'],
    ['blanks', '[ {"a" : "b"} ]'],
    ['a line feed after the list', '[{"a":"b"}]\n'],
  ])('reads %s whole', (_, text) => {
    const bytes = encoder.encode(text)
    for (let cut = 0; cut <= bytes.length; cut++) {
      expect(read(bytes, cut ? [cut] : [])).toEqual(JSON.parse(text))
    }
  })

  it.each([
    ['an empty answer', ''],
    ['a trailing comma', '[{"a":"b"},]'],
    ['a cut-off list', `[{"a":"${'y'.repeat(70)}`],
    ['a malformed escape', '[{"a":"\\x"}]'],
    ['a page', '<html>'],
  ])('throws the text of %s, which is no JSON', (_, text) => {
    expect(() => read(encoder.encode(text), [])).toThrow()
    try {
      read(encoder.encode(text), [])
    } catch (thrown) {
      expect(thrown).toBe(text)
    }
  })

  it('leaves a long value its bytes until it is first read', () => {
    const bytes = encoder.encode(`[{"id":"1","content":"${LONG}"}]`)
    const [item] = read(bytes, [40])
    expect(Object.getOwnPropertyDescriptor(item, 'id').value).toBe('1')
    expect(Object.getOwnPropertyDescriptor(item, 'content').get).toBeTypeOf('function')
    expect(item.content).toBe(JSON.parse(`"${LONG}"`))
    expect(Object.getOwnPropertyDescriptor(item, 'content').value).toBe(item.content)
    expect(Object.keys(item)).toEqual(['id', 'content'])
  })

  it('lets a long value be set before it is read', () => {
    const [item] = read(encoder.encode(`[{"content":"${LONG}"}]`), [])
    item.content = 'new'
    expect(item.content).toBe('new')
  })
})
