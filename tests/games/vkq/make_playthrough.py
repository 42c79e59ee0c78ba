#!/usr/bin/env python3
# Writes playthrough.rec, the input of the game's recorded playthrough (Games_VkqWorld_Test): one
# 2939-byte frame per step in the runner's recording layout (`-record` writes the same), keys and
# mouse only. Regenerate with `python3 tests/games/vkq/make_playthrough.py` after changing the plan
# below, then play it (`runner -playback`) and look at the test's frames again: a change moves
# everything after it, since every random choice of the game follows from what came before.
import os
import struct

SPACE, W, A, D = 32, 87, 65, 68
LEFT, RIGHT = 1, 2

# The plan: (first step, last step, keys held, mouse at (x, y) in the window, right button held).
# Steps not covered hold nothing with the mouse where it was last. The steps were found by playing
# and looking (the enemy's moves are random, made the same every run by the engine's fixed seed);
# the sabre cuts whatever its blade touches, the gun fires on a click while the right button is
# held. The view follows the point between the player and the mouse, so a mouse beyond the
# window's right edge shows the room's far end.
PLAN = [
    (3, 3, {SPACE}, (699, 420), False),  # the title: Space
    (10, 122, {D}, (699, 420), False),  # the tutorial, walked across
    (123, 123, {D, W}, (699, 420), False),  # over the crate
    (124, 192, {D}, (699, 420), False),
    (193, 196, {D, W}, (699, 420), False),  # over the chest, and out past the door
    (197, 312, {D}, (699, 420), False),
    # Level 1: looking far right (the mouse beyond the window) to see the enemy fall in
    (313, 360, {D}, (2999, 300), False),
    (361, 420, {D}, (699, 420), False),
    (421, 521, set(), (799, 435), False),  # waiting, the sabre held out
    (522, 523, {A}, (799, 435), False),  # backing off after a cut, the gun raised and fired
    (524, 537, {A}, (799, 435), True),
    (538, 556, set(), (799, 435), True),
    (557, 575, set(), (799, 435), False),
    (576, 620, set(), (49, 435), False),  # it jumped over: turning round to cut
    (621, 699, {D}, (699, 420), False),  # after it, cutting on the way
    (700, 789, set(), (799, 435), False),
    (790, 830, set(), (99, 435), False),  # over again: turning round to cut
    (831, 835, {D}, (699, 420), False),  # dead: on to the exit, over the furniture
    (836, 838, {D, W}, (699, 420), False),
    (839, 856, {D}, (699, 420), False),
    (857, 890, {D}, (2999, 300), False),
    (891, 891, {D}, (699, 420), False),
    (892, 922, {D, W}, (699, 420), False),
    (923, 1040, {D}, (699, 420), False),
    # Level 2: looking far right again, where its enemy falls in
    (1041, 1060, {D}, (2999, 300), False),
]
# Steps on which the left button is clicked.
CLICKS = [540]
STEPS = 1060


def frame(held, pressed, released, buttons, buttons_pressed, buttons_released, mouse):
    def flags(count, on):
        return bytes(1 if i in on else 0 for i in range(count))

    out = bytes(2 + 1025 * 2 + 8)  # the last character, the typed text, the last key and key
    out += flags(256, held) + flags(256, released) + flags(256, pressed)
    out += bytes(40)  # the last and current button of the five devices
    out += flags(15, {b - 1 for b in buttons}) + flags(15, {b - 1 for b in buttons_released})
    out += flags(15, {b - 1 for b in buttons_pressed})
    out += bytes(10 + 8)  # the wheels, the mouse's screen position
    out += struct.pack("<ii", *mouse)
    assert len(out) == 2939
    return out


def main():
    frames = []
    keys, buttons, mouse = set(), set(), (0, 0)
    for n in range(1, STEPS + 1):
        now_keys, right = set(), False
        for first, last, held, at, cocked in PLAN:
            if first <= n <= last:
                now_keys, mouse, right = set(held), at, cocked
        now_buttons = ({RIGHT} if right else set()) | ({LEFT} if n in CLICKS else set())
        frames.append(frame(now_keys, now_keys - keys, keys - now_keys, now_buttons, now_buttons - buttons,
                            buttons - now_buttons, mouse))
        keys, buttons = now_keys, now_buttons
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "playthrough.rec"), "wb") as out:
        out.write(b"".join(frames))


main()
