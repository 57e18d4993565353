// Lists whatever in a piece of markup could run script once it is live in the page; used to
// check the cleaners' output against hostile input, in jsdom and in the browser alike.
const ACTIVE_ELEMENTS = ['script', 'iframe', 'frame', 'object', 'embed', 'style', 'meta', 'base', 'link']
const URL_ATTRIBUTES = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'values', 'srcdoc']

function scriptish(value) {
  return /^javascript:/i.test(value.replace(/[\u0000-\u0020]/g, ''))
}

export function activeContentFound(html) {
  const doc = new DOMParser().parseFromString(`<body>${html}`, 'text/html')
  const found = []
  for (const element of doc.querySelectorAll('*')) {
    const name = element.localName
    if (ACTIVE_ELEMENTS.includes(name) && element.closest('body')) found.push(`<${name}>`)
    for (const attr of element.attributes) {
      if (/^on/i.test(attr.name)) found.push(`${name}[${attr.name}]`)
      if (URL_ATTRIBUTES.includes(attr.name) && (scriptish(attr.value) || attr.name === 'srcdoc')) {
        found.push(`${name}[${attr.name}=${attr.value}]`)
      }
    }
  }
  return found
}
