// Takes the content editor's place in the page's tests: the same property and event, a plain
// field, and a count of how many editors were created.
import { defineComponent, h } from 'vue'

export const editorStubState = { created: 0, lastPlaceholder: null }

export const EditorStub = defineComponent({
  props: { modelValue: { type: String, default: '' }, placeholder: { type: String, default: '' } },
  emits: ['update:modelValue'],
  setup(props, { emit }) {
    editorStubState.created++
    editorStubState.lastPlaceholder = props.placeholder
    return () =>
      h('textarea', {
        class: 'editor-stub',
        value: props.modelValue,
        onInput: (event) => emit('update:modelValue', event.target.value),
      })
  },
})
