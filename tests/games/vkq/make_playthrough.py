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
    # The fight, found by playing ten steps at a time: the mouse on the enemy where it last was, so
    # that the sabre reaches for it; the player backs off when it comes too close and goes after it
    # when it draws off, raising the gun (the right button) while it stands off at a gun's range. It
    # leaps about the room's left end and is cut down there (step 984); the mouse stays on the corpse.
    (557, 566, set(), (243, 363), False),
    (567, 576, {A}, (643, 399), False),
    (577, 586, {A}, (371, 461), False),
    (587, 596, {A}, (555, 479), False),
    (597, 606, {A}, (454, 479), False),
    (607, 616, {A}, (483, 479), False),
    (617, 626, {A}, (417, 479), False),
    (627, 636, {A}, (347, 479), False),
    (637, 646, {A}, (277, 385), False),
    (647, 656, {A}, (210, 285), False),
    (657, 666, {A}, (139, 214), False),
    (667, 676, {A}, (70, 172), False),
    (677, 686, {D}, (2, 158), False),
    (687, 696, {D}, (10, 173), False),
    (697, 706, {A}, (19, 216), False),
    (707, 716, {A}, (29, 285), False),
    (717, 726, {D}, (40, 381), False),
    (727, 736, set(), (41, 464), False),
    (737, 746, {A}, (41, 479), False),
    (747, 756, set(), (87, 479), False),
    (757, 766, {A}, (170, 479), False),
    (767, 776, {D}, (229, 363), True),
    (777, 786, {D}, (271, 269), False),
    (787, 796, set(), (302, 204), False),
    (797, 806, {A}, (321, 167), False),
    (807, 816, {A}, (329, 159), False),
    (817, 826, {D}, (324, 178), False),
    (827, 836, {A}, (308, 224), False),
    (837, 846, {A}, (274, 298), False),
    (847, 856, {A}, (231, 397), False),
    (857, 866, set(), (199, 479), False),
    (867, 876, set(), (196, 479), False),
    (877, 886, {D}, (189, 479), True),
    (887, 896, set(), (172, 479), False),
    (897, 906, set(), (137, 460), False),
    (907, 916, set(), (105, 342), False),
    (917, 926, {A}, (74, 253), False),
    (927, 936, {A}, (44, 194), False),
    (937, 946, {A}, (14, 163), False),
    (947, 956, set(), (4, 163), False),
    (957, 966, set(), (8, 192), False),
    (967, 976, set(), (14, 247), False),
    (977, 1001, set(), (10, 330), False),
    # Dead: on to the exit, over the tables and the furniture by the door
    (1002, 1007, {D, W}, (699, 420), False),
    (1008, 1241, {D}, (699, 420), False),
    (1242, 1271, {D, W}, (699, 420), False),
    (1272, 1399, {D}, (699, 420), False),
    # Level 2: looking far right, where its enemy falls in
    (1400, 1440, {D}, (2999, 300), False),
]
# Steps on which the left button is clicked.
CLICKS = [540, 769, 879]
STEPS = 1440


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
