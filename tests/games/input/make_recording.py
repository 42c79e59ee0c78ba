#!/usr/bin/env python3
# Writes playback.rec, the input this game is played with: one 2939-byte frame per step, the
# fields back to back, little-endian. Run it again after changing the frames below.
import struct

KEY_A, KEY_SPACE, KEY_SHIFT, KEY_LSHIFT = 65, 32, 16, 160
LEFT, RIGHT = 1, 2


def frame(text="", last_char=0, last_key=0, key=0, held=(), pressed=(), released=(), button=0,
          last_button=0, mouse_held=(), mouse_pressed=(), mouse_released=(), wheel_up=False,
          wheel_down=False, mouse=(0, 0)):
    def flags(count, keys):
        return bytes(1 if i in keys else 0 for i in range(count))

    def mouse_flags(buttons):  # device 0 only: index button - 1
        return flags(15, {b - 1 for b in buttons})

    units = [ord(c) for c in text] + [0] * (1025 - len(text))
    out = struct.pack("<H", last_char) + struct.pack("<1025H", *units)
    out += struct.pack("<ii", last_key, key)
    out += flags(256, held) + flags(256, released) + flags(256, pressed)
    out += struct.pack("<5i", last_button, 0, 0, 0, 0) + struct.pack("<5i", button, 0, 0, 0, 0)
    out += mouse_flags(mouse_held) + mouse_flags(mouse_released) + mouse_flags(mouse_pressed)
    out += bytes([int(wheel_up), 0, 0, 0, 0]) + bytes([int(wheel_down), 0, 0, 0, 0])
    out += struct.pack("<ii", 0, 0) + struct.pack("<ii", *mouse)
    assert len(out) == 2939
    return out


typed = dict(text="a", last_char=ord("a"), last_key=KEY_A)
spaced = dict(text="a ", last_char=ord(" "), last_key=KEY_SPACE)
frames = [
    frame(),                                                                            # step 1
    frame(**typed, key=KEY_A, held={KEY_A}, pressed={KEY_A}),                           # A down
    frame(**typed, key=KEY_A, held={KEY_A}),                                            # A held
    frame(**typed, released={KEY_A}),                                                   # A up
    frame(**spaced, key=KEY_SPACE, held={KEY_SPACE, KEY_SHIFT, KEY_LSHIFT},
          pressed={KEY_SPACE, KEY_SHIFT, KEY_LSHIFT}),                                  # 5: Shift+Space
    frame(**spaced, released={KEY_SPACE, KEY_SHIFT, KEY_LSHIFT}),                       # let go
    frame(**spaced, mouse=(48, 48)),                                                    # 7: onto the box
    frame(**spaced, button=LEFT, last_button=LEFT, mouse_held={LEFT}, mouse_pressed={LEFT},
          mouse=(48, 48)),                                                              # left down
    frame(**spaced, last_button=LEFT, mouse_released={LEFT}, mouse=(48, 48)),           # left up
    frame(**spaced, button=RIGHT, last_button=RIGHT, mouse_held={RIGHT}, mouse_pressed={RIGHT},
          mouse=(100, 100)),                                                            # 10: off, right
    frame(**spaced, last_button=RIGHT, mouse_released={RIGHT}, wheel_up=True, mouse=(100, 100)),
    frame(**spaced, last_button=RIGHT, wheel_down=True, mouse=(100, 100)),              # 12
]
with open(__file__.rsplit("/", 1)[0] + "/playback.rec", "wb") as out:
    out.write(b"".join(frames))
