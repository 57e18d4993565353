// What the add/edit dialog accepts as a trigger and as content before it calls the native side.

export const LETTERS_ONLY_MESSAGE = '只能输入英文字母（a-z, A-Z）'
export const TRIGGER_TAKEN_MESSAGE = '该触发词已被占用，请更换一个'
export const CONTENT_MISSING_MESSAGE = '请输入替换内容'

// Only the ASCII letters survive; everything else (digits, blanks, Chinese text) is dropped.
export function keepLetters(text) {
  return text.replace(/[^A-Za-z]/g, '')
}

// Triggers are compared exactly, letter case included; the snippet being edited does not count.
export function triggerConflictText(trigger, ownId, snippets) {
  if (trigger === '') return ''
  const taken = snippets.some((snippet) => snippet.trigger === trigger && snippet.id !== ownId)
  return taken ? TRIGGER_TAKEN_MESSAGE : ''
}

// An empty editor leaves one of these behind.
export function isBlankContent(content) {
  return content === '' || content === '<br>' || content === '<p></p>'
}
