// What the page's browser tests share: five snippets of the kinds the page must show, and a fresh
// tab on the served page with a given stored card order.
import { snippet } from '../support/bridge-double.js'

export const ORDER = 'quillet_order'

export const fiveSnippets = () => [
  snippet('1700000001000-0001', 'sig', '1700000001', '邮件签名'),
  snippet('1700000002000-0002', 'addr', '1700000002', '公司地址'),
  snippet('1700000003000-0003', 'thanks', '1700000003', ''),
  snippet('1700000004000-0004', 'averyveryverylongtriggerthatdoesnotfitononecardline', '1700000004', '一条很长很长的描述文字，用来检查卡片上的描述是否在一行里用省略号截断'),
  snippet('1700000005000-0005', 'meet', '1700000005', '会议邀请'),
]

/**
 * A fresh tab of `harness` with the given stored order (none: no entry), once `count` cards show.
 */
export async function openWithOrder(harness, count, storedOrder, viewport) {
  const page = await harness.open({ viewport })
  await page.evaluate(
    ([key, value]) => (value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value)),
    [ORDER, storedOrder],
  )
  await page.reload()
  await page.waitForFunction((cards) => document.querySelectorAll('.snippet-card').length === cards, count)
  // The drag controller is bound on the render tick after the list arrives.
  await page.waitForTimeout(50)
  return page
}
