// Reads a command's answer from its UTF-8 bytes as they arrive. The answer that matters is the
// snippet list, which may be hundreds of megabytes: an array of objects whose values are all
// strings, written compactly by the program. That one is read as it comes, without decoding the
// whole text: every object is made at once, but each long value stays the bytes it came as until
// it is first read (a snippet's content, which only the editor reads). Any other answer, or one
// written otherwise (blanks, numbers, nesting), is decoded and parsed whole, as JSON.parse would.

const QUOTE = 0x22
const BACKSLASH = 0x5c
const COMMA = 0x2c
const COLON = 0x3a
const OPEN_ARRAY = 0x5b
const CLOSE_ARRAY = 0x5d
const OPEN_OBJECT = 0x7b
const CLOSE_OBJECT = 0x7d

// Values up to this many bytes are decoded at once; longer ones when they are read.
const EAGER_BYTES = 64

// What the reader expects next.
const ARRAY = 0 // "["
const FIRST_ITEM = 1 // "{" or "]"
const ITEM = 2 // "{"
const FIRST_KEY = 3 // a key or "}"
const KEY = 4 // a key
const NAME_END = 5 // ":"
const VALUE = 6 // a string
const AFTER_VALUE = 7 // "," or "}"
const AFTER_ITEM = 8 // "," or "]"
const ENDED = 9 // nothing
const IN_STRING = 10
const WHOLE = 11 // not a list of flat string objects: parsed whole at the end

const decoder = new TextDecoder()

function hasBackslash(pieces) {
  return pieces.some((piece) => piece.indexOf(BACKSLASH) >= 0)
}

// A short string of ASCII letters without escapes, the common case, without the decoder.
function plainAscii(piece) {
  if (piece.length > EAGER_BYTES) return null
  for (let i = 0; i < piece.length; i++) {
    if (piece[i] >= 0x80 || piece[i] === BACKSLASH) return null
  }
  return String.fromCharCode.apply(null, piece)
}

// The value of a JSON string from the bytes between its quotes, which may come in pieces.
function stringOf(pieces) {
  if (pieces.length === 1) {
    const ascii = plainAscii(pieces[0])
    if (ascii !== null) return ascii
  }
  let raw = ''
  if (pieces.length === 1) {
    raw = decoder.decode(pieces[0])
  } else {
    const streaming = new TextDecoder()
    for (const piece of pieces) raw += streaming.decode(piece, { stream: true })
    raw += streaming.decode()
  }
  return hasBackslash(pieces) ? JSON.parse(`"${raw}"`) : raw
}

function byteCount(pieces) {
  let count = 0
  for (const piece of pieces) count += piece.length
  return count
}

// Sets a value that is decoded on its first read; setting it replaces it.
function defineLater(item, key, pieces) {
  const settle = (value) =>
    Object.defineProperty(item, key, { value, writable: true, enumerable: true, configurable: true })
  Object.defineProperty(item, key, {
    get() {
      const value = stringOf(pieces)
      settle(value)
      return value
    },
    set: settle,
    enumerable: true,
    configurable: true,
  })
}

export class AnswerReader {
  constructor() {
    this.chunks = []
    this.state = ARRAY
    this.items = []
    this.item = null
    this.key = null
    this.afterString = KEY
    this.pieces = []
  }

  // The next bytes of the answer, in order.
  add(chunk) {
    this.chunks.push(chunk)
    if (this.state !== WHOLE) this.scan(chunk)
  }

  // The answer, as JSON.parse gives it from the whole text; an answer that is no JSON throws its
  // text.
  answer() {
    if (this.state === ENDED) return this.items
    const text = this.text()
    try {
      return JSON.parse(text)
    } catch {
      throw text
    }
  }

  text() {
    const whole = new TextDecoder()
    const parts = this.chunks.map((chunk) => whole.decode(chunk, { stream: true }))
    parts.push(whole.decode())
    return parts.join('')
  }

  scan(chunk) {
    let at = 0
    try {
      while (at < chunk.length) {
        if (this.state === IN_STRING) {
          at = this.scanString(chunk, at)
          continue
        }
        if (!this.step(chunk[at++])) break
      }
    } catch {
      // A key or short value with a malformed escape: JSON.parse has the last word.
      this.state = WHOLE
    }
    if (at < chunk.length || this.state === WHOLE) {
      this.state = WHOLE
      this.items = []
      this.item = null
      this.pieces = []
    }
  }

  // One byte outside strings; false when the answer is not of the list's shape.
  step(byte) {
    switch (this.state) {
      case ARRAY:
        return this.expect(byte === OPEN_ARRAY, FIRST_ITEM)
      case FIRST_ITEM:
        if (byte === CLOSE_ARRAY) return this.expect(true, ENDED)
        return this.openItem(byte)
      case ITEM:
        return this.openItem(byte)
      case FIRST_KEY:
        if (byte === CLOSE_OBJECT) return this.closeItem()
        return this.openString(byte, NAME_END)
      case KEY:
        return this.openString(byte, NAME_END)
      case NAME_END:
        return this.expect(byte === COLON, VALUE)
      case VALUE:
        return this.openString(byte, AFTER_VALUE)
      case AFTER_VALUE:
        if (byte === COMMA) return this.expect(true, KEY)
        return byte === CLOSE_OBJECT && this.closeItem()
      case AFTER_ITEM:
        if (byte === COMMA) return this.expect(true, ITEM)
        return this.expect(byte === CLOSE_ARRAY, ENDED)
      default:
        return false
    }
  }

  expect(matches, next) {
    if (matches) this.state = next
    return matches
  }

  openItem(byte) {
    this.item = {}
    return this.expect(byte === OPEN_OBJECT, FIRST_KEY)
  }

  closeItem() {
    this.items.push(this.item)
    this.item = null
    this.state = AFTER_ITEM
    return true
  }

  openString(byte, after) {
    this.afterString = after
    this.pieces = []
    return this.expect(byte === QUOTE, IN_STRING)
  }

  // Inside a string from `at`: finds its closing quote (a quote after an odd run of backslashes
  // is part of it) and gives where to go on.
  scanString(chunk, at) {
    let from = at
    for (;;) {
      const quote = chunk.indexOf(QUOTE, from)
      if (quote < 0) {
        this.pieces.push(chunk.subarray(at))
        return chunk.length
      }
      if (this.backslashesBefore(chunk, quote, at) % 2 === 0) {
        this.pieces.push(chunk.subarray(at, quote))
        this.endString()
        return quote + 1
      }
      from = quote + 1
    }
  }

  // The run of backslashes before `quote`, counted back into the string's earlier pieces.
  backslashesBefore(chunk, quote, start) {
    let count = 0
    for (let i = quote - 1; i >= start; i--) {
      if (chunk[i] !== BACKSLASH) return count
      count++
    }
    for (let p = this.pieces.length - 1; p >= 0; p--) {
      const piece = this.pieces[p]
      for (let i = piece.length - 1; i >= 0; i--) {
        if (piece[i] !== BACKSLASH) return count
        count++
      }
    }
    return count
  }

  endString() {
    const pieces = this.pieces.filter((piece) => piece.length > 0)
    this.pieces = []
    this.state = this.afterString
    if (this.afterString === NAME_END) {
      this.key = stringOf(pieces.length ? pieces : [new Uint8Array(0)])
    } else if (byteCount(pieces) > EAGER_BYTES) {
      defineLater(this.item, this.key, pieces)
    } else {
      const value = pieces.length ? stringOf(pieces) : ''
      Object.defineProperty(this.item, this.key, { value, writable: true, enumerable: true, configurable: true })
    }
  }
}
