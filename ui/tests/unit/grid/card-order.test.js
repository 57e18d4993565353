import { describe, expect, it } from 'vitest'
import { applyOrder, orderByIds, orderWithout, sortNewestFirst } from '../../../src/grid/card-order.js'
import { snippet } from '../../support/bridge-double.js'

const ids = (list) => list.map((s) => s.id)

describe('sortNewestFirst', () => {
  it.each([
    ['compares created_at as text, so 999 comes before 1000', ['1000', '999'], ['b', 'a']],
    ['orders plain values newest first', ['100', '300', '200'], ['b', 'c', 'a']],
    ['keeps file order for equal values', ['5', '7', '5', '5'], ['b', 'a', 'c', 'd']],
  ])('%s', (_name, createdAt, expected) => {
    const list = createdAt.map((at, i) => snippet('abcd'[i], `t${i}`, at))
    expect(ids(sortNewestFirst(list))).toEqual(expected)
  })

  it('leaves the given list as it was', () => {
    const list = [snippet('a', 'x', '1'), snippet('b', 'y', '2')]
    sortNewestFirst(list)
    expect(ids(list)).toEqual(['a', 'b'])
  })
})

describe('applyOrder', () => {
  // The sorted list, newest first.
  const sorted = [snippet('n2', 'new', '9'), snippet('a', 'aa', '3'), snippet('b', 'bb', '2'), snippet('c', 'cc', '1')]

  it.each([
    ['no entry', null, ['n2', 'a', 'b', 'c']],
    ['empty text', '', ['n2', 'a', 'b', 'c']],
    ['an empty array', '[]', ['n2', 'a', 'b', 'c']],
    ['text that is not JSON', '[a, b', ['n2', 'a', 'b', 'c']],
    ['JSON that is not an array', '{"0":"c"}', ['n2', 'a', 'b', 'c']],
    ['a JSON string', '"c"', ['n2', 'a', 'b', 'c']],
    ['a full manual order', '["c","n2","a","b"]', ['c', 'n2', 'a', 'b']],
    ['snippets missing from the stored order come first', '["c","a","b"]', ['n2', 'c', 'a', 'b']],
    ['ids of deleted snippets are skipped', '["gone","c","x","a"]', ['n2', 'b', 'c', 'a']],
    ['values that are not ids are skipped', '[1,null,{"id":"a"},"b"]', ['n2', 'a', 'c', 'b']],
  ])('%s', (_name, stored, expected) => {
    expect(ids(applyOrder(sorted, stored))).toEqual(expected)
  })

  it('finds the last of several snippets that share an id', () => {
    const shared = [snippet('x', 'first', '2'), snippet('y', 'other', '1'), snippet('x', 'second', '0')]
    expect(applyOrder(shared, '["x","y"]').map((s) => s.trigger)).toEqual(['second', 'other'])
    expect(orderByIds(shared, ['y', 'x']).map((s) => s.trigger)).toEqual(['other', 'second'])
  })
})

describe('orderByIds', () => {
  it('follows the ids and drops ids without a snippet', () => {
    const list = [snippet('a', 'aa', '1'), snippet('b', 'bb', '2'), snippet('c', 'cc', '3')]
    expect(ids(orderByIds(list, ['c', 'zz', 'a', 'b']))).toEqual(['c', 'a', 'b'])
  })
})

describe('orderWithout', () => {
  it.each([
    ['removes every copy of the id', '["a","x","b","x"]', ['a', 'b']],
    ['keeps an order without the id', '["a","b"]', ['a', 'b']],
    ['leaves an unreadable entry alone', 'not json', null],
    ['leaves a non-array entry alone', '{"a":1}', null],
    ['leaves a missing entry alone', null, null],
  ])('%s', (_name, stored, expected) => {
    expect(orderWithout(stored, 'x')).toEqual(expected)
  })
})
