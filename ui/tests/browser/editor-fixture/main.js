// Mounts RichEditor alone, bound to a value the test can read and set, and exposes the content
// functions so that their tables also run on this browser's own parser.
import { createApp, h, ref } from 'vue'
import RichEditor from '../../../src/RichEditor.vue'
import * as contentFormat from '../../../src/content-format.js'
import { activeContentFound } from '../../unit/active-content.js'

const value = ref(window.__initialContent ?? '')
const emitted = []
const shown = ref(true)

window.contentFormat = contentFormat
window.activeContentFound = activeContentFound
window.harness = {
  value: () => value.value,
  emitted,
  setValue: (next) => {
    value.value = next
  },
  setShown: (next) => {
    shown.value = next
  },
}

createApp({
  setup() {
    return () =>
      h('div', [
        shown.value
          ? h(RichEditor, {
              modelValue: value.value,
              placeholder: '输入替换后的文本内容...',
              'onUpdate:modelValue': (next) => {
                emitted.push(next)
                value.value = next
              },
            })
          : null,
        // A box that stops its clicks, as the add/edit dialog does.
        h('div', { id: 'stopper', style: 'margin-top: 12px; padding: 8px; background: #eee', onClick: (e) => e.stopPropagation() }, 'stopper'),
      ])
  },
}).mount('#app')
